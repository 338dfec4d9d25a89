// A tool dialog as a real window from a dialog resource, under the tool
// manager: made hidden at its default place, shown by the tool's selection,
// hidden by its close box, moved by the settings' positions.

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Tools/Input/InputHandler.h"

namespace {

namespace W = Platform::Win;

constexpr int32_t kTestDialog = 177;  // an editor dialog: popup, caption, system menu

class CWindowTool final : public ITool {
public:
    CWindowTool() : ITool(u"window tool", 0, &Dialog) {}
    CToolDialogWindow Dialog{kTestDialog};
};

W::RECT RectOf(W::HWND window) {
    W::RECT rect{};
    W::GetWindowRect(window, &rect);
    return rect;
}

TEST(ToolDialogWindow, LivesUnderTheToolManager) {
    W::Drive::Session session;
    const uint32_t savedToolDialog = GetConfigManager().Get(ConfigToolDialog);
    GetConfigManager().Set(ConfigToolDialog, 1);
    const W::HWND owner = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 200, 100, 800, 600, nullptr);
    ASSERT_NE(owner, nullptr);
    EToolsManager::CInputHandler input;
    CWindowTool* tool = nullptr;
    CToolManager* manager = RegisterTools(owner, &input, [&tool](uint32_t id) -> std::unique_ptr<ITool> {
        if (id != 2) return nullptr;
        auto made = std::make_unique<CWindowTool>();
        tool = made.get();
        return made;
    });
    ASSERT_NE(tool, nullptr);
    const W::HWND dialog = tool->Dialog.m_hWnd;
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(W::IsWindowVisible(dialog));
    const W::RECT placed = RectOf(dialog);
    EXPECT_EQ(placed.left, 200 + 43);
    EXPECT_EQ(placed.top, 100 + 98);
    EXPECT_GT(placed.right, placed.left);

    manager->SelectTool(2);
    EXPECT_TRUE(W::IsWindowVisible(dialog));
    W::SendMessage(dialog, W::WM_CLOSE, 0, 0);
    EXPECT_FALSE(W::IsWindowVisible(dialog));
    EXPECT_TRUE(W::IsWindow(dialog));  // hidden, not destroyed

    // The settings' positions: a valid one moves it, one across the whole
    // coordinate range is held there.
    ToolDialogPositions positions;
    positions.Set(2, SWindowRect{300, 320, 500, 600});
    manager->ApplyDialogPositions(positions);
    EXPECT_EQ(RectOf(dialog).left, 300);
    EXPECT_EQ(RectOf(dialog).bottom, 600);
    positions.Set(2, SWindowRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    manager->ApplyDialogPositions(positions);
    ToolDialogPositions stored;
    manager->StoreDialogPositions(stored);
    ASSERT_TRUE(stored.Get(2).has_value());
    EXPECT_EQ(stored.Get(2)->Left, RectOf(dialog).left);
    // Reset Tool Dialog returns it to its default place.
    manager->PlaceCurrentToolDialog();
    EXPECT_EQ(RectOf(dialog).left, 200 + 43);

    ShutdownTools(&input);
    W::DestroyWindow(owner);
    GetConfigManager().Set(ConfigToolDialog, savedToolDialog);
}

}  // namespace
