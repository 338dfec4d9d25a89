/*
 * Sells offers whose ware is an entertainer sent to the buyer's marketplace. The availability test
 * and the purchase look the marketplace up through the same helper, and a player without one
 * cannot buy. A purchase takes the price first, sends a goods cart to the building's owner, and
 * then creates the entertainer near the entrance, ties it to the marketplace and starts its
 * behavior.
 */
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/EntertainerBehavior.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CBuildingEntertainerBehavior, EGL::CBuildingEntertainerBehavior::kClassId);

namespace EGL {

namespace {

// Entertainers start this far from other entities.
constexpr float kEntertainerSpacing = 100.0f;

// Yields 0 both when there is no entity manager and when the player has no marketplace, so callers
// need only one test.
uint32_t MarketplaceOf(int32_t player) {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? manager->GetMarketplaceID(player) : 0;
}

}  // namespace

bool CBuildingEntertainerBehavior::IsOfferUnavailable(int32_t player, uint32_t index) const {
    return CBuildingMerchantType::IsOfferUnavailable(player, index) || MarketplaceOf(player) == 0;
}

bool CBuildingEntertainerBehavior::BuyOffer(uint32_t index, int32_t player) {
    const auto* offer = GetOfferAs<CEntertainerOffer>(index);
    CBuilding* building = GetBuilding();
    const CGoodAmounts* prices = offer != nullptr ? offer->GetPriceList(player) : nullptr;
    // These tests stand before the payment, so a purchase refused here costs the player nothing.
    if (prices == nullptr || building == nullptr || MarketplaceOf(player) == 0) return false;
    if (!PayOfferPrice(player, *prices)) return false;
    const uint32_t type = offer->EntertainerType;
    SendGoodsCart(player, building->PlayerID, prices->GetAt(0));
    // The price is already paid at this point, so the exits below return true even when no
    // entertainer comes into being.
    const uint32_t marketplace = MarketplaceOf(player);
    if (marketplace == 0) return true;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const C2DVector entrance = building->GetEntrancePosition();
    CEntityCreator creator;
    creator.EntityType = type;
    creator.PlayerID = player;
    // Without a landscape service the entertainer starts exactly at the entrance, with no spacing
    // kept.
    creator.Position =
        landscape != nullptr ? landscape->FindFreePositionNear(entrance, building->GetID(), kEntertainerSpacing) : entrance;
    CEntity* entertainer = BuildingSupport::LookupEntity(BuildingSupport::CreateEntity(creator));
    if (entertainer == nullptr) return true;
    entertainer->AttachEntity(ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace, CEntertainerBehavior::kEventSentBack, 0);
    auto* behavior = entertainer->GetBehavior<CEntertainerBehavior>();
    if (behavior == nullptr) {
        entertainer->Delete(false);
        return true;
    }
    // Position, player and birthplace are set before Start, so the behavior already has them when
    // it begins.
    behavior->SetPositionAndPlayer(creator.Position, player);
    behavior->BirthplaceId = static_cast<int32_t>(building->GetID());
    behavior->Start();
    return true;
}

}  // namespace EGL
