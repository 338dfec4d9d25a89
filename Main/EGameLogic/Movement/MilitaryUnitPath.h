#pragma once
// EGL::CMilitaryUnitPath: the fine path of a military unit.  It is the
// logic's path with what the military movement keeps on it: the unit's
// block radius and the switches the movement sets before each search
// (avoid standing units, prefer roads) and the one telling it whether a
// found path may be straightened.

#include <cstdint>

#include "EGameLogic/MovingEntities/MovementSpeed.h"
#include "EGameLogic/Paths/Path.h"

namespace EGL {

class CMilitaryUnitPath : public CPath, public IFinePathComputation {
public:
    static constexpr uint32_t kClassId = 0xD7EE6535u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // IFinePathComputation: data is the unit size.  Answers whether the
    // path holds a way (two waypoints or more).
    bool ComputeFinePath(const C2DVector& from, const C2DVector& to, float startOrientation,
                         uintptr_t data) override;

    float BlockRadius = 0.0f;
    bool AvoidingCollisions = false;
    bool CanbeSmoothed = true;
    bool PrefersRoad = true;
};

}  // namespace EGL
