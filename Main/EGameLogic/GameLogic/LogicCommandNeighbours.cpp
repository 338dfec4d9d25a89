/*
 * Carries out game commands by handing them to the class that does the work. A typical method
 * takes an entity, a player number or a type, resolves it by cast, behavior lookup or ID lookup,
 * and forwards the call. When the lookup finds nothing, queries answer false, 0, null or a neutral
 * value and actions do nothing, so a caller may pass an entity of the wrong kind. Placement
 * queries go through the landscape of m_Logic, the one reference the object holds. Tests and
 * actions are separate calls: GetUpgradeCosts and CanKnockDown ask, while StartUpgrade and
 * KnockDown act without asking again at this level.
 */
#include "EGameLogic/GameLogic/LogicCommandNeighbours.h"

#include <cmath>
#include <cstdlib>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/GathererBuilding.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Walls/WallGate.h"

namespace EGL {

namespace {

// Edge of one grid square in world units; FindFreePlace divides by it to get a column or row and
// multiplies by it to get back to a world position.
constexpr float kNeighbourSquare = 100.0f;

CBuilding* AsBuilding(CEntity& entity) { return CEntity::CastEntityToBuilding(&entity); }

CUpgradableBuilding* AsUpgradable(CEntity& entity) { return CastEntityToUpgradableBuilding(&entity); }

// Null has two causes here, an entity that is no building and a building without inhabitants; the
// need setters treat both alike and do nothing.
CBuildingInhabitantAspect* InhabitantsOf(CEntity& entity) {
    CBuilding* building = AsBuilding(entity);
    return building != nullptr ? building->GetInhabitantAspect() : nullptr;
}

// The player's special building of the kind; null when the player has none.
CEntity* PlayerBuilding(uint32_t (CEntityManager::*id)(int32_t) const, int32_t player) {
    CEntityManager* manager = GetEntityManager();
    // The member pointer picks which ID getter runs, so one helper serves the marketplace, the
    // cathedral and the headquarters. Null also comes back while there is no entity manager.
    return manager != nullptr ? manager->LookupEntityByID((manager->*id)(player)) : nullptr;
}

// Goes through the logic on each call instead of keeping a pointer, so a landscape that is set or
// dropped later is seen at the next query.
const CLandscapeBase* LandscapeOf(const CGameLogic& logic) {
    ILogicLandscape* landscape = logic.GetLandscape();
    return landscape != nullptr ? landscape->GetLandscapeBase() : nullptr;
}

}  // namespace

// On false the caller's info is left as it was, so it must not be read without testing the result.
bool CLogicCommandNeighbours::GetBuildingTypeInfo(uint32_t type, SBuildingTypeInfo& info) {
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(type);
    if (props == nullptr) return false;
    info.PlacementAcquiresTerritoryOwnership = props->PlacementAcquiresTerritoryOwnership;
    info.MaxWorkers = props->MaxWorkers;
    info.Worker = props->Worker;
    info.RequiresFertileSoilToBuild = props->RequiresFertileSoilToBuild;
    return true;
}

// Fails closed: with no landscape, or with a NaN or infinite coordinate, the place counts as
// blocked. The order of the tests matters, since the landscape is asked only once it is known to
// exist and the position is finite.
bool CLogicCommandNeighbours::IsBlocked(const C2DVector& position, int32_t blockSize) {
    const CLandscapeBase* landscape = LandscapeOf(m_Logic);
    return landscape == nullptr || !std::isfinite(position.X) || !std::isfinite(position.Y) ||
           landscape->IsPositionBlockedForSize(position, blockSize);
}

// The squares ring by ring around the position's square, the nearest ring
// first.
bool CLogicCommandNeighbours::FindFreePlace(uint32_t type, const C2DVector& near, int32_t radius,
                                            C2DVector& place) {
    // The block size comes from the props of the type to be placed, so an unknown type ends the
    // search before it starts.
    const CEntitiesProps* all = m_Logic.GetInitRecord().EntitiesProps;
    const CEntityProps* props = all != nullptr ? all->GetProps(type) : nullptr;
    // Without a landscape IsBlocked would refuse each square anyway; testing here skips the whole
    // ring walk. The finite test must come before the rounding below, because lround has no
    // defined result for NaN or infinity.
    if (props == nullptr || LandscapeOf(m_Logic) == nullptr || !std::isfinite(near.X) || !std::isfinite(near.Y)) {
        return false;
    }
    // Rounds to the nearest grid line, not down: X 349 gives column 3 and a world X of 300, while
    // X 350 gives column 4. Halves round away from zero, so -250 gives -3.
    const int32_t column = static_cast<int32_t>(std::lround(near.X / kNeighbourSquare));
    const int32_t row = static_cast<int32_t>(std::lround(near.Y / kNeighbourSquare));
    // Ring 0 is the centre square alone, so radius 0 tests one place. A negative radius tests none
    // and the answer is false.
    for (int32_t ring = 0; ring <= radius; ++ring) {
        for (int32_t dy = -ring; dy <= ring; ++dy) {
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Keeps only the border of the square block, as the inside was tested by earlier
                // rings. For ring 2 the loops visit 25 offsets and 16 pass: (2, 0) has maximum 2
                // and is tested, (1, -1) has maximum 1 and is skipped.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const C2DVector square((column + dx) * kNeighbourSquare, (row + dy) * kNeighbourSquare);
                if (!IsBlocked(square, props->BlockSize)) {
                    // The first hit wins, and within a ring that is the lowest row, then the
                    // lowest column. The result is a grid point, not the position asked for, and
                    // place stays unwritten when the search fails.
                    place = square;
                    return true;
                }
            }
        }
    }
    return false;
}

bool CLogicCommandNeighbours::IsConstructionComplete(CEntity& building) {
    const CBuilding* made = AsBuilding(building);
    return made != nullptr && made->IsConstructionComplete();
}

IGoodStock* CLogicCommandNeighbours::GetOutStock(CEntity& building) { return GetOutStockBehavior(building); }

// The flag selects which of the entity's two stocks loses the goods; an entity without that stock
// is passed over silently, so the caller gets no sign that nothing was removed.
void CLogicCommandNeighbours::RemoveFromStock(CEntity& entity, bool inStock, uint32_t goodType, uint32_t amount) {
    CStockBehavior* stock = inStock ? GetInStockBehavior(entity) : GetOutStockBehavior(entity);
    if (stock != nullptr) stock->RemoveGood(CGoodAmount(goodType, amount), true);
}

bool CLogicCommandNeighbours::IsBuilding(CEntity& entity) { return AsBuilding(entity) != nullptr; }

bool CLogicCommandNeighbours::IsMarketplace(CEntity& building) { return CastEntityToMarketplace(&building) != nullptr; }

void CLogicCommandNeighbours::StartFestival(int32_t player, int32_t festival) {
    CMarketplace* marketplace = CastEntityToMarketplace(PlayerBuilding(&CEntityManager::GetMarketplaceID, player));
    // The sign is tested before the cast, because -1 would turn into 4294967295 as an unsigned
    // festival number.
    if (marketplace != nullptr && festival >= 0) marketplace->StartFestival(static_cast<uint32_t>(festival));
}

bool CLogicCommandNeighbours::IsAlarmActive(CEntity& building, int32_t kind) {
    const CBuilding* made = AsBuilding(building);
    if (made == nullptr) return false;
    // Kind 1 reads the fire alarm and kind 2 the repair alarm; any other kind answers false. The
    // conditional binds last, so the kind 2 test belongs wholly to its second branch.
    return kind == 1 ? made->FireAlarmActive : kind == 2 && made->RepairAlarmActive;
}

void CLogicCommandNeighbours::SetBuildingStopped(CEntity& building, bool stopped) {
    if (CBuilding* made = AsBuilding(building)) made->SetStopped(stopped);
}

// Both positions are written together or not at all: for an entity that is no building the two
// outputs keep the caller's values.
bool CLogicCommandNeighbours::GetDoor(CEntity& building, C2DVector& door, C2DVector& leave) {
    CBuilding* made = AsBuilding(building);
    if (made == nullptr) return false;
    door = made->GetDoorPosition();
    leave = made->GetFreeLeavePosition();
    return true;
}

int32_t CLogicCommandNeighbours::GetGateState(CEntity& gate) {
    const auto* wallGate = dynamic_cast<const CWallGate*>(&gate);
    // An entity that is not a gate reports the open state, so a caller that must tell the two
    // cases apart has to ask IsWallGate first.
    return wallGate != nullptr ? wallGate->GetGateState() : CWallGate::GateOpen;
}

void CLogicCommandNeighbours::SetGateState(CEntity& gate, int32_t state) {
    auto* wallGate = dynamic_cast<CWallGate*>(&gate);
    // Filters the state before it is reduced to a yes or no below; without this, any unknown
    // number would count as "not automatic" and switch the gate's automatic mode off.
    if (wallGate == nullptr || (state != CWallGate::GateAutomatic && state != CWallGate::GateOpen)) return;
    wallGate->SetGateAutomatic(state == CWallGate::GateAutomatic);
}

void CLogicCommandNeighbours::StartAlarm(CEntity& building, int32_t kind) {
    if (CBuilding* made = AsBuilding(building)) made->StartAlarm(kind);
}

void CLogicCommandNeighbours::StopAlarm(CEntity& building, int32_t kind) {
    if (CBuilding* made = AsBuilding(building)) made->StopAlarm(kind);
}

// Unlike most queries here this one may have a visible effect, since the argument true asks the
// building for feedback along with the answer.
bool CLogicCommandNeighbours::CanKnockDown(CEntity& building) {
    CBuilding* made = AsBuilding(building);
    return made != nullptr && made->CanBeKnockedDown(true);
}

// Does not call CanKnockDown itself; a caller that wants the test must make it beforehand.
void CLogicCommandNeighbours::KnockDown(CEntity& building) {
    if (CBuilding* made = AsBuilding(building)) made->KnockDown();
}

void CLogicCommandNeighbours::CancelKnockDownIfWaiting(CEntity& building) {
    if (CBuilding* made = AsBuilding(building)) made->CancelKnockDownIfWaiting();
}

bool CLogicCommandNeighbours::GetUpgradeCosts(CEntity& building, int32_t kind, CGoodAmounts& costs) {
    const CUpgradableBuilding* upgradable = AsUpgradable(building);
    // Refuses before touching costs, so on false the caller's amounts are unchanged. The second
    // argument false asks for the ordinary, not forced, test.
    if (upgradable == nullptr || !upgradable->CanStartUpgrade(kind, false)) return false;
    upgradable->GetUpgradeCosts(costs, kind);
    return true;
}

// Takes no payment and makes no test of its own; GetUpgradeCosts is the call that tells whether
// the upgrade may start and what it costs.
void CLogicCommandNeighbours::StartUpgrade(CEntity& building, int32_t kind) {
    if (CUpgradableBuilding* upgradable = AsUpgradable(building)) upgradable->StartUpgrade(kind);
}

void CLogicCommandNeighbours::CancelUpgrade(CEntity& building) {
    if (CUpgradableBuilding* upgradable = AsUpgradable(building)) upgradable->CancelUpgradeIfPossible();
}

void CLogicCommandNeighbours::SetNeedAttentionThreshold(CEntity& building, int32_t need, float threshold) {
    if (CBuildingInhabitantAspect* inhabitants = InhabitantsOf(building)) {
        inhabitants->SetNeedAttentionThreshold(need, threshold);
    }
}

void CLogicCommandNeighbours::SetNeedActive(CEntity& building, int32_t need, bool active) {
    if (CBuildingInhabitantAspect* inhabitants = InhabitantsOf(building)) inhabitants->SetNeedActive(need, active);
}

void CLogicCommandNeighbours::StartTheatrePlay(CEntity& theatre) {
    // The behavior lookup doubles as the kind test: an entity without a theatre behavior is
    // ignored.
    if (CTheatreBehavior* behavior = theatre.GetBehavior<CTheatreBehavior>()) behavior->StartPlayIfPossible();
}

void CLogicCommandNeighbours::StartSermon(int32_t player) {
    if (CCathedral* cathedral = CastToCathedral(PlayerBuilding(&CEntityManager::GetCathedralID, player))) {
        cathedral->StartSermon();
    }
}

void CLogicCommandNeighbours::StartTaxCollection(int32_t player) {
    // The castle is found through the player's headquarters ID, and the cast then decides whether
    // that entity really is one.
    if (CCastle* castle = CastToCastle(PlayerBuilding(&CEntityManager::GetHeadquartersID, player))) {
        castle->StartTaxCollection();
    }
}

int32_t CLogicCommandNeighbours::GetThiefGold(CEntity& thief) {
    const CThiefBehavior* behavior = thief.GetBehavior<CThiefBehavior>();
    return behavior != nullptr ? behavior->GetGoldAmount() : 0;
}

int32_t CLogicCommandNeighbours::GetSoldierCount(CEntity& headquarters) {
    const CCastle* castle = CastToCastle(&headquarters);
    return castle != nullptr ? static_cast<int32_t>(castle->GetSoldierCount()) : 0;
}

int32_t CLogicCommandNeighbours::GetSoldierLimit(CEntity& headquarters) {
    const CCastle* castle = CastToCastle(&headquarters);
    return castle != nullptr ? static_cast<int32_t>(castle->GetSoldierLimit()) : 0;
}

void CLogicCommandNeighbours::AddToTreasury(CEntity& headquarters, int32_t gold) {
    CCastle* castle = CastToCastle(&headquarters);
    // Zero and negative amounts are dropped before the unsigned cast; -5 would otherwise arrive as
    // 4294967291 gold.
    if (castle != nullptr && gold > 0) castle->AddToTreasury(static_cast<uint32_t>(gold));
}

void CLogicCommandNeighbours::StartGoodsDelivery(int32_t player, int32_t partner, uint32_t goodType, uint32_t amount,
                                                 int32_t factor) {
    if (CStoreHouse* storehouse = GetPlayerStoreHouse(player)) {
        // The storehouse takes the factor second and as a float, ahead of the good and the amount,
        // so the arguments are not in the order of this method's own parameters.
        storehouse->TradeWithPlayer(partner, static_cast<float>(factor), goodType, amount);
    }
}

void CLogicCommandNeighbours::SendGold(int32_t player, int32_t receiver, uint32_t amount) {
    if (CStoreHouse* storehouse = GetPlayerStoreHouse(player)) storehouse->SendGoldToPlayer(receiver, amount);
}

bool CLogicCommandNeighbours::BuildWallFromPlan(CWallPlan& plan) {
    // The cast yields null both when the logic has no wall manager and when it holds another
    // implementation, so one test below covers both and answers false.
    auto* walls = dynamic_cast<CWallManager*>(m_Logic.GetWallManager());
    return walls != nullptr && walls->BuildWallFromPlan(plan, nullptr);
}

SConstructionSite CLogicCommandNeighbours::PlaceConstructionSite(uint32_t type, int32_t player,
                                                                  const C2DVector& position, float orientation,
                                                                  bool /*ignorePlacement*/) {
    SConstructionSite placed;
    // Creation returns only an ID, with 0 meaning that nothing was made. The site is then looked
    // up again by that ID to reach the building that belongs to it.
    placed.SiteID = CConstructionSite::CreateConstructionSite(position, orientation, type, player, 0);
    CEntityManager* entities = GetEntityManager();
    CConstructionSite* site =
        entities != nullptr && placed.SiteID != 0 ? DynamicCastToConstructionSite(entities->LookupEntityByID(placed.SiteID))
                                                  : nullptr;
    // Returns an empty record instead of the half-filled one, so a caller doesn't receive a SiteID
    // that fails to resolve to a construction site.
    if (site == nullptr) return {};
    const CBuilding* building = site->GetSiteBuilding();
    // A site without a building is still reported, with BuildingID 0; callers must test the two
    // IDs separately.
    placed.BuildingID = building != nullptr ? building->GetID() : 0;
    return placed;
}

bool CLogicCommandNeighbours::PlaceWallConstructionSites(CWallPlan& plan) {
    auto* walls = dynamic_cast<CWallManager*>(m_Logic.GetWallManager());
    return walls != nullptr && walls->PlaceWallConstructionSites(plan);
}

bool CLogicCommandNeighbours::IsGathererBuilding(CEntity& building) {
    return CastEntityToGathererBuilding(&building) != nullptr;
}

void CLogicCommandNeighbours::PerformMerchantOffer(CEntity& merchant, int32_t player, int32_t offer) {
    if (CBuildingMerchantBehavior* merchants = GetBuildingMerchantBehavior(merchant)) {
        merchants->BuyOfferByID(static_cast<uint32_t>(offer), player);
    }
}

void CLogicCommandNeighbours::ApplyMerchantItem(CEntity& merchant, int32_t player, int32_t item, int32_t value) {
    CBuildingMerchantBehavior* merchants = GetBuildingMerchantBehavior(merchant);
    // Only the price is checked for a negative value, which would become a huge unsigned price;
    // the item is the offer's ID, not its place in a list.
    if (merchants != nullptr && value >= 0) {
        merchants->SetOfferPriceByID(static_cast<uint32_t>(item), static_cast<uint32_t>(value), player);
    }
}

void CLogicCommandNeighbours::SetOptionalHuntableActive(CEntity& building, int32_t huntable, bool active) {
    if (CGathererBuilding* gatherer = CastEntityToGathererBuilding(&building)) {
        gatherer->SetOptionalHuntableActive(huntable, active);
    }
}

uint32_t CLogicCommandNeighbours::BuyGeologist(int32_t player, uint32_t object) {
    return CWorkerBehavior::BuyGeologist(player, object);
}

}  // namespace EGL

namespace EGL {

// Here the props table comes from the entity services, while FindFreePlace takes it from the
// logic's init record. Type 0 on either side is answered with false.
bool CLogicCommandNeighbours::IsSiegeCartSource(uint32_t cartType, uint32_t sourceType) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    const CEntityProps* props = all != nullptr && cartType != 0 ? all->GetProps(cartType) : nullptr;
    if (props == nullptr || sourceType == 0) return false;
    for (const CBehaviorProps* behavior : props->Behaviors) {
        // The first siege-cart props in the list decide the answer, even when it is false; later
        // entries are not looked at.
        if (const auto* cart = dynamic_cast<const CSiegeCartBehaviorProps*>(behavior)) return cart->CanBecome(sourceType);
    }
    return false;
}

uint32_t CLogicCommandNeighbours::GetSiegeTowerEntity(CEntity& entity) {
    // The leader of the battalion the tower carries.
    const CSiegeTowerBehavior* tower = entity.GetBehavior<CSiegeTowerBehavior>();
    // 0 stands for an entity without a siege tower behavior.
    return tower != nullptr ? static_cast<uint32_t>(tower->LeaderID) : 0;
}

}  // namespace EGL
