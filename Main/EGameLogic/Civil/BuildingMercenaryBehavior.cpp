/*
 * Sells battalions of mercenaries and also holds the payment helper that the other merchant types
 * call. A purchase first checks the offer, the buyer's headquarters and the soldier limit, then
 * takes the price, consumes the offer and creates the battalion at a free spot where units leave
 * the building.
 */
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CBuildingMercenaryBehavior, EGL::CBuildingMercenaryBehavior::kClassId);

namespace EGL {

// An index that is out of range or has no status fails before anything is charged. An empty price
// list succeeds without a call to PayCosts, so such an offer is free.
bool PayOfferPrice(int32_t player, const CGoodAmounts& prices) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    CPlayerStatus* status = players != nullptr && COffer::IsPlayerIndex(player) ? players->GetStatusOfPlayer(player)
                                                                                 : nullptr;
    if (status == nullptr) return false;
    return prices.IsEmpty() || status->PayCosts(prices);
}

bool CBuildingMercenaryBehavior::BuyOffer(uint32_t index, int32_t player) {
    const auto* offer = GetOfferAs<CMercenaryOffer>(index);
    CBuilding* building = GetBuilding();
    const CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    if (prices == nullptr || offer->Amount == 0 || building == nullptr || !offer->HasValidSoldierCount()) return false;
    const CEntityManager* manager = GetEntityManager();
    const auto* headquarters = dynamic_cast<const CCastle*>(
        BuildingSupport::LookupEntity(manager != nullptr ? manager->GetHeadquartersID(player) : 0));
    // The soldier limit is read from the headquarters, so a player without one cannot buy
    // mercenaries.
    if (headquarters == nullptr) return false;
    // In 64 bits: a large count does not wrap around below the limit.
    const uint64_t needed = uint64_t{headquarters->GetSoldierCount()} + offer->SoldierCount;
    // Reaching the limit exactly is allowed: with 10 soldiers and an offer of 5, a limit of 15
    // passes and one of 14 refuses.
    if (uint64_t{headquarters->GetSoldierLimit()} < needed) return false;
    ILogicForEntities* logic = GetEntityServices().Logic;
    // The logic service is tested before the payment within the same condition, so nobody pays
    // when no battalion could be created.
    if (logic == nullptr || !PayOfferPrice(player, *prices)) return false;
    const uint32_t leaderType = offer->LeaderType;
    const auto soldiers = static_cast<int32_t>(offer->SoldierCount);
    ConsumeOffer(index, player);
    const C2DVector position = building->GetFreeLeavePosition();
    // The battalion faces away from the building. The angle is in radians: a leave position
    // straight along positive Y gives about 1.57, and one equal to the building's position gives
    // 0.
    const C2DVector away = position - building->Position;
    logic->CreateBattalion(leaderType, position, std::atan2(away.Y, away.X), player, soldiers, false);
    return true;
}

}  // namespace EGL
