/*
 * Maps a map's data document to the running game logic and back through one path: Serialize asks
 * the serializer for its direction and walks properties, entities, roads and walls in a fixed
 * order, which is the stored layout. While reading, each entity is created in the logic as soon as
 * its element is closed, whereas the properties wait in the loader until TakeMapProps hands them
 * over. An entity that fails, or a road or wall that is skipped, does not stop the read but clears
 * a flag that the caller has to check afterwards. The version copied at construction picks the
 * element names.
 */
#include "EGameLogic/MapData/MapDataLoader.h"

#include <vector>

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapData/MapProps.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {
namespace {

std::unique_ptr<IMapDataLoader> CreateMapDataFile(const CMapInfo& info) { return std::make_unique<CMapDataFile>(info); }

TMapDataLoaderFactory g_MapDataLoaderFactory = nullptr;

// Serves the log line for a failed entity. A missing logic, properties object or ID manager, like
// an unknown type, ends in an empty name, so the result can go straight to a %s.
const char* MapDataTypeName(uint32_t type) {
    const CGameLogic* logic = CGameLogic::Get();
    const CEntitiesProps* props = logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    const Tw::CIDManager* types = props != nullptr ? props->GetEntityTypeIDManager() : nullptr;
    return types != nullptr && types->IsValidID(type) ? types->GetName(type).c_str() : "";
}

// Entities the map keeps: present, and of a type that may be saved in a map.
std::vector<CEntity*> MapDataEntitiesToWrite() {
    std::vector<CEntity*> entities;
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return entities;
    // Slots count from 1 and the highest used one is included; empty slots in between are passed
    // over.
    for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
        CEntity* entity = manager->GetSlot(i).Item;
        if (entity == nullptr) continue;
        const CEntityProps* props = entity->GetTypeProps();
        // An entity without type properties is kept: only a type that sets MapFileDontSave leaves
        // it out.
        if (props == nullptr || !props->MapFileDontSave) entities.push_back(entity);
    }
    return entities;
}

}  // namespace

TMapDataLoaderFactory SetMapDataLoaderFactory(TMapDataLoaderFactory factory) {
    // A null result stands for the default factory, so passing it back in restores the earlier
    // state.
    const TMapDataLoaderFactory previous = g_MapDataLoaderFactory;
    g_MapDataLoaderFactory = factory;
    return previous;
}

std::unique_ptr<IMapDataLoader> CreateMapDataLoader(const CMapInfo& info) {
    return (g_MapDataLoaderFactory != nullptr ? g_MapDataLoaderFactory : &CreateMapDataFile)(info);
}

CMapDataFile::CMapDataFile(const CMapInfo& info) : m_Form(info.Version) {}

CMapDataFile::~CMapDataFile() = default;

// Ownership leaves the loader here, so a second call gives null until another read fills the
// member.
std::unique_ptr<CMapProps> CMapDataFile::TakeMapProps() { return std::move(m_PropsRead); }

void CMapDataFile::Serialize(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    if (reading) {
        m_PropsRead = ReadObjectOfClass<CMapProps>(serializer, "MapProps", 0);
    } else {
        serializer->WriteObject(const_cast<CMapProps*>(m_PropsToWrite), "MapProps", 0);
    }

    serializer->BeginOfBlock("Entities", 1, 1, 0);
    SerializeEntities(serializer);
    serializer->EndOfBlock();

    serializer->BeginOfBlock("Roads", 1, 1, 0);
    SerializeLeftOut(serializer, "RoadsCollection", "R", "RoadCreator", 2, 1, "road", 0);
    serializer->EndOfBlock();

    const uint32_t walls = serializer->BeginOfBlock("Walls", 1, 1, Tw::SerializationFlagOptional);
    // A result of 0 means that the optional block is absent, so reading skips both collections.
    // Writing enters regardless of the result.
    if (walls != 0 || !reading) {
        // Walls have short names in version 1 only, while entities have them in every version but
        // 0: a version 2 map is read with "E" for entities but "WallGate" and "Wall" here. The
        // null long name passed below makes SerializeLeftOut take the name chosen here.
        const bool shortWalls = m_Form == 1;
        SerializeLeftOut(serializer, "WallGateCollection", shortWalls ? "WG" : "WallGate", nullptr, 1, 1,
                         "wall gate", Tw::SerializationFlagOptional);
        SerializeLeftOut(serializer, "WallCollection", shortWalls ? "W" : "Wall", nullptr, 1, 1, "wall",
                         Tw::SerializationFlagOptional);
    }
    serializer->EndOfBlock();

    if (m_Form == 0 && reading) {
        // The block is opened and closed even when there is no territory manager, which keeps the
        // calls paired.
        const uint32_t version = serializer->BeginOfBlock("Territories", 1, 1, Tw::SerializationFlagOptional);
        CGameLogic* logic = CGameLogic::Get();
        CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
        if (version != 0 && territories != nullptr) territories->Serialize(serializer, version);
        serializer->EndOfBlock();
    }
}

void CMapDataFile::SerializeEntities(Tw::ISerializer* serializer) {
    const bool shortForm = m_Form != 0;
    const char* element = shortForm ? "E" : "Entity";
    const uint32_t elementVersion = shortForm ? 2 : 1;
    if (!serializer->IsReading()) {
        // The list is gathered before anything is written because the collection needs its size up
        // front.
        std::vector<CEntity*> entities = MapDataEntitiesToWrite();
        serializer->BeginOfCollection("EntityCollection", static_cast<uint32_t>(entities.size()), 0);
        for (CEntity* entity : entities) {
            CEntityCreator creator;
            entity->FillEntityCreator(creator);
            const uint32_t version = serializer->BeginOfBlock("E", 1, 2, 0);
            creator.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        return;
    }
    CGameLogic* logic = CGameLogic::Get();
    const uint32_t count = serializer->BeginOfCollection("EntityCollection", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        CEntityCreator creator;
        const uint32_t version = serializer->BeginOfBlock(element, 1, elementVersion, 0);
        creator.Serialize(serializer, version);
        serializer->EndOfBlock();
        // Counted before the entity is created, so the total includes failures. Without a logic
        // the ID stays 0 and each entity is counted, logged and reported as not built.
        ++m_EntitiesRead;
        const uint32_t id = logic != nullptr ? logic->CreateEntity(creator, false) : 0;
        if (id == 0) {
            m_EntitiesBuilt = false;
            Tw::LogPrintf("Couldn't build entity (%s) at position (%.2f, %.2f)\n", MapDataTypeName(creator.EntityType),
                          static_cast<double>(creator.Position.X), static_cast<double>(creator.Position.Y));
        }
    }
    serializer->EndOfCollection();
}

void CMapDataFile::SerializeLeftOut(Tw::ISerializer* serializer, const char* collection, const char* shortName,
                                    const char* longName, uint32_t shortVersion, uint32_t longVersion,
                                    const char* what, uint32_t flags) {
    const bool shortForm = m_Form != 0 || longName == nullptr;
    // Writing passes a size of 0 and adds no elements, which gives an empty collection. Reading
    // takes the number of elements from the result.
    const uint32_t count = serializer->BeginOfCollection(collection, 0, flags);
    if (serializer->IsReading()) {
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock(shortForm ? shortName : longName, 1, shortForm ? shortVersion : longVersion,
                                     Tw::SerializationFlagOptional);
            serializer->EndOfBlock();
            m_WallsBuilt = false;
            // The index is shown from 1 and the plural is formed from the same word: the first
            // road gives "Couldn't build road 1 of the map: the logic builds no roads".
            Tw::LogPrintf("Couldn't build %s %u of the map: the logic builds no %ss\n", what, i + 1, what);
        }
    }
    serializer->EndOfCollection();
}

// SetMapProps has to come before this call if the document is to hold properties.
void CMapDataFile::Write(Tw::IStream& target) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &target, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

}  // namespace EGL
