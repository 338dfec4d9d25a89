#pragma once
// EGL::CWallGatePlan: one wall gate a player wants to build: the gate type
// at a pivot and an orientation (radians), between the two turrets its type
// names.  A value type like the wall plan.  The plan places the turrets
// beside the gate, snaps the gate so that one turret position lands on a
// registered turret, and checks the placement (0 valid or incomplete, 1
// blocked, 8 wrong territory or a foreign turret, 9 too steep, or the
// building placement state of a free turret position).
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

class CWallGateProps;

class CWallGatePlan {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool HasSameStoredValues(const CWallGatePlan& other) const {
        return PlayerId == other.PlayerId && GateType == other.GateType && Pivot == other.Pivot &&
               Orientation == other.Orientation && BuildImmediately == other.BuildImmediately;
    }

    // Places the plan and moves it so that the turret position nearer to a
    // fitting turret lands on it.
    void SetPivot(const C2DVector& position, float orientation);
    // The turret positions of a gate type at a pivot and orientation: the
    // first on the gate's negative x side, the second on its positive side.
    static void GetTurretPositions(uint32_t gateType, const C2DVector& pivot, float orientation, C2DVector& first,
                                   C2DVector& second);
    void GetTurretPositions(C2DVector& first, C2DVector& second) const {
        GetTurretPositions(GateType, Pivot, Orientation, first, second);
    }
    // Null, or 0, when the gate type has no wall-gate props.
    const CWallGateProps* GetGateProps() const;
    uint32_t GetFirstTurretType() const;
    uint32_t GetSecondTurretType() const;
    uint32_t GetWorkerType() const;
    bool CanAfford() const;
    int32_t Check();
    bool IsPlacementValid() { return Check() == 0; }
    bool IsValid() { return CanAfford() && Check() == 0; }

    int32_t PlayerId = 0;
    uint32_t GateType = 0;
    C2DVector Pivot;
    float Orientation = 0.0f;  // radians
    bool IgnoreGateCost = false;
    bool BuildImmediately = false;
    uint32_t FirstTurretID = 0;   // not stored
    uint32_t SecondTurretID = 0;  // not stored

private:
    int32_t CheckGateArea(const C2DVector& first, const C2DVector& second) const;
    int32_t CheckTurretPosition(uint32_t turretId, uint32_t turretType, const C2DVector& position) const;
};

}  // namespace EGL
