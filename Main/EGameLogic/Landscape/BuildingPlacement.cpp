/*
 * Holds the geometric and terrain tests that decide whether something can be placed at a position
 * with an orientation. Areas are given as rectangles in their own frame, which the tests rotate
 * first and then shift to the position. The terrain tests are independent of each other and each
 * returns a placement state: one for slope and city level, one for flattening, one for world
 * border and water. The others give an overlap answer, rectangle bounds, a road direction or
 * offsets for snapping.
 */
#include "EGameLogic/Landscape/BuildingPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainFlattening.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

namespace {

struct SRect {
    float MinX, MinY, MaxX, MaxY;
};

// The two corners may be given in any order; the tests below rely on the minimum not exceeding the
// maximum.
SRect RectOf(const SPlacedArea& area) {
    return {std::min(area.CornerA.X, area.CornerB.X), std::min(area.CornerA.Y, area.CornerB.Y),
            std::max(area.CornerA.X, area.CornerB.X), std::max(area.CornerA.Y, area.CornerB.Y)};
}

bool Contains(const SRect& r, const C2DVector& p) { return p.X >= r.MinX && p.X <= r.MaxX && p.Y >= r.MinY && p.Y <= r.MaxY; }

// A point of the other area's frame expressed in this area's frame.
C2DVector ToFrame(const C2DVector& point, const SPlacedArea& from, const SPlacedArea& to) {
    const C2DVector world = point.GetRotated(from.Orientation) + from.Position;
    // The steps of the line above are undone in reverse: first the shift, then the rotation.
    return (world - to.Position).GetRotated(-to.Orientation);
}

// One bit for each side, so that a corner region is a sum: left and above is 9. Two codes that
// share a bit lie beyond the same side.
enum : int { Inside = 0, Left = 1, Right = 2, Below = 4, Above = 8 };

int OutCode(const SRect& r, const C2DVector& p) {
    int code = Inside;
    if (p.X < r.MinX) code |= Left;
    else if (p.X > r.MaxX) code |= Right;
    if (p.Y < r.MinY) code |= Below;
    else if (p.Y > r.MaxY) code |= Above;
    return code;
}

// Cohen-Sutherland: whether any part of the segment lies in the rectangle.
bool SegmentCrosses(const SRect& r, C2DVector a, C2DVector b) {
    int codeA = OutCode(r, a);
    int codeB = OutCode(r, b);
    for (int guard = 0; guard < 8; ++guard) {
        if ((codeA | codeB) == 0) return true;
        // Both ends are beyond the same side, so nothing between them can reach the rectangle.
        if ((codeA & codeB) != 0) return false;
        const int out = codeA != 0 ? codeA : codeB;
        C2DVector p;
        // The division cannot be by zero: the ends share no bit, so only one of them is beyond the
        // chosen side and their coordinates differ. In a rectangle from 0 to 10, the segment from
        // (-5,5) to (5,5) has its first end moved to (0,5), and the next round accepts it.
        if (out & Above) {
            p = C2DVector(a.X + (b.X - a.X) * (r.MaxY - a.Y) / (b.Y - a.Y), r.MaxY);
        } else if (out & Below) {
            p = C2DVector(a.X + (b.X - a.X) * (r.MinY - a.Y) / (b.Y - a.Y), r.MinY);
        } else if (out & Right) {
            p = C2DVector(r.MaxX, a.Y + (b.Y - a.Y) * (r.MaxX - a.X) / (b.X - a.X));
        } else {
            p = C2DVector(r.MinX, a.Y + (b.Y - a.Y) * (r.MinX - a.X) / (b.X - a.X));
        }
        if (out == codeA) {
            a = p;
            codeA = OutCode(r, a);
        } else {
            b = p;
            codeB = OutCode(r, b);
        }
    }
    return false;
}

}  // namespace

// Players count from 1 and the levels from index 0, so player 1 reads the first entry. Player 0,
// negative players and players beyond the span give -1, which stands for no level.
int32_t GetCityLevel(std::span<const int32_t> cityLevels, int32_t player) {
    if (player <= 0 || static_cast<size_t>(player) > cityLevels.size()) return -1;
    return cityLevels[static_cast<size_t>(player) - 1];
}

// With a level, the whole height span must lie within half of maxDelta on either side of it: level
// 1000 and maxDelta 300 accept heights from 850 to 1150. Without one, only the size of the span
// counts. An odd maxDelta loses its half unit, so 301 also gives 150.
int32_t CheckCityLevel(std::span<const int32_t> cityLevels, int32_t player, int32_t lowest, int32_t highest,
                       int32_t maxDelta) {
    const int32_t level = GetCityLevel(cityLevels, player);
    if (level == -1) return highest - lowest > maxDelta ? PlacementStates::PlacementStateWrongCityLevel : PlacementStates::PlacementStateOK;
    const int32_t half = maxDelta >> 1;
    return (level + half >= highest && level - half <= lowest) ? PlacementStates::PlacementStateOK : PlacementStates::PlacementStateWrongCityLevel;
}

// Works in the frame of the first area, where its rectangle is axis-aligned and only the other one
// is turned. Edges that merely touch count as overlap.
bool DoPlacedAreasOverlap(const SPlacedArea& area, const SPlacedArea& other) {
    const SRect rect = RectOf(area);
    const SRect otherRect = RectOf(other);
    // The corners go round the rectangle, because the loop below takes each neighbouring pair as
    // an edge.
    const C2DVector corners[4] = {C2DVector(otherRect.MinX, otherRect.MinY), C2DVector(otherRect.MaxX, otherRect.MinY),
                                  C2DVector(otherRect.MaxX, otherRect.MaxY), C2DVector(otherRect.MinX, otherRect.MaxY)};
    C2DVector inFrame[4];
    for (int k = 0; k < 4; ++k) inFrame[k] = ToFrame(corners[k], other, area);
    if (Contains(rect, inFrame[0])) return true;
    for (int k = 0; k < 4; ++k) {
        if (SegmentCrosses(rect, inFrame[k], inFrame[(k + 1) % 4])) return true;
    }
    // If the first area lies wholly inside the other, no edge of the other reaches it. One of its
    // corners is then enough to tell.
    return Contains(otherRect, ToFrame(C2DVector(rect.MinX, rect.MinY), area, other));
}

int32_t CheckTerrainHeight(const CLandscape& landscape, SHeightRule rule, std::span<const int32_t> cityLevels,
                           int32_t player, const C2DVector& position, const C2DVector& boundsMin,
                           const C2DVector& boundsMax, float orientation) {
    int32_t lowest = -1;
    int32_t highest = -1;
    if (!CLandscape::AreCornersInSameCell(boundsMin, boundsMax)) {
        landscape.GetMinMaxHeightInArea(lowest, highest, position, boundsMin, boundsMax, orientation);
    }
    // Walls are accepted at any height difference and without regard to the city level.
    if (rule.IsWall) return PlacementStates::PlacementStateOK;
    const CLogicProperties& props = landscape.GetLogicPropertiesOrDefaults();
    const int32_t range = highest - lowest;
    // Buildings for the outer rim are held to their own slope limit only; the city level does not
    // matter for them. A height range equal to the limit still passes.
    if (rule.CanBeBuildOnOuterRim) {
        return range > props.GetMaxDeltaForOuterRimTerrain() ? PlacementStates::PlacementStateTooSteep : PlacementStates::PlacementStateOK;
    }
    if (range > props.GetMaxDeltaForCityTerrain()) return PlacementStates::PlacementStateWrongCityLevel;
    return CheckCityLevel(cityLevels, player, lowest, highest, props.GetMaxDeltaForCityTerrain());
}

int32_t CheckFlattening(const CLandscape& landscape, const C2DVector& position, const C2DVector& boundsMin,
                        const C2DVector& boundsMax, float orientation, bool mayRemoveEntities) {
    CTerrainFlattening flattening;
    const CLogicProperties& props = landscape.GetLogicPropertiesOrDefaults();
    // The record is thrown away: on level dry ground neither its nodes nor
    // the pass that would confirm it are needed.
    if (!flattening.InitGrid(position, boundsMin, boundsMax, orientation, props)) {
        return PlacementStates::PlacementStateTooSteep;
    }
    if (flattening.IsDryLevelGround(landscape)) return PlacementStates::PlacementStateOK;
    flattening.Init(position, boundsMin, boundsMax, orientation, props);
    // Gathering must succeed before either of the other two tests counts, and the feasibility pass
    // runs only when the gathered ground is not already level and dry.
    if (landscape.GatherFlattening(flattening, mayRemoveEntities) &&
        (flattening.IsLevelAndDry() || flattening.CheckFeasibility())) {
        return PlacementStates::PlacementStateOK;
    }
    return PlacementStates::PlacementStateTooSteep;
}

// The border test uses the upright box around the turned rectangle, with a margin of 200 that must
// be exceeded: a lower bound of 200 is blocked, 201 passes it. The water test takes the turned
// rectangle itself.
int32_t CheckBuildBlockAreaBounds(const CLandscape& landscape, const C2DVector& cornerA, const C2DVector& cornerB,
                                  const C2DVector& position, float orientation) {
    C2DVector lo;
    C2DVector hi;
    GetRotatedRectBounds(cornerA, cornerB, orientation, lo, hi);
    lo += position;
    hi += position;
    const C2DVector world = landscape.GetWorldSize();
    const bool clear = hi.X + 200.0f < world.X && hi.Y + 200.0f < world.Y && lo.X - 200.0f > 0.0f &&
                       lo.Y - 200.0f > 0.0f && landscape.IsPositionInWorld(lo) && landscape.IsPositionInWorld(hi) &&
                       !landscape.IsAnyWaterInArea(position, cornerA, cornerB, orientation);
    return clear ? PlacementStates::PlacementStateOK : PlacementStates::PlacementStateBlocked;
}

void GetRotatedRectBounds(const C2DVector& min, const C2DVector& max, float angle, C2DVector& outMin,
                          C2DVector& outMax) {
    // All four corners are needed, as any of them can become the outermost after turning:
    // (-100,-50) to (100,50) turned by a quarter gives (-50,-100) to (50,100). They are copied
    // before the results are written, so the results may share storage with the inputs.
    const C2DVector corners[4] = {min, max, C2DVector(max.X, min.Y), C2DVector(min.X, max.Y)};
    outMin = outMax = corners[0].GetRotated(angle);
    for (int k = 1; k < 4; ++k) {
        const C2DVector p = corners[k].GetRotated(angle);
        outMin = C2DVector(std::min(outMin.X, p.X), std::min(outMin.Y, p.Y));
        outMax = C2DVector(std::max(outMax.X, p.X), std::max(outMax.Y, p.Y));
    }
}

// The borders belong to the box, and min must not exceed max on either axis, or no point is
// inside.
bool IsPointInBox(const C2DVector& point, const C2DVector& min, const C2DVector& max) {
    return min.X <= point.X && point.X <= max.X && min.Y <= point.Y && point.Y <= max.Y;
}

// Returns the road's direction, or its opposite, so that the position lies counterclockwise of it.
// For a road from (0,0) to (100,0), the position (50,50) gives 0 and (50,-50) gives pi.
float GetRoadDirectionFacing(const C2DVector& roadStart, const C2DVector& roadEnd, const C2DVector& position) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const float c = (roadEnd - roadStart).GetAngle();
    const float f = (position - roadStart).GetAngle();
    float d = f - c;
    // Brings the difference to a full-turn range, so that a single comparison with pi tells the
    // side.
    if (d < 0.0f) d += 2.0f * kPi;
    if (d < kPi) return c;
    float reversed = c + kPi;
    if (reversed >= 2.0f * kPi) reversed -= 2.0f * kPi;
    return reversed;
}

// Looks at 30 by 30 grid nodes, 100 units apart, around the position and appends four offsets for
// each usable node. Existing entries of the list are kept. For position (2000,2000) the nodes run
// from 500 to 3400 on both axes.
void AppendSquareSnapOffsets(const CLandscape& landscape, const C2DVector& position, std::vector<C2DVector>& out) {
    constexpr uint32_t kSnapBits =
        EPath::CellBlocked | EPath::CellLockedNode | EPath::CellDeepWater | EPath::CellFullyBlocked;
    const C2DVector corner = position - C2DVector(1500.0f, 1500.0f);
    const int32_t x0 = static_cast<int32_t>(std::floor(corner.X * 0.01f + 0.5f));
    const int32_t y0 = static_cast<int32_t>(std::floor(corner.Y * 0.01f + 0.5f));
    for (int32_t x = x0; x < x0 + 30; ++x) {
        for (int32_t y = y0; y < y0 + 30; ++y) {
            if (!landscape.IsInsideSquareGrid(x, y)) continue;
            const uint32_t word = landscape.GetGrid().GetCell(x, y);
            // A node counts if it has at least one of the snap bits and is not blocked for
            // building.
            if (!(word & kSnapBits) || (word & EPath::CellBuildBlocked)) continue;
            const C2DVector c(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f);
            for (const C2DVector& d : {C2DVector(-75, -75), C2DVector(-75, 75), C2DVector(75, -75), C2DVector(75, 75)}) {
                // Subtracting the offset from the position leads to the snap point: for a node at
                // the position itself, the point at (-75,-75) from it gives the offset (75,75).
                out.push_back(position - (c + d));
            }
        }
    }
}

}  // namespace EGL
