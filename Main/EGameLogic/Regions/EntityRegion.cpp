/*
 * Keeps the entity lists of a region and counts changes to the batched categories, so that a
 * changed counter reveals a changed region.
 */
#include "EGameLogic/Regions/EntityRegion.h"

#include <algorithm>

#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/RegionInfo.h"

namespace EGL {

void CEntityRegion::Add(CEntity* entity, uint32_t category) {
    GetList(category).push_back(entity);
    CountChange(category);
}

bool CEntityRegion::Remove(CEntity* entity, uint32_t category) {
    std::vector<CEntity*>& list = GetList(category);
    auto found = std::find(list.begin(), list.end(), entity);
    // Nothing was changed, so nothing is counted.
    if (found == list.end()) return false;
    *found = list.back();
    // Filling the gap from the end avoids shifting: removing B from A, B, C, D leaves A, D, C.
    list.pop_back();
    if (list.size() > kShrinkThreshold && list.size() < list.capacity() / 2) {
        // Swapping with an exact copy releases spare memory: capacity 64 shrinks once 31 entries
        // remain, while lists of 16 or fewer keep theirs.
        std::vector<CEntity*>(list.begin(), list.end()).swap(list);
    }
    CountChange(category);
    return true;
}

void CEntityRegion::CountChange(uint32_t category) {
    // Without update logic, additions and removals go uncounted.
    if (!m_UpdateLogic) return;
    switch (category) {
        case AccessCategoryOrnamental:
            ++OrnamentalItemsUpdateCounter;
            if (m_Info != nullptr) ++m_Info->OrnamentalItemsUpdateCounter;
            break;
        case AccessCategoryBatched:
        case AccessCategoryBatchedTree:
            ++BatchedItemsUpdateCounter;
            if (m_Info != nullptr) ++m_Info->BatchedItemsUpdateCounter;
            break;
        case AccessCategorySpeedTree:
            ++SpeedTreesUpdateCounter;
            if (m_Info != nullptr) ++m_Info->SpeedTreesUpdateCounter;
            break;
        default:
            break;
    }
}

// Unlike CountChange, this counts even when update logic is off.
void CEntityRegion::Touch() {
    ++OrnamentalItemsUpdateCounter;
    ++BatchedItemsUpdateCounter;
    ++SpeedTreesUpdateCounter;
    if (m_Info != nullptr) {
        ++m_Info->OrnamentalItemsUpdateCounter;
        ++m_Info->BatchedItemsUpdateCounter;
        ++m_Info->SpeedTreesUpdateCounter;
    }
}

}  // namespace EGL
