// The save progress window: opened with its caption, range and position on
// the bar, closed at once even right after opening, cursors around it.

#include <gtest/gtest.h>

#include "MapEditor/Shell/ProgressWindow.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;
using namespace Platform::Win;

TEST(ProgressWindowTest, ShowsTheSavesStepsAndCloses) {
    W::Drive::Session session;
    Editor::CGUI_ProgressBar progress(u"Saving...");
    progress.SetPos(3);  // no window yet: lost
    progress.SetRange(0, 6);
    progress.Start();
    const HWND dialog = W::Drive::FindDialog(225);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(W::GetWindowText(dialog), u"Saving...");
    const HWND bar = W::GetDlgItem(dialog, 1141);
    EXPECT_EQ(W::SendMessage(bar, W::PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(W::SendMessage(bar, W::PBM_GETRANGE, 1, 0), 0);  // the minimum
    EXPECT_EQ(W::SendMessage(bar, W::PBM_GETRANGE, 0, 0), 6);  // the maximum, kept from before the start
    progress.SetPos(4);
    EXPECT_EQ(W::SendMessage(bar, W::PBM_GETPOS, 0, 0), 4);
    progress.Close();
    EXPECT_FALSE(progress.IsOpen());
    EXPECT_EQ(W::Drive::FindDialog(225), nullptr);
    EXPECT_FALSE(W::IsWindow(dialog));
    const std::vector<int>& cursors = W::GetRecord().cursorKinds;
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_EQ(cursors[cursors.size() - 2], W::IDC_WAIT);
    EXPECT_EQ(cursors.back(), W::IDC_ARROW);
}

TEST(ProgressWindowTest, AnImmediateCloseAndACloseWithoutStartAreClean) {
    W::Drive::Session session;
    Editor::CGUI_ProgressBar progress(u"Saving...");
    progress.Close();  // never started: only the cursor
    EXPECT_EQ(W::GetRecord().cursorKinds.back(), W::IDC_ARROW);
    progress.Start();
    progress.Close();
    EXPECT_EQ(W::Drive::FindDialog(225), nullptr);
    progress.Start();  // and once more for the next save
    EXPECT_NE(W::Drive::FindDialog(225), nullptr);
    progress.Close();
}

}  // namespace
