/*
 * Opens dialogs from numbered templates and checks how they are built, how they end and what
 * happens to their owner meanwhile. A modal test first queues a callback with Drive::OnModal and
 * then calls DoModal, which blocks until the dialog has ended. The callback therefore does the
 * clicking, and the checks after DoModal look at the result code and the recorded messages.
 * Scripts are taken in the order they were queued, so nested dialogs need theirs queued outermost
 * first. Modeless dialogs are driven directly through their window handle.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include <algorithm>

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/DialogResize.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// Gives each test a visible, enabled owner window, so that a change in its enabled state or
// activation can be put down to the dialog under test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        m_Owner.events = &m_Events;
        m_Owner.name = "owner";
        m_Owner.Create(nullptr, RECT{100, 100, 900, 700}, u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }
    void TearDown() override { SetResourceLanguage(0); }

    // Returns a control's rectangle in the dialog's client coordinates. GetWindowRect answers in
    // screen coordinates, so both corners are mapped from the screen (null window) to the dialog;
    // the expected values then don't depend on where the dialog opened. The id must belong to an
    // existing control.
    RECT ControlRect(HWND dialog, int id) {
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        MapWindowPoints(nullptr, dialog, corners, 2);
        return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }

    // Members are destroyed in reverse order: the owner window goes first, while the event list it
    // points to and the session still exist.
    Drive::Session m_Session;
    std::vector<std::string> m_Events;
    CLoggingWindow m_Owner;
};

TEST_F(DialogTest, DoModalBuildsTheTemplateInDialogUnits) {
    CTestDialog dialog(100);
    bool ran = false;
    // The lambda may capture locals by reference because it runs inside DoModal below, before this
    // scope ends.
    Drive::OnModal(100, [&](HWND d) {
        ran = true;
        EXPECT_EQ(GetWindowText(d), u"Settings");
        RECT client;
        GetClientRect(d, &client);
        EXPECT_EQ(client, (RECT{0, 0, 300, 244}));  // 200 x 150 units at 6/4 and 13/8
        // Across, 50 units x 6/4 = 75 and 150 x 6/4 = 225. Down, 7 pixels is not a whole number of
        // units (4 x 13/8 = 6.5), so rounding is part of the expected result.
        EXPECT_EQ(ControlRect(d, 1001), (RECT{75, 7, 225, 27}));
        EXPECT_EQ(GetClassName(GetDlgItem(d, 1001)), "Edit");
        EXPECT_EQ(GetClassName(GetDlgItem(d, 1009)), "msctls_trackbar32");
        EXPECT_EQ(GetWindowText(GetDlgItem(d, IDCANCEL)), u"Cancel");
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // out and compared as a whole.
        EXPECT_EQ(GetWindowLongPtr(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1010)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1013)));
        EXPECT_EQ(GetDlgItem(d, 4242), nullptr);
        EXPECT_EQ(Drive::FindDialog(100), d);
        Drive::Click(Drive::Control(d, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(m_Owner), IDOK);
    // Without this flag the expectations inside the script could be skipped unnoticed.
    EXPECT_TRUE(ran);
    EXPECT_EQ(Drive::Recorded().dialogsOpened, std::vector<int>{100});
    EXPECT_EQ(Drive::FindDialog(100), nullptr);

    // The same dialog object now shows German text, so the language is looked up when the dialog
    // opens, not when the object is built.
    SetResourceLanguage(LANG_ID_GERMAN);
    Drive::OnModal(100, [](HWND d) {
        EXPECT_EQ(GetWindowText(d), u"Einstellungen");
        Drive::Click(Drive::Control(d, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(m_Owner), IDCANCEL);
    // A number without a template opens nothing: DoModal returns -1 at once, and no script is
    // needed.
    EXPECT_EQ(CTestDialog(999).DoModal(m_Owner), -1);
}

TEST_F(DialogTest, InitDialogThenScriptThenEndDestroyAndReturnWithTheOwnerDisabledUntilThen) {
    CTestDialog dialog(100);
    dialog.events = &m_Events;
    // This hook only observes. It returns false for each message and leaves the result untouched.
    dialog.answer = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY) {
            EXPECT_FALSE(m_Owner.IsWindowEnabled());
        }
        return false;
    };
    Drive::OnModal(100, [&](HWND d) {
        m_Events.push_back("script");
        EXPECT_FALSE(m_Owner.IsWindowEnabled());
        EXPECT_TRUE(IsWindowVisible(d));
        EXPECT_EQ(GetActiveWindow(), d);
        // Posting, unlike sending, lets the script return first; the close is then handled by the
        // dialog's own loop.
        PostMessage(d, WM_CLOSE);
    });
    // Drops what was recorded while the owner was created, since owner and dialog write to the
    // same list.
    m_Events.clear();
    EXPECT_EQ(dialog.DoModal(m_Owner), IDCANCEL);
    m_Events.push_back("returned");
    EXPECT_TRUE(m_Owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveWindow(), m_Owner.m_hWnd);

    // Keeps just the four milestones, in the order they happened, so unrelated messages between
    // them don't matter.
    std::vector<std::string> order;
    for (const std::string& e : m_Events) {
        if (e == "dialog:" + std::to_string(WM_INITDIALOG) || e == "script" ||
            e == "dialog:" + std::to_string(WM_DESTROY) || e == "returned") {
            order.push_back(e);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"dialog:" + std::to_string(WM_INITDIALOG), "script",
                                               "dialog:" + std::to_string(WM_DESTROY), "returned"}));
    // Nothing was painted before the dialog was initialised.
    const auto init = std::find(m_Events.begin(), m_Events.end(), "dialog:" + std::to_string(WM_INITDIALOG));
    // The search stops at init, so getting init back means "not found". The order check above has
    // already shown that init is really in the list.
    EXPECT_EQ(std::find(m_Events.begin(), init, "dialog:" + std::to_string(WM_PAINT)), init);
    // The close became IDCANCEL (after the focus notes of the first field).
    EXPECT_EQ(dialog.Commands(), (std::vector<std::string>{"1001/256", "2/0"}));
}

// The dialog ends before it is ever shown, so no script is queued, yet the result code, the single
// WM_DESTROY and the re-enabled owner must be the same as after a normal end.
TEST_F(DialogTest, EndDialogInsideInitDialogEndsWithoutShowing) {
    CTestDialog dialog(100);
    dialog.answer = [&dialog](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_INITDIALOG) dialog.EndDialog(42);
        return false;
    };
    EXPECT_EQ(dialog.DoModal(m_Owner), 42);
    EXPECT_EQ(dialog.Count(WM_SHOWWINDOW), 0);
    EXPECT_EQ(dialog.Count(WM_DESTROY), 1);
    EXPECT_TRUE(m_Owner.IsWindowEnabled());
}

TEST_F(DialogTest, NestedModalsDisableTheirOwnersInTurn) {
    CTestDialog outer(101);
    CTestDialog inner(100);
    INT_PTR innerResult = 0;
    outer.answer = [&](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        // The inner dialog runs inside the outer one's command handler, so the click on 1020
        // doesn't return until the inner dialog has ended. That is why innerResult can be checked
        // right after the click.
        if (message == WM_COMMAND && LOWORD(wParam) == 1020) innerResult = inner.DoModal(outer);
        return false;
    };
    Drive::OnModal(101, [&](HWND d) {
        Drive::Click(Drive::Control(d, 1020));
        EXPECT_EQ(innerResult, IDCANCEL);
        // Ending the inner dialog frees only its direct owner; the main window stays disabled
        // until the outer dialog ends too.
        EXPECT_TRUE(IsWindowEnabled(d));
        EXPECT_FALSE(m_Owner.IsWindowEnabled());
        Drive::Click(Drive::Control(d, IDOK));
    });
    Drive::OnModal(100, [&](HWND d) {
        EXPECT_FALSE(IsWindowEnabled(outer));
        EXPECT_FALSE(m_Owner.IsWindowEnabled());
        EXPECT_EQ(Drive::OpenDialogs().size(), 2u);
        // The outer dialog cannot be touched while the inner one runs.
        CFailureCapture failures;
        // The driver refuses the click and reports a test failure, which the capture above catches
        // so it can be checked here.
        Drive::Click(Drive::Control(outer, IDOK));
        EXPECT_NE(failures.All().find("control 1 of dialog 101 is disabled"), std::string::npos) << failures.All();
        Drive::Key(d, VK_ESCAPE);
    });
    EXPECT_EQ(outer.DoModal(m_Owner), IDOK);
    EXPECT_TRUE(m_Owner.IsWindowEnabled());
}

TEST_F(DialogTest, EnterSendsTheDefaultButtonEscapeAndCloseSendCancel) {
    CTestDialog dialog(100);
    Drive::OnModal(100, [](HWND d) {
        // The key below names no window, so the focus has to be put on the field first.
        SetFocus(GetDlgItem(d, 1001));
        Drive::Key(nullptr, VK_RETURN);
    });
    EXPECT_EQ(dialog.DoModal(m_Owner), IDOK);
    EXPECT_EQ(dialog.Commands().back(), "1/0");

    // Without a default button Enter sends IDOK; a multi-line field that
    // wants Enter keeps it.
    CTestDialog plain(103);
    Drive::OnModal(103, [](HWND d) {
        EXPECT_EQ(GetDlgItem(d, IDOK), nullptr);
        // Field 1041 keeps Enter, so the dialog must survive this key; the next one, in 1040, ends
        // it.
        Drive::Key(GetDlgItem(d, 1041), VK_RETURN);
        EXPECT_TRUE(IsWindow(d));
        Drive::Key(GetDlgItem(d, 1040), VK_RETURN);
    });
    EXPECT_EQ(plain.DoModal(m_Owner), IDOK);
    std::vector<std::string> buttons = plain.Commands();
    // Keeps only entries with code 0, which removes notes such as 1001/256. A single 1/0 left over
    // shows that Enter in 1041 sent no IDOK.
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const std::string& c) { return c.find("/0") == std::string::npos; }),
                  buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"1/0"}));

    Drive::OnModal(103, [](HWND d) { Drive::Key(d, VK_ESCAPE); });
    EXPECT_EQ(plain.DoModal(m_Owner), IDCANCEL);
    Drive::OnModal(103, [](HWND d) { Drive::Close(d); });
    EXPECT_EQ(plain.DoModal(m_Owner), IDCANCEL);
    EXPECT_EQ(plain.Commands().back(), "2/0");
}

// Checks that mistakes in using the driver are reported as failures. In the first three cases
// DoModal still returns IDCANCEL, so a faulty test fails instead of hanging.
TEST_F(DialogTest, UnscriptedLeftOpenAndUnusedModalsFailTheTest) {
    CTestDialog dialog(100);
    {
        CFailureCapture failures;
        EXPECT_EQ(dialog.DoModal(m_Owner), IDCANCEL);
        ASSERT_EQ(failures.Count(), 1);
        EXPECT_NE(failures.All().find("modal dialog 100 (\"Settings\") opened without a script"), std::string::npos)
            << failures.All();
    }
    {
        CFailureCapture failures;
        // This script returns without ending the dialog.
        Drive::OnModal(100, [](HWND) {});
        EXPECT_EQ(dialog.DoModal(m_Owner), IDCANCEL);
        ASSERT_EQ(failures.Count(), 1);
        EXPECT_NE(failures.All().find("modal dialog 100 (\"Settings\") is still open"), std::string::npos);
    }
    {
        CFailureCapture failures;
        Drive::OnModal(101, [](HWND) {});
        EXPECT_EQ(dialog.DoModal(m_Owner), IDCANCEL);  // the next script is another dialog's
        EXPECT_NE(failures.All().find("the next script is for dialog 101"), std::string::npos) << failures.All();
    }
    CFailureCapture failures;
    {
        // The unused script is reported when this inner session is destroyed, so the capture is
        // declared outside the block to be still active then.
        Drive::Session inner;
        Drive::OnModal(225, [](HWND) {});
    }
    EXPECT_EQ(failures.Count(), 1);
    EXPECT_NE(failures.All().find("the script for modal dialog 225 was never used"), std::string::npos);
}

TEST_F(DialogTest, ModelessDialogsStartHidden) {
    CTestDialog tool(102);
    const HWND window = tool.Create(m_Owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(tool.Count(WM_INITDIALOG), 1);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), m_Owner.m_hWnd);
    // Modeless dialogs are entered in the same record as modal ones.
    EXPECT_EQ(Drive::Recorded().dialogsOpened, std::vector<int>{102});
    tool.ShowWindow(SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(window));
    // A modeless dialog that ends hides; it lives on.
    tool.endOnButtons = true;
    Drive::Close(window);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    // It goes with its owner.
    m_Owner.DestroyWindow();
    EXPECT_FALSE(IsWindow(window));
}

// A dialog whose three controls are each anchored differently. Its message map must chain to
// CDialogResize, or size changes would never reach the code that moves the controls.
class CResizeDialog : public CDialogImplBase, public CDialogResize<CResizeDialog> {
public:
    CResizeDialog() : CDialogImplBase(102) {}
    BEGIN_DLGRESIZE_MAP(CResizeDialog)
        DLGRESIZE_CONTROL(1030, DLSZ_SIZE_X | DLSZ_SIZE_Y)
        DLGRESIZE_CONTROL(1031, DLSZ_MOVE_Y | DLSZ_SIZE_X)
        DLGRESIZE_CONTROL(1032, DLSZ_MOVE_X | DLSZ_MOVE_Y)
    END_DLGRESIZE_MAP()
    BEGIN_MSG_MAP(CResizeDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(CDialogResize<CResizeDialog>)
    END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        // Runs during WM_INITDIALOG, when the controls exist and still have their template
        // positions, from which later moves are worked out. The argument asks for a size grip.
        DlgResize_Init(true);
        return TRUE;
    }
};

TEST_F(DialogTest, ResizingMovesAndGrowsControlsByTheirAnchorsNotBelowTheTemplate) {
    CResizeDialog dialog;
    const HWND window = dialog.Create(m_Owner);
    ASSERT_NE(window, nullptr);
    RECT start;
    GetWindowRect(window, &start);
    const RECT tree = ControlRect(window, 1030);
    const RECT list = ControlRect(window, 1031);
    const RECT button = ControlRect(window, 1032);
    const RECT grip = ControlRect(window, kSizeGripId);
    EXPECT_TRUE(dialog.IsGripperShown());

    // With 40 more across and 30 more down, 1030 grows both ways, 1031 widens by 40 and drops by
    // 30, and 1032 only moves. The grip moves like 1032 although the map doesn't list it.
    Drive::Resize(window, start.Width() + 40, start.Height() + 30);
    EXPECT_EQ(ControlRect(window, 1030), (RECT{tree.left, tree.top, tree.right + 40, tree.bottom + 30}));
    EXPECT_EQ(ControlRect(window, 1031), (RECT{list.left, list.top + 30, list.right + 40, list.bottom + 30}));
    EXPECT_EQ(ControlRect(window, 1032), (RECT{button.left + 40, button.top + 30, button.right + 40, button.bottom + 30}));
    EXPECT_EQ(ControlRect(window, kSizeGripId), (RECT{grip.left + 40, grip.top + 30, grip.right + 40, grip.bottom + 30}));

    // The template's size is the smallest.
    Drive::Resize(window, start.Width() - 50, start.Height() - 50);
    RECT now;
    GetWindowRect(window, &now);
    EXPECT_EQ(now.Width(), start.Width());
    EXPECT_EQ(now.Height(), start.Height());
    // After growing and shrinking again the control is back at its exact starting rectangle, so no
    // drift builds up.
    EXPECT_EQ(ControlRect(window, 1030), tree);
}

}  // namespace
