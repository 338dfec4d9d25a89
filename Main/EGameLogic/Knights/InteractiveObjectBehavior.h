#pragma once
// EGL::CInteractiveObjectBehavior: an entity a knight can use (a chest, a
// ruin, a shrine, an NPC to talk to).  For each player 1 to 8 it keeps
// whether the object is open to that player and how far the interaction
// has come: a knight of the player standing near opens it after a number
// of seconds, which the map script is told every second while the knight
// stays.  A player who activates the object pays its costs (brought by
// carts), receives its rewards (sent off by carts) or sees the object
// replaced by another entity.  Every object holds its own copy of the
// settings, which the "Logic" script functions read and change.

#include <array>
#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Reports/InteractiveObjectReport.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CInteractiveObjectBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x3C3310C5u;
    // Owner of a replacing entity.
    static constexpr int32_t kReplacingOwnerActivator = 1;
    static constexpr int32_t kReplacingOwnerSpecific = 2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Version 2 adds ReplacingEntityName and KeepName, version 3
    // DeactivateAfterUse; the XML form always holds them.
    uint32_t GetSerializationVersion() const override { return 3; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Negative times and distances become 0; rewards exclude a replacing
    // entity.
    void Sanitize();
    bool HasRewards() const;
    bool HasCosts() const;

    float SecondsToOpen = 0.0f;
    float InteractionDistance = 0.0f;  // 0: the logic's ObjectInteractionDistance
    CGoodAmounts Costs;
    CGoodAmounts Rewards;
    uint32_t ReplacingEntityType = 0;
    uint32_t CostGoldCartType = 0;
    uint32_t CostResourceCartType = 0;
    uint32_t RewardGoldCartType = 0;
    uint32_t RewardResourceCartType = 0;
    int32_t PlayerIDHandling = 0;
    int32_t SpecificPlayerID = 0;
    Tw::CStr ReplacingEntityName;
    bool KeepName = false;
    bool DeactivateAfterUse = false;
};

class CInteractiveObjectBehavior : public CBehavior,
                                   public IInteractiveObjectState,
                                   public IInteractiveObjectReportSource {
public:
    static constexpr uint32_t kClassId = 0xED4FD645u;
    // Index = player 0 to 8.
    static constexpr int32_t kPlayerSlots = 9;

    // Player states (script-visible); any other value acts as closed.
    enum EPlayerState : int32_t { PlayerAutomatic = 0, PlayerOpen = 1, PlayerClosed = 2 };
    // How far each player's interaction has come.
    enum EInteractionState : int32_t {
        InteractionInitial = 0,
        InteractionOpening = 1,
        InteractionOpen = 2,
        InteractionClosing = 3,
        InteractionOpenTold = 4,
        InteractionClosedTold = 5,
    };

    static constexpr uint32_t kEventActivate = 0x1501E;
    static constexpr uint32_t kEventCostsArrived = 0x200E7;
    static constexpr uint32_t kEventRewardCartLoads = 0x200E9;
    static constexpr uint32_t kEventTradePostGone = 0x19009;
    static constexpr uint32_t kEventDiscovered = 0x20110;
    // The feedback to a player who cannot pay.
    static constexpr uint32_t kFeedbackNotEnoughGoods = 0x23007;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Copies the type's settings and sanitises them.
    void InitFromProperties(CBehaviorProps* props) override;
    // Sanitises the loaded settings (the type's are not read again).
    void InitAfterLoad(CBehaviorProps* props) override;

    // IInteractiveObjectState: whether a player is taking part right now.
    bool IsStateSet() const override { return CurrentPlayer != 0; }
    // IInteractiveObjectReportSource: the seconds to open and the distance;
    // per player the seconds waited and the player state.
    int32_t GetReportValue(int32_t index) const override;
    bool HasPlayerData() const override { return true; }
    float GetPlayerValue(int32_t player) const override;
    int32_t GetPlayerState(int32_t player) const override;

    void SetPlayerState(int32_t player, int32_t state);
    // Within this distance a knight uses the object.
    float GetActivationDistance() const;
    // What the player still has to pay: the costs less what arrived and
    // what carts on their way carry (never below 0).
    CGoodAmounts GetEffectiveCosts(int32_t player) const;
    // The per-player check of a second.
    void CheckPlayers();
    // The player activates the object.
    void Activate(int32_t player);

    CInteractiveObjectBehaviorProps Props;
    int32_t CurrentPlayer = 0;
    bool Available = true;
    CGoodAmounts ArrivedCosts;
    CGoodAmounts RewardsLeft;
    std::array<int32_t, kPlayerSlots> PlayerStates{};
    std::array<int32_t, kPlayerSlots> InteractionStates{};
    std::array<float, kPlayerSlots> TimeOpened{};

private:
    // Of the players (bit 1 << player), those with a living knight within
    // the activation distance.
    uint32_t PlayersWithKnightNear(uint32_t players) const;
    void SendCostCarts(int32_t player, const CGoodAmounts& costs);
    void Complete(int32_t player);
    // The replacing entity's ID, 0 when none was made.
    uint32_t Replace(int32_t player);
    void SendRewardCarts(int32_t player);
    void Deactivate();

    void HandleEverySecond(Tw::CEvent& event);
    void HandleDiscovered(Tw::CEvent& event);
    void HandleActivate(Tw::CEvent& event);
    void HandleCostsArrived(Tw::CEvent& event);
    void HandleRewardCartLoads(Tw::CEvent& event);
    void HandleTradePostGone(Tw::CEvent& event);
};

// The object behavior of an entity, null when it has none.
CInteractiveObjectBehavior* GetInteractiveObjectBehavior(CEntity* entity);

// Merging into a list of goods: an amount of 0 is ignored.
void MergeGoodAmount(CGoodAmounts& list, uint32_t goodType, uint32_t amount);

}  // namespace EGL
