/*
 * Sells goods from a trader's building. An offer counts as available only while the buyer's stock
 * has room for the good, but the purchase itself does not insist on that: it uses the same stock
 * test to choose between two carrier types. Payment comes first, then the offer is consumed, a
 * cart takes the payment to the building's owner, and the carrier is created at the entrance and
 * told its journey.
 */
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CBuildingGoodTrader, EGL::CBuildingGoodTrader::kClassId);

namespace EGL {

namespace {

CStaticGoodCategoryID g_AnimalCategory("GC_Animal");

// Whether the player's stock for the good has an entry with room (the
// delivery carrier unloads there; otherwise a marketer brings the good).
bool CanStoreGood(int32_t player, uint32_t goodType) {
    // Players service, status and stock are followed in turn, and a null at any step counts as no
    // room. The amount asked for is 0, so the size of the purchase plays no part in the answer.
    const IPlayersForEntities* players = GetEntityServices().Players;
    const CPlayerStatus* status = players != nullptr ? players->GetStatusOfPlayer(player) : nullptr;
    const IGoodStock* stock = status != nullptr ? status->GetStockForGood(goodType) : nullptr;
    return stock != nullptr && stock->CanStoreAmount(goodType, 0);
}

bool IsAnimalGood(uint32_t goodType) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const uint32_t animal = g_AnimalCategory;
    // A category ID of 0 is never matched, otherwise goods whose own category is 0 would be taken
    // for animals.
    return goods != nullptr && animal != 0 && goods->GetGoodProps(goodType).GoodCategory == animal;
}

}  // namespace

bool CBuildingGoodTrader::IsOfferUnavailable(int32_t player, uint32_t index) const {
    // The general merchant rules are asked first; storage room is an additional condition on top
    // of them.
    if (CBuildingMerchantType::IsOfferUnavailable(player, index)) return true;
    const auto* offer = GetOfferAs<CGoodTraderOffer>(index);
    return offer == nullptr || !CanStoreGood(player, offer->Good.GoodType);
}

bool CBuildingGoodTrader::BuyOffer(uint32_t index, int32_t player) {
    const auto* offer = GetOfferAs<CGoodTraderOffer>(index);
    CBuilding* building = GetBuilding();
    const CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    if (prices == nullptr || offer->Amount == 0 || building == nullptr) return false;
    if (!PayOfferPrice(player, *prices)) return false;
    // Everything still needed from the offer and its price list is copied before ConsumeOffer, so
    // the later steps do not depend on what consuming does to them.
    const CGoodAmount good = offer->Good;
    const uint32_t delivery = offer->GoodTraderTypeDelivery;
    const uint32_t marketer = offer->GoodTraderTypeMarketer;
    const CGoodAmount payment = prices->GetAt(0);
    ConsumeOffer(index, player);
    const int32_t owner = building->PlayerID;
    SendGoodsCart(player, owner, payment);
    // An animal purchase ends here with the price paid and the payment cart sent; no carrier is
    // created for it.
    if (IsAnimalGood(good.GoodType)) return true;
    const bool delivered = CanStoreGood(player, good.GoodType);
    // With room in the stock the delivery type is used, without it the marketer type. A chosen
    // type of 0 means that no carrier is created, and the purchase still counts as done.
    const uint32_t carrierType = delivered ? delivery : marketer;
    if (carrierType == 0) return true;
    CEntityCreator creator;
    creator.EntityType = carrierType;
    creator.PlayerID = player;
    creator.Position = building->GetEntrancePosition();
    creator.Orientation = building->Orientation;
    CEntity* carrier = BuildingSupport::LookupEntity(BuildingSupport::CreateEntity(creator));
    if (carrier == nullptr) return true;
    // The flag passed on is the one that chose the carrier type, so the journey and the kind of
    // carrier agree.
    TellCartOfJourney(*carrier, owner, player, good, nullptr, delivered);
    return true;
}

}  // namespace EGL
