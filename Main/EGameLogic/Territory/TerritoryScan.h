#pragma once
// Scans over one territory: EGL::CTerritoryEntityIterator walks the entities
// standing in a territory, region by region over the regions its bounding
// box covers; CollectTerritoryRuns packs the runs of a territory's squares
// in a block of grid rows.  EGL::CRandom16 is the small linear generator
// that lies beside them.

#include <cstdint>
#include <set>

#include "EGameLogic/Search/RegionEntityIterator.h"

namespace EGL {

class CEntity;
class CTerritoryManager;

class CTerritoryEntityIterator {
public:
    // player and categoryMask go to the region walk (any player for values
    // outside 0..8).  gridWidth: the map's squares per side.
    CTerritoryEntityIterator(const CTerritoryManager& territories, uint32_t territory, int32_t player,
                             uint32_t categoryMask, int32_t gridWidth);

    bool Next();
    CEntity* GetCurrent() const { return m_Regions.GetCurrent(); }

private:
    const CTerritoryManager& m_Territories;
    uint32_t m_Territory;
    CRegionEntityIterator m_Regions;
    int32_t m_FirstColumn = 0;
    int32_t m_LastColumn = -1;
    int32_t m_LastRow = -1;
    int32_t m_Column = 0;
    int32_t m_Row = 0;
    bool m_Finished = false;
};

// A run: row x 2^20 + start column x 2^10 + length (10 bits each).
inline uint32_t PackTerritoryRun(uint32_t row, uint32_t start, uint32_t length) {
    return (row << 20) | ((start & 0x3FF) << 10) | (length & 0x3FF);
}

// The maximal runs of squares of the territory in rows [firstRow, endRow),
// as packed runs in order.  A run longer than 1023 squares is split.
std::set<uint32_t> CollectTerritoryRuns(const CTerritoryManager& territories, uint32_t territory, int32_t firstRow,
                                        int32_t endRow);

class CRandom16 {
public:
    explicit CRandom16(uint32_t seed = 0) : m_Seed(seed) {}
    // A value in [0, 1].
    float Next() {
        m_Seed = m_Seed * 1812433253u + 1u;
        return static_cast<float>(m_Seed >> 16) / 65535.0f;
    }
    uint32_t GetSeed() const { return m_Seed; }

private:
    uint32_t m_Seed;
};

}  // namespace EGL
