#pragma once
// EGL::CBuildingMerchantBehavior: the behavior of a merchant building that
// talks to the players.  It keeps the building's merchants (by MerchantID),
// resolves offer IDs, refreshes the offers every second and opens or closes
// the trade for each player whose hero comes near or leaves, telling the
// map script by queued callbacks.  The interaction states of all merchant
// buildings are one table of the logic (not saved: after a load every
// interaction starts again and the script hears "GameCallback_NPCReset").

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuildingMerchantType;
class CGoodAmounts;

class CBuildingMerchantBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD3302443u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float ActivationDistance = 0.0f;
    Tw::CStr IsEmptyStringKey;
    Tw::CStr IsUnderUseStringKey;
    Tw::CStr MoveNearStringKey;
    Tw::CStr IsNearStringKey;
    uint32_t TraderEntityType = 0;
};

class CBuildingMerchantBehavior : public CBehavior, public IBuildingMerchants {
public:
    static constexpr uint32_t kClassId = 0x8D87CCB3u;
    static constexpr int32_t kPlayerIndices = 9;
    // PlayerStates: the interaction follows the heroes, is always open, or
    // the player is ignored.
    enum EPlayerState : int32_t { PlayerStateByHero = 0, PlayerStateOpen = 1, PlayerStateClosed = 2 };
    // The interaction states of the logic's table.
    enum EInteraction : int32_t {
        InteractionNone = 0,
        InteractionOpening = 1,
        InteractionClosing = 2,
        InteractionOpen = 3,
        InteractionClosed = 4,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "CurrentPlayer", "TraderEntityID", then "PlayerStates" as 36 raw bytes.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    // Unless the entity only changes its form, the trader goes with it.
    void OnEntityRemoved(bool keepEffect) override;

    uint32_t AddMerchant(CBuildingMerchantType* merchant);
    void SetMerchantAt(CBuildingMerchantType* merchant, uint32_t index);
    CBuildingMerchantType* GetMerchantAt(uint32_t index) const;

    // The merchant of the ID's high half buys the offer of its low half.
    void BuyOfferByID(uint32_t offerId, int32_t player);
    void SetOfferPriceByID(uint32_t offerId, uint32_t amount, int32_t player);
    void ModifyOfferByID(uint32_t offerId, const CGoodAmounts& prices, int32_t amount, int32_t player);
    // An empty list when the merchant, the offer or the player is missing.
    CGoodAmounts GetOfferPriceList(uint32_t offerId, int32_t player) const;
    uint32_t GetOfferCountOfMerchant(uint32_t index) const;
    bool HasOfferForPlayer(int32_t player) const;
    static bool IsHeroOfPlayerNear(int32_t player, const C2DVector& position, float radius);
    // The second's work: the trader, the refills, the players' states and
    // the callbacks of every merchant building's changes.
    void UpdateNPCInteraction();

    // --- IBuildingMerchants ------------------------------------------------------------
    uint32_t GetMerchantCount() const override { return static_cast<uint32_t>(m_Merchants.size()); }
    IMerchant* GetMerchant(uint32_t index) override;
    // 0 outside the player indices.
    int32_t GetPlayerState(int32_t playerIndex) const override;
    // Nothing outside the player indices.
    void SetPlayerState(int32_t playerIndex, int32_t state) override;

    // The logic's interaction table: the state of the building for the
    // player index (0 when the building has no entry).
    static int32_t GetInteractionState(uint32_t building, int32_t playerIndex);
    static void ClearInteractionStates();

    int32_t PlayerStates[kPlayerIndices] = {};
    int32_t CurrentPlayer = 0;
    int32_t TraderEntityID = 0;

private:
    const CBuildingMerchantBehaviorProps* GetMerchantProps() const;
    bool CheckProps();
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventDiscovered(Tw::CEvent& event);

    std::vector<CBuildingMerchantType*> m_Merchants;  // not owned
};

// The merchant behavior of an entity; null when it has none.
CBuildingMerchantBehavior* GetBuildingMerchantBehavior(const CEntity& entity);

}  // namespace EGL
