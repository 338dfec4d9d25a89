/*
 * Moves the objects placed on a map between the "MapData.xml" document and the game world.
 * ReadMapData and WriteMapData set up the document and its root block, then hand over to
 * CLoader::Serialize, which goes through the parts in one fixed order for both directions. Reading
 * creates entities at once but only gathers roads and wall plans in lists, so BuildWalls and
 * BuildRoads have to be called afterwards. Writing refills these lists from the world first. The
 * world is reached through m_World, except that the entities to write come from the global entity
 * manager's slots.
 */
#include "EGameLogic/MapLoader/Loader.h"

#include <cstring>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/MapLoader/MapDataXmlReader.h"
#include "EGameLogic/MapLoader/MapDataXmlWriter.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/Xml/XmlDocument.h"

namespace EGL {
namespace {

const char* const kLoaderCheckpointSource = "Main/EGameLogic/Src/EGL_Loader";

// The entity type's name for the log; empty when it has none.
const char* LoaderTypeName(uint32_t type) {
    // Type 0 and IDs the manager does not know are sorted out before GetName is called, so a log
    // line about a broken entity cannot itself fail on the name.
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    return types != nullptr && type != 0 && types->IsValidID(type) ? types->GetName(type).c_str() : "";
}

bool IsKeptInMapFile(const CEntity& entity, const CEntitiesProps* props) {
    // A type without properties, or a world without any, does not exclude the entity; the
    // attachment test below still decides then.
    const CEntityProps* type = props != nullptr ? props->GetProps(entity.EntityType) : nullptr;
    if (type != nullptr && type->MapFileDontSave) return false;
    // A weapon in a building's slot belongs to the building, which brings
    // its completion weapons again when the map is loaded; written on its
    // own it would stand beside the building, in no slot.
    const CAttachmentList& links = entity.ObservedEntities;
    return links.CountWithoutUse(ATTACHMENT_SLOT_WEAPON) == 0 && links.CountWithoutUse(ATTACHMENT_SLOT_CONSTRUCTION) == 0;
}

}  // namespace

// The world is kept as a reference, so one passed in must outlive the loader.
CLoader::CLoader(int32_t mapVersion, IMapLoaderWorld* world)
    : m_World(world != nullptr ? *world : GetGameLogicLoaderWorld()), m_MapVersion(mapVersion) {}

CLoader::~CLoader() = default;

std::unique_ptr<CMapProps> CLoader::TakeReadMapProps() {
    // The plain pointer is cleared only when it points to the object being handed over, since the
    // caller may destroy that one at any time. A pointer set through SetMapProps stays.
    if (m_MapProps == m_ReadMapProps.get()) m_MapProps = nullptr;
    return std::move(m_ReadMapProps);
}

void CLoader::Serialize(Tw::ISerializer* serializer) {
    // The three forms start from the same number but act differently. For entities and roads the
    // form matters only when reading, as writing uses the short names regardless; for walls it
    // picks the names in both directions. A loader made with version 0 asks for long entity and
    // road names, so what is written here has to be read with a non-zero version.
    m_EntityForm = m_MapVersion;
    m_RoadForm = m_MapVersion;
    m_WallForm = m_MapVersion;
    const bool reading = serializer->IsReading();

    SerializeMapProps(serializer);

    if (reading) Tw::InitCheckpoint(kLoaderCheckpointSource, 1, 0);
    serializer->BeginOfBlock("Entities", 1, 1, 0);
    SerializeEntities(serializer);
    serializer->EndOfBlock();

    if (reading) Tw::InitCheckpoint(kLoaderCheckpointSource, 2, 0);
    serializer->BeginOfBlock("Roads", 1, 1, 0);
    SerializeRoads(serializer);
    serializer->EndOfBlock();

    if (reading) Tw::InitCheckpoint(kLoaderCheckpointSource, 3, 0);
    serializer->BeginOfBlock("Walls", 1, 1, Tw::SerializationFlagOptional);
    SerializeWalls(serializer);
    serializer->EndOfBlock();

    if (m_MapVersion == 0) {
        if (reading) Tw::InitCheckpoint(kLoaderCheckpointSource, 4, 0);
        // A result of 0 means there is nothing to read and the world's territories are left alone.
        // The block is closed in either case, so that each BeginOfBlock has its EndOfBlock.
        if (serializer->BeginOfBlock("Territories", 1, 1, Tw::SerializationFlagOptional) != 0) {
            m_World.SerializeTerritories(serializer);
        }
        serializer->EndOfBlock();
    }
}

void CLoader::SerializeMapProps(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) {
        serializer->WriteObject(m_MapProps, "MapProps", 0);
        return;
    }
    // The file names the class: only map properties are made from it, no
    // other class of the factory (whose construction may have effects).
    uint32_t classId = 0;
    // Fills in classId from the file. It stays 0 when the block names no class, and the map
    // properties then end up null.
    const uint32_t version = serializer->BeginOfClassFactoryBlock("MapProps", classId, 0, 0);
    std::unique_ptr<CMapProps> props;
    if (classId != 0) {
        if (classId != CMapProps::kClassId) {
            Tw::ThrowFormattedError("The map properties are of another class (0x%08x)!", classId);
        }
        // Built in a local pointer, so an exception from Serialize frees the half-read object and
        // leaves the loader's earlier one in place.
        props = std::make_unique<CMapProps>();
        props->Serialize(serializer, version);
    }
    serializer->EndOfClassFactoryBlock();
    // The assignment destroys any object from an earlier read, to which m_MapProps may still
    // point. The next line has to follow directly, so that the pointer does not dangle.
    m_ReadMapProps = std::move(props);
    m_MapProps = m_ReadMapProps.get();
}

void CLoader::SerializeEntities(Tw::ISerializer* serializer) {
    // Version 0 gives "Entity" with creator version 1, while versions 1 and 2 both give "E" with
    // creator version 2.
    const char* element = m_EntityForm != 0 ? "E" : "Entity";
    const uint32_t creatorVersion = m_EntityForm != 0 ? 2 : 1;
    if (serializer->IsReading()) {
        const uint32_t count = serializer->BeginOfCollection("EntityCollection", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            CEntityCreator creator;
            const uint32_t version = serializer->BeginOfBlock(element, 1, creatorVersion, 0);
            creator.Serialize(serializer, version);
            serializer->EndOfBlock();
            // The entity's block is already closed here, so a failure leaves the reader at the
            // next element and the loop can go on. The flag is not set back to true anywhere in
            // the loader: one failed entity marks it for good.
            if (m_World.CreateEntity(creator) == 0) {
                m_EntitiesSucceeded = false;
                Tw::LogPrintf("Couldn't build entity (%s) at position (%.2f, %.2f)\n",
                              LoaderTypeName(creator.EntityType), static_cast<double>(creator.Position.X),
                              static_cast<double>(creator.Position.Y));
            }
        }
        serializer->EndOfCollection();
        return;
    }
    // Written always in the short form.  The wall pieces go as plans with
    // the walls, never as entities too.
    std::vector<const CEntity*> kept;
    if (const CEntityManager* manager = GetEntityManager()) {
        const CEntitiesProps* props = m_World.GetEntitiesProps();
        const IMapWallBuilder* walls = m_World.GetWallBuilder();
        // Slots are counted from 1 and the highest one is included. Free slots hold null. The
        // entities are therefore written in slot order, not in order of type or place.
        for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
            const CEntity* entity = manager->GetSlot(slot).Item;
            if (entity == nullptr || !IsKeptInMapFile(*entity, props)) continue;
            // Without a wall builder no plans are exported, so wall pieces are not held back here.
            if (walls != nullptr && walls->IsWrittenAsPlan(entity->GetID())) continue;
            kept.push_back(entity);
        }
    }
    // The collection needs its element count before the first element, which is why the entities
    // are gathered in a list first.
    serializer->BeginOfCollection("EntityCollection", static_cast<uint32_t>(kept.size()), 0);
    for (const CEntity* entity : kept) {
        CEntityCreator creator;
        entity->FillEntityCreator(creator);
        const uint32_t version = serializer->BeginOfBlock("E", 1, 2, 0);
        creator.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CLoader::SerializeRoads(Tw::ISerializer* serializer) {
    if (serializer->IsReading()) {
        const char* element = m_RoadForm != 0 ? "R" : "RoadCreator";
        const uint32_t creatorVersion = m_RoadForm != 0 ? 2 : 1;
        const uint32_t count = serializer->BeginOfCollection("RoadsCollection", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            CRoadCreator creator;
            const uint32_t version =
                serializer->BeginOfBlock(element, 1, creatorVersion, Tw::SerializationFlagOptional);
            creator.Serialize(serializer, version);
            serializer->EndOfBlock();
            // Reading adds to the list without emptying it, so the list matches the file when the
            // loader has read nothing before.
            m_Roads.push_back(creator);
        }
        serializer->EndOfCollection();
        return;
    }
    // Only roads that may be split are kept: the others belong to the
    // buildings that lay them.
    std::vector<SMapRoad> all;
    if (IMapRoadBuilder* roads = m_World.GetRoadBuilder()) roads->ExportRoads(all);
    // Drops roads left from an earlier read, which would otherwise be written in addition to the
    // world's own. Without a road builder the export stays empty and a collection of 0 roads is
    // written.
    m_Roads.clear();
    for (const SMapRoad& road : all) {
        if (road.CanBeSplit) m_Roads.push_back(road.Creator);
    }
    serializer->BeginOfCollection("RoadsCollection", static_cast<uint32_t>(m_Roads.size()), 0);
    for (CRoadCreator& creator : m_Roads) {
        const uint32_t version = serializer->BeginOfBlock("R", 1, 2, 0);
        creator.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CLoader::SerializeWalls(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    if (!reading) {
        // When writing, the lists are replaced by what the world exports now, and plans still
        // waiting from a read are lost. Without a wall builder both collections are written empty.
        m_WallPlans.clear();
        m_WallGatePlans.clear();
        if (IMapWallBuilder* walls = m_World.GetWallBuilder()) walls->ExportWallPlans(m_WallPlans, m_WallGatePlans);
    }
    // Tests for exactly 1, unlike the entity and road forms, which test for non-zero. Version 2
    // therefore combines "E" and "R" with "WallGate" and "Wall".
    const char* gateElement = m_WallForm == 1 ? "WG" : "WallGate";
    const char* wallElement = m_WallForm == 1 ? "W" : "Wall";

    // The size passed in counts when writing. When reading, the number of elements comes from the
    // returned count, and the old list is emptied before it is filled.
    uint32_t count = serializer->BeginOfCollection("WallGateCollection", static_cast<uint32_t>(m_WallGatePlans.size()),
                                                   Tw::SerializationFlagOptional);
    if (reading) {
        m_WallGatePlans.clear();
        for (uint32_t i = 0; i < count; ++i) {
            CWallGatePlan plan;
            const uint32_t version = serializer->BeginOfBlock(gateElement, 1, 1, 0);
            plan.Serialize(serializer, version);
            serializer->EndOfBlock();
            m_WallGatePlans.push_back(plan);
        }
    } else {
        for (CWallGatePlan& plan : m_WallGatePlans) {
            const uint32_t version = serializer->BeginOfBlock(gateElement, 1, 1, 0);
            plan.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    count = serializer->BeginOfCollection("WallCollection", static_cast<uint32_t>(m_WallPlans.size()),
                                          Tw::SerializationFlagOptional);
    if (reading) {
        m_WallPlans.clear();
        for (uint32_t i = 0; i < count; ++i) {
            CWallPlan plan;
            const uint32_t version = serializer->BeginOfBlock(wallElement, 1, 1, 0);
            plan.Serialize(serializer, version);
            serializer->EndOfBlock();
            m_WallPlans.push_back(std::move(plan));
        }
    } else {
        for (CWallPlan& plan : m_WallPlans) {
            const uint32_t version = serializer->BeginOfBlock(wallElement, 1, 1, 0);
            plan.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CLoader::BuildWalls() {
    m_WallsSucceeded = true;
    // The state is remembered so that fog of war is switched on again only if it was on before.
    const bool fogOfWar = m_World.IsFoWActive();
    if (fogOfWar) m_World.SetFoWActive(false);
    IMapWallBuilder* walls = m_World.GetWallBuilder();
    for (CWallGatePlan& plan : m_WallGatePlans) {
        // Gates from the map file are free and stand finished at once. The walls below get the
        // same treatment and are forced valid as well.
        plan.IgnoreGateCost = true;
        plan.BuildImmediately = true;
        // A missing wall builder counts as a failure of each single plan, with a log line for
        // each. With no plans at all the flag stays true.
        if (walls == nullptr || walls->BuildWallGateFromPlan(plan, true) == 0) {
            Tw::LogPrintf("Couldn't build wall gate type %s for player %d at (%.2f, %.2f)\n",
                          LoaderTypeName(plan.GateType), plan.PlayerId, static_cast<double>(plan.Pivot.X),
                          static_cast<double>(plan.Pivot.Y));
            m_WallsSucceeded = false;
        }
    }
    m_WallGatePlans.clear();
    for (CWallPlan& plan : m_WallPlans) {
        plan.IgnoreCost = true;
        plan.BuildImmediately = true;
        plan.ForceValid = true;
        std::vector<uint32_t> created;
        if (walls == nullptr || !walls->BuildWallFromPlan(plan, created)) {
            C2DVector middle;
            // A wall has no single position, so the log gives the midpoint between its first and
            // last point: (100, 200) and (300, 200) give (200, 200). Without points the default
            // vector is logged, as front and back must not be called on an empty list.
            if (!plan.Points.empty()) middle = (plan.Points.front() + plan.Points.back()) * 0.5f;
            Tw::LogPrintf("Couldn't build wall type %s for player %d at (%.2f, %.2f)\n",
                          LoaderTypeName(plan.SegmentType), plan.PlayerId, static_cast<double>(middle.X),
                          static_cast<double>(middle.Y));
            m_WallsSucceeded = false;
        }
    }
    // A second call finds both lists empty, builds nothing and sets the success flag to true
    // again, so GetWallsSucceeded has to be asked before that.
    m_WallPlans.clear();
    if (fogOfWar) m_World.SetFoWActive(true);
}

void CLoader::BuildRoads() {
    IMapRoadBuilder* roads = m_World.GetRoadBuilder();
    if (roads == nullptr) return;
    for (const CRoadCreator& creator : m_Roads) {
        // The builder gets a copy, so the kept list still holds the roads as read. Because the
        // list is kept, a second call would create the roads once more.
        const uint32_t id = roads->CreateRoad(CRoadCreator(creator));
        if (id != 0) {
            roads->SplitRoadAtTerritoryBorders(id);
        } else {
            // A failed road is only logged; there is no success flag for roads as there is for
            // entities and walls.
            Tw::LogPrintf("Couldn't build road from (%.2f, %.2f) to (%.2f, %.2f)\n",
                          static_cast<double>(creator.Start.X), static_cast<double>(creator.Start.Y),
                          static_cast<double>(creator.End.X), static_cast<double>(creator.End.Y));
        }
    }
    // Runs once after the loop, when the roads have been split at the borders, so that the pieces
    // get their owners too.
    roads->AssignRoadOwnersFromTerritories();
}

// ---------------------------------------------------------------------------
// The file

void ReadMapData(CLoader& loader, Tw::IStream& source, const char* fileName) {
    Tw::GetWholeReadSize(source);  // refuses a file beyond the bound before reading it
    Tw::CMemoryStream copy;
    copy.LoadFromStream(source, 0);
    const char* bytes = reinterpret_cast<const char*>(copy.GetData());
    uint32_t size = copy.GetSize();
    // A UTF-8 byte order mark is no part of the document.
    if (size >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        size -= 3;
    }
    // The document is held by a unique_ptr while it is parsed, so an exception from Parse frees
    // it. Only a parsed document is released to the reader.
    auto document = std::make_unique<Tw::CXmlDocument>();
    document->Parse(bytes, size, Tw::CStr(fileName != nullptr ? fileName : "MapData.xml"));
    CMapDataXmlReader reader(document.release(), true);
    reader.BeginOfBlock("root", 1, 1, 0);
    loader.Serialize(&reader);
    reader.EndOfBlock();
}

void WriteMapData(CLoader& loader, Tw::IStream& target) {
    CMapDataXmlWriter writer(&target);
    writer.BeginOfBlock("root", 1, 1, 0);
    loader.Serialize(&writer);
    writer.EndOfBlock();
    // Finish comes after the root block is closed, when nothing more is to be added to the
    // document.
    writer.Finish();
}

}  // namespace EGL
