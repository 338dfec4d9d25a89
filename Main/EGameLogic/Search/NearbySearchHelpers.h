#pragma once
// Small pieces of the nearby-entity searches: the entity regions a circle
// touches (at most the 5 x 5 regions around its centre), the number of
// categories in an access-category mask, the widest radius the region
// searches serve, and the players a predicate lets through.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class IEntityPredicate;

// Entity regions are 32 x 32 squares of 100 world units.
constexpr int32_t kEntityRegionSquares = 32;
constexpr float kEntityRegionWorldSize = 3200.0f;

// The regions of the 5 x 5 block around the region of a position that a
// radius around the position reaches and that lie inside the map, row by
// row, ended by (-1, -1).
class NearbyRegionList {
public:
    static constexpr int32_t kMaxRegions = 25;

    struct SRegion {
        int32_t X;
        int32_t Y;
    };

    // columns, rows: the map's size in regions.
    void Init(const C2DVector& position, float radius, int32_t columns, int32_t rows);

    // The bits (5 + 5 (dy + 2) + (dx + 2)) of the regions around (x, y)
    // that lie outside the map.
    static uint32_t GetRegionBorderMask(int32_t x, int32_t y, int32_t columns, int32_t rows);
    // Whether the region (dx, dy) away is near enough and not masked; a
    // region that is too far gets its bit set.  cx, cy: the square of the
    // centre inside its region.
    static bool IsRegionInRange(int32_t dy, uint32_t& mask, int32_t dx, int32_t cx, int32_t cy, float squaredRadius);

    int32_t GetCount() const { return m_Count; }
    // Index count holds the terminator (-1, -1).
    const SRegion& GetRegion(int32_t index) const { return m_Regions[index]; }

private:
    void Add(uint32_t& countWord, int32_t x, int32_t y, int32_t columns, int32_t rows);

    int32_t m_Count = 0;
    SRegion m_Regions[27] = {};
};

// The categories (bits 0 to 19) a mask holds.
int32_t CountAccessCategories(uint32_t mask);
// Searches up to this radius walk the regions around the centre; wider ones
// walk all entities.
float GetMaxSearchRadius();
// The predicate's answer about its players; "any player" becomes players
// 0 to 8 and the answer "only these".
int32_t GetPredicatePlayerIDs(const IEntityPredicate& predicate, uint32_t& players);

}  // namespace EGL
