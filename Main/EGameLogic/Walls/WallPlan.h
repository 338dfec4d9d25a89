#pragma once
// EGL::CWallPlan: one straight wall a player wants to build: its points
// from the start to the end (a turret at every point, a segment on every
// edge), the turret and segment types and the build settings.  A value
// type: net events, undo actions, construction sites and the map's wall
// collection keep copies.
//
// The plan cuts its line into edges no longer than the segment type's
// MaxLength, snaps its ends onto registered turrets (keeping as its end
// turrets only those of its own player), decides which way its segments
// face, and checks whether the wall may be built, answering a placement
// state (0 valid, 1 blocked, 9 too steep, 10 turret type mismatch, 13
// direct link exists, 14 turrets too close, 15 cannot pay, 19 middle turret
// invalid, or the building placement state at a free end).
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

class CWallSegmentProps;
class CWallTurretProps;

// One rectangle of the wall area check: half extents along and across the
// wall, placed at the centre and turned by the wall angle.
struct SWallAreaPiece {
    C2DVector Centre;
    float HalfLength = 0.0f;
    float HalfWidth = 0.0f;
};

class CWallPlan {
public:
    // A line is cut into at most this many edges; a longer cut keeps the two
    // end points (which no check accepts).
    static constexpr uint32_t kMaxEdges = 4096;
    // Length of the pieces the wall area is checked in.
    static constexpr float kAreaPieceLength = 6240.0f;

    // Every setting 0 or false, two points at (0, 0), no turrets.
    CWallPlan();

    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // The stored part: settings and points.
    bool HasSameStoredValues(const CWallPlan& other) const;

    // --- editing ------------------------------------------------------------------------
    // Reset, then the position snapped onto a turret near it becomes both
    // points; the point stored.
    C2DVector SetStartPosition(const C2DVector& position);
    void SetEndPosition(const C2DVector& position);
    // SnapEnd at the last point, then Segment to it.
    void RecalculateSegments();
    // 0 changes nothing; a type without wall-segment props sets both types 0.
    void SetSegmentType(uint32_t type);
    // Two points at (0, 0), no turrets; the settings stay.
    void Reset();
    void KeepEndPointsOnly();
    // One plan per edge (free of cost, forced valid, without turrets); the
    // number of edges.
    uint32_t SplitIntoSegmentPlans(std::vector<CWallPlan>& plans) const;
    // Cuts the line from the first point to the end into the points.
    void Segment(const C2DVector& end);
    void SnapEnd(const C2DVector& position);
    void ResolveStartTurret();

    // --- queries ------------------------------------------------------------------------
    uint32_t GetPointCount() const { return static_cast<uint32_t>(Points.size()); }
    uint32_t GetSegmentCount() const { return Points.empty() ? 0u : static_cast<uint32_t>(Points.size() - 1); }
    C2DVector GetPointPosition(uint32_t index) const;
    C2DVector GetSegmentMidpoint(uint32_t index) const;
    float GetSegmentHalfLength(uint32_t index) const;
    // In [0, 2pi), from the first to the last point.
    float GetWallAngle() const;
    // The wall angle, plus pi when flipped and not ignoring the flip (not
    // wrapped).
    float GetOrientation(bool ignoreFlip) const;
    bool IsFlipped() const;
    // Resolved again when unset or no longer an entity.
    uint32_t GetStartTurret();
    uint32_t GetEndTurret() const { return EndTurret; }
    float GetTurretClearance() const;
    float GetSnapRadius() const;
    float GetMaxSegmentLength() const;
    uint32_t GetMaxHeightDelta() const;
    const CWallSegmentProps* GetSegmentProps() const;
    const CWallTurretProps* GetTurretProps() const;
    uint32_t GetWorkerType() const;
    bool CanAfford() const;
    // The net command's consistency test: turrets found at the ends stand
    // within one world unit of them.
    bool AreEndsAtTurrets();

    // --- checks ---------------------------------------------------------------------------
    int32_t CheckStart();
    bool IsStartValid() { return CheckStart() == 0; }
    // Does not repeat the start check.
    int32_t Check();
    bool IsValid() { return Check() == 0; }
    bool IsWallAreaFree();
    // The rectangles the wall area is checked in.
    void GetWallAreaPieces(std::vector<SWallAreaPiece>& pieces);
    int32_t CheckHeightDelta() const;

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

private:
    C2DVector SnapPosition(const C2DVector& position) const;
    uint32_t FindFittingTurret(const C2DVector& position, float radius) const;
    bool AreTypesMissing() const;
};

// The angles, each wrapped into [0, 2pi), differ by less than 0.06283186
// (no test across 2pi).
bool AreWallAnglesNearlyEqual(float a, float b);

}  // namespace EGL
