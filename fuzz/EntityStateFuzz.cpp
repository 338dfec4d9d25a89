// Feeds arbitrary saved entity tables (buildings among them) (the entity manager's part of a saved
// logic state, any serialized form) to a fresh entity manager, then sets the
// entities up after loading and deletes them.  The first byte chooses: odd
// for one saved entity alone (much faster to fuzz), even for a whole table;
// the rest is the file.  Bad input must end in
// Tw::CException, never in a crash, a hang, unbounded memory or an entity
// left in a wrong slot.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Walls/WallConstructionSites.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

#include "FuzzSupport.h"

namespace {

constexpr uint32_t kEntityStateFuzzKeys[] = {0x68D5322Du, 0xC861F72Du, 0x044356DDu, 0x2106257Du};

EGL::CEntityManager* EntityStateFuzzManager() {
    static EGL::CEntityManager* manager = [] {
        TwFuzz::RegisterTwoNameIDManagers(kEntityStateFuzzKeys, "EntityStateFuzz");
        return EGL::CreateEntityManager();
    }();
    return manager;
}

void EntityStateFuzzClear(EGL::CEntityManager* manager) {
    while (manager->GetHighestUsedSlot() > 0) delete manager->GetSlot(manager->GetHighestUsedSlot()).Item;
}

// One seed in the binary and the XML form: the choice byte (odd for a
// single entity), then the "root" block that `write` fills.
template <class Write>
void EntityStateFuzzWriteSeed(const char* folder, const char* name, bool single, Write&& write) {
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml}) {
        TwFuzz::WriteSeed(folder, name + std::to_string(mode),
                          std::string(1, single ? '\1' : '\0') + TwFuzz::WriteSerializedBlock("root", mode, write));
    }
}

// A construction site with its repelling ground, a wall construction site
// with its pieces and plan and a marketplace with its festival lists, each
// as a single saved entity.
void EntityStateFuzzWriteSiteSeeds(const char* folder) {
    auto* site = dynamic_cast<EGL::CConstructionSite*>(EGL::NewEntityOfClass(EGL::CConstructionSite::kClassId));
    site->BuildingType = 1;
    EGL::SRepellingAreas entry;
    entry.Areas.resize(2);
    entry.Areas[1].Blocked2 = EGL::C2DVector(350.0f, 350.0f);
    entry.Pivot = EGL::C2DVector(500.0f, 500.0f);
    site->RepellingAreasList.push_back(entry);
    auto* wall = dynamic_cast<EGL::CWallConstructionSite*>(EGL::NewEntityOfClass(EGL::CWallConstructionSite::kClassId));
    wall->CreatedEntities = {1, 2, 3};
    wall->WallComponentsInConstruction = 3;
    wall->WallPlan.Points = {EGL::C2DVector(100.0f, 100.0f), EGL::C2DVector(900.0f, 100.0f)};
    auto* market = dynamic_cast<EGL::CMarketplace*>(EGL::NewEntityOfClass(EGL::CMarketplace::kClassId));
    market->DecorEntities = {4, 5};
    market->EntertainerPositions = {1};
    market->BachlorettePositions = {EGL::C2DVector(300.0f, 400.0f)};
    market->PositionsAtWellAndUsageCounts.resize(2);
    market->OccupiedPositionsAtWell = {{7, 1}};
    for (const auto& [entity, name] : {std::pair<EGL::CEntity*, const char*>{site, "site-"}, {wall, "wall-site-"},
                                       {market, "marketplace-"}}) {
        EntityStateFuzzWriteSeed(folder, name, true, [entity = entity](Tw::ISerializationWriter* writer) {
            writer->WriteObject(entity, "Entity", 0);
        });
    }
}

// With TW_FUZZ_WRITE_SEEDS set, writes saved tables of a few entities in
// the binary and the XML form and ends.
void EntityStateFuzzWriteSeeds() {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return;
    EGL::CEntityManager* manager = EntityStateFuzzManager();
    for (uint32_t i = 0; i < 3; ++i) {
        // The third (the single seed) is a building.
        EGL::CEntity* entity = EGL::NewEntityOfClass(i == 2 ? EGL::CBuilding::kClassId : 0);
        EGL::CEntityCreator creator;
        creator.EntityType = 1 + i % 2;
        creator.Position = EGL::C2DVector(100.0f * static_cast<float>(i), 250.0f);
        creator.Name = i == 1 ? "Named" : "";
        entity->InitFromCreator(creator);
    }
    delete manager->GetSlot(2).Item;  // a free slot between used ones
    EntityStateFuzzWriteSeed(folder, "table-", false,
                             [manager](Tw::ISerializationWriter* writer) { manager->Serialize(writer); });
    EntityStateFuzzWriteSeed(folder, "entity-", true, [manager](Tw::ISerializationWriter* writer) {
        writer->WriteObject(manager->GetSlot(3).Item, "Entity", 0);
    });
    EntityStateFuzzWriteSiteSeeds(folder);
    EntityStateFuzzClear(manager);
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EntityStateFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (8u << 20)) return 0;
    EGL::CEntityManager* manager = EntityStateFuzzManager();
    const bool single = (data[0] & 1) != 0;
    try {
        Tw::CMemoryStream stream;
        stream.Write(data + 1, static_cast<uint32_t>(size - 1));
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        if (single) {
            std::unique_ptr<Tw::IObject> entity(reader->ReadNewObject("Entity", 0));
            if (auto* read = dynamic_cast<EGL::CEntity*>(entity.get())) read->InitEntityAfterLoad();
        } else {
            manager->Serialize(reader.get());
        }
        reader->EndOfBlock();
        manager->InitEntitiesAfterLoad();
        // Every entity stands in the slot of its own identifier.
        for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
            EGL::CEntity* entity = manager->GetSlot(i).Item;
            if (entity != nullptr && (entity->GetID() & 0xFFFF) != static_cast<uint32_t>(i)) abort();
        }
    } catch (const Tw::CException&) {
    }
    EntityStateFuzzClear(manager);
    return 0;
}
