#pragma once
// The surface tools' tests over the sample map: the mouse placed over a
// low-res cell, scripted presses, moves and releases, the ground and water
// laid out unrecorded, the undo groups counted, and a tool with its dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Events/InputEvents.h"
#include "TwRwExt/Engine/AtomData.h"

namespace SurfaceToolTest {

class CSurfaceToolTest : public UndoMapTest::CUndoMapTest {
protected:
    static constexpr int32_t kLeft = Tw::kMouseButtonLeft;
    static constexpr int32_t kRight = Tw::kMouseButtonRight;

    void SetUp() override {
        // The atomics' plug-in before the brush makes the process's first
        // atomic, as the engine's start registers it (the kit's scene tests
        // that come later need it; once atomics exist it is refused).
        if (TwRw::GetAtomDataOffset() < 0) TwRw::RegisterAtomDataPlugin();
        CUndoMapTest::SetUp();
        m_SavedPick = SurfacePick;
        m_SavedTerrainPick = TerrainPick;
        m_SavedWrap = GetConfigManager().Get(ConfigWrapBrush);
        GetConfigManager().Set(ConfigWrapBrush, 0);
        SetMapModifiedMarker([this] { ++m_Modified; });
    }
    void TearDown() override {
        SetMapModifiedMarker(nullptr);
        GetConfigManager().Set(ConfigWrapBrush, m_SavedWrap);
        SurfacePick = m_SavedPick;
        TerrainPick = m_SavedTerrainPick;
        CUndoMapTest::TearDown();
    }

    // The mouse over the low-res cell (x, y): its corner square, on the
    // terrain and on the surface alike.
    static void OverCell(int32_t x, int32_t y) { OverPoint(static_cast<float>(x) * 400.0f, static_cast<float>(y) * 400.0f); }
    static void OverPoint(float x, float y) {
        SMousePick pick;
        pick.X = x;
        pick.Y = y;
        pick.Hit = true;
        pick.HiResX = static_cast<int32_t>(std::floor(x / 100.0f + 0.5f));
        pick.HiResY = static_cast<int32_t>(std::floor(y / 100.0f + 0.5f));
        pick.LowResX = static_cast<int32_t>(std::floor(x / 400.0f + 0.5f));
        pick.LowResY = static_cast<int32_t>(std::floor(y / 400.0f + 0.5f));
        SurfacePick = TerrainPick = pick;
    }
    static bool Send(ITool& tool, uint32_t id, int32_t keyData, int32_t delta = 0) {
        return tool.HandleInput(Tw::CMouseEvent(id, keyData, 1, 0, 0, delta));
    }
    // A stroke over cells: down at the first, a move to each further one, up.
    static void Stroke(ITool& tool, int32_t buttons, const std::vector<std::pair<int32_t, int32_t>>& cells) {
        OverCell(cells.front().first, cells.front().second);
        Send(tool, Tw::EventMouseButtonDown, buttons);
        for (size_t i = 1; i < cells.size(); ++i) {
            OverCell(cells[i].first, cells[i].second);
            Send(tool, Tw::EventMouseMove, buttons);
        }
        Send(tool, Tw::EventMouseButtonUp, buttons);
    }
    static size_t Groups() {
        size_t markers = 0;
        for (const IAction* action : GetUndoHistory().GetUndoList()) markers += action == nullptr ? 1 : 0;
        return markers;
    }
    static size_t Entries() { return GetUndoHistory().GetUndoList().size(); }

    // Unrecorded: the hi-res ground of the low-res cells' rectangle (their
    // corners included), and water over the cells.
    static void Ground(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t height) {
        CActionRecordingPause pause;
        for (int32_t y = minY * 4; y <= maxY * 4 + 3; ++y) {
            for (int32_t x = minX * 4; x <= maxX * 4 + 3; ++x) SetTerrainHeightWithUndo(x, y, height);
        }
    }
    static void Water(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t height, uint32_t type) {
        CActionRecordingPause pause;
        for (int32_t y = minY; y <= maxY; ++y) {
            for (int32_t x = minX; x <= maxX; ++x) {
                SetWaterHeightWithUndo(x, y, height);
                SetWaterTypeWithUndo(x, y, type);
            }
        }
    }

    // A low-res cell inside a body of water of the map: it and its eight
    // neighbours of one water type (not 0), its water above the ground at
    // its corner; or, when dry is asked for, a cell that with its neighbours
    // has no water above the ground.  The first so found row by row; false
    // when the map has none.
    static bool FindWaterCell(int32_t& cellX, int32_t& cellY, bool dry = false) {
        const SGridSize grid = GetLowResGridSize();
        const auto wet = [](int32_t x, int32_t y) { return GetWaterHeight(x, y) > GetTerrainHeight(x * 4, y * 4); };
        for (int32_t y = 1; y + 1 < grid.Y; ++y) {
            for (int32_t x = 1; x + 1 < grid.X; ++x) {
                const int32_t type = GetWaterType(x, y);
                bool inside = dry || (type > 0 && wet(x, y));
                for (int32_t dy = -1; dy <= 1 && inside; ++dy) {
                    for (int32_t dx = -1; dx <= 1 && inside; ++dx) {
                        inside = dry ? !wet(x + dx, y + dy) : GetWaterType(x + dx, y + dy) == type;
                    }
                }
                if (inside) {
                    cellX = x;
                    cellY = y;
                    return true;
                }
            }
        }
        return false;
    }

    int m_Modified = 0;

private:
    SMousePick m_SavedPick;
    SMousePick m_SavedTerrainPick;
    uint32_t m_SavedWrap = 0;
};

// A tool of the class on its own brush, with its dialog's window shown on
// the window system's headless backend, and the tool made current.
template <class Tool>
class CSurfaceToolWithDialog : public CSurfaceToolTest {
protected:
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        if (HasFatalFailure()) return;
        m_Session = std::make_unique<Platform::Win::Drive::Session>();
        m_Owner = Platform::Win::CreateWindowEx(0, "TwWindow", u"view", Platform::Win::WS_POPUP | Platform::Win::WS_VISIBLE,
                                                0, 0, 800, 600, nullptr);
        m_Tool = std::make_unique<Tool>(&m_Brush);
        ASSERT_TRUE(m_Tool->GetDialog()->CreateWindowFor(m_Owner));
        m_Tool->GetDialog()->Show(true);
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        Platform::Win::DestroyWindow(m_Owner);
        m_Session.reset();
        CSurfaceToolTest::TearDown();
    }
    Platform::Win::Drive::Target Control(int id) const {
        return Platform::Win::Drive::Control(static_cast<CToolDialogWindow*>(m_Tool->GetDialog())->m_hWnd, id);
    }

    CSupport_TerrainBrush m_Brush;
    std::unique_ptr<Tool> m_Tool;

private:
    std::unique_ptr<Platform::Win::Drive::Session> m_Session;
    Platform::Win::HWND m_Owner = nullptr;
};

}  // namespace SurfaceToolTest
