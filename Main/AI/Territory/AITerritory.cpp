/*
 * Keeps the AI's own picture of the map: for each territory the goods its resources hold and where
 * an outpost can stand, plus a matrix of which territories border each other. BuildTerritoryMap
 * makes a node for each territory of the logic, scans the entities in it, and then passes the
 * joint bounding box on to find the neighbors. Queries combine these nodes and the matrix with the
 * logic's current owners, which are asked for each time and not stored here. Nodes and matrix are
 * both saved, so a load restores them without a new scan. The whole program shares the one manager
 * that GetAITerritoryManager returns.
 */
#include "AI/Territory/AITerritory.h"

#include <algorithm>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "AI/Goals/AIHost.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Territory/TerritoryWorld.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CTerritory, EAI::CTerritory::kClassId);

namespace EAI {

void COutpostInformation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call, and shared by all objects, since it holds member offsets and
    // not addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = COutpostInformation;
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, Pos), "Pos", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Ori), "Ori", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, PlayerID), "PlayerID", 0);
    });
    table.Serialize(serializer, this);
}

// Writes three parts: the plain members, the goods, then the outposts by player. The same code
// reads them, so a change of order applies to both directions and no longer fits existing saves.
void CTerritory::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CTerritory;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, TerritoryID), "TerritoryID", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, HasFoundValidOutpost), "HasFoundValidOutpost", 0);
        Tw::InitMemberDescMemberObject<COutpostInformation>(b.Next(), TW_MEMBER_OFFSET(P, DefaultOutpostCreator),
                                                            "DefaultOutpostCreator", 0);
    });
    table.Serialize(serializer, this);

    // The goods by name, through the goods' ID manager (remapped on load).
    struct SGoodsElement {
        uint32_t Good = 0;
        uint32_t Amount = 0;
    };
    static Tw::CMemberTable goodsTable([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SGoodsElement, Good), EGL::kGoodsIDManagerKey, "Good", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SGoodsElement, Amount), "Amount", 0);
    });
    const bool reading = serializer->IsReading();
    // When reading, the returned count comes from the save and drives the loop; the size passed in
    // matters for writing.
    uint32_t count = serializer->BeginOfCollection("GoodsMap", static_cast<uint32_t>(GoodsMap.size()), 0);
    if (reading) {
        // Without this, goods from before the load would stay in the node beside the loaded ones.
        GoodsMap.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SGoodsElement element;
            serializer->BeginOfBlock("Element", 1, 1, 0);
            goodsTable.Serialize(serializer, &element);
            serializer->EndOfBlock();
            // Assigned, not added: if a good occurs twice in the save, the later amount stands.
            GoodsMap[element.Good] = element.Amount;
        }
    } else {
        for (auto& [good, amount] : GoodsMap) {
            SGoodsElement element{good, amount};
            serializer->BeginOfBlock("Element", 1, 1, 0);
            goodsTable.Serialize(serializer, &element);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    count = serializer->BeginOfCollection("PlayerOutpostPos", static_cast<uint32_t>(PlayerOutpostPos.size()), 0);
    // One function serves both directions, which keeps their fields and blocks in step. The
    // references are filled when reading and only read when writing.
    const auto element = [serializer](int32_t& player, COutpostInformation& information) {
        serializer->BeginOfBlock("Element", 1, 1, 0);
        serializer->SerializeInt32(player, "PlayerID", 0);
        const uint32_t version = serializer->BeginOfBlock("Position", 1, 1, 0);
        information.Serialize(serializer, version);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (reading) {
        PlayerOutpostPos.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t player = 0;
            COutpostInformation information;
            element(player, information);
            PlayerOutpostPos[player] = information;
        }
    } else {
        for (auto& [player, information] : PlayerOutpostPos) {
            // The map's key is const, but the serializer wants a reference it could write to, so a
            // copy is passed.
            int32_t written = player;
            element(written, information);
        }
    }
    serializer->EndOfCollection();
}

uint32_t CTerritory::GetGoodAmount(uint32_t good) const {
    const auto found = GoodsMap.find(good);
    return found != GoodsMap.end() ? found->second : 0;
}

// Prefers the placement recorded for this player and falls back to the default one, which may come
// from another player's outpost. On false the two outputs are left untouched.
bool CTerritory::GetOutpostPlacement(int32_t player, EGL::C2DVector& position, float& orientation) const {
    if (!HasFoundValidOutpost) return false;
    const auto found = PlayerOutpostPos.find(player);
    const COutpostInformation& placement = found != PlayerOutpostPos.end() ? found->second : DefaultOutpostCreator;
    position = placement.Pos;
    orientation = placement.Ori;
    return true;
}

// Compares the same five members that Serialize writes, so a node read back from a save can be
// checked against its source.
bool CTerritory::operator==(const CTerritory& other) const {
    return TerritoryID == other.TerritoryID && GoodsMap == other.GoodsMap &&
           HasFoundValidOutpost == other.HasFoundValidOutpost &&
           DefaultOutpostCreator == other.DefaultOutpostCreator && PlayerOutpostPos == other.PlayerOutpostPos;
}

// --- the manager ------------------------------------------------------------------------------

namespace {

// What the scan of a territory looks at: animals, resource doodads and
// resource spawn points; then the buildings.
constexpr uint32_t kResourceAccessMask = 0x8170;
constexpr uint32_t kBuildingAccessMask = 0x80;
constexpr uint32_t kCategoryOutpost = 7;

// Both are looked up by name. An id of 0 is treated as unknown, and YieldingType then leaves the
// type as it is.
EGL::CStaticEntityCategoryID g_TerritoryHuntableMeat("HuntableMeat");
EGL::CStaticEntityTypeID g_TerritoryDeadDeer("R_ME_DeadDeer01");

// The type that stands for what an entity type yields: game counts as its
// carcass.
uint32_t YieldingType(uint32_t type) {
    const EGL::CEntityProps* props = EntityTypeProps(type);
    const uint32_t meat = g_TerritoryHuntableMeat.GetID();
    if (props != nullptr && meat != 0 && props->HasCategory(meat) && g_TerritoryDeadDeer.GetID() != 0) {
        return g_TerritoryDeadDeer.GetID();
    }
    return type;
}

// A lookup that succeeds but names good 0 counts as no yield. Callers use the two outputs only
// when this returns true.
bool YieldOfType(uint32_t type, uint32_t& good, uint32_t& amount) {
    return EGL::GetResourceGoodAndCapacityOfType(YieldingType(type), good, amount) && good != 0;
}

// The good and amount the entity stands for: its type's yield, else the
// yield of the first type its spawner makes.
bool YieldOfEntity(EGL::CEntity& entity, uint32_t& good, uint32_t& amount) {
    if (YieldOfType(entity.EntityType, good, amount)) return true;
    const auto* spawner = entity.GetBehavior<EGL::CRespawnResourceEntityBehavior>();
    using CSpawnProps = EGL::CRespawnResourceEntityBehaviorProps;
    // Each step may end in null: an entity without the spawner behavior, or properties of another
    // class. The result is then no yield, as with an empty list of spawn types.
    const auto* props = spawner != nullptr ? dynamic_cast<const CSpawnProps*>(spawner->GetProps()) : nullptr;
    return props != nullptr && !props->SpawnTypes.empty() && YieldOfType(props->SpawnTypes.front(), good, amount);
}

// The negative test matters because ids are signed here: -1 cast to size_t would become a huge
// index.
bool InMatrix(int32_t id) { return id >= 0 && id < static_cast<int32_t>(CTerritoryManager::kMatrixSide); }

}  // namespace

// Returns null for an id without a node. The const_cast lets callers that hold a const manager
// still change the node they get.
CTerritory* CTerritoryManager::GetTerritory(int32_t id) const {
    const auto found = m_Nodes.find(id);
    return found != m_Nodes.end() ? const_cast<CTerritory*>(&found->second) : nullptr;
}

// try_emplace leaves an existing node alone, so its goods and outposts survive; the id is set only
// on a new one.
CTerritory& CTerritoryManager::GetOrCreateTerritory(int32_t id) {
    auto [entry, created] = m_Nodes.try_emplace(id);
    if (created) entry->second.TerritoryID = static_cast<uint32_t>(id);
    return entry->second;
}

void CTerritoryManager::Clear() {
    m_Nodes.clear();
    m_Matrix.fill(0);
}

bool CTerritoryManager::IsNeighbor(int32_t a, int32_t b) const {
    // Row a, column b: for territories 2 and 3 the cell is 2 * kMatrixSide + 3. Ids outside the
    // matrix have no neighbors, and only the value 1 counts as a border.
    return InMatrix(a) && InMatrix(b) && m_Matrix[size_t(a) * kMatrixSide + size_t(b)] == 1;
}

// Sets the cell for a to b alone; b to a is a separate cell and needs its own call. Ids outside
// the matrix are ignored.
void CTerritoryManager::SetNeighbor(int32_t a, int32_t b, uint8_t value) {
    if (InMatrix(a) && InMatrix(b)) m_Matrix[size_t(a) * kMatrixSide + size_t(b)] = value;
}

// True if some territory that the player owns now borders the given one. Without the logic's
// territory service no owner is known, and the answer is false.
bool CTerritoryManager::IsNeighborOfPlayer(int32_t player, int32_t territory) const {
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    if (land == nullptr) return false;
    return std::any_of(m_Nodes.begin(), m_Nodes.end(), [&](const auto& node) {
        return land->GetTerritoryOwner(static_cast<uint32_t>(node.first)) == player &&
               IsNeighbor(territory, node.first);
    });
}

void CTerritoryManager::GetNeighbors(int32_t territory, std::vector<int32_t>& out) const {
    out.clear();
    for (const auto& [id, node] : m_Nodes) {
        // Reads the cells from id to territory, while IsNeighborOfPlayer reads from territory to
        // id. The two agree only where both directions are set.
        if (IsNeighbor(id, territory)) out.push_back(id);
    }
}

std::vector<int32_t> CTerritoryManager::GetTerritoriesOfPlayer(int32_t player) const {
    std::vector<int32_t> owned;
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    if (land == nullptr) return owned;
    // Only territories that have a node are considered, so the result is empty until the map is
    // built or loaded.
    for (const auto& [id, node] : m_Nodes) {
        if (land->GetTerritoryOwner(static_cast<uint32_t>(id)) == player) owned.push_back(id);
    }
    return owned;
}

uint32_t CTerritoryManager::GetTerritoryAt(const EGL::C2DVector& position) { return TerritoryAtPosition(position); }

// Returns 0 if no host is installed or the player is not an AI player.
uint32_t CTerritoryManager::GetHomeTerritory(int32_t player) {
    IAIHost* host = GetAIHost();
    const CAIPlayer* ai = host != nullptr ? host->FindAIPlayer(player) : nullptr;
    return ai != nullptr ? GetTerritoryAt(ai->GetHomePosition()) : 0;
}

void CTerritoryManager::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("TerritoryNodes", static_cast<uint32_t>(m_Nodes.size()), 0);
    const auto node = [serializer](int32_t& id, CTerritory& territory) {
        serializer->BeginOfBlock("TerritoryNode", 1, 1, 0);
        serializer->SerializeInt32(id, "ID", 0);
        // The version found in the save is handed to the territory, so it can tell older data
        // apart. The key is stored outside this block, beside the TerritoryID that the territory
        // writes itself.
        const uint32_t version = serializer->BeginOfBlock("Data", 1, territory.GetSerializationVersion(), 0);
        territory.Serialize(serializer, version);
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        m_Nodes.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            CTerritory territory;
            node(id, territory);
            m_Nodes[id] = std::move(territory);
        }
    } else {
        for (auto& [id, territory] : m_Nodes) {
            int32_t written = id;
            node(written, territory);
        }
    }
    serializer->EndOfCollection();
    // The matrix is saved whole as raw bytes, so its size in the save follows kMatrixSide.
    serializer->SerializeBytes(m_Matrix.data(), static_cast<uint32_t>(m_Matrix.size()), "TerrityNeighborMatrix", 0);
}

// Only the goods are reset here. The outpost members are overwritten but never cleared, which fits
// BuildTerritoryMap, where the nodes have just been created.
void CTerritoryManager::ScanTerritory(const EGL::CTerritoryManager& territories, CTerritory& node) {
    node.GoodsMap.clear();
    const EGL::ITerritoryWorld& world = EGL::GetTerritoryWorld();
    std::vector<uint32_t> entities;
    world.CollectEntitiesInTerritory(territories, node.TerritoryID, kResourceAccessMask, entities);
    for (uint32_t id : entities) {
        EGL::CEntity* entity = LiveEntity(id);
        uint32_t good = 0;
        uint32_t amount = 0;
        // Amounts of the same good add up: deposits of 400 and 250 make 650. Ids without a live
        // entity are passed over.
        if (entity != nullptr && YieldOfEntity(*entity, good, amount)) node.GoodsMap[good] += amount;
    }

    // The list is used again, so the resources must go before the buildings are collected.
    entities.clear();
    world.CollectEntitiesInTerritory(territories, node.TerritoryID, kBuildingAccessMask, entities);
    std::vector<EGL::CEntity*> markers;
    for (uint32_t id : entities) {
        EGL::CEntity* entity = LiveEntity(id);
        const EGL::CEntityProps* props = entity != nullptr ? EntityTypeProps(entity->EntityType) : nullptr;
        if (props == nullptr || !props->HasCategory(kCategoryOutpost)) continue;
        EGL::CEntityCreator creator;
        entity->FillEntityCreator(creator);
        const COutpostInformation placement{creator.Position, creator.Orientation, creator.PlayerID};
        // Each outpost overwrites the default, so the last one scanned stays. The map below keeps
        // one placement per player, again the last.
        node.DefaultOutpostCreator = placement;
        node.PlayerOutpostPos[placement.PlayerID] = placement;
        node.HasFoundValidOutpost = true;
        // Only remembered here; deleting waits until the loop has recorded every outpost. An
        // outpost with an order below 1 is a real building and stays in the world.
        if (creator.AIBuildingOrder >= 1) markers.push_back(entity);
    }
    // Such outposts only mark where the AI may build them.
    for (EGL::CEntity* marker : markers) marker->Delete(false);
}

void CTerritoryManager::BuildTerritoryMap(const EGL::ITerritoryManagerDisplay& territories) {
    m_Nodes.clear();
    // The limits start inverted, so the first territory's box replaces them. Boxes of 0..39 and
    // 40..59 in x, for example, join to 0..59.
    int32_t minX = 100000;
    int32_t minY = 100000;
    int32_t maxX = 0;
    int32_t maxY = 0;
    // The walk ends when the logic returns an id of kNoTerritory or above.
    for (uint32_t id = territories.GetFirstTerritoryID(); id < CTerritory::kNoTerritory;
         id = territories.GetNextTerritoryID(id)) {
        GetOrCreateTerritory(static_cast<int32_t>(id));
        int32_t boxMinX = 0;
        int32_t boxMinY = 0;
        int32_t boxMaxX = 0;
        int32_t boxMaxY = 0;
        territories.GetTerritoryBoundingBox(id, boxMinX, boxMinY, boxMaxX, boxMaxY);
        minX = std::min(minX, boxMinX);
        minY = std::min(minY, boxMinY);
        maxX = std::max(maxX, boxMaxX);
        maxY = std::max(maxY, boxMaxY);
    }
    // Only the logic's own manager can be asked for its entities. With another implementation of
    // the display interface the nodes keep no goods or outposts, but the neighbors are still
    // worked out.
    if (const auto* logic = dynamic_cast<const EGL::CTerritoryManager*>(&territories)) {
        for (auto& [id, node] : m_Nodes) ScanTerritory(*logic, node);
    }
    // The box limits which squares need to be looked at, and the function tells which territory a
    // square belongs to.
    UpdateNeighbors(minX, minY, maxX, maxY,
                    [&territories](int32_t x, int32_t y) { return territories.GetTerritoryIDAt(x, y); });
}

CTerritoryManager& GetAITerritoryManager() {
    // Created on the first call and kept until the program ends, so its contents carry over from
    // one map to the next unless they are cleared or rebuilt.
    static CTerritoryManager manager;
    return manager;
}

}  // namespace EAI
