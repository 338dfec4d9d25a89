/*
 * Sorts entity pointers into a row-by-row grid of square regions, so that a search by place can
 * look at a few regions instead of the whole map. A position is turned into a column and row, then
 * into one index, and the entity goes into that region's list for its access category. Entities
 * standing outside the world go into a separate list. The region is worked out from a position
 * each time, so a move must supply the old one. Rebuild has to come before the first insertion,
 * since a grid without regions ignores entities.
 */
#include "EGameLogic/Regions/EntityRegionArray.h"

#include <algorithm>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/LandscapeSize.h"

namespace EGL {

// The old grid is cleared before the size check, so a map too small for one square leaves an empty
// grid, not the previous one. Region pointers taken earlier are no longer valid afterwards.
void CEntityRegionArray::Rebuild(int32_t nodesX, int32_t nodesY, bool updateLogic, CRegionInfo* info) {
    Clear();
    // At the limit of 4097 nodes an axis has 4096 squares, or 128 regions, which keeps column +
    // row * columns well within an int32_t.
    nodesX = std::min(nodesX, kMaxNodes);
    nodesY = std::min(nodesY, kMaxNodes);
    if (nodesX < 2 || nodesY < 2) return;
    // The world is (nodes - 1) squares of 100 units; whole and partial
    // regions both count.
    m_Columns = (nodesX - 1 + kNodesPerRegion - 1) / kNodesPerRegion;
    // Rounds up so that a partial strip gets regions: 300 nodes make 299 squares and (299 + 31) /
    // 32 = 10 rows, while 257 nodes make 256 squares and exactly 8 rows.
    m_Rows = (nodesY - 1 + kNodesPerRegion - 1) / kNodesPerRegion;
    m_WorldSize = C2DVector(static_cast<float>(nodesX - 1) * 100.0f, static_cast<float>(nodesY - 1) * 100.0f);
    m_Regions.resize(static_cast<size_t>(m_Columns) * static_cast<size_t>(m_Rows));
    for (CEntityRegion& region : m_Regions) region.SetUpdateLogic(updateLogic, updateLogic ? info : nullptr);
}

void CEntityRegionArray::Rebuild(bool updateLogic) {
    const SLandscapeSize& size = GetLandscapeSize();
    Rebuild(size.HiResX, size.HiResY, updateLogic, nullptr);
}

void CEntityRegionArray::Clear() {
    m_Regions.clear();
    m_Outside.clear();
    m_Columns = 0;
    m_Rows = 0;
    m_WorldSize = C2DVector();
}

bool CEntityRegionArray::GetRegionOfPosition(const C2DVector& position, int32_t& column, int32_t& row) const {
    // The world check must come before the casts: -0.1 / 3200 would truncate to column 0, and a
    // huge coordinate would not fit an int32_t.
    if (m_Regions.empty() || !IsPositionInWorld(position)) return false;
    // Inside the world the quotients lie below the counts; the limits only
    // guard against rounding at the far edges.
    column = std::min(static_cast<int32_t>(position.X / kRegionSize), m_Columns - 1);
    row = std::min(static_cast<int32_t>(position.Y / kRegionSize), m_Rows - 1);
    return true;
}

int32_t CEntityRegionArray::GetRegionIndex(const C2DVector& position) const {
    int32_t column = 0;
    int32_t row = 0;
    if (!GetRegionOfPosition(position, column, row)) return -1;
    return column + row * m_Columns;
}

CEntityRegion* CEntityRegionArray::GetRegion(int32_t column, int32_t row) {
    // Column and row are tested one by one because the combined index can hide an error: with 8
    // columns, column 8 of row 0 would give index 8, the first region of row 1.
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows) return nullptr;
    return &m_Regions[static_cast<size_t>(column + row * m_Columns)];
}

const CEntityRegion* CEntityRegionArray::GetRegion(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_Columns || row >= m_Rows) return nullptr;
    return &m_Regions[static_cast<size_t>(column + row * m_Columns)];
}

uint32_t CEntityRegionArray::ListOf(const CEntity& entity) {
    const uint32_t category = entity.GetAccessCategory();
    // A category beyond the last list shares list 0 with category 0.
    return category < CEntityRegion::kListCount ? category : 0;
}

void CEntityRegionArray::AddEntity(CEntity& entity) {
    if (entity.IsRemoved() || !entity.IsInRegionLists() || m_Regions.empty()) return;
    const int32_t index = GetRegionIndex(entity.GetPosition());
    if (index < 0) {
        // The search keeps an entity that is added twice from standing in the list twice.
        if (std::find(m_Outside.begin(), m_Outside.end(), &entity) == m_Outside.end()) m_Outside.push_back(&entity);
        return;
    }
    m_Regions[static_cast<size_t>(index)].Add(&entity, ListOf(entity));
}

// Apart from a negative index, the caller must pass one below the region count. The list is chosen
// by the entity's category at this moment, so the category must be the one it was added under.
bool CEntityRegionArray::RemoveFromRegion(CEntity& entity, int32_t index) {
    if (index < 0) return false;
    return m_Regions[static_cast<size_t>(index)].Remove(&entity, ListOf(entity));
}

bool CEntityRegionArray::RemoveFromOutside(CEntity& entity) {
    auto found = std::find(m_Outside.begin(), m_Outside.end(), &entity);
    if (found == m_Outside.end()) return false;
    *found = m_Outside.back();
    m_Outside.pop_back();
    return true;
}

void CEntityRegionArray::RemoveEntity(CEntity& entity) {
    if (m_Regions.empty()) return;
    const int32_t index = GetRegionIndex(entity.GetPosition());
    if (index < 0) {
        RemoveFromOutside(entity);
        return;
    }
    if (RemoveFromRegion(entity, index)) return;
    // Held elsewhere (moved without the grid being told): find it.
    if (RemoveFromOutside(entity)) return;
    for (int32_t other = 0; other < GetRegionCount(); ++other) {
        if (other != index && RemoveFromRegion(entity, other)) return;
    }
}

// The entity must already carry its new position, since the target region is read from it. True
// means "not refused" and does not prove that anything moved.
bool CEntityRegionArray::MoveEntity(CEntity& entity, const C2DVector& oldPosition) {
    if (!entity.IsInRegionLists() || m_Regions.empty()) return true;
    const int32_t index = GetRegionIndex(entity.GetPosition());
    if (index < 0) return false;
    const int32_t oldIndex = GetRegionIndex(oldPosition);
    if (oldIndex == index) return true;
    if (oldIndex < 0) {
        // An entity kept aside enters the grid once it stands in the world.
        if (!RemoveFromOutside(entity)) return true;
    } else if (!RemoveFromRegion(entity, oldIndex)) {
        // An entity its old place did not hold is not added to the new one, so a move cannot index
        // an entity that was never inserted.
        return true;
    }
    m_Regions[static_cast<size_t>(index)].Add(&entity, ListOf(entity));
    return true;
}

void CEntityRegionArray::TouchRegion(int32_t column, int32_t row) {
    if (CEntityRegion* region = GetRegion(column, row)) region->Touch();
}

}  // namespace EGL
