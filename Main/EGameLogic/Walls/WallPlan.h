#pragma once
// EGL::CWallPlan: one straight wall a player wants to build: its points
// from the start to the end (a turret at every point, a segment on every
// edge), the turret and segment types and the build settings.  A value
// type: net events, undo actions, construction sites and the map's wall
// collection keep copies.
//
// Stored as the members PlayerId, TurretType, SegmentType (entity type
// names, which must be known), IgnoreCost, ForceFliped, UseOldFlipping,
// BuildImmediately and ForceValid (UseOldFlipping and ForceValid may be
// missing), then the collection "Segmentation" of one "Segment" block per
// point.  The turrets found at the ends are not stored.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CWallPlan {
public:
    // Every setting 0 or false, two points at (0, 0), no turrets.
    CWallPlan();

    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // The stored part: settings and points.
    bool HasSameStoredValues(const CWallPlan& other) const;

    int32_t PlayerId = 0;
    uint32_t TurretType = 0;
    uint32_t SegmentType = 0;
    bool IgnoreCost = false;
    bool ForceFliped = false;
    bool UseOldFlipping = false;
    bool BuildImmediately = false;
    bool ForceValid = false;
    std::vector<C2DVector> Points;
    uint32_t StartTurret = 0;  // not stored
    uint32_t EndTurret = 0;    // not stored
};

}  // namespace EGL
