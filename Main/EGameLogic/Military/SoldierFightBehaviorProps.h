#pragma once
// EGL::CSoldierFightBehaviorProps: what a soldier of a battalion adds to
// the props of a unit that walks: its idle and operating task lists, the
// names of the formations its leader takes for standing, walking,
// defending and attacking, how far it may leave its slot in battle and the
// task lists of a kidnapping.  A leader fights and walks with the props of
// its soldiers.

#include <cstdint>

#include "EGameLogic/Military/FightBehaviorProps.h"

namespace EGL {

class CSoldierFightBehaviorProps : public CFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x3888B655u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Reading refuses a freedom range that is no number.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t IdleTaskList = 0;
    uint32_t OperateTaskList = 0;
    uint32_t DefaultFormation = 0;
    uint32_t StandFormation = 0;
    uint32_t StationaryDefendFormation = 0;
    uint32_t WalkFormation = 0;
    uint32_t AttackFormation = 0;
    int32_t OperateWaitTurns = 0;
    float BattleFreedomRange = 300.0f;
    uint32_t KidnapFatSpouseIdleTL = 0;
    uint32_t KidnapFatSpouseMoveTL = 0;
    uint32_t KidnapSexySpouseIdleTL = 0;
    uint32_t KidnapSexySpouseMoveTL = 0;
};

class CBaseFightBehavior;

// The formation a command asks of the unit's soldiers: the first of the
// names that is set in the soldier props the owner fights with; 0 when the
// owner fights with other props.
uint32_t SoldierFormationOf(const CBaseFightBehavior* owner, uint32_t CSoldierFightBehaviorProps::*wanted);

}  // namespace EGL
