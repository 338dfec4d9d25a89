/*
 * Answers the display's questions about a region by looking it up afresh in the current road
 * manager on each call. A missing manager or region comes back as null, which the callers turn
 * into an empty result. Only the iterator keeps state between calls: a copied road list and a
 * cursor.
 */
#include "EGameLogic/Roads/RoadsDisplay.h"

#include "EGameLogic/Roads/RoadManager.h"

namespace EGL {
namespace {

const CRoadRegion* DisplayedRegion(int32_t column, int32_t row) {
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return nullptr;
    const CRoadRegionArray& regions = manager->GetRegions();
    return regions.GetRegion(regions.GetRegionIndexAt(column, row));
}

}  // namespace

CRegionRoadIterator::CRegionRoadIterator(int32_t column, int32_t row) : m_Column(column), m_Row(row) { Reset(); }

void CRegionRoadIterator::Reset() {
    // The region's list as it is now; the display walks it between turns.
    const CRoadRegion* region = DisplayedRegion(m_Column, m_Row);
    // The copy holds plain pointers without owning them: later changes to the region's list don't
    // disturb the walk, but the roads must outlive it.
    m_Roads = region != nullptr ? region->RoadVector : std::vector<CRoad*>();
    m_Cursor = 0;
    m_BeforeFirst = true;
}

bool CRegionRoadIterator::Next() {
    if (m_Cursor >= m_Roads.size()) return false;
    // The first call only clears the flag, so the cursor stays at 0; two roads thus answer true,
    // true, false.
    if (m_BeforeFirst) {
        m_BeforeFirst = false;
        return true;
    }
    return ++m_Cursor < m_Roads.size();
}

CRoad* CRegionRoadIterator::GetCurrent() const {
    if (m_BeforeFirst || m_Cursor >= m_Roads.size()) return nullptr;
    return m_Roads[m_Cursor];
}

IRoadDisplayIterator* CRoadsDisplay::CreateRoadIterator(int32_t column, int32_t row) const {
    return new CRoadDisplayIterator(column, row);
}

bool CRoadsDisplay::RegionHasRoads(int32_t column, int32_t row) const {
    const CRoadRegion* region = DisplayedRegion(column, row);
    return region != nullptr && !region->RoadVector.empty();
}

uint32_t CRoadsDisplay::GetModificationCounter(int32_t column, int32_t row) const {
    const CRoadRegion* region = DisplayedRegion(column, row);
    return region != nullptr ? region->ModificationCounter : 0;
}

}  // namespace EGL
