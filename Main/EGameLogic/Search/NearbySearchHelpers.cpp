/*
 * Works out which entity regions a circle can reach. Init packs its working state into one 32-bit
 * word: the low five bits count the regions stored so far, and the 25 bits above them mark regions
 * ruled out by the map border or by distance. The border mask has to come first, since it starts
 * that word with a count of zero; IsRegionInRange then adds the distance bits while Add raises the
 * count.
 */
#include "EGameLogic/Search/NearbySearchHelpers.h"

#include <bit>
#include <cmath>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

namespace {

constexpr uint32_t kCountBits = 0x1Fu;

// Valid for dx and dy from -2 to 2, which gives bits 5 to 29; the centre (0, 0) gets 5 + 10 + 2 =
// 17.
uint32_t RegionBit(int32_t dx, int32_t dy) { return 1u << (5 + 5 * (dy + 2) + (dx + 2)); }

// Rounded down and kept far from the int32 limits, so that positions far
// outside the world (or not numbers) stay harmless numbers outside the map.
int32_t FloorClamped(float value) {
    constexpr float kLimit = 16777216.0f;
    // The negated comparison also catches NaN, so no value outside the int32 range reaches the
    // cast below, which would be undefined.
    if (!(value > -kLimit)) return -static_cast<int32_t>(kLimit);
    if (!(value < kLimit)) return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(std::floor(value));
}

int32_t RegionOf(float world) { return FloorClamped(world / kEntityRegionWorldSize); }

// The nearest square line of the neighbour region d away, counted from the
// centre region's first square.
int32_t NearestLine(int32_t d, int32_t centre) {
    // d = 1 gives square 32, d = -1 gives -1 and d = -2 gives -33.
    if (d > 0) return d * kEntityRegionSquares;
    if (d < 0) return d * kEntityRegionSquares + kEntityRegionSquares - 1;
    return centre;
}

}  // namespace

uint32_t NearbyRegionList::GetRegionBorderMask(int32_t x, int32_t y, int32_t columns, int32_t rows) {
    uint32_t mask = 0;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int64_t rx = static_cast<int64_t>(x) + dx;
            const int64_t ry = static_cast<int64_t>(y) + dy;
            if (rx < 0 || ry < 0 || rx >= columns || ry >= rows) mask |= RegionBit(dx, dy);
        }
    }
    return mask;
}

bool NearbyRegionList::IsRegionInRange(int32_t dy, uint32_t& mask, int32_t dx, int32_t cx, int32_t cy,
                                       float squaredRadius) {
    // With cx = 30 the next region to the right starts at square 32, so h is 200; in the centre's
    // own column h is 0.
    const float h = static_cast<float>((NearestLine(dx, cx) - cx) * 100);
    const float g = static_cast<float>((NearestLine(dy, cy) - cy) * 100);
    if (!(squaredRadius >= g * g + h * h)) mask |= RegionBit(dx, dy);
    return (mask & RegionBit(dx, dy)) == 0;
}

void NearbyRegionList::Add(uint32_t& countWord, int32_t x, int32_t y, int32_t columns, int32_t rows) {
    if (x < 0 || y < 0 || x >= columns || y >= rows) return;
    const uint32_t index = countWord & kCountBits;
    m_Regions[index] = {x, y};
    // At most 25 regions are added per Init, so the five-bit count never carries into the region
    // bits.
    ++countWord;
}

void NearbyRegionList::Init(const C2DVector& position, float radius, int32_t columns, int32_t rows) {
    const float squaredRadius = radius * radius;
    const int32_t rx = RegionOf(position.X);
    const int32_t ry = RegionOf(position.Y);
    uint32_t mask = GetRegionBorderMask(rx, ry, columns, rows);
    const int32_t sx = FloorClamped(position.X / 100.0f);
    const int32_t sy = FloorClamped(position.Y / 100.0f);
    // The square's place in its region (0..31, also left of the origin).
    const int32_t cx = ((sx % kEntityRegionSquares) + kEntityRegionSquares) % kEntityRegionSquares;
    const int32_t cy = ((sy % kEntityRegionSquares) + kEntityRegionSquares) % kEntityRegionSquares;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            if (IsRegionInRange(dy, mask, dx, cx, cy, squaredRadius)) Add(mask, rx + dx, ry + dy, columns, rows);
        }
    }
    m_Count = static_cast<int32_t>(mask & kCountBits);
    m_Regions[m_Count] = {-1, -1};
}

int32_t CountAccessCategories(uint32_t mask) { return std::popcount(mask & 0xFFFFFu); }

// The block reaches two whole regions, 2 * 3200 = 6400 units, past the centre's region on each
// side; the limit stays one unit below that.
float GetMaxSearchRadius() { return 6400.0f - 1.0f; }

int32_t GetPredicatePlayerIDs(const IEntityPredicate& predicate, uint32_t& players) {
    const int32_t answer = predicate.GetPlayerIDs(players);
    if (answer != PredicateStatesAny) return answer;
    players = kAllPlayerBits;
    return PredicateStatesOnly;
}

}  // namespace EGL
