/*
 * Changes water levels by spreading a new level from the cell under the mouse through a queue of
 * cells. A press sets the mode and opens an undo group; that press and each following move run
 * Step, which works out the level and hands it to LevelFill or FloodFill, until a release returns
 * the mode to idle. Both fills share Fill and differ in what bounds the spread: the water type for
 * one, the ground height for the other. The brush takes no part in choosing cells; its size is
 * kept from one activation to the next.
 */
#include "MapEditor/Tools/WaterHeight/ToolWaterHeight.h"

#include <algorithm>
#include <deque>

#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "TwLib/Events/InputEvents.h"

namespace W = Platform::Win;

namespace {

struct SWaterFillCell {
    int32_t X = 0;
    int32_t Y = 0;
};

// Queues all eight neighbours, diagonals included, without a check. Cells off the map or already
// done are sorted out by Fill when it takes them from the queue.
void WaterFillNeighbours(std::deque<SWaterFillCell>& queue, const SWaterFillCell& cell) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx != 0 || dy != 0) queue.push_back({cell.X + dx, cell.Y + dy});
        }
    }
}

// The terrain height at the low-res cell's corner.
int32_t WaterCornerHeight(int32_t x, int32_t y) { return GetTerrainHeight(x * 4, y * 4); }

// Writes the level with undo; true when the cell holds it afterwards (a
// cell the map does not take stops the spread there).
bool WaterSetLevel(int32_t x, int32_t y, int32_t level) {
    SetWaterHeightWithUndo(x, y, level);
    return GetWaterHeight(x, y) == level;
}

}  // namespace

// ---------------------------------------------------------------- dialog

bool CTool_WaterHeightDialog::IsFillChecked() const {
    // A click on the box does not change m_Fill, so the box itself is asked while there is a
    // window.
    return m_hWnd != nullptr ? IsDlgButtonChecked(kFillControl) == static_cast<W::UINT>(W::BST_CHECKED) : m_Fill;
}

void CTool_WaterHeightDialog::SetFillChecked(bool fill) {
    m_Fill = fill;
    if (m_hWnd != nullptr) CheckDlgButton(kFillControl, fill ? W::BST_CHECKED : W::BST_UNCHECKED);
}

W::LRESULT CTool_WaterHeightDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    // Every new window starts with the box ticked, whatever was set before it was created.
    SetFillChecked(true);
    return W::TRUE;
}

// ------------------------------------------------------------------ tool

CTool_WaterHeight::CTool_WaterHeight(CSupport_TerrainBrush* brush)
    : ITool(297, 215, &m_Dialog), m_Brush(brush), m_SavedSize(Brush().GetSize()) {}

// The constructor calls this to initialise m_SavedSize, so m_Brush has to stay declared before
// m_SavedSize in the class.
CSupport_TerrainBrush& CTool_WaterHeight::Brush() const { return m_Brush != nullptr ? *m_Brush : GetTerrainBrush(); }

void CTool_WaterHeight::Activate() {
    m_Mode = ModeIdle;
    GetConfigManager().Set(ConfigDrawWater, 1);
    Editor::MarkDrawSettingsChanged();
    // The grid, when shown, shows the water types.
    Editor::SetGridMode(Editor::GridModeWaterTypes);
    // The brush may be the process-wide one, whose size can have changed since; the tool's own
    // size from its last use is put back.
    Brush().SetSize(m_SavedSize);
    Brush().SetVisible(ERwTools::RenderableShown);
}

void CTool_WaterHeight::Deactivate() {
    Editor::SetGridMode(Editor::GridModeBlocking);
    // Drops a stroke still in progress, so that moves after the next activation do not go on
    // changing the water.
    m_Mode = ModeIdle;
    m_SavedSize = Brush().GetSize();
    Brush().SetVisible(ERwTools::RenderableHidden);
}

bool CTool_WaterHeight::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (mouse == nullptr) return false;
            // The left button is tested first, so it decides when both flags are set.
            if ((mouse->m_KeyData & Tw::kMouseButtonLeft) != 0) {
                m_Mode = ModeRaising;
            } else if ((mouse->m_KeyData & Tw::kMouseButtonRight) != 0) {
                m_Mode = ModeLowering;
            } else {
                return false;
            }
            // The group is opened on the press only; the steps made by later moves fall into the
            // same one and are undone together.
            BeginUndoGroup();
            Step();
            return true;
        case Tw::EventMouseMove:
            if (m_Mode == ModeIdle) return false;
            Step();
            return true;
        // The release of whichever button ends the stroke; the event's button data is not looked
        // at.
        case Tw::EventMouseButtonUp:
            if (m_Mode == ModeIdle) return false;
            m_Mode = ModeIdle;
            return true;
        default:
            return false;
    }
}

// Runs once per press or move event, so several moves within one cell raise or lower it several
// times, while a mouse held still changes nothing.
void CTool_WaterHeight::Step() {
    const int32_t x = SurfacePick.LowResX;
    const int32_t y = SurfacePick.LowResY;
    // Off the map there is no water to change.
    if (!GetLowResGridSize().Contains(x, y)) return;
    const int32_t height = GetWaterHeight(x, y);
    const int32_t type = GetWaterType(x, y);
    if (m_Mode == ModeRaising) {
        // The level stays within what a cell holds: at the top a raise
        // keeps the water there instead of wrapping round to the bottom.
        int32_t level = std::clamp(height + kStep, 0, kMaxLevel);
        // A raise brings the water at least up to the ground: with the water at 40 and the corner
        // at 70 the level becomes 70, not 50. It also means that the starting cell of a flood is
        // not itself higher ground, so the flood can leave it.
        level = std::max(level, WaterCornerHeight(x, y));
        if (m_Dialog.IsFillChecked()) {
            FloodFill(x, y, level);
        } else {
            LevelFill(x, y, level, type);
        }
    } else {
        // Lowering stops at 0, so a height of 5 becomes 0. It ignores the Fill option and keeps to
        // the cell's water type.
        LevelFill(x, y, std::max(height - kStep, 0), type);
    }
    MarkMapModified();
}

uint32_t CTool_WaterHeight::LevelFill(int32_t x, int32_t y, int32_t level, int32_t type) {
    return Fill(x, y, level, type, false);
}

uint32_t CTool_WaterHeight::FloodFill(int32_t x, int32_t y, int32_t level) { return Fill(x, y, level, 0, true); }

// Breadth-first spread from the start cell. Cells already at the level are skipped, and this is
// also what ends the loop: a cell that was set is passed over when a neighbour queues it again. If
// the start cell is at the level already, nothing spreads and the answer is 0.
uint32_t CTool_WaterHeight::Fill(int32_t x, int32_t y, int32_t level, int32_t type, bool flood) {
    const SGridSize size = GetLowResGridSize();
    uint32_t changed = 0;
    std::deque<SWaterFillCell> queue{{x, y}};
    while (!queue.empty()) {
        const SWaterFillCell cell = queue.front();
        queue.pop_front();
        if (!size.Contains(cell.X, cell.Y) || (!flood && GetWaterType(cell.X, cell.Y) != type) ||
            GetWaterHeight(cell.X, cell.Y) == level) {
            continue;
        }
        // Two neighbouring cells that do not take the level would queue each other without end if
        // the spread went on from them.
        if (!WaterSetLevel(cell.X, cell.Y, level)) continue;
        ++changed;
        // A flood's rim: higher ground takes the level but holds the water back.
        if (flood && level < WaterCornerHeight(cell.X, cell.Y)) continue;
        // With a flood to 120, a cell whose corner is at 120 gets here and passes the water on,
        // while one at 130 has been set to 120 but stopped above.
        WaterFillNeighbours(queue, cell);
    }
    return changed;
}
