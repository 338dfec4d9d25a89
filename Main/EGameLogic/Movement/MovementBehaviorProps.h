#pragma once
// The props of the movement behaviors: the speed and rotation speed of the
// base (the rotation speed is written in degrees in the type files and held
// in radians), the road factor, move task list and turn radius of civil
// and animal movement, and the infinite-rotation switch of the default
// path-following movement.

#include <cstdint>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CMovementBehaviorBaseProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xF75E2FE5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float Speed = 0.0f;          // world units per second
    float RotationSpeed = 0.0f;  // radians per turn
    bool StraightenPath = false;
};

class CMovementBehaviorProps : public CMovementBehaviorBaseProps {
public:
    static constexpr uint32_t kClassId = 0x2FCFDA17u;
    // The longest turn history of the fine search read from a file.
    static constexpr uint32_t kMaxTurnRadius = 5;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float SpeedFactorRoad = -1.0f;
    uint32_t MoveTaskList = 0;
    uint32_t TurnRadius = 0;
};

class CBehaviorDefaultMovementProps : public CMovementBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x84D8F457u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool InfiniteRotationSpeed = false;
};

}  // namespace EGL
