// The enter-name dialog driven headless: title, focus, the name kept on OK
// (cut at 1024 characters), nothing on Cancel.

#include <gtest/gtest.h>

#include <string>

#include "MapEditor/Tools/EnterNameDialog.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;

class EnterNameDialogTest : public ::testing::Test {
protected:
    // The resource language is a global setting. It is chosen before the dialog is created, and
    // TearDown sets it to 0 so that it does not carry over to other tests.
    void SetUp() override { SetResourceLanguage(LANG_ID_ENGLISH_US); }
    void TearDown() override { SetResourceLanguage(0); }
    Drive::Session m_Session;
};

TEST_F(EnterNameDialogTest, OkKeepsTheNameAndCancelDropsIt) {
    const struct {
        std::u16string Typed;
        int Button;
        INT_PTR Result;
        std::u16string Name;
    } cases[] = {
        {u"Forest Group", IDOK, 1, u"Forest Group"},
        {u"Ignored", IDCANCEL, 0, u""},
        {std::u16string(1500, u'x'), IDOK, 1, std::u16string(1024, u'x')},
    };
    for (const auto& c : cases) {
        Editor::CHelper_EnterNameDlg dialog(u"Name of the group");
        std::u16string title;
        bool focused = false;
        // DoModal does not return until the dialog closes, so the steps that drive it have to be
        // registered first. They run while it is open and store what they see in locals, which are
        // checked afterwards.
        Drive::OnModal(Editor::kEnterNameDialogId, [&](HWND window) {
            title = GetWindowText(window);
            // Read before any text is set or button clicked, so it shows the focus the dialog
            // itself chose.
            focused = GetFocus() == GetDlgItem(window, Editor::kEnterNameFieldId);
            Drive::SetText(Drive::Control(window, Editor::kEnterNameFieldId), c.Typed);
            // This click ends the dialog, so it comes last, after everything that needs the
            // window.
            Drive::Click(Drive::Control(window, c.Button));
        });
        EXPECT_EQ(dialog.DoModal(nullptr), c.Result);
        EXPECT_EQ(title, u"Name of the group");
        EXPECT_TRUE(focused);
        EXPECT_EQ(dialog.GetName(), c.Name);
    }
}

}  // namespace
