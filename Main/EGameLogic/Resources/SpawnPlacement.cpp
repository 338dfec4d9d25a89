/*
 * Decides whether an entity type may be placed at a position. CanPlaceEntityTypeAt takes the
 * type's footprint from its props, turns it by the orientation and has the ground squares under it
 * judged by IsSquareClosedToSpawns, then looks for units close by. It changes nothing, so callers
 * can test a place before they create anything. Without a landscape service the ground part is
 * skipped and just the units count.
 */
#include "EGameLogic/Resources/SpawnPlacement.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"

namespace EGL {

namespace {

constexpr float kSpawnSquare = 100.0f;
constexpr float kSpawnPlaceNearlyZero = 1e-10f;
// Soldiers, settlers and animals: the units a spawn must not land on.
constexpr uint32_t kUnitCategories = 0x7E;

constexpr uint32_t kCellClosed = 0x400;
constexpr uint32_t kCellSlope = 0x2000;
constexpr uint32_t kCellBridge = 0x4000;
constexpr uint32_t kCellShallow = 0x200;
constexpr uint32_t kCellShore = 0x100;
constexpr uint32_t kCellWalkableEdge = 0x800;
constexpr uint32_t kCellPassage = 0x10000;
constexpr uint32_t kCellWater = 0x800000;
constexpr uint32_t kCellFrozen = 0x2000000;
constexpr uint32_t kCellWall = 0x20000;
constexpr uint32_t kCellGate = 0x40000;
constexpr uint32_t kCellStructure = 0x80000;

bool IsNearlyZero(const C2DVector& v) { return std::fabs(v.X) <= kSpawnPlaceNearlyZero && std::fabs(v.Y) <= kSpawnPlaceNearlyZero; }

// A bridge lifts the water rule altogether, while kCellShallow closes water even when it is
// frozen. Of the rest, water is closed if it has no shore, edge, passage or slope flag and is not
// frozen: 0x800000 alone is closed, 0x2800000 is not.
bool IsUnwalkableWater(uint32_t word) {
    if ((word & kCellWater) == 0 || (word & kCellBridge) != 0) return false;
    if ((word & kCellShallow) != 0) return true;
    const bool bare = (word & (kCellShore | kCellWalkableEdge | kCellPassage | kCellSlope)) == 0;
    return bare && !((word & kCellWater) != 0 && (word & kCellFrozen) != 0);
}

const CEntityProps* SpawnTypeProps(uint32_t entityType) {
    const CEntitiesProps* props = GetLogicPointers().EntitiesProps;
    // Null for type 0 or missing props, which makes CanPlaceEntityTypeAt refuse the place.
    return props != nullptr && entityType != 0 ? props->GetProps(entityType) : nullptr;
}

}  // namespace

bool IsSquareClosedToSpawns(uint32_t word) {
    if ((word & kCellClosed) != 0) return true;
    // A slope alone (0x2000) is closed; with the shore flag added (0x2100) it passes this test and
    // the ones below.
    if ((word & kCellSlope) != 0 && (word & (kCellBridge | kCellShallow | kCellShore)) == 0) return true;
    if (IsUnwalkableWater(word)) return true;
    return (word & (kCellWall | kCellGate | kCellStructure)) != 0;
}

bool CanPlaceEntityTypeAt(uint32_t entityType, const C2DVector& position, float orientation,
                          bool ignoreBlockedSquares) {
    const CEntityProps* props = SpawnTypeProps(entityType);
    // Non-finite input must stop here, since converting it to a square index further down would be
    // undefined.
    if (props == nullptr || !std::isfinite(position.X) || !std::isfinite(position.Y) || !std::isfinite(orientation)) {
        return false;
    }
    C2DVector lower;
    C2DVector upper;
    props->GetBlockingAreaBounds(lower, upper);
    // A type without bounds but with blocked points gets a centred box: 3 points give half = 150,
    // so the box runs from -150 to 150 on both axes.
    if (IsNearlyZero(lower) && IsNearlyZero(upper) && props->NumBlockedPoints > 0) {
        const float half = static_cast<float>(props->NumBlockedPoints) * kSpawnSquare * 0.5f;
        lower = C2DVector(-half, -half);
        upper = C2DVector(half, half);
    }

    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape != nullptr) {
        // The squares whose corner lies in the box turned by the orientation.
        const float c = std::cos(orientation);
        const float s = std::sin(orientation);
        // The factor is just above the square root of 2, so the scanned range covers the box at
        // any angle. For the 150 box, reach is about 212; at X 1000 the columns 7 to 13 are
        // scanned.
        const float reach = std::max({std::fabs(lower.X), std::fabs(lower.Y), std::fabs(upper.X), std::fabs(upper.Y)}) *
                            1.4143f;
        const auto first = [](float v) { return static_cast<int32_t>(std::floor(v / kSpawnSquare)); };
        const int32_t x0 = first(position.X - reach);
        const int32_t x1 = first(position.X + reach) + 1;
        const int32_t y0 = first(position.Y - reach);
        const int32_t y1 = first(position.Y + reach) + 1;
        for (int32_t row = y0; row <= y1; ++row) {
            for (int32_t column = x0; column <= x1; ++column) {
                const C2DVector square(static_cast<float>(column) * kSpawnSquare, static_cast<float>(row) * kSpawnSquare);
                const float dx = square.X - position.X;
                const float dy = square.Y - position.Y;
                // Turns the offset back by the orientation into the box's own axes. At a quarter
                // turn (c = 0, s = 1) the offset (0, 100) becomes lx = 100, ly = 0.
                const float lx = dx * c + dy * s;
                const float ly = -dx * s + dy * c;
                if (lx < lower.X || lx > upper.X || ly < lower.Y || ly > upper.Y) continue;
                // Squares beyond the map are passed over and do not refuse the place by
                // themselves.
                if (!landscape->IsInsideMap(square)) continue;
                if (!ignoreBlockedSquares && landscape->IsSquareBlocked(column, row)) return false;
                uint32_t word = 0;
                // A square whose word cannot be read counts as closed.
                if (!landscape->GetBlockingWord(column, row, word) || IsSquareClosedToSpawns(word)) return false;
            }
        }
    }

    const float radius = std::max(lower.GetLength(), upper.GetLength());
    // A type without any extent needs no room, so the unit search is left out.
    if (!(radius > 0.0f)) return true;
    CPickFirst first;
    // The search is a circle around the position, one square wider than the farther of the two box
    // corners: about 312 for the 150 box. A result of 0 means no unit was found.
    return FindNearestEntity(first, position, radius + kSpawnSquare, kUnitCategories) == 0;
}

}  // namespace EGL
