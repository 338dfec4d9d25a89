#pragma once
// EGL::CBuildingInhabitantAspect: the people living and working in a
// building with workers: their needs (nutrition, hygiene, entertainment,
// wealth, security, clothes, medicine), the wealth goods present, the
// mourning after a worker's death, the hygiene-critical effects and the
// illness draw.

#include <array>
#include <cstdint>
#include <map>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CBuilding;
class CEntity;
class CBuildingProps;
class CPlayerStatus;

class CBuildingInhabitantAspect : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x09E0AEF5u;
    enum ENeed : int32_t {
        NeedNutrition = 1,
        NeedHygiene = 2,
        NeedEntertainment = 3,
        NeedWealth = 4,
        NeedSecurity = 5,
        NeedClothes = 6,
        NeedMedicine = 7,
        NeedProsperity = 8,
        kNeedCount = 9
    };
    struct SNeed {
        float State = 0.0f;
        float AttentionThreshold = 0.0f;
        float CriticalThreshold = 0.0f;
        int32_t NeedCheckedTurn = 0;
        bool FoundNoGoodForNeed = false;
    };
    struct SIdleStatus {
        int32_t WorkerType = 0;
        int32_t IdleReason = 0;
        uint32_t MissingGoodType = 0;
    };

    CBuildingInhabitantAspect() = default;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Binds the aspect to its building (at creation and after loading).
    void Bind(CBuilding* building) { m_Building = building; }
    CBuilding* GetBuilding() const { return m_Building; }
    // Thresholds and initial states of the building's type.
    void InitFromProps(const CBuildingProps& props);

    // --- needs (numbers 1 to 8; others answer 0 or false) ---------------------------------
    bool IsNeedActive(int32_t need) const;
    void SetNeedActive(int32_t need, bool active);
    float GetNeedState(int32_t need) const;
    void SetNeedState(int32_t need, float value);
    float GetNeedAttentionThreshold(int32_t need) const;
    float GetNeedCriticalThreshold(int32_t need) const;
    void SetNeedAttentionThreshold(int32_t need, float value);
    void SetNeedCriticalThreshold(int32_t need, float value);
    // Medicine is critical at 0.5 or below whatever its threshold.
    bool IsNeedCritical(int32_t need) const;
    bool IsNeedAttention(int32_t need) const;
    int32_t GetNeedCheckedTurn(int32_t need) const;
    void SetNeedCheckedTurn(int32_t need, int32_t turn);
    bool GetFoundNoGoodForNeed(int32_t need) const;
    void SetFoundNoGoodForNeed(int32_t need, bool found);
    bool IsGoodBeingBrought(int32_t need) const;
    bool IsGoodBeingFetched(int32_t need) const;
    bool IsIdleForNeed(int32_t need) const;

    // --- wealth goods: each one present counts one share of the wealth need -----------
    float GetWealthGoodState(uint32_t good) const;
    bool HasWealthGood(uint32_t good) const { return GetWealthGoodState(good) > 0.0f; }
    void SetWealthGoodState(uint32_t good, float value);
    void AddWealthGoodState(uint32_t good, float amount) { SetWealthGoodState(good, GetWealthGoodState(good) + amount); }
    void ClearWealthGoods();

    // --- workers -----------------------------------------------------------------------
    void SetWorkersInMourning(uint32_t count);
    void LimitMourningToWorkerLimit();
    void EndMourning();
    void MarkWorkersNeedToBeStarted();
    // The player's storehouse hears 0x16016 for the building; false without
    // a storehouse.
    bool RequestWorker();
    // A settler of the type's Worker made at the building's entrance, counted
    // as a worker of its player; null when none was made.
    CEntity* CreateWorker();
    // A request when the workers attached differ from the limit.
    void CheckWorkerCount();
    void ClearReservedGood();
    bool HasSpouseProbability() const;
    float GetSpouseProbabilityFactor() const;

    // --- illness -----------------------------------------------------------------------
    // One draw in [0, 1) on every call; below p the inhabitants fall ill.
    void FallIllWithProbability(float probability);
    void CheckIllness();

    // --- the building's turn, second and removal ------------------------------------------
    void ExecuteTurn();
    // ExecuteTurn has something to do: workers to start, mourning or wealth
    // goods to decay.  Whatever starts one of these wakes the building.
    bool HasTurnWork() const;
    void EverySecond();
    // EverySecond changes nothing and calls for nothing.
    bool IsEverySecondIdle() const;
    void OnRemoval();

    int32_t WorkerMourningDurationMS = 0;
    uint32_t WorkersInMourning = 0;
    bool WorkersNeedToBeStarted = false;
    int32_t ActiveNeedMask = 0;
    CGoodAmount ReservedGood;
    int32_t HygieneCriticalEffect1 = 0;
    int32_t HygieneCriticalEffect2 = 0;
    SIdleStatus IdleStatus;
    int32_t LastTurnSearchedWorkRelated = 0;
    std::array<SNeed, kNeedCount> Needs{};
    std::map<uint32_t, float> WealthGoodStates;

private:
    static bool IsNeedNumber(int32_t need) { return need >= 0 && need < kNeedCount; }
    CPlayerStatus* GetPlayerStatus() const;
    void CreateHygieneEffects();
    void DestroyHygieneEffects();
    void ChangeDirtyCount(int32_t delta);
    // The inhabitants' medicine behaviours hear whether the building is ill.
    void TellIllness() const;
    void WakeBuilding() const;

    CBuilding* m_Building = nullptr;
};

}  // namespace EGL
