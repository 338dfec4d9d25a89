#pragma once
// EGL::CWallGatePlan: one wall gate a player wants to build: the gate type
// at a pivot and an orientation (radians), between the two turrets its type
// names.  A value type like the wall plan.
//
// Stored as PlayerId, GateType (an entity type name, which must be known),
// Orientation (degrees in the text forms), BuildImmediately and the block
// Pivot; every one is required.  IgnoreGateCost and the turrets found by
// the check are not stored.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CWallGatePlan {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool HasSameStoredValues(const CWallGatePlan& other) const {
        return PlayerId == other.PlayerId && GateType == other.GateType && Pivot == other.Pivot &&
               Orientation == other.Orientation && BuildImmediately == other.BuildImmediately;
    }

    int32_t PlayerId = 0;
    uint32_t GateType = 0;
    C2DVector Pivot;
    float Orientation = 0.0f;  // radians
    bool IgnoreGateCost = false;
    bool BuildImmediately = false;
    uint32_t FirstTurretID = 0;   // not stored
    uint32_t SecondTurretID = 0;  // not stored
};

}  // namespace EGL
