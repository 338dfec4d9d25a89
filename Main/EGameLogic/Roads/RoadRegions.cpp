/*
 * Keeps a grid of map regions so that road questions look at nearby roads instead of the whole
 * table, and supplies the box geometry they rest on. A road is listed in the regions that the
 * rectangles around its widened corridor reach, and one routine handles adding, removing and
 * touching together with the change counters. Queries first turn a position or rectangle into
 * region indices, then walk the lists found there. The grid must be sized before roads are listed.
 * Lists hold plain pointers but are stored as road IDs, so roads must exist before the lists are
 * read.
 */
#include "EGameLogic/Roads/RoadRegions.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr int32_t kSquaresPerRegion = 32;
constexpr float kCrossingHalfWidth = 0.2f;

Tw::CMemberTable& ArrayTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CRoadRegionArray, NumberOfChanges), "NumberOfChanges",
                                 Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& RegionTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CRoadRegion, ModificationCounter), "ModificationCounter",
                                 0);
    });
    return table;
}

int32_t FloorRegion(float value) { return static_cast<int32_t>(std::floor(value / kRoadRegionSize)); }

}  // namespace

// Falls back to 100 while no logic properties are set.
float GetRoadPlacementSnapDistance() {
    const CLogicProperties* props = GetLogicPointers().LogicProperties;
    return props != nullptr ? props->GetRoadPlacementSnapDistance() : 100.0f;
}

float GetRoadMinimumLength() {
    const CLogicProperties* props = GetLogicPointers().LogicProperties;
    return props != nullptr ? props->GetRoadMinimumLength() : 100.0f;
}

// One bit per side the point lies beyond: 1 and 2 for low and high x, 4 and 8 for low and high y.
// Against a box from (0,0) to (10,10), the point (-5,50) gives 1 + 8 = 9; an edge point gives 0.
// Two points that share a bit cannot have a segment between them that meets the box.
uint32_t GetBoxOutcode(const C2DVector& p, const C2DVector& lo, const C2DVector& hi) {
    uint32_t code = 0;
    if (p.X < lo.X) code |= 1;
    if (p.X > hi.X) code |= 2;
    if (p.Y < lo.Y) code |= 4;
    if (p.Y > hi.Y) code |= 8;
    return code;
}

// Narrows the range [t0, t1] of distances along the ray, one axis at a time. From (0,5) along
// (1,0) for 100, a box from (20,0) to (40,10) leaves t0 = 20 and t1 = 40. The two outputs are
// meaningful only when the result is true.
bool ClipRayToBox(const C2DVector& origin, const C2DVector& unit, float length, const C2DVector& lo,
                  const C2DVector& hi, float& t0, float& t1) {
    if (!std::isfinite(origin.X) || !std::isfinite(origin.Y) || !std::isfinite(unit.X) || !std::isfinite(unit.Y) ||
        !std::isfinite(length)) {
        return false;
    }
    t0 = 0.0f;
    t1 = length;
    const float o[2] = {origin.X, origin.Y};
    const float d[2] = {unit.X, unit.Y};
    const float l[2] = {lo.X, lo.Y};
    const float h[2] = {hi.X, hi.Y};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray parallel to this axis's sides would divide by zero; it misses unless it starts
        // between them.
        if (d[axis] == 0.0f) {
            if (o[axis] < l[axis] || o[axis] > h[axis]) return false;
            continue;
        }
        float a = (l[axis] - o[axis]) / d[axis];
        float b = (h[axis] - o[axis]) / d[axis];
        // A negative direction meets the high side first, so the two distances change places.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

// Repeatedly cuts an outside end back to a box side until both ends are inside or both lie beyond
// one side. From (-10,5) to (20,5) with a box from (0,0) to (10,10), the ends become (0,5) and
// (10,5), and the answer is true. Touching an edge counts as meeting the box.
bool ClipSegmentToBox(C2DVector a, C2DVector b, const C2DVector& lo, const C2DVector& hi) {
    uint32_t codeA = GetBoxOutcode(a, lo, hi);
    uint32_t codeB = GetBoxOutcode(b, lo, hi);
    // Each pass moves one end onto a box edge, so four passes per end do.
    for (int pass = 0; pass < 16; ++pass) {
        if ((codeA | codeB) == 0) return true;
        if ((codeA & codeB) != 0) return false;
        const uint32_t out = codeA != 0 ? codeA : codeB;
        // The divisions below cannot be by zero: the ends share no bit, so when one lies beyond a
        // side the other does not, and their coordinates on that axis differ.
        C2DVector p;
        if (out & 8) {
            p = C2DVector(a.X + (b.X - a.X) * (hi.Y - a.Y) / (b.Y - a.Y), hi.Y);
        } else if (out & 4) {
            p = C2DVector(a.X + (b.X - a.X) * (lo.Y - a.Y) / (b.Y - a.Y), lo.Y);
        } else if (out & 2) {
            p = C2DVector(hi.X, a.Y + (b.Y - a.Y) * (hi.X - a.X) / (b.X - a.X));
        } else {
            p = C2DVector(lo.X, a.Y + (b.Y - a.Y) * (lo.X - a.X) / (b.X - a.X));
        }
        if (out == codeA) {
            a = p;
            codeA = GetBoxOutcode(a, lo, hi);
        } else {
            b = p;
            codeB = GetBoxOutcode(b, lo, hi);
        }
    }
    return false;
}

// Brings each road into the box's frame by subtracting the origin and turning by the negative
// angle, then tests the four sides of a strip 0.4 wide around it. The corners may come in either
// order.
bool CRoadRegion::AnyRoadCrossesBox(const C2DVector& origin, const C2DVector& corner1, const C2DVector& corner2,
                                    float angle) const {
    const C2DVector lo = C2DVector::ComponentMin(corner1, corner2);
    const C2DVector hi = C2DVector::ComponentMax(corner1, corner2);
    for (const CRoad* road : RoadVector) {
        const C2DVector a = (road->RoadPoints.First - origin).GetRotated(-angle);
        const C2DVector b = (road->RoadPoints.Second - origin).GetRotated(-angle);
        const C2DVector d = b - a;
        const float length = d.GetLength();
        if (!(length > 0.0f)) continue;
        // Perpendicular to the road with length 0.2: for d = (100,0) it is (0,-100) * 0.002 =
        // (0,-0.2).
        const C2DVector n = C2DVector(d.Y, -d.X) * (kCrossingHalfWidth / length);
        const C2DVector quad[4] = {a - n, a + n, b + n, b - n};
        for (int i = 0; i < 4; ++i) {
            if (ClipSegmentToBox(quad[i], quad[(i + 1) % 4], lo, hi)) return true;
        }
    }
    return false;
}

// The region counts are rounded down, whereas the map size keeps the remainder: 100 squares give 3
// regions and a width of 10000. The new regions start with empty lists, so roads still alive would
// no longer be listed.
void CRoadRegionArray::Init(int32_t squaresX, int32_t squaresY) {
    m_RegionsX = std::max(0, squaresX / kSquaresPerRegion);
    m_RegionsY = std::max(0, squaresY / kSquaresPerRegion);
    m_MapWidth = static_cast<float>(std::max(0, squaresX)) * 100.0f;
    m_MapHeight = static_cast<float>(std::max(0, squaresY)) * 100.0f;
    m_Regions.clear();
    m_Regions.resize(static_cast<size_t>(m_RegionsX) * static_cast<size_t>(m_RegionsY));
}

// When reading, the grid must already have the size of the saved map, since a differing region
// count throws. The nested blocks and collections are closed in the reverse of their opening
// order, the same for reading and writing.
void CRoadRegionArray::Serialize(Tw::ISerializer* serializer) {
    ArrayTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t count = serializer->BeginOfCollection("Regions", static_cast<uint32_t>(m_Regions.size()),
                                                         Tw::SerializationFlagOptional);
    // No lists stored (an older save): the regions stay as they are.
    if (reading && count == 0) {
        serializer->EndOfCollection();
        return;
    }
    if (reading && count != m_Regions.size()) {
        Tw::ThrowFormattedError("The road regions hold %u regions, the map has %u", count,
                                static_cast<uint32_t>(m_Regions.size()));
    }
    const CRoadManager* manager = CRoadManager::Get();
    for (CRoadRegion& region : m_Regions) {
        serializer->BeginOfBlock("Region", 1, 1, 0);
        RegionTable().Serialize(serializer, &region);
        serializer->BeginOfBlock("RoadVector", 1, 1, 0);
        if (reading) {
            region.RoadVector.clear();
            const uint32_t items = serializer->BeginOfCollection("Items", 0, 0);
            for (uint32_t i = 0; i < items; ++i) {
                uint32_t id = 0;
                serializer->SerializeUInt32(id, "Item", 0);
                // A stored ID that names no road is dropped.
                CRoad* road = manager != nullptr ? manager->GetRoad(id) : nullptr;
                if (road != nullptr) region.RoadVector.push_back(road);
            }
        } else {
            serializer->BeginOfCollection("Items", static_cast<uint32_t>(region.RoadVector.size()), 0);
            for (CRoad* road : region.RoadVector) {
                uint32_t id = road->GetRoadID();
                serializer->SerializeUInt32(id, "Item", 0);
            }
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

int32_t CRoadRegionArray::GetRegionIndexAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_RegionsX || row >= m_RegionsY) return -1;
    // Row by row: with 4 columns, column 1 of row 2 is index 9.
    return column + row * m_RegionsX;
}

int32_t CRoadRegionArray::GetRegionIndex(const C2DVector& position) const {
    // Written as a negated test so that a NaN coordinate is refused too. The upper limits are
    // checked before the conversion to integers, which keeps huge values out of it.
    if (!(position.X >= 0.0f && position.Y >= 0.0f)) return -1;
    if (position.X >= static_cast<float>(m_RegionsX) * kRoadRegionSize ||
        position.Y >= static_cast<float>(m_RegionsY) * kRoadRegionSize) {
        return -1;
    }
    return GetRegionIndexAt(FloorRegion(position.X), FloorRegion(position.Y));
}

CRoadRegion* CRoadRegionArray::GetRegion(int32_t index) {
    return index >= 0 && index < GetRegionCount() ? &m_Regions[static_cast<size_t>(index)] : nullptr;
}

const CRoadRegion* CRoadRegionArray::GetRegion(int32_t index) const {
    return index >= 0 && index < GetRegionCount() ? &m_Regions[static_cast<size_t>(index)] : nullptr;
}

bool CRoadRegionArray::RegionHasRoads(int32_t index) const {
    const CRoadRegion* region = GetRegion(index);
    return region != nullptr && !region->RoadVector.empty();
}

// Adds to the set without clearing it, so calls can be combined. Because the corners are clamped
// to the map, a rectangle wholly outside yields the regions at the nearest edge rather than none.
void CRoadRegionArray::CollectRegionsOfRect(float x1, float y1, float x2, float y2,
                                            std::set<int32_t>& indices) const {
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
    const auto clampX = [this](float x) { return std::clamp(x, 0.0f, m_MapWidth); };
    const auto clampY = [this](float y) { return std::clamp(y, 0.0f, m_MapHeight); };
    x1 = clampX(x1);
    x2 = clampX(x2);
    y1 = clampY(y1);
    y2 = clampY(y2);
    const int32_t c0 = FloorRegion(std::min(x1, x2));
    const int32_t c1 = FloorRegion(std::max(x1, x2));
    const int32_t r0 = FloorRegion(std::min(y1, y2));
    const int32_t r1 = FloorRegion(std::max(y1, y2));
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            // A corner exactly on the far map edge can give a column or row one past the last; its
            // index is -1 and is left out.
            const int32_t index = GetRegionIndexAt(column, row);
            if (index >= 0) indices.insert(index);
        }
    }
}

// Takes the rectangles spanned by two lines parallel to the road, one on each side, both
// lengthened by the half width h. For a = (1000,0) and b = (0,0) the first runs from (1000+h,h) to
// (-h,h). A slanted road therefore gathers regions it does not itself cross. Equal ends leave just
// the point.
void CRoadRegionArray::CollectRegionsOfRoad(const C2DVector& a, const C2DVector& b, std::set<int32_t>& indices) const {
    const C2DVector d = a - b;
    const float length = d.GetLength();
    const C2DVector u = length > 0.0f ? d * (kRoadCorridorHalfWidth / length) : C2DVector(0, 0);
    C2DVector s(-d.Y, d.X);
    if (!s.IsNearlyZero(1e-10f)) s = s * (kRoadCorridorHalfWidth / s.GetLength());
    const C2DVector lines[2][2] = {{a + s + u, b + s - u}, {a - s + u, b - s - u}};
    for (const auto& line : lines) CollectRegionsOfRect(line[0].X, line[0].Y, line[1].X, line[1].Y, indices);
}

// A positive change lists the road, a negative one unlists it, and 0 only raises the counters. The
// regions are worked out from the current end points, so a road must be removed before its points
// are altered, or old entries stay behind. Adding does not look for an existing entry, and
// removing erases one.
void CRoadRegionArray::ChangeRoad(CRoad* road, int change) {
    std::set<int32_t> indices;
    CollectRegionsOfRoad(road->RoadPoints.First, road->RoadPoints.Second, indices);
    for (const int32_t index : indices) {
        CRoadRegion& region = m_Regions[static_cast<size_t>(index)];
        if (change > 0) {
            region.RoadVector.push_back(road);
        } else if (change < 0) {
            auto it = std::find(region.RoadVector.begin(), region.RoadVector.end(), road);
            if (it != region.RoadVector.end()) region.RoadVector.erase(it);
        }
        ++region.ModificationCounter;
    }
    ++NumberOfChanges;
}

void CRoadRegionArray::AddRoad(CRoad* road) { ChangeRoad(road, 1); }
void CRoadRegionArray::RemoveRoad(CRoad* road) { ChangeRoad(road, -1); }
void CRoadRegionArray::TouchRoad(CRoad* road) { ChangeRoad(road, 0); }

// Compares the ends exactly, in either order, and searches only the region of p. Here the player
// must match exactly; 0 is no wildcard as it is in snapping.
CRoad* CRoadRegionArray::FindTrailWithEnds(int32_t player, const C2DVector& p, const C2DVector& q) const {
    const CRoadRegion* region = GetRegion(GetRegionIndex(p));
    if (region == nullptr) return nullptr;
    for (CRoad* road : region->RoadVector) {
        if (road->PlayerID != player || !road->IsTrail) continue;
        const SPointPair& ends = road->RoadPoints;
        if ((ends.First == p && ends.Second == q) || (ends.First == q && ends.Second == p)) return road;
    }
    return nullptr;
}

// Both points must lie on the same trail; the first match in the list of p's region is returned.
CRoad* CRoadRegionArray::FindTrailContaining(int32_t player, const C2DVector& p, const C2DVector& q) const {
    const CRoadRegion* region = GetRegion(GetRegionIndex(p));
    if (region == nullptr) return nullptr;
    for (CRoad* road : region->RoadVector) {
        if (road->PlayerID == player && road->IsTrail && road->IsPointOnRoad(p) && road->IsPointOnRoad(q)) return road;
    }
    return nullptr;
}

void AppendRoadCornerOffsets(const CRoad& road, const C2DVector& position, float widthFactor,
                             std::vector<C2DVector>& out) {
    const C2DVector& start = road.RoadPoints.First;
    const C2DVector& end = road.RoadPoints.Second;
    const C2DVector d = end - start;
    const float length = d.GetLength();
    if (!(length > 0.0f)) return;
    // For a road from (0,0) to (1000,0) and factor 1, n is (0,-200). The position (500,0) then
    // gives the offsets (500,200), (500,-200), (-500,200) and (-500,-200), each pointing from a
    // corner to the position.
    const C2DVector n = C2DVector(d.Y, -d.X) * (widthFactor * 200.0f / length);
    out.push_back(position - (start + n));
    out.push_back(position - (start - n));
    out.push_back(position - (end + n));
    out.push_back(position - (end - n));
}

// Appends four offsets per road of nonzero length and keeps what the output already holds; an
// index outside the grid adds nothing.
void CRoadRegionArray::GetRoadCornerOffsets(int32_t index, const C2DVector& position, std::vector<C2DVector>& out,
                                            float widthFactor) const {
    const CRoadRegion* region = GetRegion(index);
    if (region == nullptr) return;
    for (const CRoad* road : region->RoadVector) AppendRoadCornerOffsets(*road, position, widthFactor, out);
}

}  // namespace EGL
