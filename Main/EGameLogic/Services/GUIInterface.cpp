/*
 * Answers the user interface's questions about entities, building types, roads, players and the
 * landscape. A call takes plain IDs, resolves them through the GUISupport helpers to an entity or
 * a player's status, and reads a field, casts the entity or sends it a query event. When something
 * is missing along the way, most answers fall back to 0, false, null or an empty string, but the
 * exploration queries treat a player without exploration as seeing everything. The CGUIInterface
 * methods set the FPU to single precision before any other work, and a new method has to do the
 * same to compute under the same conditions.
 */
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Settlers/Settler.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

namespace GUISupport {

// A result other than null also proves that the entity manager exists, which IsHeadquarters and
// IsPlayerCathedral rely on.
CEntity* Lookup(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && IsValidEntityId(id) ? manager->LookupEntityByID(id) : nullptr;
}

CPlayerManager* Players() {
    CGameLogic* logic = GetGameLogic();
    return logic != nullptr ? logic->GetPlayers() : nullptr;
}

CPlayerStatus* Status(int32_t player) {
    CPlayerManager* players = Players();
    // Player numbers start at 1, so 0 and negative numbers have no status, and the upper limit is
    // itself a valid player.
    if (players == nullptr || player < 1 || player > CPlayerManager::kMaxPlayer) return nullptr;
    return players->GetPlayerStatus(player);
}

const CLogicProperties* LogicProps() {
    CGameLogic* logic = GetGameLogic();
    return logic != nullptr ? logic->GetLogicProperties() : nullptr;
}

// The entity writes its answer into the event. If nothing in it handles the event, the result is
// the one the event was constructed with.
bool QueryBool(CEntity* entity, uint32_t eventId) {
    if (entity == nullptr) return false;
    CEventGetValueBool query(eventId);
    entity->HandleEvent(query);
    return query.Result;
}

int32_t QueryInt(CEntity* entity, uint32_t eventId) {
    // No entity gives 0, which a caller cannot tell from an entity that answers 0.
    if (entity == nullptr) return 0;
    CEventGetValueInt query(eventId);
    entity->HandleEvent(query);
    return query.Result;
}

float QueryFloat(CEntity* entity, uint32_t eventId) {
    if (entity == nullptr) return 0.0f;
    CEventGetValueFloat query(eventId);
    entity->HandleEvent(query);
    return query.Result;
}

std::string NameIn(uint32_t managerKey, uint32_t id) {
    Tw::CIDManager* names = Tw::GetIDManagerByKey(managerKey);
    // ID 0 counts as no name, and the number of IDs is an exclusive limit: with 10 IDs, 1 to 9
    // have names.
    if (names == nullptr || id == 0 || id >= names->GetNumberOfIDs()) return std::string();
    // The name is copied, so the caller's string does not depend on the ID manager.
    return std::string(names->GetName(id).c_str());
}

}  // namespace GUISupport

using namespace GUISupport;

namespace {

constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
// The entity state that IsEntityGone treats like an entity that no longer exists.
constexpr int32_t kGoneState = 0x10002;

}  // namespace

// Gives the index of the nearest square, squares being 100 units apart: 149 gives 1, while 150
// gives 2.
int32_t WorldToSquare(float value) {
    // Halves of 2 v / 100 + 1/2 go to the even neighbour, so that after the
    // shift by one every half square rounds up.  Coordinates far outside any
    // map (and NaN) stay far outside.
    double twice = 2.0 * static_cast<double>(value) * 0.01 + 0.5;
    // Written as a negated comparison so that NaN, for which every comparison is false, is caught
    // here too. With a plain "less than" it would reach llrint, whose result for NaN is
    // unspecified.
    if (!(twice > -4.0e9)) twice = -4.0e9;
    // The limit of 4.0e9 is halved by the shift to 2.0e9, which still fits into an int32_t.
    if (twice > 4.0e9) twice = 4.0e9;
    // For 50 the value 1.5 rounds to 2 and gives 1, and for 250 the value 5.5 rounds to 6 and
    // gives 3. For -50 the value -0.5 rounds to 0 and gives 0, so negative halves go up as well.
    // This relies on the default rounding to the nearest even number.
    return static_cast<int32_t>(std::llrint(twice) >> 1);
}

uint32_t GetEntityResourceGoodType(CEntity* entity) {
    // An entity that names its own good takes precedence over its type's properties. The cast of a
    // null entity gives null, so that case goes on to the check below and ends in 0.
    if (const auto* resource = dynamic_cast<IResourceEntity*>(entity)) return resource->GetResourceGoodType();
    // A standing resource: the good of its doodad type.
    const CResourceDoodadProperties* props = entity != nullptr ? GetResourceEntityProps(*entity) : nullptr;
    return props != nullptr ? props->GoodType : 0;
}

// --- entity and type queries ---------------------------------------------------------

bool CGUIInterface::GetEntityPlacement(uint32_t id, float& x, float& y, float& orientation) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // On failure the three outputs are left as they were, so the caller must look at the result
    // before using them.
    if (entity == nullptr) return false;
    const C2DVector position = entity->GetPosition();
    x = position.X;
    y = position.Y;
    orientation = entity->Orientation;
    return true;
}

int32_t CGUIInterface::GetEntityPlayerID(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // Player 0 means that there is no such entity.
    return entity != nullptr ? entity->PlayerID : 0;
}

uint32_t CGUIInterface::GetEntityTypeByName(const char* name) {
    Tw::SetFpuSinglePrecision();
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesKey);
    // An unknown manager and a null name both give type 0, the value NameIn takes as having no
    // name.
    return types != nullptr && name != nullptr ? types->GetIDByName(name) : 0;
}

uint32_t CGUIInterface::GetEntityType(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr ? entity->EntityType : 0;
}

float CGUIInterface::GetDistanceToEntity(uint32_t id, float x, float y) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // A missing entity gives distance 0, the same as an entity standing right at the point, so
    // callers who need the difference must check the entity first.
    if (entity == nullptr) return 0.0f;
    const C2DVector position = entity->GetPosition();
    // For an entity at (300, 400) and the point (0, 0) this gives 500.
    return std::hypot(position.X - x, position.Y - y);
}

std::string CGUIInterface::GetEntityTypeName(uint32_t type) {
    Tw::SetFpuSinglePrecision();
    return NameIn(kEntityTypesKey, type);
}

int32_t CGUIInterface::GetEntityHealth(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr ? entity->Health : 0;
}

bool CGUIInterface::IsValidEntity(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    // Only the ID itself is checked and nothing is looked up, so true does not mean that the
    // entity still exists. IsEntityGone answers that question.
    return IsValidEntityId(id);
}

bool CGUIInterface::IsEntityGone(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // An entity that can still be found also counts as gone once it is in the gone state.
    return entity == nullptr || entity->CurrentEntityState == kGoneState;
}

bool CGUIInterface::IsEntityInCategory(uint32_t id, uint32_t category) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->IsInCategory(category);
}

std::string CGUIInterface::GetGoodName(uint32_t goodType) {
    Tw::SetFpuSinglePrecision();
    return NameIn(kGoodsIDManagerKey, goodType);
}

// --- roads -------------------------------------------------------------------------------

bool CGUIInterface::FindNearestRoadPosition(int32_t player, bool trail, float x, float y, float& outX, float& outY,
                                            float radius, int32_t& outValue) {
    Tw::SetFpuSinglePrecision();
    const CRoadManager* roads = CRoadManager::Get();
    // Without a road manager the outputs are not written. The same holds for the two road checks
    // below.
    return roads != nullptr && roads->GetRegions().SnapPositionToRoad(player, trail, x, y, outX, outY, radius, outValue);
}

bool CGUIInterface::CheckRoadPlacement(int32_t player, bool trail, float endX, float endY, float& outX, float& outY,
                                       float startX, float startY, float radius, int32_t& outCode) {
    Tw::SetFpuSinglePrecision();
    const CRoadManager* roads = CRoadManager::Get();
    return roads != nullptr &&
           roads->GetRegions().CheckRoadPlacement(player, trail, endX, endY, outX, outY, startX, startY, radius, outCode);
}

bool CGUIInterface::CheckRoadPoint(int32_t player, float x, float y, int32_t /*unused*/, int32_t& outCode) {
    Tw::SetFpuSinglePrecision();
    const CRoadManager* roads = CRoadManager::Get();
    return roads != nullptr && roads->GetRegions().CheckRoadPoint(player, x, y, outCode);
}

bool CGUIInterface::CanPlayerPayRoad(int32_t player, bool free, float startX, float startY, float endX, float endY) {
    Tw::SetFpuSinglePrecision();
    // A free road is accepted before anything is looked up, so it passes even for a player without
    // a status.
    if (free) return true;
    const CLogicProperties* props = LogicProps();
    CPlayerStatus* status = Status(player);
    if (props == nullptr || status == nullptr) return false;
    CGoodAmounts costs;
    // The cost depends on the distance between start and end and on the properties' cost and
    // length of a road unit. If no cost can be worked out, the road counts as not payable.
    if (!ComputeRoadCost(props->GetRoadCostPerRoadUnit(), props->GetRoadMetersPerRoadUnit(), C2DVector(startX, startY),
                         C2DVector(endX, endY), costs)) {
        return false;
    }
    return status->CanAffordCosts(costs);
}

bool CGUIInterface::SnapBuildingToRoad(uint32_t type, float x, float y, float orientation, float& outX, float& outY,
                                       float& outOrientation, float range) {
    Tw::SetFpuSinglePrecision();
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return false;
    // A range of exactly -1 asks for the default snap distance from the logic properties, or 0 if
    // there are none. Other values are passed on unchanged.
    if (range == -1.0f) {
        const CLogicProperties* props = LogicProps();
        range = props != nullptr ? props->GetBuildingPlacementRoadSnapDistance() : 0.0f;
    }
    // The namespace is needed because the method's own name hides the free function of the same
    // name.
    return EGL::SnapBuildingToRoad(*landscape, type, x, y, orientation, outX, outY, outOrientation, range);
}

// --- players and turns -----------------------------------------------------------------

bool CGUIInterface::DoesPlayerExist(int32_t player) {
    Tw::SetFpuSinglePrecision();
    CPlayerManager* players = Players();
    return players != nullptr && players->DoesPlayerExist(player);
}

uint32_t CGUIInterface::GetCurrentTurn() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = GetGameLogic();
    return logic != nullptr ? logic->GetCurrentTurn() : 0;
}

// --- building types ---------------------------------------------------------------------

bool CGUIInterface::NeedsBuildingBase(uint32_t type) {
    Tw::SetFpuSinglePrecision();
    // Qualified so that the free function is called and not this method itself.
    return EGL::NeedsBuildingBase(type);
}

bool CGUIInterface::IsTypeInBuildingTypeList(uint32_t type, uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The first ID is a building type and the second an entity, whose type is then tested as a
    // base for that building type.
    return entity != nullptr && IsAllowedBuildingBase(type, entity->EntityType);
}

bool CGUIInterface::IsWallType(uint32_t type) {
    Tw::SetFpuSinglePrecision();
    const CEntityProps* props = GetPlacementTypeProps(type);
    // The order matters: the category is read from the entity properties only after the type has
    // proved to be a building's, since a type without properties must not get that far.
    return GetPlacementBuildingProps(type) != nullptr && props->HasCategory(kEntityCategoryWall);
}

bool CGUIInterface::IsBuildingType(uint32_t type) {
    Tw::SetFpuSinglePrecision();
    return GetPlacementBuildingProps(type) != nullptr;
}

bool CGUIInterface::GetBuildingDoorPosition(uint32_t type, C2DVector& out) {
    Tw::SetFpuSinglePrecision();
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    // For a type that is no building, the output keeps its old value.
    if (props == nullptr) return false;
    out = props->DoorPos;
    return true;
}

bool CGUIInterface::GetBuildingLeavePosition(uint32_t type, C2DVector& out) {
    Tw::SetFpuSinglePrecision();
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props == nullptr) return false;
    out = props->LeavePos;
    return true;
}

// --- the landscape --------------------------------------------------------------------------

bool CGUIInterface::IsPositionInWorld(float x, float y) {
    Tw::SetFpuSinglePrecision();
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr && landscape->IsPositionInWorld(C2DVector(x, y));
}

bool CGUIInterface::IsPositionBlockedForSize(float x, float y, int32_t size) {
    Tw::SetFpuSinglePrecision();
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr && landscape->IsPositionBlockedForSize(C2DVector(x, y), size);
}

void CGUIInterface::SnapToGrid(float x, float y, float& outX, float& outY) {
    Tw::SetFpuSinglePrecision();
    // Rounds to the nearest multiple of 100 through WorldToSquare, halves going up: 149 becomes
    // 100, and 150 becomes 200.
    outX = static_cast<float>(WorldToSquare(x)) * 100.0f;
    outY = static_cast<float>(WorldToSquare(y)) * 100.0f;
}

bool CGUIInterface::IsPositionExplored(int32_t player, const C2DVector& position) {
    Tw::SetFpuSinglePrecision();
    // Without a valid player or exploration the position counts as explored.
    // CEntitiesSound::IsPositionVisible answers false when there is no exploration, so the two are
    // not interchangeable.
    if (player < 1 || player > CPlayerManager::kMaxPlayer) return true;
    if (m_Exploration == nullptr || !m_Exploration->HasExplorationHandler(player)) return true;
    // Any fog of war state other than 0 counts as explored, whether or not the position is in view
    // at the moment.
    return m_Exploration->GetFoWState(player, WorldToSquare(position.X), WorldToSquare(position.Y)) != 0;
}

// --- entities -----------------------------------------------------------------------------

int32_t CGUIInterface::GetEntityBlockSize(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr ? entity->GetBlockSize() : 0;
}

bool CGUIInterface::IsEntityOfPlayer(uint32_t id, int32_t player) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr && entity->PlayerID == player;
}

bool CGUIInterface::IsSettler(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return dynamic_cast<CSettler*>(Lookup(id)) != nullptr;
}

bool CGUIInterface::IsMilitarySoldier(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return dynamic_cast<CMilitarySoldier*>(Lookup(id)) != nullptr;
}

uint32_t CGUIInterface::GetBuildingBaseEntity(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    // An entity that is no building is its own base. A building gives the entity attached to it as
    // its base.
    if (entity->CastToBuilding() == nullptr) return id;
    return entity->GetAttachedEntityOfType(ATTACHMENT_BUILDING_BASE);
}

bool CGUIInterface::IsHero(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return QueryBool(Lookup(id), GUIQueryEvents::IsHero);
}

bool CGUIInterface::IsHeadquarters(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    CEntityManager* manager = GetEntityManager();
    // The manager needs no check of its own, because Lookup finds an entity only through it. The
    // comparison must stay behind the entity check for that reason.
    return entity != nullptr && manager->GetHeadquartersID(entity->PlayerID) == id;
}

bool CGUIInterface::IsPlayerCathedral(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    CEntityManager* manager = GetEntityManager();
    return entity != nullptr && manager->GetCathedralID(entity->PlayerID) == id;
}

namespace {

// A building that is no construction site.
CBuilding* CompleteBuilding(uint32_t id) {
    CEntity* entity = Lookup(id);
    return DynamicCastToConstructionSite(entity) == nullptr ? CEntity::CastEntityToBuilding(entity) : nullptr;
}

}  // namespace

bool CGUIInterface::IsCompleteBuilding(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CompleteBuilding(id) != nullptr;
}

bool CGUIInterface::IsKnockDownPossible(uint32_t id, int32_t feedback) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CompleteBuilding(id);
    // The number from the caller becomes a flag, any value other than 0 asking for feedback.
    return building != nullptr && building->CanBeKnockedDown(feedback != 0);
}

bool CGUIInterface::IsKnockDownRequested(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CompleteBuilding(id);
    // Reads the building's flag directly, whereas IsWaitingForKnockDown asks the building's
    // method.
    return building != nullptr && building->WaitingForKnockDown;
}

bool CGUIInterface::IsWaitingForKnockDown(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CompleteBuilding(id);
    // Naming the class calls CBuilding's own version even where a derived building overrides the
    // method.
    return building != nullptr && building->CBuilding::IsWaitingForKnockDown();
}

bool CGUIInterface::CanBeKnockedDown(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CompleteBuilding(id);
    const CBuildingProps* props = building != nullptr ? GetPlacementBuildingProps(building->EntityType) : nullptr;
    // This is a property of the building's type and says nothing of the building's present state.
    // IsKnockDownPossible asks the building itself.
    return props != nullptr && props->CanBeKnockedDown;
}

bool CGUIInterface::IsConstructionSite(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return DynamicCastToConstructionSite(Lookup(id)) != nullptr;
}

bool CGUIInterface::IsKnockDownPossibleNow(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CEntity::CastEntityToBuilding(Lookup(id));
    // Unlike IsKnockDownPossible, this passes false for the feedback in every case.
    return building != nullptr && building->CanBeKnockedDown(false);
}

bool CGUIInterface::CanUpgradeBuilding(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CBuilding* building = CEntity::CastEntityToBuilding(Lookup(id));
    // Headquarters are refused here even when the building itself reports that it can be upgraded.
    return building != nullptr && building->IsUpgradable(false) &&
           !building->IsInCategory(CEntityManager::kCategoryHeadquarters);
}

int32_t CGUIInterface::HasBuildingMerchant(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    // The answer has three values: 0 for no entity, 1 with a merchant behavior and 2 without one.
    // It must not be used as a plain truth value, since 2 means no.
    return entity->GetBehaviorByClass(kBuildingMerchantBehaviorClassId) != nullptr ? 1 : 2;
}

int32_t CGUIInterface::GetMerchantValue(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return QueryInt(Lookup(id), GUIQueryEvents::MerchantValue);
}

int32_t CGUIInterface::GetInteractiveObjectState(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    const IInteractiveObjectState* object = FindBehaviorPart<IInteractiveObjectState>(entity);
    // 2 means that the entity has no such state at all. 0 stands both for a state that is not set
    // and for a missing entity.
    if (object == nullptr) return 2;
    return object->IsStateSet() ? 1 : 0;
}

int32_t CGUIInterface::GetEntityMaxHealth(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    return entity != nullptr ? entity->GetMaxHealth() : 0;
}

uint32_t CGUIInterface::GetConstructionSiteBuilding(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    // A construction site leads to the building attached to it. A building passed in directly
    // gives its own ID while its progress is below 1, so 0.4 gives the ID and 1.0 gives 0.
    if (DynamicCastToConstructionSite(entity) != nullptr) return entity->GetAttachedEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING);
    const CBuilding* building = entity->CastToBuilding();
    return building != nullptr && building->GetConstructionProgress() < 1.0f ? id : 0;
}

CEntity* CGUIInterface::GetEntity(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return Lookup(id);
}

CPlayerTributeHandler* CGUIInterface::GetPlayerTributes(int32_t player) {
    Tw::SetFpuSinglePrecision();
    CPlayerStatus* status = Status(player);
    // The pointer leads into the player's status and is not the caller's to delete. The quests and
    // the diplomacy data below are handed out in the same way.
    return status != nullptr ? &status->GetTributes() : nullptr;
}

CPlayerQuestHandler* CGUIInterface::GetPlayerQuests(int32_t player) {
    Tw::SetFpuSinglePrecision();
    CPlayerStatus* status = Status(player);
    return status != nullptr ? &status->GetQuests() : nullptr;
}

CPlayerDiplomacyData* CGUIInterface::GetPlayerDiplomacy(int32_t player) {
    Tw::SetFpuSinglePrecision();
    CPlayerStatus* status = Status(player);
    return status != nullptr ? &status->GetDiplomacyData() : nullptr;
}

CPlayerStatus* CGUIInterface::GetPlayerStatus(int32_t player) {
    Tw::SetFpuSinglePrecision();
    return Status(player);
}

std::string CGUIInterface::GetScriptName(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // Returns a copy, so the name stays usable after the entity is gone.
    return entity != nullptr ? std::string(entity->Name.c_str()) : std::string();
}

uint32_t CGUIInterface::GetOnScreenIcon(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // The type's properties may be missing even for an entity that exists, so both are checked
    // before the icon is read.
    return entity != nullptr && entity->GetTypeProps() != nullptr ? entity->GetTypeProps()->OnScreenIcon : 0;
}

uint32_t CGUIInterface::GetStockOutGood(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return 0;
    // Without a stock behavior, or with one that cannot answer stock queries, the cast gives null
    // and the good stays 0.
    const auto* stock = dynamic_cast<const IGoodStockQueries*>(entity->GetBehaviorByClass(kStockOutBehaviorClassId));
    const uint32_t good = stock != nullptr ? stock->GetGoodTypeByIndex(0) : 0;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    // A good beyond the known goods is turned into 0. Without goods properties there is no count
    // to compare with, and the value is returned as it is.
    return goods == nullptr || good < goods->GetGoodCount() ? good : 0;
}

bool CGUIInterface::IsEntityDiscoveredByPlayer(uint32_t id, int32_t player) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // A player who does not exist has discovered nothing, whereas IsPositionExplored answers true
    // for a player number out of range. An existing player without exploration has discovered
    // everything.
    if (entity == nullptr || !DoesPlayerExist(player)) return false;
    if (m_Exploration == nullptr || !m_Exploration->HasExplorationHandler(player)) return true;
    int32_t column = 0;
    int32_t row = 0;
    // The square comes from the entity itself and not from rounding its position with
    // WorldToSquare.
    entity->GetSquare(column, row);
    // No entity keeps its discovery in the fog of war yet.
    return m_Exploration->GetFoWState(player, column, row) != 0;
}

bool CGUIInterface::QueryMovingState(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return QueryBool(Lookup(id), GUIQueryEvents::IsMoving);
}

bool CGUIInterface::IsThief(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return QueryBool(Lookup(id), GUIQueryEvents::IsThief);
}

bool CGUIInterface::IsMarketplace(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CastEntityToMarketplace(Lookup(id)) != nullptr;
}

bool CGUIInterface::IsSelectable(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    // Selection is decided by the entity's type, so all entities of one type give the same answer.
    return entity != nullptr && entity->GetTypeProps() != nullptr && entity->GetTypeProps()->IsSelectable;
}

bool CGUIInterface::IsSiegeTower(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return QueryBool(Lookup(id), GUIQueryEvents::IsSiegeTower);
}

bool CGUIInterface::CanSiegeTowerDock(uint32_t id, uint32_t target) {
    Tw::SetFpuSinglePrecision();
    CEntity* entity = Lookup(id);
    if (entity == nullptr) return false;
    // The target travels as the event's signed parameter, hence the cast. The tower's answer comes
    // back in the same event, as in QueryBool, which has no room for a parameter.
    CEventEntityGetBool query(GUIQueryEvents::CanSiegeTowerDock, static_cast<int32_t>(target));
    entity->HandleEvent(query);
    return query.Result;
}

}  // namespace EGL
