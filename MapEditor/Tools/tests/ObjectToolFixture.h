#pragma once
// The object tools' tests over the sample map: the mouse put over a world
// point, scripted button, move, wheel and key events sent to a tool, the
// document's modified marks counted, and the undo groups counted.

#include <cmath>
#include <cstdint>

#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "TwLib/Events/InputEvents.h"

namespace ObjectToolFixture {

class CObjectToolTest : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        m_SavedPick = SurfacePick;
        SetMapModifiedMarker([this] { ++m_Modified; });
    }
    void TearDown() override {
        SetMapModifiedMarker(nullptr);
        SurfacePick = m_SavedPick;
        CUndoMapTest::TearDown();
    }

    // The mouse over the world point.
    static void Over(float x, float y) {
        SurfacePick.X = x;
        SurfacePick.Y = y;
        SurfacePick.Hit = true;
        SurfacePick.HiResX = static_cast<int32_t>(std::floor(x / 100.0f + 0.5f));
        SurfacePick.HiResY = static_cast<int32_t>(std::floor(y / 100.0f + 0.5f));
        SurfacePick.LowResX = static_cast<int32_t>(std::floor(x / 400.0f + 0.5f));
        SurfacePick.LowResY = static_cast<int32_t>(std::floor(y / 400.0f + 0.5f));
    }
    static bool Mouse(ITool& tool, uint32_t id, int32_t keyData, int32_t delta = 0) {
        return tool.HandleInput(Tw::CMouseEvent(id, keyData, 1, 0, 0, delta));
    }
    static bool Key(ITool& tool, uint32_t id, int32_t keyData) { return tool.HandleInput(Tw::CKeyEvent(id, keyData)); }
    // A press and a release of the buttons over the world point.
    static bool Click(ITool& tool, float x, float y, int32_t buttons) {
        Over(x, y);
        Mouse(tool, Tw::EventMouseMove, 0);
        const bool handled = Mouse(tool, Tw::EventMouseButtonDown, buttons);
        Mouse(tool, Tw::EventMouseButtonUp, buttons);
        return handled;
    }
    static size_t Groups() {
        size_t markers = 0;
        for (const IAction* action : GetUndoHistory().GetUndoList()) markers += action == nullptr ? 1 : 0;
        return markers;
    }

    int m_Modified = 0;

private:
    SMousePick m_SavedPick;
};

}  // namespace ObjectToolFixture
