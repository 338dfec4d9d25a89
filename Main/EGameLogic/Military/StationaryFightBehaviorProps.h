#pragma once
// EGL::CStationaryFightBehaviorProps: what a unit fighting from where it
// stands attacks and how -- its target categories in order of preference,
// each naming entity categories and the attack modes used on them -- and
// the task lists and figures of defending, shields and war-machine crews.

#include <cstdint>
#include <vector>

#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/BaseFightBehaviorProps.h"

namespace EGL {

class CTargetCategory {
public:
    // Type files listing more are refused.
    static constexpr uint32_t kMaxEntries = 1024;

    // Attack modes without a battle task list are dropped after reading.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool DisableAutoAttack = false;
    bool RememberCategory = false;
    bool IgnoreGuards = false;
    std::vector<uint32_t> EntityCategoryList;
    std::vector<CAttackMode> AttackModeList;
};

class CStationaryFightBehaviorProps : public CBaseFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x8047F435u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The largest MaxRange of all attack modes (0 without any).
    float GetLargestMaxRange() const;

    uint32_t DefendTL = 0;
    std::vector<CTargetCategory> TargetCategoryList;
    float DefendRange = 0.0f;
    float TerritoryBonusOverride = 0.0f;
    int32_t OperatingSoldierCount = 0;
    uint32_t RaiseShieldTaskList = 0;
    uint32_t RaiseShieldRunTaskList = 0;
    bool IdleWhileDefended = true;
    int32_t RaiseShieldFactor = 100;
    float GuardingRange = 400.0f;
    uint32_t StandToArmsTaskList = 0;
};

}  // namespace EGL
