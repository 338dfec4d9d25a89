#pragma once
// The AI's prices for a step of the coarse (tile-level) path search from a
// tile onto a linked one.  Both take the tile distance d between the two
// anchors (6 times the larger plus 2 times the smaller axis difference) and
// a penalty exponent s, and answer (d << s) >> 1, at least 1.
// - Attack route: s is 0 on the AI player's own territory, 1 on land of no
//   owner, 4 on another player's; a gate tile of another player that is
//   not open to all costs s = 8.
// - Gates on a path: s = 5 + (bit 30 of the tile's flags) - c, where c
//   counts crowded blocks and gates of others (at least 0).

#include <cstdint>

namespace EGL {
class ITerritoryForEntities;
}

namespace EPath {
class CSquareGrid;
class ITiling;
struct STile;
}  // namespace EPath

namespace EAI {

// What the cost functions read; passed to the search as its cost context.
struct SCoarsePathCostContext {
    int32_t Player = 0;
    // The territory of a square and its owner.
    const EGL::ITerritoryForEntities* Territories = nullptr;
    // The marked squares per 16-by-16 block.
    const EPath::CSquareGrid* MarkedSquares = nullptr;
    // The tiling for unit size 3 and the side of its grid (cell index
    // x + y * side).
    const EPath::ITiling* Tiling3 = nullptr;
    int32_t GridSide = 0;
};

// The step price for a distance and a penalty exponent.
int32_t ShiftedStepCost(int32_t distance, int32_t shift);

int32_t AttackRouteTileCost(const EPath::STile& from, const EPath::STile& to, void* context);
int32_t GatesOnPathTileCost(const EPath::STile& from, const EPath::STile& to, void* context);

}  // namespace EAI
