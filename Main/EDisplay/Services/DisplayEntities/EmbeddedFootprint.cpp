/*
 * Works out which terrain points and tiles surround an embedded model. A table, built once from a
 * geometric rule, says for a tile of the chain which corners to visit between the edge to the
 * previous tile and the edge to the next. COutlineTransitionCases wraps the entries as handlers
 * for ComputeFootprint, and these append points and tiles through EmitCorner.
 * BuildEmbeddedFootprint places the seam, runs that walk and gathers the results.
 */
#include "EDisplay/Services/DisplayEntities/EmbeddedFootprint.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ED {

namespace {

constexpr float kFootprintTile = 100.0f;
// Corner k of a tile is (x + dx[k], y + dy[k]).
constexpr int32_t kCornerDx[4] = {0, 1, 1, 0};
constexpr int32_t kCornerDy[4] = {0, 0, 1, 1};

// One byte per part: corners 1 and 2 with directions 1 and 4 give 0x01020104. The corners must fit
// in a byte, or they would spill into their neighbours.
uint32_t TransitionKey(int32_t first, int32_t second, uint8_t toPrevious, uint8_t toNext) {
    return static_cast<uint32_t>(first) << 24 | static_cast<uint32_t>(second) << 16 |
           static_cast<uint32_t>(toPrevious) << 8 | toNext;
}

// The corners of the edge facing a direction, and where they lie in the
// neighbour's numbering.
bool EdgeHasCorner(uint8_t direction, int32_t corner) {
    // The direction bits are 1 for +x, 2 for +y, 4 for -x and 8 for -y, as the corner offsets
    // above show.
    switch (direction) {
        case 1: return corner == 1 || corner == 2;
        case 2: return corner == 2 || corner == 3;
        case 4: return corner == 3 || corner == 0;
        case 8: return corner == 0 || corner == 1;
        default: return false;
    }
}

// Both numbers name the same grid point: corner 1 of tile (0, 0) is (1, 0), which is corner 0 of
// tile (1, 0). The corner must lie on the edge of that direction.
int32_t CornerAcross(uint8_t direction, int32_t corner) {
    switch (direction) {
        case 1: return corner == 1 ? 0 : 3;
        case 2: return corner == 2 ? 1 : 0;
        case 4: return corner == 3 ? 2 : 1;
        default: return corner == 0 ? 3 : 2;
    }
}

uint8_t DirectionOfEdge(int32_t a, int32_t b) {
    for (uint8_t d : {uint8_t{1}, uint8_t{2}, uint8_t{4}, uint8_t{8}}) {
        if (EdgeHasCorner(d, a) && EdgeHasCorner(d, b)) return d;
    }
    return 0;
}

// Every transition by one rule: from the state's first corner, walk the
// tile's boundary away from its second corner up to the first corner of the
// exit edge (the first corner itself counts, but for a chain that turns
// back); the corners passed are the steps, the exit edge with the stop
// corner first is the next state.
std::map<uint32_t, SOutlineTransition> BuildOutlineTransitionTable() {
    // Four first corners, two neighbours for each and four exits make 32 entries. Take a = 1, b =
    // 2, so previous is 1 and the walk goes downwards. Exit 4 needs one step, corner 0, and the
    // next state is (1, 2). Exit 8 already contains corner 1 and needs no step. Exit 1 turns back
    // and passes 0, 3 and 2, the longest walk.
    std::map<uint32_t, SOutlineTransition> table;
    for (int32_t a = 0; a < 4; ++a) {
        for (int32_t way : {1, 3}) {
            const int32_t b = (a + way) % 4;
            const uint8_t previous = DirectionOfEdge(a, b);
            const int32_t step = way == 1 ? 3 : 1;  // away from b
            for (uint8_t next : {uint8_t{1}, uint8_t{2}, uint8_t{4}, uint8_t{8}}) {
                SOutlineTransition entry;
                int32_t corner = a;
                int32_t count = 0;
                if (next == previous || !EdgeHasCorner(next, a)) {
                    do {
                        corner = (corner + step) % 4;
                        entry.Steps[count++] = corner;
                    } while (!EdgeHasCorner(next, corner) && count < 3);
                }
                const int32_t other = EdgeHasCorner(next, (corner + 1) % 4) ? (corner + 1) % 4 : (corner + 3) % 4;
                entry.NextFirst = CornerAcross(next, corner);
                entry.NextSecond = CornerAcross(next, other);
                table[TransitionKey(a, b, previous, next)] = entry;
            }
        }
    }
    return table;
}

const std::map<uint32_t, SOutlineTransition>& OutlineTransitionTable() {
    // Built on the first call and not changed afterwards, so pointers into it stay valid.
    static const std::map<uint32_t, SOutlineTransition> table = BuildOutlineTransitionTable();
    return table;
}

SOutlineSquare CornerOf(const SOutlineSquare& tile, int32_t corner) {
    return {tile.x + kCornerDx[corner], tile.y + kCornerDy[corner]};
}

// Points are stored relative to the origin as whole multiples of 100, so the division gives back
// the grid point that EmitCorner started from.
SOutlineSquare GridPointOf(const SOutlinePoint& p) {
    return {static_cast<int32_t>(p.x / kFootprintTile), static_cast<int32_t>(p.y / kFootprintTile)};
}

// The list must already be sorted by x, then y; a tile that is present is not added again.
void InsertTile(std::vector<SOutlineSquare>& tiles, const SOutlineSquare& tile) {
    const auto before = [](const SOutlineSquare& l, const SOutlineSquare& r) {
        return l.x != r.x ? l.x < r.x : l.y < r.y;
    };
    const auto at = std::lower_bound(tiles.begin(), tiles.end(), tile, before);
    if (at == tiles.end() || !(*at == tile)) tiles.insert(at, tile);
}

}  // namespace

const SOutlineTransition* FindOutlineTransition(int32_t first, int32_t second, uint8_t toPrevious, uint8_t toNext) {
    const auto& table = OutlineTransitionTable();
    const auto found = table.find(TransitionKey(first & 0xFF, second & 0xFF, toPrevious, toNext));
    return found != table.end() ? &found->second : nullptr;
}

bool AreBothTilesInChain(const std::vector<SOutlineSquare>& chain, const SOutlineSquare& a, const SOutlineSquare& b) {
    bool seenA = false, seenB = false;
    for (const SOutlineSquare& tile : chain) {
        seenA = seenA || tile == a;
        seenB = seenB || tile == b;
        if (seenA && seenB) return true;
    }
    return false;
}

bool MayEmitOutlineCorner(const std::vector<SOutlineSquare>& chain, const SOutlineSquare& last,
                          const SOutlineSquare& next) {
    // The step from last to next runs along a tile edge. From (2, 3) to (3, 3) the tiles on its
    // two sides are (2, 3) and (2, 2); if the chain holds both, the edge lies inside it and the
    // corner is refused. A repeated point has no edge and is allowed.
    const int32_t ex = next.x - last.x, ey = next.y - last.y;
    SOutlineSquare a, b;
    if (ex == 1) {
        a = {last.x, last.y}, b = {last.x, last.y - 1};
    } else if (ex == -1) {
        a = {next.x, next.y}, b = {next.x, next.y - 1};
    } else if (ey == 1) {
        a = {last.x - 1, last.y}, b = {last.x, last.y};
    } else if (ey == -1) {
        a = {next.x - 1, next.y}, b = {next.x, next.y};
    } else {
        return true;
    }
    return !AreBothTilesInChain(chain, a, b);
}

COutlineTransitionCases::COutlineTransitionCases(const IEmbeddedGroundQueries& ground) : m_Ground(ground) {
    // The map is walked in ascending key order, which leaves m_Cases sorted as the binary search
    // in Find requires. The handlers capture this, so they may only run while this object exists
    // at the same address.
    for (const auto& [key, entry] : OutlineTransitionTable()) {
        SOutlineCase c;
        const SOutlineTransition transition = entry;
        c.Outside = [this, transition](SOutlineHandlerArgs& args) { return RunSteps(transition, args); };
        c.Inside = [this, transition](SOutlineHandlerArgs& args) { return ResumeSteps(transition, args); };
        c.Next = {static_cast<uint8_t>(entry.NextFirst), static_cast<uint8_t>(entry.NextSecond)};
        m_Cases.emplace_back(key, std::move(c));
    }
}

const SOutlineCase* COutlineTransitionCases::Find(const SSidePair& pair, uint8_t codeToPrevious,
                                                  uint8_t codeToNext) const {
    const uint32_t key = TransitionKey(pair.first, pair.second, codeToPrevious, codeToNext);
    const auto found = std::lower_bound(m_Cases.begin(), m_Cases.end(), key,
                                        [](const auto& entry, uint32_t k) { return entry.first < k; });
    return found != m_Cases.end() && found->first == key ? &found->second : nullptr;
}

// A negative step ends the list. A refused corner stops the walk with false, but corners emitted
// before it remain.
bool COutlineTransitionCases::RunSteps(const SOutlineTransition& entry, SOutlineHandlerArgs& args) const {
    for (int32_t step : entry.Steps) {
        if (step < 0) return true;
        if (!EmitCorner(step, args)) return false;
    }
    return true;
}

bool COutlineTransitionCases::ResumeSteps(const SOutlineTransition& entry, SOutlineHandlerArgs& args) const {
    if (args.Points == nullptr || args.Points->empty() || entry.Steps[0] < 0) return false;
    const SOutlineSquare last = GridPointOf(args.Points->back());
    // From here on, onLast tells whether the last emitted point is the corner of the step just
    // handled. With steps 0, 3, 2 and the last point on corner 3, step 0 does not match, step 3
    // does, and corner 2 is emitted. The first step is only compared, never emitted.
    bool onLast = CornerOf(args.Square, entry.Steps[0]) == last;
    for (int s = 1; s < 3; ++s) {
        const int32_t step = entry.Steps[s];
        if (step < 0) return onLast;
        if (onLast) {
            if (!EmitCorner(step, args)) onLast = CornerOf(args.Square, step) == GridPointOf(args.Points->back());
        } else {
            onLast = CornerOf(args.Square, step) == GridPointOf(args.Points->back());
        }
    }
    return onLast;
}

bool COutlineTransitionCases::EmitCorner(int32_t corner, SOutlineHandlerArgs& args) const {
    if (args.Points == nullptr || args.Squares == nullptr || args.Chain == nullptr) return false;
    const SOutlineSquare g = CornerOf(args.Square, corner);
    // Refusal comes before anything is written, so a false result leaves points and tiles
    // untouched.
    if (!args.Points->empty() && !MayEmitOutlineCorner(*args.Chain, GridPointOf(args.Points->back()), g)) return false;
    const auto tileX = static_cast<int32_t>(args.OriginX / kFootprintTile);
    const auto tileY = static_cast<int32_t>(args.OriginY / kFootprintTile);
    SOutlinePoint v;
    v.x = static_cast<float>(g.x) * kFootprintTile;
    v.y = static_cast<float>(g.y) * kFootprintTile;
    // Points are relative, but the ground is asked in world terms: with an origin of 1200 and g.x
    // = 2, the point is at 200, the height is read at 1400 and the normal at grid index 14.
    v.z = m_Ground.GetTerrainHeight(v.x + args.OriginX, v.y + args.OriginY);
    v.flag = args.HeightThreshold <= v.z ? 1 : 0;
    const Platform::Kit::Vec3 normal = m_Ground.GetNormal(g.x + tileX, g.y + tileY);
    v.nx = normal.x, v.ny = normal.y, v.nz = normal.z;
    args.Points->push_back(v);
    // The tiles sharing the corner (the current tile already counts for
    // corner 0), unless flagged out.
    for (int32_t j = corner == 0 ? 1 : 0; j < 4; ++j) {
        // This is the tile that has g as its corner j: for g = (3, 3) they are (3, 3), (2, 3), (2,
        // 2) and (3, 2).
        const SOutlineSquare u{g.x - kCornerDx[j], g.y - kCornerDy[j]};
        if (!m_Ground.HasTileFlag0(u.x + tileX, u.y + tileY)) InsertTile(*args.Squares, u);
    }
    return true;
}

bool BuildEmbeddedFootprint(CModelOutline& outline, float x, float y, float angle, const SOutlineTerrain& terrain,
                            const IEmbeddedGroundQueries& ground, SEmbeddedFootprint& out) {
    out = SEmbeddedFootprint();
    PlaceOutline(outline, x, y, angle, terrain, out.Seam);
    // An empty seam means no footprint, and false is returned before the walk. After it the result
    // is true, even if the walk produced no points.
    if (out.Seam.empty()) return false;
    const COutlineTransitionCases cases(ground);
    SFootprint walked;
    ComputeFootprint(outline, x, y, angle, terrain, cases, walked, false);
    out.Terrain = std::move(walked.Points);
    out.Tiles = std::move(walked.Squares);
    out.SeamIndex = outline.RedCount;
    out.HeightThreshold = outline.HeightThreshold;
    out.UpperTexture = walked.TypeAbove;
    out.LowerTexture = walked.TypeBelow;
    return true;
}

}  // namespace ED
