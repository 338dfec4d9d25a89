// The road questions of the road regions: snapping, splitting for a new
// road and the placement checks.

#include <cmath>
#include <vector>

#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadRegions.h"
#include "EGameLogic/Roads/RoadWorld.h"

namespace EGL {
namespace {

constexpr float kPlacementHalfWidth = 20.0f;
constexpr float kPlacementEndClearance = 200.0f;
constexpr float kTerritoryStep = 100.0f;
constexpr float kBuildingSearchRadius = 6399.0f;
constexpr float kRoadPointHalfSize = 200.0f;

float Dot(const C2DVector& a, const C2DVector& b) { return a.X * b.X + a.Y * b.Y; }
float SquaredLength(const C2DVector& v) { return Dot(v, v); }

// The point lies inside (or on) the convex quadrilateral.
bool IsInsideQuad(const C2DVector (&quad)[4], const C2DVector& p) {
    // Each cross product tells on which side of an edge the point lies. For the square (0,0),
    // (10,0), (10,10), (0,10), the point (5,5) gives +50 four times and is inside, while (15,5)
    // gives +50 and then -50 and is rejected. Either winding works, and a zero is skipped so that
    // edge points count as inside.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const C2DVector e = quad[(i + 1) % 4] - quad[i];
        const float cross = e.X * (p.Y - quad[i].Y) - e.Y * (p.X - quad[i].X);
        const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (s == 0) continue;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

}  // namespace

// Finds the nearest point on a nearby road, strictly closer than the radius. A negative radius
// means the configured snap distance, player 0 accepts roads of every owner, and an anchor at the
// origin means no anchor. A road listed in several regions is simply measured again, which cannot
// change the result.
bool CRoadRegionArray::SnapToRoad(int32_t player, bool trail, const C2DVector& position, C2DVector& out, float radius,
                                  const C2DVector& anchor, int32_t& outValue) const {
    outValue = 0;
    const float r = radius >= 0.0f ? radius : GetRoadPlacementSnapDistance();
    const float r2 = r * r;
    const C2DVector lo = position - C2DVector(r, r);
    const C2DVector hi = position + C2DVector(r, r);
    std::set<int32_t> indices;
    CollectRegionsOfRect(lo.X, lo.Y, hi.X, hi.Y, indices);
    const bool hasAnchor = !anchor.IsNearlyZero(1e-10f);
    float best = r2;
    for (const int32_t index : indices) {
        for (const CRoad* road : m_Regions[static_cast<size_t>(index)].RoadVector) {
            if (player != 0 && road->PlayerID != player) continue;
            const C2DVector& b = road->RoadPoints.First;
            const C2DVector& c = road->RoadPoints.Second;
            // Both ends beyond the same side of the search square: no part of the road can be in
            // reach.
            if ((GetBoxOutcode(b, lo, hi) & GetBoxOutcode(c, lo, hi)) != 0) continue;
            // A trail leaving the anchor: its far end wins at once.
            if (hasAnchor && road->IsTrail) {
                if (b == anchor && SquaredLength(position - c) < r2) {
                    out = c;
                    return true;
                }
                if (c == anchor && SquaredLength(position - b) < r2) {
                    out = b;
                    return true;
                }
            }
            const C2DVector d = c - b;
            const float length = d.GetLength();
            C2DVector candidate = b;
            if (length > 0.0f) {
                // Distance along the road of the foot of the perpendicular. For a road from (0,0)
                // to (1000,0) and the position (300,40), t is 300000 / 1000 = 300, the candidate
                // is (300,0) and its squared distance is 1600. A negative t keeps the first end,
                // one beyond the length takes the second.
                const float t = Dot(position - b, d) / length;
                if (t > length) {
                    candidate = c;
                } else if (t >= 0.0f) {
                    candidate = b + d * (t / length);
                    // A road is not joined to the middle of a trail near
                    // the trail's ends: it takes the end.
                    if (!hasAnchor && !trail && road->IsTrail) {
                        if (SquaredLength(candidate - b) < r2) {
                            candidate = b;
                        } else if (SquaredLength(candidate - c) < r2) {
                            candidate = c;
                        }
                    }
                }
            }
            const float distance = SquaredLength(candidate - position);
            if (distance < best) {
                best = distance;
                out = candidate;
            }
        }
    }
    return best < r2;
}

bool CRoadRegionArray::SnapPositionToRoad(int32_t player, bool trail, float x, float y, float& outX, float& outY,
                                          float radius, int32_t& outValue) const {
    C2DVector snapped;
    if (!SnapToRoad(player, trail, C2DVector(x, y), snapped, radius, C2DVector(0, 0), outValue)) return false;
    outX = snapped.X;
    outY = snapped.Y;
    return true;
}

// Splits the splittable roads that pass through the point, provided it is farther than the snap
// distance from both ends, so that no short stub is cut off.
void CRoadRegionArray::SplitRoadsAt(float x, float y) {
    const CRoadRegion* region = GetRegion(GetRegionIndex(C2DVector(x, y)));
    if (region == nullptr) return;
    const C2DVector p(x, y);
    const float r = GetRoadPlacementSnapDistance();
    const float r2 = r * r;
    // IDs are gathered first and the splitting starts after the walk, because a split may change
    // the list being walked.
    std::vector<uint32_t> toSplit;
    for (const CRoad* road : region->RoadVector) {
        const C2DVector& a = road->RoadPoints.First;
        const C2DVector& b = road->RoadPoints.Second;
        if (!road->CanBeSplit) continue;
        if (GetBoxOutcode(p, C2DVector::ComponentMin(a, b), C2DVector::ComponentMax(a, b)) != 0) continue;
        const C2DVector d = b - a;
        const float lengthSquared = SquaredLength(d);
        if (!(lengthSquared > 0.0f)) continue;
        // With a = (0,0), b = (1000,0) and p = (300,0) the factor is 0.3 and the foot (300,0). At
        // a snap distance of 100 this road is split; p = (80,0) would be too near the first end,
        // 6400 against 10000.
        const C2DVector foot = a + d * (Dot(p - a, d) / lengthSquared);
        if (std::fabs(foot.X - p.X) > 1.0f || std::fabs(foot.Y - p.Y) > 1.0f) continue;
        if (SquaredLength(foot - a) <= r2 || SquaredLength(foot - b) <= r2) continue;
        toSplit.push_back(road->GetRoadID());
    }
    for (const uint32_t id : toSplit) {
        uint32_t first = 0;
        uint32_t second = 0;
        SplitRoad(id, p, first, second);
    }
}

// Snaps the wanted end, then runs the checks in turn and stops at the first refusal. The codes are
// 16 for too short, 8 for territory or map limits, 1 for a blocked band or a building, 17 for a
// crossing road and 0 for success. The output position holds the snapped end even on refusal,
// except for code 16, which puts the wanted end back.
bool CRoadRegionArray::CheckRoadPlacement(int32_t player, bool trail, float endX, float endY, float& outX, float& outY,
                                          float startX, float startY, float radius, int32_t& outCode) const {
    const C2DVector start(startX, startY);
    const C2DVector end(endX, endY);
    C2DVector target = end;
    int32_t value = 0;
    C2DVector snapped;
    if (SnapToRoad(player, trail, end, snapped, radius, trail ? C2DVector(0, 0) : start, value)) target = snapped;
    outX = target.X;
    outY = target.Y;
    const auto fail = [&outCode](int32_t code) {
        outCode = code;
        return false;
    };
    if (!trail) {
        // A road laid over the player's own trail, end to end or within a splittable one, is
        // accepted here without the length, territory and obstacle checks below.
        const CRoad* containing = FindTrailContaining(player, start, target);
        if (FindTrailWithEnds(player, start, target) != nullptr || (containing != nullptr && containing->CanBeSplit)) {
            outCode = 0;
            return true;
        }
    }
    const float length = start.GetDistance(target);
    if (length <= GetRoadMinimumLength()) {
        outX = end.X;
        outY = end.Y;
        return fail(16);
    }
    IRoadWorld& world = GetRoadWorld();
    // No territory lies beyond the map: a road reaching out of it is refused
    // before its points are walked.
    if (m_MapWidth > 0.0f && (!IsInsideMap(start) || !IsInsideMap(target))) return fail(8);
    const C2DVector direction = (target - start) * (1.0f / length);
    // For a length of 350 the loop tests the points at 0, 100 and 200; the target is tested
    // separately after it.
    const int32_t steps = static_cast<int32_t>(std::floor(length / kTerritoryStep));
    for (int32_t i = 0; i < steps; ++i) {
        if (!world.IsTerritoryBuildingAllowed(player, start + direction * (kTerritoryStep * static_cast<float>(i)))) {
            return fail(8);
        }
    }
    if (!world.IsTerritoryBuildingAllowed(player, target)) return fail(8);

    // The road frame: the planned road along its x axis.
    const float angle = (target - start).GetAngle();
    const C2DVector s0 = start.GetRotated(-angle);
    const C2DVector o0 = target.GetRotated(-angle);
    // In this frame the direction comes out as about (1,0), so w is about (200,0). A road from x =
    // 0 to 1000 gets a band over 0 to 1000 and an inner box over 200 to 800, both 20 to either
    // side. The shorter inner box lets the new road meet others near its ends. Below a length of
    // 400 the inner corners swap order, which the crossing test sorts out.
    const C2DVector along = (o0 - s0) * (1.0f / length);
    const C2DVector w = along * kPlacementEndClearance;
    const C2DVector s = s0 + w;
    const C2DVector o = o0 - w;
    const C2DVector bandLo(s.X - w.X, s.Y - kPlacementHalfWidth - w.Y);
    const C2DVector bandHi(o.X + w.X, o.Y + kPlacementHalfWidth + w.Y);
    const C2DVector innerLo(s.X, s.Y - kPlacementHalfWidth);
    const C2DVector innerHi(o.X, o.Y + kPlacementHalfWidth);
    if (!world.IsRoadBandFree(bandLo, bandHi, angle)) return fail(1);

    std::set<int32_t> indices;
    CollectRegionsOfRoad(start, target, indices);
    for (const int32_t index : indices) {
        if (m_Regions[static_cast<size_t>(index)].AnyRoadCrossesBox(C2DVector(0, 0), innerLo, innerHi, angle)) {
            return fail(17);
        }
    }

    const C2DVector rLo = C2DVector::ComponentMin(bandLo, bandHi);
    const C2DVector rHi = C2DVector::ComponentMax(bandLo, bandHi);
    const C2DVector centre = ((bandLo + bandHi) * 0.5f).GetRotated(angle);
    bool blocked = false;
    world.ForEachBuildingRectNear(centre, kBuildingSearchRadius, [&](const SRoadBuildingRect& rect) {
        // Later rectangles are passed over once one has blocked the road.
        if (blocked) return;
        const C2DVector lo = C2DVector::ComponentMin(rect.Corner1, rect.Corner2);
        const C2DVector hi = C2DVector::ComponentMax(rect.Corner1, rect.Corner2);
        const C2DVector local[4] = {lo, C2DVector(hi.X, lo.Y), hi, C2DVector(lo.X, hi.Y)};
        C2DVector quad[4];
        for (int i = 0; i < 4; ++i) quad[i] = (local[i].GetRotated(rect.Orientation) + rect.Position).GetRotated(-angle);
        // One corner of each shape is enough here: if no building edge meets the band, either the
        // building lies wholly inside it, or the band lies wholly inside the building, or they are
        // apart. The edge loop below handles the remaining case.
        if (GetBoxOutcode(quad[0], rLo, rHi) == 0 || IsInsideQuad(quad, bandLo)) {
            blocked = true;
            return;
        }
        for (int i = 0; i < 4 && !blocked; ++i) blocked = ClipSegmentToBox(quad[i], quad[(i + 1) % 4], rLo, rHi);
    });
    if (blocked) return fail(1);
    outCode = 0;
    return true;
}

// Tests a square of 400 by 400 around the point, its corners given relative to that point. Code 1
// stands for both ground outside the world or with water and an overlapping building; 8 means
// territory.
bool CRoadRegionArray::CheckRoadPoint(int32_t player, float x, float y, int32_t& outCode) const {
    const C2DVector p(x, y);
    const C2DVector a(-kRoadPointHalfSize, -kRoadPointHalfSize);
    const C2DVector b(kRoadPointHalfSize, kRoadPointHalfSize);
    IRoadWorld& world = GetRoadWorld();
    if (!world.IsAreaInWorldWithoutWater(p, a, b)) {
        outCode = 1;
        return false;
    }
    if (!world.IsAreaTerritoryAllowed(player, p, a, b)) {
        outCode = 8;
        return false;
    }
    if (world.DoesBuildingOverlapArea(p, a, b)) {
        outCode = 1;
        return false;
    }
    outCode = 0;
    return true;
}

}  // namespace EGL
