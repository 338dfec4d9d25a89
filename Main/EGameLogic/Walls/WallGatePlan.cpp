/*
 * Places and checks a planned wall gate together with the two turrets beside it. The turret
 * positions are derived from the pivot, the orientation and the widths of the build-blocking
 * bounds, so nothing else has to be stored. SetPivot shifts the plan onto a registered turret that
 * fits. Check then looks up both positions again, records the turrets it finds in the plan, and
 * tests the gate area, each turret position and the pair in that order. The ids belong to one
 * placement, so moving or reading the plan clears them.
 */
#include "EGameLogic/Walls/WallGatePlan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

using namespace PlacementStates;

// Used for a turret position where no turret stands yet; every bit is set except 0x8 and 0x20.
constexpr uint32_t kGateTurretPlacementFlags = 0xFFFFFFD7u;
constexpr uint32_t kGateAreaPlacementFlags = 1u;
// Consulted only after the box test has failed; a difference of exactly 100 still passes.
constexpr int32_t kMaxTurretHeightDifference = 100;

// Width along the type's own x axis, on which the gate and its turrets are lined up.
float SizeX(uint32_t type) {
    C2DVector lower;
    C2DVector upper;
    GetBuildBlockBounds(type, lower, upper);
    return upper.X - lower.X;
}

// The larger of the lengths of the bounds' two corners, plus 150.
float TurretReach(uint32_t type, C2DVector& lower, C2DVector& upper) {
    GetBuildBlockBounds(type, lower, upper);
    // Bounds from (-100, -100) to (100, 100) give a reach of about 141 + 150 = 291. The bounds are
    // handed back too, since CheckGateArea also builds its box from them.
    return std::max(lower.GetLength(), upper.GetLength()) + 150.0f;
}

// Only turrets that the gate type accepts are considered, within the wall snap radius of the
// wanted turret type. Returns 0 when nothing fits or no wall manager exists.
uint32_t FindGateTurret(uint32_t gateType, uint32_t turretType, const C2DVector& position) {
    const CWallManager* manager = GetWallManager();
    if (manager == nullptr) return 0;
    return manager->FindTurretNear(position, CWallManager::GetTurretSnapRadius(turretType, false), gateType);
}

bool MayRemove(uint32_t type) {
    const CEntityProps* props = GetPlacementTypeProps(type);
    return props != nullptr && props->MayRemoveEntities;
}

}  // namespace

void CWallGatePlan::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    // The gate type is stored by name, so it cannot be resolved without this table.
    if (types == nullptr) Tw::ThrowFormattedError("The entity types are not loaded!");
    serializer->SerializeInt32(PlayerId, "PlayerId", 0);
    serializer->SerializeID(GateType, types, "GateType", Tw::SerializationFlagIDMustExist);
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", 0);
    serializer->SerializeBool(BuildImmediately, "BuildImmediately", 0);
    SerializeC2DVector(serializer, Pivot, "Pivot");
    // Turrets found for the former values say nothing about the values just read.
    if (serializer->IsReading()) {
        FirstTurretID = 0;
        SecondTurretID = 0;
    }
}

const CWallGateProps* CWallGatePlan::GetGateProps() const {
    // The cast yields null for a segment type that is not a gate; the turret type getters turn
    // that into 0.
    return dynamic_cast<const CWallGateProps*>(GetWallSegmentBaseProps(GateType));
}

uint32_t CWallGatePlan::GetFirstTurretType() const {
    const CWallGateProps* props = GetGateProps();
    return props != nullptr ? props->FirstTurretType : 0u;
}

uint32_t CWallGatePlan::GetSecondTurretType() const {
    const CWallGateProps* props = GetGateProps();
    return props != nullptr ? props->SecondTurretType : 0u;
}

uint32_t CWallGatePlan::GetWorkerType() const {
    // The worker comes from the building props, so it does not depend on the type having gate
    // props.
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(GateType);
    return props != nullptr ? props->Worker : 0u;
}

void CWallGatePlan::GetTurretPositions(uint32_t gateType, const C2DVector& pivot, float orientation,
                                       C2DVector& first, C2DVector& second) {
    const CWallGateProps* props = dynamic_cast<const CWallGateProps*>(GetWallSegmentBaseProps(gateType));
    // With a gate 600 wide and turrets 200 and 300 wide at orientation 0, the first lies at -400
    // and the second at +450 from the pivot. Without gate props both widths are 0 and the
    // positions fall on the gate's ends.
    const float gate = SizeX(gateType);
    const float w1 = props != nullptr ? SizeX(props->FirstTurretType) : 0.0f;
    const float w2 = props != nullptr ? SizeX(props->SecondTurretType) : 0.0f;
    first = pivot - C2DVector((w1 + gate) / 2.0f, 0.0f).GetRotated(orientation);
    second = pivot + C2DVector((w2 + gate) / 2.0f, 0.0f).GetRotated(orientation);
}

void CWallGatePlan::SetPivot(const C2DVector& position, float orientation) {
    FirstTurretID = 0;
    SecondTurretID = 0;
    Pivot = position;
    Orientation = orientation;
    C2DVector p1;
    C2DVector p2;
    // Measured from the unsnapped pivot, so both distances below tell how far the gate would have
    // to move.
    GetTurretPositions(p1, p2);
    const CEntity* a = BuildingSupport::LookupEntity(FindGateTurret(GateType, GetFirstTurretType(), p1));
    const CEntity* b = BuildingSupport::LookupEntity(FindGateTurret(GateType, GetSecondTurretType(), p2));
    // A missing first turret counts as infinitely far, so the second one wins; at equal distances
    // the first does.
    const float da = a != nullptr ? a->Position.GetDistance(p1) : FLT_MAX;
    C2DVector offset;
    if (b != nullptr && da > b->Position.GetDistance(p2)) {
        offset = b->Position - p2;
    } else if (a != nullptr) {
        offset = a->Position - p1;
    }
    // Only one side is aligned and the orientation stays as given, so Check must still verify the
    // other side.
    Pivot += offset;
}

bool CWallGatePlan::CanAfford() const {
    // An incomplete plan is refused even when its cost is ignored, which makes up for Check
    // reporting it as OK.
    if (GateType == 0 || GetFirstTurretType() == 0 || GetSecondTurretType() == 0 || PlayerId == 0) return false;
    if (IgnoreGateCost) return true;
    return CWallManager::CanAffordGatePlan(*this);
}

int32_t CWallGatePlan::Check() {
    // A gate type without wall-gate props names no turret types and is
    // treated as an incomplete plan (never valid through CanAfford).
    if (GateType == 0 || GetFirstTurretType() == 0 || GetSecondTurretType() == 0 || PlayerId == 0) {
        return PlacementStateOK;
    }
    C2DVector p1;
    C2DVector p2;
    GetTurretPositions(p1, p2);
    // Both lookups must precede CheckGateArea, which reads the ids to choose the turret types.
    FirstTurretID = FindGateTurret(GateType, GetFirstTurretType(), p1);
    SecondTurretID = FindGateTurret(GateType, GetSecondTurretType(), p2);
    int32_t code = CheckGateArea(p1, p2);
    if (code != PlacementStateOK) return code;
    code = CheckTurretPosition(FirstTurretID, GetFirstTurretType(), p1);
    if (code != PlacementStateOK) return code;
    code = CheckTurretPosition(SecondTurretID, GetSecondTurretType(), p2);
    if (code != PlacementStateOK) return code;
    // Two existing turrets that already share a segment leave no room for a gate between them.
    if (FirstTurretID != 0 && SecondTurretID != 0) {
        const CWallTurret* first = CWallManager::GetWallTurretByID(FirstTurretID);
        const CWallTurret* second = CWallManager::GetWallTurretByID(SecondTurretID);
        if (first != nullptr && second != nullptr && first->SharesSegmentWith(*second, true)) {
            return PlacementStateBlocked;
        }
    }
    return PlacementStateOK;
}

int32_t CWallGatePlan::CheckTurretPosition(uint32_t turretId, uint32_t turretType, const C2DVector& position) const {
    if (turretId != 0) {
        const CEntity* turret = BuildingSupport::LookupEntity(turretId);
        if (turret == nullptr) return PlacementStateBlocked;
        if (turret->PlayerID != PlayerId) return PlacementStateWrongTerritory;
        // An existing turret must stand less than one unit from its computed position, or it would
        // not meet the gate.
        return turret->Position.GetSquaredDistance(position) < 1.0f ? PlacementStateOK : PlacementStateBlocked;
    }
    // Permission to remove entities comes from the gate's type, even though a turret is being
    // placed.
    return CheckBuildingPlacement(CWallManager::GetPlacementContext(), turretType, PlayerId, position, Orientation, 0,
                                  kGateTurretPlacementFlags, MayRemove(GateType));
}

int32_t CWallGatePlan::CheckGateArea(const C2DVector& p1, const C2DVector& p2) const {
    const CEntity* firstTurret = FirstTurretID != 0 ? BuildingSupport::LookupEntity(FirstTurretID) : nullptr;
    const CEntity* secondTurret = SecondTurretID != 0 ? BuildingSupport::LookupEntity(SecondTurretID) : nullptr;
    // A turret already standing may be of another accepted type, so its own bounds count instead
    // of the planned type's.
    const uint32_t t1 = firstTurret != nullptr ? firstTurret->EntityType : GetFirstTurretType();
    const uint32_t t2 = secondTurret != nullptr ? secondTurret->EntityType : GetSecondTurretType();
    C2DVector min1;
    C2DVector max1;
    C2DVector min2;
    C2DVector max2;
    const float r1 = TurretReach(t1, min1, max1);
    const float r2 = TurretReach(t2, min2, max2);
    // Limits the gate's areas to the stretch between the turrets' reaches. With turrets 600 from
    // the pivot and a reach of 291, x is kept within -309 to 309.
    const float xLow = r1 - (p1 - Pivot).GetLength();
    const float xHigh = (p2 - Pivot).GetLength() - r2;

    const CBuildingProps* gate = CBuilding::GetBuildingPropsByType(GateType);
    if (gate == nullptr) return PlacementStateBlocked;
    // Copied because the props belong to the type, and clamping them in place would alter every
    // gate of it.
    std::vector<CBlockingRect> blocking(gate->GetBlockingAreas().begin(), gate->GetBlockingAreas().end());
    std::vector<CBlockingRect> buildBlocking(gate->GetBuildBlockingAreas().begin(), gate->GetBuildBlockingAreas().end());
    const auto clampX = [xLow, xHigh](float& x) {
        if (x < xLow) {
            x = xLow;
        } else if (x > xHigh) {
            x = xHigh;
        }
    };
    for (std::vector<CBlockingRect>* list : {&blocking, &buildBlocking}) {
        for (CBlockingRect& rect : *list) {
            clampX(rect.Blocked1.X);
            clampX(rect.Blocked2.X);
        }
    }

    const SPlacementContext context = CWallManager::GetPlacementContext();
    if (context.Landscape == nullptr) return PlacementStateUnknownProblem;
    // Turns the turret offsets back into the gate's own frame, so that their bounds and the gate's
    // can be joined in one box.
    const C2DVector q1 = (p1 - Pivot).GetRotated(-Orientation);
    const C2DVector q2 = (p2 - Pivot).GetRotated(-Orientation);
    C2DVector gateMin;
    C2DVector gateMax;
    GetBuildBlockBounds(GateType, gateMin, gateMax);
    const C2DVector boxMin = C2DVector::ComponentMin(C2DVector::ComponentMin(q1 + min1, q2 + min2), gateMin);
    const C2DVector boxMax = C2DVector::ComponentMax(C2DVector::ComponentMax(q1 + max1, q2 + max2), gateMax);
    const bool mayRemove = MayRemove(GateType);
    // A failed box test is not a verdict by itself: heights of 250 and 120 make it too steep,
    // while 250 and 200 leave the decision to the area check below.
    if (TestBoxPlacement(*context.Landscape, boxMin, boxMax, Pivot, Orientation, mayRemove) != PlacementStateOK) {
        const int32_t h1 = context.Landscape->GetHeightAtPosition(p1);
        const int32_t h2 = context.Landscape->GetHeightAtPosition(p2);
        if (std::abs(h1 - h2) > kMaxTurretHeightDifference) return PlacementStateTooSteep;
    }
    return CheckBuildBlockAreas(context, buildBlocking, blocking, PlayerId, Pivot, Orientation, kGateAreaPlacementFlags,
                                mayRemove);
}

}  // namespace EGL
