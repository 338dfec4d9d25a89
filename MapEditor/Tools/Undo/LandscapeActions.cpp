/*
 * Carries out the landscape undo actions through the editing interfaces, which are fetched anew at
 * each call and may be null. A height action fills its rectangle from the map in its constructor,
 * so it must be made before the heights change; later Undo and Redo calls exchange that buffer
 * with the map and rebuild the blocking at once. Terrain types only mark a dirty area, which the
 * history rebuilds after the whole group. Clutter actions hold no map data until an undo hands
 * them the replaced regions.
 */
#include "MapEditor/Tools/Undo/LandscapeActions.h"

#include <algorithm>

#include "EGameLogic/Editing/ClutterEditing.h"
#include "EGameLogic/Editing/SurfaceEditing.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

void CActionTerrainType::Set(uint32_t type) {
    if (EGL::ISurfaceEditing* terrain = EditedTerrain()) terrain->SetType(X(), Y(), type);
    // Cell coordinates become hi-res ones: cell (3, 5) marks position (12, 20).
    ExtendDirtyArea(X() * 4, Y() * 4);
}

void CActionWaterType::Set(uint32_t type) {
    if (EGL::ISurfaceEditing* water = EditedWater()) water->SetType(X(), Y(), type);
}

void CActionHeightRect::Save(int32_t sizeX, int32_t sizeY) {
    // The inner max keeps the upper bound at 0 or more, since std::clamp needs low <= high even
    // for an empty grid. With size 64, a range of -5 to 70 becomes 0 to 63.
    m_MinX = std::clamp(m_MinX, 0, std::max(sizeX - 1, 0));
    m_MaxX = std::clamp(m_MaxX, 0, std::max(sizeX - 1, 0));
    m_MinY = std::clamp(m_MinY, 0, std::max(sizeY - 1, 0));
    m_MaxY = std::clamp(m_MaxY, 0, std::max(sizeY - 1, 0));
    // A maximum below the minimum makes Covers false everywhere, and the empty buffer makes Swap
    // do nothing.
    if (sizeX <= 0 || sizeY <= 0 || m_MaxX < m_MinX || m_MaxY < m_MinY) {
        m_MaxX = m_MinX - 1;
        m_MaxY = m_MinY - 1;
        return;
    }
    m_Heights.resize(static_cast<size_t>(m_MaxX - m_MinX + 1) * static_cast<size_t>(m_MaxY - m_MinY + 1));
    ReadRect(m_Heights.data());
}

void CActionHeightRect::ReadRect(uint16_t* heights) {
    for (int32_t y = m_MinY; y <= m_MaxY; ++y) {
        for (int32_t x = m_MinX; x <= m_MaxX; ++x) *heights++ = static_cast<uint16_t>(Read(x, y));
    }
}

void CActionHeightRect::Swap() {
    if (m_Heights.empty()) return;
    size_t index = 0;
    for (int32_t y = m_MinY; y <= m_MaxY; ++y) {
        for (int32_t x = m_MinX; x <= m_MaxX; ++x) {
            // Read before the write, because this height takes the slot of the one being put back.
            // The index must follow the row order ReadRect used.
            const int32_t current = Read(x, y);
            Write(x, y, m_Heights[index]);
            m_Heights[index++] = static_cast<uint16_t>(current);
        }
    }
    Rebuild();
}

CActionTerrainHeight::CActionTerrainHeight(int32_t x, int32_t y, uint32_t size) : CActionHeightRect(ActionTerrainHeight) {
    // For x = 100 and size 128, half is 64, and 36 to 164 gives 129 nodes. With x = 10 and size 8,
    // 6 to 14 is rounded down to 4 to 12.
    const int32_t half = static_cast<int32_t>(size >> 1);
    m_MinX = (x - half) / 4 * 4;
    m_MinY = (y - half) / 4 * 4;
    m_MaxX = (x + half) / 4 * 4;
    m_MaxY = (y + half) / 4 * 4;
    const SGridSize grid = GetHiResGridSize();
    // Called from this constructor, not the base's, so that the virtual reads reach this class's
    // overrides.
    Save(grid.X, grid.Y);
}

bool CActionTerrainHeight::Covers(int32_t x, int32_t y) const {
    return m_MinX <= x && x <= m_MaxX && m_MinY <= y && y <= m_MaxY;
}

int32_t CActionTerrainHeight::Read(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* terrain = EditedTerrain();
    return terrain != nullptr ? terrain->GetHeight(x, y) : 0;
}

void CActionTerrainHeight::ReadRect(uint16_t* heights) {
    const EGL::CLandscape* landscape = EditedMapLandscape();
    const EGL::CTerrainHiRes* hiRes = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    // Two opposite corners inside mean the whole rectangle is; otherwise the slower read node by
    // node serves.
    if (hiRes == nullptr || !hiRes->IsNodeInside(m_MinX, m_MinY) || !hiRes->IsNodeInside(m_MaxX, m_MaxY)) {
        CActionHeightRect::ReadRect(heights);
        return;
    }
    // Rows lie together in the grid.
    const std::vector<uint16_t>& nodes = hiRes->GetNodes();
    for (int32_t y = m_MinY; y <= m_MaxY; ++y) {
        const uint16_t* row = nodes.data() + hiRes->GetIndex(m_MinX, y);
        // std::copy returns the end of what it wrote, which is where the next row starts.
        heights = std::copy(row, row + (m_MaxX - m_MinX + 1), heights);
    }
}

void CActionTerrainHeight::Write(int32_t x, int32_t y, int32_t height) {
    if (EGL::ISurfaceEditing* terrain = EditedTerrain()) terrain->SetHeight(x, y, static_cast<uint16_t>(height));
}

void CActionTerrainHeight::Rebuild() { RebuildBlocking(m_MinX, m_MinY, m_MaxX, m_MaxY); }

CActionWaterHeight::CActionWaterHeight(int32_t x, int32_t y, uint32_t size) : CActionHeightRect(ActionWaterHeight) {
    const int32_t half = static_cast<int32_t>(size >> 1);
    m_MinX = x - half;
    m_MinY = y - half;
    m_MaxX = x + half;
    m_MaxY = y + half;
    const SGridSize grid = GetLowResGridSize();
    Save(grid.X, grid.Y);
}

bool CActionWaterHeight::Covers(int32_t x, int32_t y) const {
    // The rectangle is in low-res cells, four hi-res positions wide: position 7 belongs to cell 1.
    const int32_t cellX = x / 4;
    const int32_t cellY = y / 4;
    return m_MinX <= cellX && cellX <= m_MaxX && m_MinY <= cellY && cellY <= m_MaxY;
}

int32_t CActionWaterHeight::Read(int32_t x, int32_t y) {
    EGL::ISurfaceEditing* water = EditedWater();
    return water != nullptr ? water->GetHeight(x * 4, y * 4) : 0;
}

void CActionWaterHeight::Write(int32_t x, int32_t y, int32_t height) {
    if (EGL::ISurfaceEditing* water = EditedWater()) water->SetHeight(x * 4, y * 4, static_cast<uint16_t>(height));
}

void CActionWaterHeight::Rebuild() { RebuildBlocking(m_MinX * 4, m_MinY * 4, m_MaxX * 4, m_MaxY * 4); }

CActionClutter::CActionClutter() : IAction(ActionClutter) {}

// Defined here, where the clutter region type is complete; the header only declares it, and
// deleting the map needs the full type.
CActionClutter::~CActionClutter() = default;

void CActionClutter::Undo() {
    if (!m_HoldsState) return;
    // The history also reads this flag when it drops old actions, to decide whether a saved
    // clutter step goes too.
    m_HoldsState = false;
    m_Redo = std::make_unique<std::map<uint32_t, EGL::CClutterRegion>>();
    if (EGL::IClutterEditing* clutter = EditedClutter()) clutter->UndoLastStepForRedo(*m_Redo);
}

void CActionClutter::Redo() {
    if (m_HoldsState || m_Redo == nullptr) return;
    EGL::IClutterEditing* clutter = EditedClutter();
    // Leaves m_Redo untouched, so a later Redo can still apply it.
    if (clutter == nullptr) return;
    clutter->RedoStep(*m_Redo);
    m_Redo.reset();
    m_HoldsState = true;
}
