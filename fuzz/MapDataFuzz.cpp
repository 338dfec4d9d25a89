// Feeds arbitrary "MapData.xml" documents to the map loader: the map
// properties, entities made at once, roads, wall gates and walls built
// afterwards.  The first byte picks the form number (0, 1 or 2), the rest
// is the document.  Bad input must end in Tw::CException, never in a
// crash, a hang, unbounded memory or an object of another class than the
// map properties; every entity made is removed again.
//
// The entity types are those of the sample data (one per type file), so
// the seeds, maps written from them, name real types.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Plays the game world for the map loader: entities are really made and live in the entity
// manager, while walls, gates and roads are only judged and answered. One world is built on first
// use and outlives every input, so a run sets the fog of war first and removes the entities last.
// In between it reads the document, builds walls, then roads, checks what the loader left behind
// and writes the map again. The seed path fills the same world with content, writes it once per
// form and ends the process.
class CMapDataFuzzWorld final : public EGL::IMapLoaderWorld, public EGL::IMapWallBuilder, public EGL::IMapRoadBuilder {
public:
    CMapDataFuzzWorld() {
        Types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        if (Types == nullptr) Types = new Tw::CIDManager(EGL::kEntityTypesIDManagerKey, "MapDataFuzz");
        std::error_code error;
        const std::filesystem::path folder = TwFuzz::SampleSharedFolder() / "config" / "entities";
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".xml") Types->RegisterID(entry.path().stem().string().c_str());
        }
        // Guarantees at least one type even when the sample folder can't be listed, since the
        // error code then leaves the loop above without entries.
        if (Types->GetIDByName("U_FuzzSoldier") == 0) Types->RegisterID("U_FuzzSoldier");
        // Counts on type IDs running from 1 without gaps: the first invalid ID ends the loop, and
        // TypeCount keeps the last valid one.
        for (uint32_t type = 1; Types->IsValidID(type); ++type) {
            TypeCount = type;
            Props.push_back(std::make_unique<EGL::CEntityProps>());
            // Every seventh type (7, 14, 21) carries the don't-save flag, so both settings occur
            // once there are seven types.
            Props.back()->MapFileDontSave = type % 7 == 0;
            EntitiesProps.SetProps(type, Props.back().get());
        }
        EntitiesProps.Reset(Types);
        Manager = EGL::CreateEntityManager();
    }

    // --- IMapLoaderWorld ----------------------------------------------------------
    uint32_t CreateEntity(const EGL::CEntityCreator& creator) override {
        // An unknown type or a class that can't be made gives 0 and leaves no entity behind.
        const EGL::CEntityProps* props = EntitiesProps.GetProps(creator.EntityType);
        if (props == nullptr) return 0;
        EGL::CEntity* entity = EGL::NewEntityOfClass(props->Class);
        if (entity == nullptr) return 0;
        entity->InitFromCreator(creator);
        return entity->GetID();
    }
    const EGL::CEntitiesProps* GetEntitiesProps() const override { return &EntitiesProps; }
    bool IsFoWActive() const override { return FoW; }
    void SetFoWActive(bool active) override { FoW = active; }
    EGL::IMapWallBuilder* GetWallBuilder() override { return this; }
    EGL::IMapRoadBuilder* GetRoadBuilder() override { return this; }
    void SerializeTerritories(Tw::ISerializer*) override {}

    // --- walls and roads: accepted and counted ----------------------------------------
    uint32_t BuildWallGateFromPlan(EGL::CWallGatePlan& plan, bool) override { return plan.PlayerId != 0 ? 1 : 0; }
    bool BuildWallFromPlan(EGL::CWallPlan& plan, std::vector<uint32_t>&) override { return plan.Points.size() >= 2; }
    void ExportWallPlans(std::vector<EGL::CWallPlan>& walls, std::vector<EGL::CWallGatePlan>& gates) override {
        walls.insert(walls.end(), Walls.begin(), Walls.end());
        gates.insert(gates.end(), Gates.begin(), Gates.end());
    }
    bool IsWrittenAsPlan(uint32_t) const override { return false; }
    uint32_t CreateRoad(const EGL::CRoadCreator& creator) override { return creator.Start != creator.End ? 1 : 0; }
    void SplitRoadAtTerritoryBorders(uint32_t) override {}
    void AssignRoadOwnersFromTerritories() override {}
    void ExportRoads(std::vector<EGL::SMapRoad>& roads) override {
        roads.insert(roads.end(), Roads.begin(), Roads.end());
    }

    // Asks for the highest used slot anew each time, so the loop ends only because a deleted
    // entity gives its slot back to the manager.
    void RemoveEntities() {
        while (Manager->GetHighestUsedSlot() > 0) delete Manager->GetSlot(Manager->GetHighestUsedSlot()).Item;
    }

    Tw::CIDManager* Types = nullptr;
    uint32_t TypeCount = 0;
    EGL::CEntitiesProps EntitiesProps;
    // Owns the properties that EntitiesProps is given as raw pointers; growth of the vector moves
    // the owners, not the objects, so those pointers stay good.
    std::vector<std::unique_ptr<EGL::CEntityProps>> Props;
    EGL::CEntityManager* Manager = nullptr;
    bool FoW = true;
    // This list, Gates and Roads are filled only for seeds; while inputs run they are empty and
    // the exports add nothing.
    std::vector<EGL::CWallPlan> Walls;
    std::vector<EGL::CWallGatePlan> Gates;
    std::vector<EGL::SMapRoad> Roads;
};

CMapDataFuzzWorld& MapDataFuzzWorld() {
    static CMapDataFuzzWorld* world = new CMapDataFuzzWorld();
    return *world;
}

// With TW_FUZZ_WRITE_SEEDS set, writes maps in each form from a world with
// entities of the sample types, roads, wall gates and walls, and ends.
void MapDataFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    CMapDataFuzzWorld& world = MapDataFuzzWorld();
    const uint32_t typeCount = world.TypeCount;
    for (uint32_t i = 0; i < 12 && typeCount > 0; ++i) {
        EGL::CEntityCreator creator;
        // Steps through the types by five and wraps into 1..typeCount: with 12 types, i = 3 gives
        // 1 + 15 % 12 = 4.
        creator.EntityType = 1 + (i * 5) % typeCount;
        creator.Position = EGL::C2DVector(100.0f * static_cast<float>(i) + 50.0f, 3200.0f - 75.5f * static_cast<float>(i));
        creator.Orientation = 0.4f * static_cast<float>(i);
        creator.PlayerID = static_cast<int32_t>(i % 9);
        // Entities 0, 3, 6 and 9 get -1, the others ten times their number, such as 40 for i = 4.
        creator.Health = i % 3 == 0 ? -1 : static_cast<int32_t>(10 * i);
        creator.Scale = i % 4 == 0 ? 1.0f : 0.75f;
        if (i % 5 == 1) creator.Name = ("Named_" + std::to_string(i)).c_str();
        if (i % 6 == 2) creator.ScriptCommandLine = "Logic.SetEntityName(\"x\", 1)";
        world.CreateEntity(creator);
    }
    EGL::SMapRoad road;
    road.Creator.Start = EGL::C2DVector(100, 100);
    road.Creator.End = EGL::C2DVector(1400, 100);
    road.Creator.PlayerID = 1;
    EGL::SMapRoad trail = road;
    trail.Creator.Trail = true;
    trail.Creator.End = EGL::C2DVector(100, 900);
    world.Roads = {road, trail};
    EGL::CWallGatePlan gate;
    gate.PlayerId = 2;
    gate.GateType = 1;
    gate.Pivot = EGL::C2DVector(2000, 2000);
    gate.Orientation = 1.0f;
    world.Gates = {gate};
    EGL::CWallPlan wall;
    wall.PlayerId = 2;
    wall.TurretType = 1;
    // Takes a second type only if there is one, so the ID is valid even with a single type.
    wall.SegmentType = typeCount > 1 ? 2 : 1;
    wall.Points = {EGL::C2DVector(0, 0), EGL::C2DVector(600, 0), EGL::C2DVector(1200, 0)};
    world.Walls = {wall};
    EGL::CMapProps props;
    props.NumberOfPlayer = 4;
    // One level per player: the test aborts on map properties where the two counts differ.
    props.CityLevels = {1, 2, 3, 4};
    for (int32_t form : {0, 1, 2}) {
        EGL::CLoader loader(form, &world);
        loader.SetMapProps(&props);
        Tw::CMemoryStream stream;
        EGL::WriteMapData(loader, stream);
        // The leading byte is what the test takes modulo 3, so each seed is read in the form it
        // was written in; its top bit is clear, so fog of war starts off.
        std::string seed(1, static_cast<char>(form));
        seed.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        TwFuzz::WriteSeed(folder, "mapdata-form" + std::to_string(form) + ".xml", seed);
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MapDataFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte must exist because it is read below; a lone byte means an empty document.
    if (size < 1 || size > (4u << 20)) return 0;
    CMapDataFuzzWorld& world = MapDataFuzzWorld();
    const int32_t form = data[0] % 3;
    // The top bit sets the fog of war independently of the form's range: 0x80 is 128, giving form
    // 2 with fog on.
    world.FoW = (data[0] & 0x80) != 0;
    const bool fogOfWar = world.FoW;
    try {
        EGL::CLoader loader(form, &world);
        Tw::CMemoryStream stream;
        stream.Write(data + 1, static_cast<uint32_t>(size - 1));
        // Writing left the position at the end, where the reader would find nothing.
        stream.SetPosition(0);
        EGL::ReadMapData(loader, stream, "MapData.xml");
        const EGL::CMapProps* props = loader.GetMapProps();
        // The negative check comes before the cast to size_t; four players with three city levels
        // would abort.
        if (props != nullptr && (props->NumberOfPlayer < 0 || props->NumberOfPlayer > 8 ||
                                 props->CityLevels.size() != static_cast<size_t>(props->NumberOfPlayer))) {
            abort();
        }
        loader.BuildWalls();
        loader.BuildRoads();
        // A load may switch the fog of war but must put it back, and building must use up the wall
        // and gate plans.
        if (world.FoW != fogOfWar || !loader.GetWallPlans().empty() || !loader.GetWallGatePlans().empty()) abort();
        // What was read writes again.
        Tw::CMemoryStream written;
        EGL::WriteMapData(loader, written);
    } catch (const Tw::CException&) {
    }
    // Also runs after a refused document, because entities made before the exception are still in
    // the manager and would leak into the next input.
    world.RemoveEntities();
    if (world.Manager->GetNumberOfItems() != 0) abort();
    return 0;
}
