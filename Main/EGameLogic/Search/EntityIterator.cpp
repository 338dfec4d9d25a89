/*
 * Walks entities in ascending slot order, over the whole manager or within a rectangle. The
 * position of a walk is the current entity's ID, whose slot bits tell Next where to resume, so no
 * entity pointer is held between steps. The area walk gathers its candidates from the region grid
 * on the first Next and then replays that list; when the grid is absent or empty it filters the
 * plain walk instead.
 */
#include "EGameLogic/Search/EntityIterator.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

// Turns a coordinate range into the grid indices it overlaps, clamped to 0..count - 1. With count
// 4, quotients of -0.5 and 5.2 floor to -1 and 5 and give 0..3. The bounds are compared as floats
// before the casts, because converting an out-of-range float to an integer is undefined. On false,
// first and last are left untouched.
bool GetGridSpan(float low, float high, int32_t count, int32_t& first, int32_t& last) {
    if (count <= 0 || !(low <= high)) return false;  // NaN too
    const float size = CEntityRegionArray::kRegionSize;
    const float end = static_cast<float>(count);
    const float from = std::floor(low / size);
    const float to = std::floor(high / size);
    if (to < 0.0f || from >= end) return false;
    first = from < 0.0f ? 0 : static_cast<int32_t>(from);
    last = to >= end ? count - 1 : static_cast<int32_t>(to);
    return true;
}

CEntity* CEntityIterator::GetCurrentEntity() const {
    const CEntityManager* manager = GetEntityManager();
    return manager != nullptr ? manager->LookupEntityByID(m_CurrentID) : nullptr;
}

bool CEntityIterator::Next() {
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return false;
    for (int32_t slot = static_cast<int32_t>(m_CurrentID & kItemSlotMask) + 1; slot <= manager->GetHighestUsedSlot();
         ++slot) {
        CEntity* entity = manager->GetSlot(slot).Item;
        if (entity == nullptr) continue;
        // Set before the predicate is asked, so the next call resumes behind a rejected entity as
        // well.
        m_CurrentID = entity->GetID();
        if (m_Predicate == nullptr || m_Predicate->Test(entity)) return true;
    }
    return false;
}

CEntityAreaIterator::CEntityAreaIterator(const C2DVector& lower, const C2DVector& upper,
                                         const IEntityPredicate* predicate)
    : CEntityIterator(predicate), m_Area(lower, upper) {}

void CEntityAreaIterator::Reset() {
    CEntityIterator::Reset();
    m_Candidates.clear();
    m_NextCandidate = 0;
    m_Collected = false;
}

void CEntityAreaIterator::Collect() {
    m_Collected = true;
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    m_UseGrid = grids != nullptr && !grids->GetGlobal().IsEmpty();
    if (!m_UseGrid) return;
    ForEachEntityInGridArea(m_Area.GetLower(), m_Area.GetUpper(), [this](CEntity* entity) {
        if (m_Area.Test(entity)) m_Candidates.push_back(entity->GetID());
    });
    // The grid yields no particular order; comparing the slot bits alone restores the order of the
    // plain walk.
    std::sort(m_Candidates.begin(), m_Candidates.end(),
              [](uint32_t a, uint32_t b) { return (a & kItemSlotMask) < (b & kItemSlotMask); });
}

bool CEntityAreaIterator::Next() {
    if (!m_Collected) Collect();
    if (!m_UseGrid) {
        while (CEntityIterator::Next()) {
            if (m_Area.Test(GetCurrentEntity())) return true;
        }
        return false;
    }
    const CEntityManager* manager = GetEntityManager();
    while (manager != nullptr && m_NextCandidate < m_Candidates.size()) {
        const uint32_t id = m_Candidates[m_NextCandidate++];
        CEntity* entity = manager->LookupEntityByID(id);
        if (entity == nullptr) continue;  // gone meanwhile
        m_CurrentID = id;
        if (m_Predicate == nullptr || m_Predicate->Test(entity)) return true;
    }
    return false;
}

}  // namespace EGL
