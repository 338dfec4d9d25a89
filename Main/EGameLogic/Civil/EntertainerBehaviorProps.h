#pragma once
// EGL::CEntertainerEffect: one effect a travelling entertainer cart puts up
// while it performs (its type, its own orientation, and its offset from the
// cart, turned by Orientation).
// EGL::CEntertainerBehaviorProperties: the cart's course as task lists, its
// entertainment good, the length of a performance, its models at and away
// from the marketplace, and the entertainer it lets perform.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CEntertainerEffect : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x80884465u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t EffectType = 0;
    float EffectOrientation = 0.0f;
    float Orientation = 0.0f;
    C2DVector Position;
};

class CEntertainerBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD24F5FD5u;
    // Longer effect lists in a type file are refused.
    static constexpr uint32_t kMaxEffects = 64;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "Effects".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The length of a performance in turns (ten a second).
    int64_t GetPerformanceDurationInTurns() const { return int64_t{PerformanceDurationInSeconds} * 10; }

    std::vector<CEntertainerEffect> Effects;
    uint32_t FrameworkTaskList = 0;
    uint32_t PreFrameworkTL = 0;
    uint32_t PostFrameworkTL = 0;
    uint32_t TaskListDefended = 0;
    uint32_t GoodType = 0;
    uint32_t PerformanceDurationInSeconds = 60;
    uint32_t GoodAmount = 0;
    float KeepOutRange = -1.0f;
    uint32_t EntertainerCartAtMarketSlot = 0;
    uint32_t EntertainerCartNotAtMarketSlot = 0;
    uint32_t PerformingEntertainerType = 0;
    C2DVector EntertainerOffset;
    C2DVector PerformingEntertainerOffset;
    bool PreventsOtherEntertainers = true;
};

}  // namespace EGL
