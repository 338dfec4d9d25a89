// Feeds arbitrary serialized events (player commands as a host records or
// transmits them, any form) through the class factory, then writes what
// was read in the XML and the binary form and reads that back.  Bad input
// must end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

void NetEventFuzzSetUp() {
    static const bool done = [] {
        for (uint32_t key : {EGL::kNetEventEntityTypesKey, EGL::kNetEventGoodsKey, EGL::kNetEventTechnologiesKey,
                             EGL::kNetEventUpgradeCategoriesKey, EGL::kNetEventEntityCategoriesKey}) {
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

std::string NetEventFuzzWrite(Tw::IObject& object, uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->WriteObject(&object, "Event", 0);
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::unique_ptr<Tw::IObject> NetEventFuzzRead(const uint8_t* data, size_t size) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    return std::unique_ptr<Tw::IObject>(reader->ReadNewObject("Event", 0));
}

// With TW_FUZZ_WRITE_SEEDS set, writes one command of each event class of
// the logic (with a member list where it has one) in both forms and ends.
void NetEventFuzzWriteSeeds() {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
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
            const std::string bytes = NetEventFuzzWrite(*object, mode);
            char name[32];
            snprintf(name, sizeof name, "/%08x-%u", creator->GetClassID(), mode);
            if (FILE* file = fopen((std::string(folder) + name).c_str(), "wb")) {
                fwrite(bytes.data(), 1, bytes.size(), file);
                fclose(file);
            }
        }
    }
    classes->Destroy();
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
    try {
        std::unique_ptr<Tw::IObject> object = NetEventFuzzRead(data, size);
        if (object == nullptr || dynamic_cast<Tw::CEvent*>(object.get()) == nullptr) return 0;
        if (auto* command = dynamic_cast<EGL::CNetEvent*>(object.get()); command != nullptr && command->SenderSlot != 0) {
            abort();  // the slot is never read from a file
        }
        for (uint32_t mode : {0u, 1u}) {
            const std::string bytes = NetEventFuzzWrite(*object, mode);
            std::unique_ptr<Tw::IObject> again =
                NetEventFuzzRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (again == nullptr || again->GetClassIdentifier() != object->GetClassIdentifier()) abort();
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
