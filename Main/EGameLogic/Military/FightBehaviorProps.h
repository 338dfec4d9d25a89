#pragma once
// EGL::CFightBehaviorProps: what a unit that walks adds to the props of
// fighting from where it stands: its walking, moving and attack-move task
// lists, the range within which an attack-move engages enemies and the
// entity type of its cart form.

#include <cstdint>

#include "EGameLogic/Military/StationaryFightBehaviorProps.h"

namespace EGL {

class CFightBehaviorProps : public CStationaryFightBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xF1CFAEB5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Reading refuses an attack-move range that is no number.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The list of an attack-move: AttackRunTaskList, else MoveTaskList.
    uint32_t GetAttackMoveTaskList() const { return AttackRunTaskList != 0 ? AttackRunTaskList : MoveTaskList; }

    uint32_t WalkTaskList = 0;
    uint32_t MoveTaskList = 0;
    uint32_t AttackRunTaskList = 0;
    // Zero unless the type file names one.
    float AttackMoveRange = 0.0f;
    uint32_t CartEntityType = 0;
};

}  // namespace EGL
