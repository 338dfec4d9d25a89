/*
 * Prices one step from a tile to a linked one for the coarse path search. Both cost functions read
 * the shared context, turn the target tile into a penalty exponent and pass it with the anchor
 * distance to ShiftedStepCost. The source tile counts for the distance alone.
 */
#include "AI/Core/CoarsePathCosts.h"

#include <algorithm>
#include <cstdlib>

#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EAI {

namespace {

constexpr uint32_t kGateTile = EPath::STile::kClassOwnedLand;  // 0x8000000
constexpr uint32_t kTileFlagBit30 = 0x40000000;

// An anchor packs x in its low 16 bits and y in its high 16: 0x00050003 is x 3, y 5.
int32_t AnchorX(uint32_t anchor) { return static_cast<int32_t>(anchor & 0xFFFF); }
int32_t AnchorY(uint32_t anchor) { return static_cast<int32_t>(anchor >> 16); }

int32_t TileDistance(const EPath::STile& a, const EPath::STile& b) {
    const int32_t dx = std::abs(AnchorX(a.Anchor) - AnchorX(b.Anchor));
    const int32_t dy = std::abs(AnchorY(a.Anchor) - AnchorY(b.Anchor));
    return 6 * std::max(dx, dy) + 2 * std::min(dx, dy);
}

bool IsGate(const EPath::STile& tile) { return (tile.Flags & kGateTile) != 0; }
int32_t GateOwner(const EPath::STile& tile) { return static_cast<int32_t>(tile.Territory.State & 0xFF); }
bool GateOpenToAll(const EPath::STile& tile) {
    return (tile.Territory.State & EPath::SSectorDividingElement::kFlagOpenToAll) != 0;
}

}  // namespace

// Axis differences 3 and 1 give distance 20, which costs 10 at shift 0, 20 at 1 and 160 at 4.
// Shifting in 64 bits keeps the value before the halving from overflowing.
int32_t ShiftedStepCost(int32_t distance, int32_t shift) {
    const int64_t shifted = static_cast<int64_t>(distance) << shift;
    return shifted <= 1 ? 1 : static_cast<int32_t>(shifted >> 1);
}

int32_t AttackRouteTileCost(const EPath::STile& from, const EPath::STile& to, void* context) {
    const auto& c = *static_cast<const SCoarsePathCostContext*>(context);
    int32_t shift = 1;
    if (c.Territories != nullptr) {
        const uint32_t territory = c.Territories->GetTerritoryAtSquare(AnchorX(to.Anchor), AnchorY(to.Anchor));
        const int32_t owner = c.Territories->GetTerritoryOwner(territory);
        shift = owner == c.Player ? 0 : (owner == 0 ? 1 : 4);
    }
    // Replaces the exponent from the territory, so a closed foreign gate gets 8 whoever owns the
    // land.
    if (IsGate(to) && GateOwner(to) != c.Player && !GateOpenToAll(to)) shift = 8;
    return ShiftedStepCost(TileDistance(from, to), shift);
}

int32_t GatesOnPathTileCost(const EPath::STile& from, const EPath::STile& to, void* context) {
    const auto& c = *static_cast<const SCoarsePathCostContext*>(context);
    const int32_t x = AnchorX(to.Anchor);
    const int32_t y = AnchorY(to.Anchor);
    int32_t crowd = 0;
    if (c.MarkedSquares != nullptr) {
        const int32_t marked = c.MarkedSquares->GetCount(x, y);
        if (marked > 24) ++crowd;
        if (marked > 48) ++crowd;
    }
    if (c.Tiling3 != nullptr && c.GridSide > 0) {
        const EPath::STile* big = c.Tiling3->GetTile(c.Tiling3->GetTileAt(x + y * c.GridSide));
        if (big != nullptr && big->Sector != 0) crowd += 2;
    }
    // A foreign gate loses the discounts, the player's own gate keeps them, and a plain tile gains
    // one more. A plain tile with 49 marked squares under a big tile reaches 2 + 2 + 1 = 5, so
    // exponent 0 without bit 30.
    if (IsGate(to)) {
        if (GateOwner(to) != c.Player) crowd = 0;
    } else {
        ++crowd;
    }
    const int32_t shift = std::max(0, 5 + ((to.Flags & kTileFlagBit30) != 0 ? 1 : 0) - crowd);
    return ShiftedStepCost(TileDistance(from, to), shift);
}

}  // namespace EAI
