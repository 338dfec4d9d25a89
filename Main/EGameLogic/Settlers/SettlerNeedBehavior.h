#pragma once
// EGL::CSettlerNeedBehavior: one need of a settler who works or lives in a
// building (nutrition, hygiene, entertainment, wealth, clothing, medicine).
// The level of the need lives in the building's inhabitant data, shared by
// everyone living there; this behavior reads and changes it, decides
// whether it wants attention or is critical, which good and which kind of
// provider it asks for, how long fulfilling it lasts and how often the
// settler may be disappointed before giving up.  Each need class supplies
// its constants (EGL::SNeedConstants) and the task types under which the
// settler's task lists call the mechanism.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Reflection/MemberTable.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CBuildingInhabitantAspect;
class CCivilUnitBehavior;
class CEntity;
class CLogicProperties;
class CStockBehavior;
class CTaskArgs;
class CTaskArgsExecuteOnAbort;
class CTaskArgsMoveReason;
class CTaskArgsMoveToNeedProviderFailed;
class CTaskArgsTaskListID;

// The needs by name, each with its fixed number (the logic properties, the
// buildings' inhabitants and the scripts name them): 5 and 8 have no need
// behavior.
extern CStaticNeedID NeedNutrition;      // 1
extern CStaticNeedID NeedHygiene;        // 2
extern CStaticNeedID NeedEntertainment;  // 3
extern CStaticNeedID NeedWealth;         // 4
extern CStaticNeedID NeedSecurity;       // 5
extern CStaticNeedID NeedClothing;       // 6
extern CStaticNeedID NeedMedicine;       // 7
extern CStaticNeedID NeedProsperity;     // 8

class CSettlerNeedBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x18B84BBDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float InitialValue = 100.0f;
    uint32_t DisappointmentAnimation = 0;
    uint32_t NeedTaskList = 0;
    uint32_t CriticalTaskList = 0;
    uint32_t GoodAtCastleTaskList = 0;
    uint32_t AttentionGoodCategory = 0;
    uint32_t AttentionFallbackGoodCategory = 0;
    uint32_t AttentionDisappointmentGoodTaskList = 0;
    uint32_t CriticalGoodCategory = 0;
    uint32_t CriticalDisappointmentGoodTaskList = 0;
    uint32_t AttentionProviderCategory = 0;
    uint32_t CriticalProviderCategory = 0;
    int32_t AttentionFulfillingMilliSeconds = 0;
    int32_t CriticalFulfillingMilliSeconds = 0;
    int32_t MaxTimesDisappointed = 2;
};

// What one need is: its name and number, its task states, the task-history
// kinds it leaves, its attachment types, losses, idle reason and events
// (0: none), and the task types of its task lists (0: the need has no such
// task).
struct SNeedConstants {
    const char* Name;
    int32_t NeedID;
    int32_t FulfillingTaskState;
    int32_t DisappointedTaskState;
    uint32_t ProviderFoundHistoryKind;
    uint32_t GaveUpHistoryKind;
    uint32_t FulfilledHistoryKind;
    uint32_t CarriedHistoryKind;
    int32_t FetchingAttachmentType;
    int32_t IdleAttachmentType;
    float (CLogicProperties::*IdleLoss)() const;  // null: no loss
    float (CLogicProperties::*WorkLoss)() const;
    int32_t IdleReason;
    int32_t BringingAttachmentType;
    uint32_t ProviderLostEvent;
    uint32_t ProviderTaskListEvent;
    uint32_t ReservationCancelledEvent;
    struct STasks {
        uint32_t Search, MoveToProvider, MoveFailed, TryToFulfil, ResetDisappointment, WorkAffect, IdleAffect, Freeze,
            SwitchToProviderTaskList, GetProviderSlot, ReleaseProviderSlot, TryToCarry, FulfilFromCarried,
            SetTaskListIfCarrying, ProviderCleanup;
    } Tasks;
};

// A provider a settler may still visit: a building that does not burn, or
// burns but still stands; anything else.  An entertainment entity is judged
// by the building it plays for.
class CValidProvider : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
    static const CValidProvider& Instance();
};

class CSettlerNeedBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xF0EC3A6Du;
    // The settler's second, the civil unit's return to its framework and its
    // activity reset, and the end of the settler's initialisation.
    static constexpr uint32_t kEventEverySecond = 0x20008;
    static constexpr uint32_t kEventInitComplete = 0x20115;
    // A disappointment animation without a known length lasts this long.
    static constexpr int32_t kDefaultDisappointmentTurns = 10;
    // Nutrition and medicine answer whether the need is critical.
    static constexpr uint32_t kEventIsCriticalQuery = 0x20048;
    // What a state handler answers: the state goes on, or it ends.
    static constexpr int32_t kStayInState = -1;
    static constexpr int32_t kLeaveState = -2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // Registers the events of every need; a need class registers its tasks
    // and states after this.  An entity that is no settler is deleted.
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class delete the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // --- the need's constants -------------------------------------------------------
    virtual const SNeedConstants& GetNeedConstants() const = 0;
    const char* GetNeedName() const { return GetNeedConstants().Name; }
    int32_t GetNeedID() const { return GetNeedConstants().NeedID; }
    int32_t GetFulfillingTaskState() const { return GetNeedConstants().FulfillingTaskState; }
    int32_t GetDisappointedTaskState() const { return GetNeedConstants().DisappointedTaskState; }
    uint32_t GetProviderFoundHistoryKind() const { return GetNeedConstants().ProviderFoundHistoryKind; }
    uint32_t GetGaveUpHistoryKind() const { return GetNeedConstants().GaveUpHistoryKind; }
    uint32_t GetFulfilledHistoryKind() const { return GetNeedConstants().FulfilledHistoryKind; }
    uint32_t GetCarriedHistoryKind() const { return GetNeedConstants().CarriedHistoryKind; }
    int32_t GetFetchingAttachmentType() const { return GetNeedConstants().FetchingAttachmentType; }
    int32_t GetIdleAttachmentType() const { return GetNeedConstants().IdleAttachmentType; }
    // The current logic properties' loss of the need (0 for a need without).
    float GetIdleLoss() const;
    float GetWorkLoss() const;
    int32_t GetIdleReason() const { return GetNeedConstants().IdleReason; }
    int32_t GetBringingAttachmentType() const { return GetNeedConstants().BringingAttachmentType; }
    uint32_t GetProviderLostEvent() const { return GetNeedConstants().ProviderLostEvent; }
    uint32_t GetProviderTaskListEvent() const { return GetNeedConstants().ProviderTaskListEvent; }
    uint32_t GetReservationCancelledEvent() const { return GetNeedConstants().ReservationCancelledEvent; }

    // --- the need's level ------------------------------------------------------------------
    // Without a building the props' initial value; a building without
    // inhabitants answers 0.
    virtual float GetNeedState() const;
    // Another inhabitant fetching for the need, or a level at or above the
    // attention threshold, needs no attention (unless the settler carries a
    // good the need asks for).
    virtual bool NeedsAttention();
    // Never without a building.
    virtual bool IsCritical() const;
    virtual void OnEverySecond();
    virtual void ChangeNeedState(float delta);

    // The settler's building: its workplace or home, null once it is gone,
    // burnt down or being removed.
    CBuilding* GetBuilding() const;
    // The building has inhabitants and the need is active there.
    bool IsNeedActive() const;

    // --- choices from the props ---------------------------------------------------------------
    uint32_t GetWantedGoodCategory();
    uint32_t GetProviderCategory();
    int32_t GetFulfillingTime();
    // The rank of the settler's reservations: from the need's place in the
    // logic properties' "NeedSatisfactionPriorities", raised when critical
    // and when the building makes (and holds) the good the need asks for.
    int32_t GetReservationPriority();

    // --- providers ------------------------------------------------------------------------------
    // The entity the settler visits (attached under the settler-provider
    // link), null without one.
    CEntity* GetProvider() const;
    // The player's provider in the settler's sector whose out-stock offers
    // the best good of the category (the shorter walk on equal value; a
    // locked good only at a market slot).  False when there is none.
    bool FindProvider(uint32_t goodCategory, uint32_t& provider, uint32_t& good);
    // How far the settler walks to the candidate's entrance (FLT_MAX when it
    // cannot).
    float GetWalkDistanceTo(const CEntity* candidate) const;
    // One unit of the good reserved at the provider's out-stock at the
    // settler's rank; the fields stay clear when the stock refuses.
    void ReserveGood(CEntity& provider, uint32_t good);
    void CancelReservationAt(CEntity* provider);
    // The search task: find a provider for the wanted category (the
    // fallback category second), link it and reserve, or give up.
    void Search();
    // The every-second check found the provider unusable: choose again.
    void ReSearch();
    bool ShouldLookForBetterProvider();
    void MoveToProvider(int32_t reason);
    // Takes the reserved unit from the provider: false when there is no
    // reservation, no provider or no valid one, or the stock refuses.
    bool TakeGood(uint32_t& good, uint32_t& amount, uint32_t& provider);
    // The good is consumed at the provider: the need is filled to the
    // good's value and the fulfilling state starts.  False (the settler
    // reset) when nothing could be taken.
    bool TryToFulfil();
    virtual void ConsumeProvidedGood(CEntity* provider, uint32_t good, uint32_t amount);
    void TryToCarry();
    void FulfilFromCarried();

    // --- giving up and waiting ------------------------------------------------------------------
    // Counts a disappointment; with the animation the settler plays it and
    // waits, without it the next step follows at once.
    void GiveUp(bool withAnimation);
    // Below the limit the need's task list starts again; at the limit the
    // disappointment task list (once); beyond it the settler gives up for
    // good and is reset.
    void AfterDisappointment();
    // Entity states: fulfilling counts down 100 ms a whole turn; the
    // disappointment lasts until its turn has passed.
    int32_t HandleStateFulfilling(int32_t budget);
    int32_t HandleStateDisappointed(int32_t budget);

    int32_t MilliSecondsToFulfill = 0;
    int32_t TimesDisappointed = 0;
    int32_t TurnToWaitForDisappointment = 0;
    float NeedAffectedPerSecond = 0.0f;
    bool UseAttentionFallbackGoodCategory = false;
    bool Fulfilling = false;
    bool SkipCleanup = false;
    int32_t CheckForBetterProviderTurn = 0;
    uint32_t ReservedGoodType = 0;
    int32_t ReservationPriority = 0;
    uint32_t ReservationEntity = 0;
    uint32_t MissingGoodCategory = 0;

protected:
    // The need's task handlers and states, under its own task types.
    void RegisterNeedTasks();
    // The level test of NeedsAttention: below the attention threshold.
    virtual bool StateWantsAttention() const;
    // Walks the settler to a free place in the half ring the provider faces,
    // from the radius the provider answers to the query (the preset when it
    // does not) to 150 beyond; the place next to the provider when the ring
    // has none.  False without a provider.
    bool WalkNearProvider(uint32_t radiusQuery, float presetRadius);
    const CSettlerNeedBehaviorProps* GetNeedProps() const;
    CBuildingInhabitantAspect* GetInhabitants() const;
    CCivilUnitBehavior* GetCivilUnit() const;
    void StartTaskList(uint32_t taskList);
    void AddHistoryEntry(uint32_t kind, uint32_t good, bool force);
    void ResetSettler();
    void DetachFetching();
    void DetachProvider();
    void ReleaseProviderSlot();
    void ClearReservation();

private:
    void CheckNeedProps(CBehaviorProps* props);
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventRelease(Tw::CEvent& event);
    void HandleEventInitComplete(Tw::CEvent& event);
    void HandleTaskResetDisappointment(CTaskArgs& task);
    void HandleTaskWorkAffectsNeed(CTaskArgs& task);
    void HandleTaskIdleAffectsNeed(CTaskArgs& task);
    void HandleTaskFreezeNeed(CTaskArgsExecuteOnAbort& task);
    void HandleTaskReleaseProviderSlot(CTaskArgs& task);
    void HandleTaskCleanup(CTaskArgsExecuteOnAbort& task);
    void HandleTaskSearch(CTaskArgs& task);
    void HandleTaskMoveToProvider(CTaskArgsMoveReason& task);
    void HandleTaskMoveFailed(CTaskArgsMoveToNeedProviderFailed& task);
    void HandleTaskTryToFulfil(CTaskArgs& task);
    void HandleTaskSwitchToProviderTaskList(CTaskArgs& task);
    void HandleTaskGetProviderSlot(CTaskArgs& task);
    void HandleTaskTryToCarry(CTaskArgs& task);
    void HandleTaskFulfilFromCarried(CTaskArgs& task);
    void HandleTaskSetTaskListIfCarrying(CTaskArgsTaskListID& task);
    void HandleEventProviderLost(Tw::CEvent& event);
    void HandleEventIsCriticalQuery(Tw::CEvent& event);
    void HandleEventReservationCancelled(Tw::CEvent& event);
    // The civil unit's hand the need's goods are carried in.
    CGoodAmount GetCarriedGood() const;
    void LogReservation(const char* format, uint32_t good, const CEntity* provider) const;

    mutable uint32_t m_BuildingID = 0;
};

// The six needs.  Each is the base mechanism under its own constants.
template <uint32_t ClassId, const SNeedConstants& Constants>
class TSettlerNeed : public CSettlerNeedBehavior {
public:
    static constexpr uint32_t kClassId = ClassId;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    const SNeedConstants& GetNeedConstants() const override { return Constants; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        Tw::SerializeBaseClassOnly<TSettlerNeed, CSettlerNeedBehavior>(serializer, this);
    }
    void AttachToEntity(uint32_t entityId) override {
        CSettlerNeedBehavior::AttachToEntity(entityId);
        RegisterNeedTasks();
    }
};

extern const SNeedConstants kNutritionNeed;
extern const SNeedConstants kHygieneNeed;
extern const SNeedConstants kEntertainmentNeed;
extern const SNeedConstants kWealthNeed;
extern const SNeedConstants kClothingNeed;
extern const SNeedConstants kMedicineNeed;

using CSettlerNeedNutrition = TSettlerNeed<0x6B4C470Du, kNutritionNeed>;
using CSettlerNeedHygiene = TSettlerNeed<0x3FBB833Du, kHygieneNeed>;
// Entertainment: a theatre's seats as well as the base mechanism.  The
// theatre's entertainment entity stands for the theatre: what a spectator
// takes there counts as the theatre's own good.
// A bard's audience walks near him, turns to him and listens until he moves
// on or is gone.
class CSettlerNeedEntertainment : public TSettlerNeed<0xE495662Du, kEntertainmentNeed>, public ISettlerNeedState {
public:
    static constexpr uint32_t kEntertainerRadiusQuery = 0x20079;
    static constexpr float kEntertainerRadius = 500.0f;
    static constexpr int32_t kListenToBardTaskState = 17;

    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void ConsumeProvidedGood(CEntity* provider, uint32_t good, uint32_t amount) override;
    // A sermon fills the need at the settler's building.
    void SetNeedState(float value) override;
    // The listener stays while the remembered bard stands where he stood.
    int32_t HandleStateListenToBard(int32_t budget);

    C2DVector EntertainerPosition;

private:
    void HandleTaskGoToEntertainer(CTaskArgs& task);
    void HandleTaskTurnToEntertainer(CTaskArgs& task);
    void HandleTaskRememberBard(CTaskArgs& task);
    void HandleTaskWaitForBard(CTaskArgs& task);
    void HandleTaskEnterTheatre(CTaskArgs& task);
    void HandleTaskAssumeSeat(CTaskArgs& task);
    void HandleTaskTryToFulfilAndSetTaskList(CTaskArgsTaskListID& task);
};
// Wealth: luxury goods instead of reservations.  A luxury good (an entry of
// the logic properties' "LuxuryGoods", known by its index there) adds its
// value to the need while its effect lasts and takes it away again when the
// effect ends; a settler uses each luxury good once at a time, a spouse-only
// good only with a spouse.
class CSettlerNeedWealth : public TSettlerNeed<0x8C00422Du, kWealthNeed> {
public:
    static constexpr uint32_t kEventLuxuryGoodState = 0x20041;
    static constexpr uint32_t kEventGetLuxuryGoodEndTurn = 0x20046;

    void AttachToEntity(uint32_t entityId) override;
    // Need 0, no luxury good in effect.
    virtual void ResetWealth();

    // The best usable luxury good of the category in the stock: the highest
    // value, on equal value the larger amount; 0 when none.
    uint32_t FindBestLuxuryGood(const CStockBehavior& stock, uint32_t goodCategory) const;
    bool IsLuxuryGoodUsable(uint32_t index) const;
    // The good's effect (re)starts: ten turns a second of its duration.
    void StartLuxuryGood(uint32_t goodType);
    // The effect's end turn, 0 when not in effect or not a luxury good.
    int32_t GetLuxuryGoodEndTurn(uint32_t index) const;
    // The index of the good in the luxury goods, -1 when it is none.
    static int32_t FindLuxuryGoodIndex(uint32_t goodType);
    // Ends the effects that ran out and takes their value off the need.
    void EndExpiredLuxuryGoods();

private:
    CStockBehavior* ProviderOutStock();
    // Takes the best luxury good of the wanted category from the provider's
    // out-stock; 0 (and the settler disappointed) when there is none.
    uint32_t TakeLuxuryGood();
    void Fulfil(uint32_t goodType);
    void HandleTaskSearchWealth(CTaskArgs& task);
    void HandleTaskTryToFulfilWealth(CTaskArgs& task);
    void HandleTaskTryToGetWealthGood(CTaskArgs& task);
    void HandleTaskFulfilWealthNeed(CTaskArgs& task);
    void HandleEventWealthSecond(Tw::CEvent& event);
    void HandleEventLuxuryGoodState(Tw::CEvent& event);
    void HandleEventGetLuxuryGoodEndTurn(Tw::CEvent& event);

    std::vector<int32_t> m_LuxuryEndTurns;
};
using CSettlerNeedClothing = TSettlerNeed<0xD687CB95u, kClothingNeed>;
// Medicine: the need is an illness of the building's inhabitants.  Work and
// idleness roll whether they fall ill; an ill settler walks slower until
// the illness ends, and medicine taken at a provider heals him.
class CSettlerNeedMedicine : public TSettlerNeed<0xA2533905u, kMedicineNeed> {
public:
    static constexpr uint32_t kMedicRadiusQuery = 0x200CA;
    static constexpr float kMedicRadius = 200.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // 0 while ill, else 1.
    float GetNeedState() const override;
    // Ill: the building reports its medicine need critical.
    bool IsCritical() const override;
    // The building's illness changed: an ill settler's movement takes the
    // logic properties' "IllSpeedModifier", a healthy one its own speed.
    void SetIllness(bool ill);

    bool IllnessSpeedModifierActive = false;

protected:
    bool StateWantsAttention() const override { return IsCritical(); }

private:
    void HandleTaskRollIllness(CTaskArgs& task);
    void HandleTaskTryToFulfilMedicine(CTaskArgs& task);
    void HandleTaskGoToMedic(CTaskArgs& task);
};

}  // namespace EGL
