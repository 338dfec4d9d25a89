/*
 * Keeps a road segment in step with the world around it and cuts it where territories meet. A road
 * built from endpoints takes a manager slot, enters the road regions, marks its band on the grid
 * and clears the ground; its destructor takes these steps back. Marking and unmarking both work
 * from the band computed from the current endpoints and trail flag, so these must not change while
 * the marks stand. Splitting walks a road to a territory border, replaces it with two new roads
 * and goes on with the second.
 */
#include "EGameLogic/Roads/Road.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Roads/RoadWorld.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
// Hiding and showing clutter must use the same width, or a deleted road would not uncover what it
// had hidden.
constexpr float kClutterWidth = 400.0f;
constexpr float kBorderStep = 50.0f;
constexpr float kBorderEndClearance = 100.0f;
// Same value as the logic's road world returns when there are no territories.
constexpr uint32_t kRoadNoTerritory = 256;

Tw::CMemberTable& PointPairTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SPointPair, First), "First", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SPointPair, Second), "Second", 0);
    });
    return table;
}

// Describes the saved members; the table is built on first use and then shared. The road's id and
// registered flag are not in it, as Register() sets them on construction.
Tw::CMemberTable& RoadTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CRoad, PlayerID), "PlayerID", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CRoad, IsTrail), "IsTrail", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CRoad, CanBeSplit), "CanBeSplit", kOptional);
        Tw::InitMemberDescMemberObject<SPointPair>(b.Next(), TW_MEMBER_OFFSET(CRoad, RoadPoints), "RoadPoints",
                                                   kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CRoad, Deletable), "Deletable", kOptional);
    });
    return table;
}

uint32_t TerritoryAt(const CGridPosition& cell) { return GetRoadWorld().GetTerritoryAtCell(cell.X, cell.Y); }

}  // namespace

TW_REGISTER_CLASS(EGL::CRoad, CRoad::kClassId);

void SPointPair::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    PointPairTable().Serialize(serializer, this);
}

// Returns two opposite corners of the band, turned back by the road's angle around the world
// origin so that they span an upright rectangle; Orientation holds the angle that turns it into
// place. For a road from (0, 0) to (1000, 0), n is (0, -1), so with half width w the corners
// before turning are (0, -w) and (1000, w).
SRoadArea GetRoadBand(const C2DVector& start, const C2DVector& end, bool isTrail) {
    SRoadArea area;
    area.IsTrail = isTrail;
    const C2DVector d = end - start;
    const float length = d.GetLength();
    // A road without length has no direction, and the division by length below would fail.
    if (length <= 0.0f) {
        area.CornerA = start;
        area.CornerB = end;
        return area;
    }
    const float angle = d.GetAngle();
    const C2DVector n = C2DVector(d.Y, -d.X) * (1.0f / length);
    area.CornerA = (start + n * kRoadBandHalfWidth).GetRotated(-angle);
    area.CornerB = (end - n * kRoadBandHalfWidth).GetRotated(-angle);
    area.Orientation = angle;
    return area;
}

// Only takes a slot. The endpoints are not known yet, so there is nothing to mark or list in the
// regions.
CRoad::CRoad() { Register(); }

CRoad::CRoad(bool isTrail, const C2DVector& start, const C2DVector& end, int32_t player, bool canBeSplit)
    : PlayerID(player), CanBeSplit(canBeSplit), IsTrail(isTrail) {
    RoadPoints.First = start;
    RoadPoints.Second = end;
    Register();
    // A road the manager could not take (none, or full) stays out of the
    // regions and off the grid.
    if (!m_Registered) return;
    CRoadManager::Get()->GetRegions().AddRoad(this);
    GetRoadWorld().MarkRoadArea(GetBand());
    ClearBand();
}

CRoad::~CRoad() {
    CRoadManager* manager = CRoadManager::Get();
    if (m_Registered && manager != nullptr) {
        // Computed once so that unmarking and remarking cover exactly the same area.
        const SRoadArea band = GetBand();
        GetRoadWorld().UnmarkRoadArea(band);
        manager->FreeItemSlot(m_RoadID);
        manager->GetRegions().RemoveRoad(this);
        m_Registered = false;
        // Unmarking also wiped squares shared with other roads. They are restored only after this
        // road has left its slot and regions, so that it is not found and marked again itself.
        GetRoadWorld().RemarkRoadsInRect(band);
        GetRoadWorld().ShowClutterAlong(RoadPoints.First, RoadPoints.Second, kClutterWidth);
    }
}

// Slot id 0 means that the manager had no room. Without a manager the road stays unregistered, and
// its destructor then has nothing to undo.
void CRoad::Register() {
    CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    m_RoadID = manager->AllocateItemSlot(this);
    m_Registered = m_RoadID != 0;
}

void CRoad::ClearBand() {
    GetRoadWorld().ClearRoadBand(RoadPoints.First, RoadPoints.Second);
    GetRoadWorld().HideClutterAlong(RoadPoints.First, RoadPoints.Second, kClutterWidth);
}

void CRoad::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { RoadTable().Serialize(serializer, this); }

void CRoad::FillCreator(CRoadCreator& creator) const {
    creator.Start = RoadPoints.First;
    creator.End = RoadPoints.Second;
    creator.PlayerID = PlayerID;
    creator.Trail = IsTrail;
}

void CRoad::SetIsTrail(bool isTrail) {
    if (isTrail == IsTrail) return;
    IRoadWorld& world = GetRoadWorld();
    // Must come before the flag changes, because the band carries IsTrail and the old marks have
    // to be removed as what they were set as.
    world.UnmarkRoadArea(GetBand());
    IsTrail = isTrail;
    world.MarkRoadArea(GetBand());
    // Squares shared with overlapping roads lost their marks with ours.
    world.RemarkRoadsInRect(GetBand());
    if (CRoadManager* manager = CRoadManager::Get(); manager != nullptr && m_Registered) {
        manager->GetRegions().TouchRoad(this);
    }
}

void CRoad::Remark() {
    GetRoadWorld().UnmarkRoadArea(GetBand());
    GetRoadWorld().MarkRoadArea(GetBand());
}

bool CRoad::CoversCell(int32_t column, int32_t row) const {
    const SRoadArea band = GetBand();
    bool covered = false;
    ForEachCellOfAreaWalk(band.Centre, band.CornerA, band.CornerB, band.Orientation, [&](int32_t x, int32_t y) {
        if (x == column && y == row) covered = true;
    });
    return covered;
}

bool CRoad::IsPointOnRoad(const C2DVector& point) const {
    const C2DVector& a = RoadPoints.First;
    const C2DVector& b = RoadPoints.Second;
    // Compares the detour over the point with the direct length and allows one unit of difference.
    // On a road of length 1000, a point 20 beside the middle adds about 0.8 and counts; one 25
    // beside it adds about 1.25 and does not.
    return std::fabs(a.GetDistance(point) + point.GetDistance(b) - a.GetDistance(b)) <= 1.0f;
}

void CRoad::AssignOwnerFromTerritory() {
    const uint32_t first = TerritoryAt(CCoordConverter::WorldVectorToCell(RoadPoints.First));
    const uint32_t second = TerritoryAt(CCoordConverter::WorldVectorToCell(RoadPoints.Second));
    // A road whose ends lie in different territories, or in none, keeps its current owner.
    if (first == second && first != kRoadNoTerritory) PlayerID = GetRoadWorld().GetTerritoryOwner(first);
}

// Samples the territory every 50 units and returns the first border more than 100 units from both
// ends. (0, 0) means that there is none.
C2DVector CRoad::FindTerritoryBorderPoint() const {
    const C2DVector& start = RoadPoints.First;
    const C2DVector& end = RoadPoints.Second;
    const C2DVector d = end - start;
    // In double: a road from a file may be long enough to overflow floats.
    const double dx = d.X;
    const double dy = d.Y;
    const double lengthSquared = dx * dx + dy * dy;
    // Written as a negated comparison so that NaN is rejected as well as zero.
    if (!(lengthSquared > 0.0) || !std::isfinite(lengthSquared)) return C2DVector(0, 0);
    const double length = std::sqrt(lengthSquared);
    const C2DVector unit(static_cast<float>(dx / length), static_cast<float>(dy / length));
    const C2DVector step = unit * kBorderStep;
    // Beyond the territory grid (a cell around the map) every position has
    // no territory: the walk covers only the road's part over the map.
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return C2DVector(0, 0);
    const CRoadRegionArray& regions = manager->GetRegions();
    float t0 = 0.0f;
    float t1 = 0.0f;
    const C2DVector margin(2.0f * kBorderStep + 100.0f, 2.0f * kBorderStep + 100.0f);
    if (!ClipRayToBox(start, unit, static_cast<float>(length), C2DVector(0, 0) - margin,
                      C2DVector(regions.GetMapWidth(), regions.GetMapHeight()) + margin, t0, t1)) {
        return C2DVector(0, 0);
    }
    // Rounding the entry distance down to a whole step keeps the samples where a walk from the
    // start would put them: an entry at 230 begins at 200.
    double walked = std::floor(static_cast<double>(t0) / kBorderStep) * kBorderStep;
    C2DVector position = start + unit * static_cast<float>(walked);
    CGridPosition previousCell = CCoordConverter::WorldVectorToCell(position);
    uint32_t previous = TerritoryAt(previousCell);
    // One step past the exit, so that a border right at the edge of the clipped part is still
    // noticed.
    const double lastWalked = static_cast<double>(t1) + kBorderStep;
    while (walked * walked < lengthSquared) {
        position += step;
        walked += kBorderStep;
        if (walked > lastWalked) break;
        const CGridPosition cell = CCoordConverter::WorldVectorToCell(position);
        const uint32_t territory = TerritoryAt(cell);
        if (territory != previous) {
            // The mean of the two cell indices times 100: cells (4, 7) and (5, 7) give (450, 700).
            // The point comes from the cells and need not lie exactly on the road's line.
            const C2DVector candidate((previousCell.X + cell.X) * 50.0f, (previousCell.Y + cell.Y) * 50.0f);
            if (candidate.GetDistance(start) > kBorderEndClearance && candidate.GetDistance(end) > kBorderEndClearance) {
                return candidate;
            }
            // A border too close to an end is passed over, and the walk looks for the next change
            // from here.
            previous = territory;
        }
        previousCell = cell;
    }
    return C2DVector(0, 0);
}

// Both ids stay 0 when nothing was split, which callers use as the sign of failure.
void SplitRoad(uint32_t roadId, const C2DVector& point, uint32_t& firstId, uint32_t& secondId) {
    firstId = 0;
    secondId = 0;
    CRoadManager* manager = CRoadManager::Get();
    CRoad* road = manager != nullptr ? manager->GetRoad(roadId) : nullptr;
    if (road == nullptr || !road->CanBeSplit || !road->Deletable) return;
    // Splitting at an endpoint would make a road of zero length.
    if (point == road->RoadPoints.First || point == road->RoadPoints.Second) return;
    auto* first = new CRoad(road->IsTrail, road->RoadPoints.First, point, road->PlayerID, true);
    auto* second = new CRoad(road->IsTrail, point, road->RoadPoints.Second, road->PlayerID, true);
    if (first->GetRoadID() == 0 || second->GetRoadID() == 0) {
        // A full manager: the old road stays whole.
        delete first;
        delete second;
        return;
    }
    firstId = first->GetRoadID();
    secondId = second->GetRoadID();
    // Deleted last, since the halves are built from its data. Its destructor unmarks the old band
    // and then has the roads in it remarked, which brings back the marks of the halves.
    delete road;
}

// True means only that a road was given, not that it was split.
bool SplitRoadAtTerritoryBorders(CRoad* road) {
    if (road == nullptr) return false;
    CRoadManager* manager = CRoadManager::Get();
    while (road != nullptr && manager != nullptr) {
        const C2DVector border = road->FindTerritoryBorderPoint();
        if (border.IsNearlyZero(1e-10f)) break;
        uint32_t first = 0;
        uint32_t second = 0;
        SplitRoad(road->GetRoadID(), border, first, second);
        // A refused split would find the same border again and loop forever.
        if (second == 0) break;
        // SplitRoad has deleted the old road, so the pointer must be replaced. Only the second
        // half is searched further, because the border found was the first usable one from the
        // start.
        road = manager->GetRoad(second);
    }
    return true;
}

uint32_t FindRoadAtCell(int32_t column, int32_t row) {
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return 0;
    // Slots count from 1, as 0 stands for no road. Where roads overlap, the one in the lowest slot
    // is returned.
    for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
        const CRoad* road = manager->GetSlot(i).Item;
        if (road != nullptr && road->CoversCell(column, row)) return road->GetRoadID();
    }
    return 0;
}

}  // namespace EGL
