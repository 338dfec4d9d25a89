// Feeds arbitrary serialized events through the event classes in both
// forms, the way a host records or transmits them:
// - a class-factory block (player commands, feedback, queued and value
//   events): read through the class factory, checked as a command, then
//   written in the XML and the binary form and read back;
// - input that begins with the byte 0xEE: the next byte chooses one of the
//   event classes the class factory does not know (entity, sound and
//   script-trigger events), the rest is read as a block into an object of
//   it, which is then written in both forms and read back.
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventCatalogue.h"
#include "EGameLogic/GameLogic/CommandStream.h"
#include "FuzzSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr uint8_t kNetEventFuzzCatalogueMark = 0xEE;

void NetEventFuzzSetUp() {
    static const bool done = [] {
        for (uint32_t key : {EGL::kNetEventEntityTypesKey, EGL::kNetEventGoodsKey, EGL::kNetEventTechnologiesKey,
                             EGL::kNetEventUpgradeCategoriesKey, EGL::kNetEventEntityCategoriesKey,
                             EGL::kEventEffectTypesKey, EGL::kEventAnimationsKey, EGL::kEventAnimationCategoriesKey}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) {
                auto* ids = new Tw::CIDManager(key, "NetEventFuzz");
                ids->RegisterID("First");
                ids->RegisterID("Second");
            }
        }
        return true;
    }();
    (void)done;
}

std::unique_ptr<Tw::ISerializationReader> NetEventFuzzReader(const uint8_t* data, size_t size) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReaderFromStream(stream, false));
}

// --- through the class factory --------------------------------------------------

std::string NetEventFuzzWrite(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->WriteObject(&object, "Event", 0);
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::unique_ptr<Tw::IObject> NetEventFuzzRead(const uint8_t* data, size_t size) {
    return std::unique_ptr<Tw::IObject>(NetEventFuzzReader(data, size)->ReadNewObject("Event", 0));
}

void NetEventFuzzFactoryInput(const uint8_t* data, size_t size) {
    // As a command from outside: refused or checked.
    try {
        std::unique_ptr<EGL::CNetEvent> command = EGL::ReadCommand(*NetEventFuzzReader(data, size), "Event");
        if (command != nullptr && (command->SenderSlot != 0 || command->PlayerID < 0 || command->PlayerID > 8)) {
            abort();  // the slot is never read; the player was checked
        }
    } catch (const Tw::CException&) {
    }
    // As any event the class factory makes.
    try {
        std::unique_ptr<Tw::IObject> object = NetEventFuzzRead(data, size);
        if (object == nullptr || dynamic_cast<Tw::CEvent*>(object.get()) == nullptr) return;
        if (auto* command = dynamic_cast<EGL::CNetEvent*>(object.get()); command != nullptr && command->SenderSlot != 0) {
            abort();
        }
        for (uint32_t mode : {0u, 1u}) {
            const std::string bytes = NetEventFuzzWrite(*object, mode);
            std::unique_ptr<Tw::IObject> again =
                NetEventFuzzRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (again == nullptr || again->GetClassIdentifier() != object->GetClassIdentifier()) abort();
        }
    } catch (const Tw::CException&) {
    }
}

// --- the classes the class factory does not know --------------------------------

std::string NetEventFuzzWriteBlock(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    const uint32_t version = writer->BeginOfBlock("Event", 1, object.GetSerializationVersion(), 0);
    object.Serialize(writer.get(), version);
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void NetEventFuzzReadBlock(Tw::IObject& object, const uint8_t* data, size_t size) {
    std::unique_ptr<Tw::ISerializationReader> reader = NetEventFuzzReader(data, size);
    const uint32_t version = reader->BeginOfBlock("Event", 1, object.GetSerializationVersion(), 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

void NetEventFuzzCatalogueInput(const uint8_t* data, size_t size) {
    uint32_t count = 0;
    const EGL::SLogicEventClass* classes = EGL::GetLogicEventClasses(count);
    const EGL::SLogicEventClass& chosen = classes[data[1] % count];
    try {
        std::unique_ptr<Tw::CEvent> event(chosen.Create());
        NetEventFuzzReadBlock(*event, data + 2, size - 2);
        for (uint32_t mode : {0u, 1u}) {
            const std::string bytes = NetEventFuzzWriteBlock(*event, mode);
            std::unique_ptr<Tw::CEvent> again(chosen.Create());
            NetEventFuzzReadBlock(*again, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            // The binary form keeps every value exactly.
            if (mode == 1 && NetEventFuzzWriteBlock(*again, 1) != bytes) abort();
        }
    } catch (const Tw::CException&) {
    }
}

// With TW_FUZZ_WRITE_SEEDS set, writes one event of each class in both
// forms (with a member list where it has one) and ends.
void NetEventFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    NetEventFuzzSetUp();
    Tw::IObjectEnumerator* classes = Tw::GetClassFactory()->CreateEnumerator();
    while (classes->Next()) {
        auto* creator = static_cast<Tw::IObjectCreator*>(classes->GetCurrent()->CastToIdentifier(Tw::kIObjectCreatorId));
        if (creator == nullptr || std::string(creator->GetClassName()).rfind("EGL::C", 0) != 0) continue;
        std::unique_ptr<Tw::IObject> object(creator->CreateObject());
        if (dynamic_cast<Tw::CEvent*>(object.get()) == nullptr) continue;
        if (auto* move = dynamic_cast<EGL::CNetEventQueuibleMetaFormationMove*>(object.get())) {
            move->AddMember(5);
            move->AddMember(6);
        }
        if (auto* attack = dynamic_cast<EGL::CNetEventQueuibleMetaFormationAttack*>(object.get())) {
            attack->AddMember(5, 7);
        }
        if (auto* positions = dynamic_cast<EGL::CNetEventEntityIDAndPosArray*>(object.get())) {
            positions->Positions.emplace_back(100.0f, 200.0f);
        }
        for (uint32_t mode : {0u, 1u}) {
            char name[32];
            snprintf(name, sizeof name, "%08x-%u", creator->GetClassID(), mode);
            TwFuzz::WriteSeed(folder, name, NetEventFuzzWrite(*object, mode));
        }
    }
    classes->Destroy();

    uint32_t count = 0;
    const EGL::SLogicEventClass* logicEvents = EGL::GetLogicEventClasses(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Tw::CEvent> event(logicEvents[i].Create());
        event->SetEventId(0x20000 + i);
        for (uint32_t mode : {0u, 1u}) {
            std::string bytes(1, static_cast<char>(kNetEventFuzzCatalogueMark));
            bytes += static_cast<char>(i);
            bytes += NetEventFuzzWriteBlock(*event, mode);
            char name[48];
            snprintf(name, sizeof name, "logic-%02u-%u", i, mode);
            TwFuzz::WriteSeed(folder, name, bytes);
        }
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NetEventFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    NetEventFuzzSetUp();
    if (size >= 2 && data[0] == kNetEventFuzzCatalogueMark) {
        NetEventFuzzCatalogueInput(data, size);
    } else {
        NetEventFuzzFactoryInput(data, size);
    }
    return 0;
}
