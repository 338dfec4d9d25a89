// Feeds arbitrary stored entity creators (the records map files, templates
// and undo actions keep for every entity; any serialized form, any of the
// three creator classes) to the reader, then makes an entity from what was
// read and deletes it.  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "EGameLogic/Entities/ConstructionSiteCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/ResourceDoodadCreator.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

EGL::CEntityManager* EntityCreatorFuzzManager() {
    static EGL::CEntityManager* manager = [] {
        for (uint32_t key : {0x68D5322Du, EGL::kGoodsIDManagerKey}) {
            if (Tw::GetIDManagerByKey(key) == nullptr) {
                auto* ids = new Tw::CIDManager(key, "EntityCreatorFuzz");
                ids->RegisterID("U_First");
                ids->RegisterID("B_Second");
            }
        }
        return EGL::CreateEntityManager();
    }();
    return manager;
}

std::string EntityCreatorFuzzWrite(EGL::CEntityCreator& creator, uint32_t mode, uint32_t version) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    uint32_t classId = creator.GetClassIdentifier();
    writer->BeginOfClassFactoryBlock("Creator", classId, version, 0);
    creator.Serialize(writer.get(), version);
    writer->EndOfClassFactoryBlock();
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// With TW_FUZZ_WRITE_SEEDS set, writes creators of the three classes in
// both versions and both forms, and ends.
void EntityCreatorFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    EntityCreatorFuzzManager();
    EGL::CEntityCreator plain;
    plain.EntityType = 1;
    plain.Position = EGL::C2DVector(1200.0f, 3400.5f);
    plain.Orientation = 4.0f;
    plain.PlayerID = 2;
    plain.Name = "Named";
    plain.ScriptCommandLine = "x = 1";
    plain.FB = true;
    EGL::CConstructionSiteCreator site;
    site.EntityType = 2;
    site.BuildingType = 2;
    EGL::CResourceDoodadCreator doodad;
    doodad.EntityType = 1;
    doodad.GoodType = 1;
    doodad.Amount = 40;
    EGL::CEntityCreator* creators[] = {&plain, &site, &doodad};
    for (int c = 0; c < 3; ++c) {
        for (uint32_t version : {1u, 2u}) {
            for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
                TwFuzz::WriteSeed(folder,
                                  "creator-" + std::to_string(c) + "-v" + std::to_string(version) + "-" +
                                      std::to_string(mode),
                                  EntityCreatorFuzzWrite(*creators[c], mode, version));
            }
        }
    }
    // Placements that are no finite number, which the logic refuses.
    EGL::CEntityCreator nowhere = plain;
    nowhere.Position.X = std::numeric_limits<float>::quiet_NaN();
    nowhere.Orientation = std::numeric_limits<float>::infinity();
    TwFuzz::WriteSeed(folder, "creator-not-finite", EntityCreatorFuzzWrite(nowhere, Tw::SerializationModeBinary, 2));
    TwFuzz::WriteSeed(folder, "creator-overflowing.xml",
                      "<?xml version=\"1.0\"?><root><Creator classname=\"EGL::CEntityCreator\"><T>U_First</T>"
                      "<P><X>1e300</X><Y>0</Y></P><O>0</O></Creator></root>");
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EntityCreatorFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    EGL::CEntityManager* manager = EntityCreatorFuzzManager();
    std::unique_ptr<Tw::IObject> object;
    try {
        Tw::CMemoryStream stream;
        stream.Write(data, static_cast<uint32_t>(size));
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        object.reset(reader->ReadNewObject("Creator", 0));
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return 0;
    }
    auto* creator = dynamic_cast<EGL::CEntityCreator*>(object.get());
    if (creator == nullptr) return 0;
    // What was read makes an entity the way the logic makes one: never at a
    // placement that is no finite number.
    if (!creator->HasFinitePlacement()) return 0;
    if (EGL::CEntity* entity = EGL::NewEntityOfClass(0)) {
        entity->InitFromCreator(*creator);
        const float orientation = entity->Orientation;
        if (!(orientation >= 0.0f && orientation < 6.2831855f)) abort();
        EGL::CEntityCreator back;
        entity->FillEntityCreator(back);
        delete entity;
    }
    if (manager->GetNumberOfItems() != 0) abort();
    return 0;
}
