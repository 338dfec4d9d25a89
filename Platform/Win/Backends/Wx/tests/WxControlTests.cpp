// The native widgets of the model's controls: what code sets shows in the
// widget and sends nothing back; what a user does goes into the model and
// sends the control's notification once.

#include <gtest/gtest.h>

#include <wx/wx.h>

#include <wx/evtloop.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;

// A parent that logs its commands and scroll messages as "id/code".
class CControlParent : public CWindowImpl<CControlParent> {
public:
    std::vector<std::string> log;
    BEGIN_MSG_MAP(CControlParent)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        // Focus notes are not what these tests look at.
        if (HIWORD(wParam) != EN_SETFOCUS && HIWORD(wParam) != EN_KILLFOCUS) {
            log.push_back(std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
        }
        return 0;
    }
    LRESULT OnScroll(UINT, WPARAM wParam, LPARAM, BOOL&) {
        log.push_back("scroll/" + std::to_string(LOWORD(wParam)));
        return 0;
    }
};

class WxControls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CurrentBackend(), Backend::Wx);
        ASSERT_NE(parent.Create(nullptr, RECT{50, 50, 450, 350}, u"Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE),
                  nullptr);
    }
    void TearDown() override {
        if (parent.IsWindow()) parent.DestroyWindow();
    }
    HWND Make(const char* kind, DWORD style, int id, const char16_t* text = u"") {
        return CWindow().Create(kind, parent, RECT{10, 10 + id * 30, 160, 35 + id * 30}, text,
                                WS_CHILD | WS_VISIBLE | style, 0, id);
    }
    template <class T>
    T* Widget(HWND control) {
        return dynamic_cast<T*>(Wx::MirrorWidget(control));
    }
    // Sends the widget the event a user's action makes.
    static void UserEvent(wxWindow* widget, wxEventType type, int selection = -1) {
        wxCommandEvent event(type, widget->GetId());
        event.SetEventObject(widget);
        if (selection >= 0) event.SetInt(selection);
        widget->GetEventHandler()->ProcessEvent(event);
    }
    // The control's rectangle in its parent matches the widget's.
    static void ExpectPlaced(HWND control, wxWindow* widget) {
        RECT rect{};
        GetWindowRect(control, &rect);
        POINT at{rect.left, rect.top};
        ScreenToClient(GetParent(control), &at);
        EXPECT_EQ(widget->GetPosition(), wxPoint(at.x, at.y));
        EXPECT_EQ(widget->GetSize(), wxSize(rect.right - rect.left, rect.bottom - rect.top));
        EXPECT_EQ(widget->IsShown(), (GetWindowLongPtr(control, GWL_STYLE) & WS_VISIBLE) != 0);
        EXPECT_EQ(widget->IsEnabled(), IsWindowEnabled(control) != 0);
    }

    CControlParent parent;
};

TEST_F(WxControls, ButtonsShowTheirCheckAndReportUsersClicksOnce) {
    const HWND push = Make(WC_BUTTON, BS_PUSHBUTTON, 1, u"Push");
    const HWND check = Make(WC_BUTTON, BS_AUTOCHECKBOX, 2, u"Check");
    auto* button = Widget<wxButton>(push);
    auto* box = Widget<wxCheckBox>(check);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(button->GetLabel(), "Push");
    ExpectPlaced(push, button);
    CButton(check).SetCheck(BST_CHECKED);
    EXPECT_TRUE(box->GetValue());
    EnableWindow(check, FALSE);
    ExpectPlaced(check, box);
    EnableWindow(check, TRUE);
    EXPECT_TRUE(parent.log.empty());

    box->SetValue(false);
    UserEvent(box, wxEVT_CHECKBOX);
    EXPECT_EQ(CButton(check).GetCheck(), BST_UNCHECKED);
    UserEvent(button, wxEVT_BUTTON);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"2/0", "1/0"}));
}

TEST_F(WxControls, EditsShowCodesTextWithoutEchoAndTakeTypingIntoTheModel) {
    const HWND field = Make(WC_EDIT, ES_AUTOHSCROLL, 1);
    auto* edit = Widget<wxTextCtrl>(field);
    ASSERT_NE(edit, nullptr);
    SetWindowText(field, u"code");
    EXPECT_EQ(edit->GetValue(), "code");
    // One EN_CHANGE, the model's own: the widget's text event does not echo.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"1/768"}));
    parent.log.clear();

    // Typing (SetValue sends the text event typing sends).
    edit->SetValue("typed");
    EXPECT_EQ(GetWindowText(field), u"typed");
    EXPECT_EQ(parent.log, (std::vector<std::string>{"1/768"}));
    CEdit(field).SetReadOnly(TRUE);
    EXPECT_FALSE(edit->IsEditable());
}

TEST_F(WxControls, ListsShowItemsAndSelectionAndReportUsersSelection) {
    const HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 1);
    const HWND list = Make(WC_LISTBOX, LBS_NOTIFY, 2);
    CComboBox(combo).AddString(u"one");
    CComboBox(combo).AddString(u"two");
    CComboBox(combo).SetCurSel(1);
    CListBox(list).AddString(u"alpha");
    CListBox(list).AddString(u"beta");
    auto* choice = Widget<wxChoice>(combo);
    auto* box = Widget<wxListBox>(list);
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(1), "two");
    EXPECT_EQ(choice->GetSelection(), 1);
    EXPECT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetSelection(), wxNOT_FOUND);
    CListBox(list).SetCurSel(1);
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_TRUE(parent.log.empty());
    // Items put before others, and a list emptied and filled again.
    CListBox(list).InsertString(0, u"first");
    EXPECT_EQ(box->GetCount(), 3u);
    EXPECT_EQ(box->GetString(0), "first");
    EXPECT_EQ(box->GetString(2), "beta");
    CComboBox(combo).ResetContent();
    EXPECT_EQ(choice->GetCount(), 0u);
    // A drop-down's rectangle as templates give it, reaching over its list:
    // shown one line high, where a list box keeps its whole rectangle.
    for (const DWORD style : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
        const HWND tall = CWindow().Create(WC_COMBOBOX, parent, RECT{200, 10, 320, 130}, u"",
                                           WS_CHILD | WS_VISIBLE | style, 0, 9);
        wxWindow* shown = Wx::MirrorWidget(tall);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetPosition(), wxPoint(200, 10));
        EXPECT_EQ(shown->GetSize().x, 120);
        EXPECT_GT(shown->GetSize().y, 0);
        EXPECT_LT(shown->GetSize().y, 60) << "style " << style;
        DestroyWindow(tall);
    }
    const HWND tallList = CWindow().Create(WC_LISTBOX, parent, RECT{200, 10, 320, 130}, u"", WS_CHILD | WS_VISIBLE, 0, 9);
    EXPECT_EQ(Wx::MirrorWidget(tallList)->GetSize(), wxSize(120, 120));
    DestroyWindow(tallList);
    CComboBox(combo).AddString(u"one");
    CComboBox(combo).AddString(u"two");
    CComboBox(combo).SetCurSel(1);
    EXPECT_EQ(choice->GetCount(), 2u);
    CListBox(list).DeleteString(0);
    EXPECT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(box->GetString(0), "alpha");

    choice->SetSelection(0);
    UserEvent(choice, wxEVT_CHOICE, 0);
    EXPECT_EQ(CComboBox(combo).GetCurSel(), 0);
    box->SetSelection(0);
    UserEvent(box, wxEVT_LISTBOX, 0);
    EXPECT_EQ(CListBox(list).GetCurSel(), 0);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"1/1", "2/1"}));
}

TEST_F(WxControls, TrackAndProgressBarsShowRangeAndPositionAndReportUsersMoves) {
    const HWND track = Make(TRACKBAR_CLASS, 0, 1);
    const HWND progress = Make(PROGRESS_CLASS, 0, 2);
    CTrackBarCtrl(track).SetRange(0, 20);
    CTrackBarCtrl(track).SetPos(5);
    CProgressBarCtrl(progress).SetRange(0, 50);
    CProgressBarCtrl(progress).SetPos(10);
    auto* slider = Widget<wxSlider>(track);
    auto* gauge = Widget<wxGauge>(progress);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(slider->GetMax(), 20);
    EXPECT_EQ(slider->GetValue(), 5);
    EXPECT_EQ(gauge->GetRange(), 50);
    EXPECT_EQ(gauge->GetValue(), 10);
    EXPECT_TRUE(parent.log.empty());

    slider->SetValue(12);
    UserEvent(slider, wxEVT_SLIDER, 12);
    EXPECT_EQ(CTrackBarCtrl(track).GetPos(), 12);
    ASSERT_FALSE(parent.log.empty());
    EXPECT_EQ(parent.log.front(), "scroll/" + std::to_string(TB_THUMBPOSITION));
}

}  // namespace

#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Accelerator.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageQueue.h"

namespace {

using namespace Platform::Win;

// The frame's menu 128 of the editor's resources as a wx menu bar: labels
// with their shortcut text but no native accelerator, states from the
// model, and a chosen item as WM_COMMAND.
TEST_F(WxControls, TheFramesMenuBarShowsTheModelsMenusWithoutNativeAccelerators) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    const HMENU menu = LoadMenu(128);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(parent.SetMenu(menu));
    auto* frame = dynamic_cast<wxFrame*>(Wx::MirrorWidget(parent));
    ASSERT_NE(frame, nullptr);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(static_cast<int>(bar->GetMenuCount()), GetMenuItemCount(menu));
    wxMenuItem* undo = nullptr;
    for (size_t m = 0; m < bar->GetMenuCount() && undo == nullptr; ++m) {
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            if (item->GetItemLabelText().StartsWith("Undo")) undo = item;
        }
    }
    ASSERT_NE(undo, nullptr);
    EXPECT_NE(undo->GetItemLabel().Find("Ctrl+Z"), wxNOT_FOUND);
    EXPECT_EQ(undo->GetAccel(), nullptr);

    EnableMenuItem(menu, 32814, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_FALSE(undo->IsEnabled());
    EnableMenuItem(menu, 32814, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_TRUE(undo->IsEnabled());
    // Every command item takes a check mark where it is: the bar stays.
    EXPECT_TRUE(undo->IsCheckable());
    EXPECT_FALSE(undo->IsChecked());
    CheckMenuItem(menu, 32814, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_EQ(frame->GetMenuBar(), bar);
    EXPECT_TRUE(undo->IsChecked());
    CheckMenuItem(menu, 32814, MF_BYCOMMAND | MF_UNCHECKED);
    EXPECT_FALSE(undo->IsChecked());

    // Chosen: the command is posted; the mark shows the model's state
    // whatever the toolkit made of the click.
    parent.log.clear();
    undo->Check(true);
    wxCommandEvent chosen(wxEVT_MENU, undo->GetId());
    chosen.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_FALSE(undo->IsChecked());
    EXPECT_TRUE(parent.log.empty());
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"32814/0"}));
    SetResourceLanguage(0);
}

// A frame whose menus are set up as each opens: marks and greying change in
// place while the menu is open; a change of the menu's items waits until the
// menus have closed, then the bar is made again.
class CMenuFrame : public CWindowImpl<CMenuFrame> {
public:
    HMENU menu = nullptr;
    int opened = 0;
    BEGIN_MSG_MAP(CMenuFrame)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    END_MSG_MAP()
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM, BOOL&) {
        const HMENU popup = reinterpret_cast<HMENU>(wParam);
        ++opened;
        CheckMenuItem(popup, 0, MF_BYPOSITION | (opened % 2 != 0 ? MF_CHECKED : MF_UNCHECKED));
        EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
        AppendMenu(popup, MF_STRING, 900 + opened, u"Added");
        return 0;
    }
};

TEST_F(WxControls, AMenuOpenWhileItsItemsChangeKeepsItsBarUntilItCloses) {
    CMenuFrame frame;
    ASSERT_NE(frame.Create(nullptr, RECT{60, 60, 460, 360}, u"Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    frame.menu = CreateMenu();
    const HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, 31, u"&Grid");
    AppendMenu(view, MF_STRING, 32, u"&Water");
    AppendMenu(frame.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), u"&View");
    const HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, 41, u"&About");
    AppendMenu(frame.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
    ASSERT_TRUE(frame.SetMenu(frame.menu));
    auto* widget = dynamic_cast<wxFrame*>(Wx::MirrorWidget(frame));
    ASSERT_NE(widget, nullptr);
    wxMenuBar* bar = widget->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 20 && wxTheApp->HasPendingEvents(); ++i) wxTheApp->ProcessPendingEvents();
    };
    for (int round = 1; round <= 2; ++round) {
        wxMenu* shown = bar->GetMenu(0);
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, shown);
        open.SetEventObject(widget);
        widget->GetEventHandler()->ProcessEvent(open);
        EXPECT_EQ(frame.opened, round);
        EXPECT_EQ(widget->GetMenuBar(), bar) << round;
        EXPECT_EQ(shown->FindItemByPosition(0)->IsChecked(), round == 1) << round;
        EXPECT_FALSE(shown->FindItemByPosition(1)->IsEnabled()) << round;
        settle();
        EXPECT_EQ(widget->GetMenuBar(), bar) << round;
        wxMenuEvent close(wxEVT_MENU_CLOSE, 0, shown);
        close.SetEventObject(widget);
        widget->GetEventHandler()->ProcessEvent(close);
        settle();
        // Made again with the added item, the marks as the model has them.
        ASSERT_NE(widget->GetMenuBar(), nullptr);
        bar = widget->GetMenuBar();
        EXPECT_EQ(static_cast<int>(bar->GetMenu(0)->GetMenuItemCount()), 2 + round) << round;
        EXPECT_EQ(bar->GetMenu(0)->FindItemByPosition(0)->IsChecked(), round == 1) << round;
        EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(0)->IsCheckable()) << round;
    }
    frame.DestroyWindow();
}

}  // namespace

#include <cstdlib>
#include <filesystem>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Testing/GoldenImage.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace {

using namespace Platform::Win;

// A dialog of a template that ends on its buttons.
class CTemplateDialog : public CDialogImplBase {
public:
    explicit CTemplateDialog(int id) : CDialogImplBase(id) {}
    BEGIN_MSG_MAP(CTemplateDialog)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(LOWORD(wParam));
            return 0;
        }
        handled = FALSE;
        return 0;
    }
};

// Answers each modal dialog with `script`.
class CScript final : public IHeadlessResponder {
public:
    std::function<void(HWND, int)> script;
    void RunModal(HWND dialog, int resourceId) override { script(dialog, resourceId); }
    void ModalLeftOpen(HWND, int resourceId) override { ADD_FAILURE() << "dialog " << resourceId << " left open"; }
    int AnswerMessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override { return IDCANCEL; }
    int AnswerPopupMenu(HMENU, UINT, POINT, HWND) override { return 0; }
};

// Each dialog template of the editor's resources opens through DoModal as a
// real GTK dialog in our own nested loop, its controls at their laid-out
// rectangles; the script keeps a screenshot and closes it.
TEST_F(WxControls, TheEditorsDialogTemplatesOpenAsRealDialogsAndCloseByScript) {
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    setenv("TW_TEST_UI", "1", 1);
    CScript script;
    IHeadlessResponder* previous = SetHeadlessResponder(&script);
    script.script = [](HWND dialog, int resourceId) {
        wxWindow* widget = Wx::MirrorWidget(dialog);
        ASSERT_NE(dynamic_cast<wxDialog*>(widget), nullptr) << resourceId;
        // Shown on the X server.
        // (Asked of wx: asking for its X window would make GTK leave it
        // undrawn.)  What is pending then, its drawing among it, runs.
        for (int i = 0; i < 100000 && !widget->IsShownOnScreen(); ++i) GetBackend().WaitForNativeEvent();
        while (wxEventLoopBase::GetActive() != nullptr && wxEventLoopBase::GetActive()->Pending()) {
            wxEventLoopBase::GetActive()->Dispatch();
        }
        int controls = 0;
        for (HWND child : AllWindows()) {
            if (GetParent(child) != dialog || (GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD) == 0) continue;
            wxWindow* shown = Wx::MirrorWidget(child);
            ASSERT_NE(shown, nullptr) << "dialog " << resourceId << " control " << GetDlgCtrlID(child);
            RECT rect{};
            GetWindowRect(child, &rect);
            POINT at{rect.left, rect.top};
            ScreenToClient(dialog, &at);
            EXPECT_EQ(shown->GetPosition(), wxPoint(at.x, at.y)) << "dialog " << resourceId << " control "
                                                                  << GetDlgCtrlID(child);
            if (dynamic_cast<wxChoice*>(shown) != nullptr || dynamic_cast<wxComboBox*>(shown) != nullptr) {
                // A drop-down combo's template reaches over its dropped
                // list: the closed box covers no control below it.
                EXPECT_EQ(shown->GetSize().x, rect.right - rect.left);
                EXPECT_LE(shown->GetSize().y, std::min<int>(rect.bottom - rect.top, shown->GetBestSize().y))
                    << "dialog " << resourceId << " control " << GetDlgCtrlID(child);
            } else {
                EXPECT_EQ(shown->GetSize(), wxSize(rect.right - rect.left, rect.bottom - rect.top))
                    << "dialog " << resourceId << " control " << GetDlgCtrlID(child);
            }
            EXPECT_EQ(shown->IsShown(), (GetWindowLongPtr(child, GWL_STYLE) & WS_VISIBLE) != 0);
            // A one-line label fits the room its template gives it.
            if (auto* labelled = dynamic_cast<wxControl*>(shown);
                labelled != nullptr && (dynamic_cast<wxStaticText*>(shown) != nullptr ||
                                        dynamic_cast<wxButton*>(shown) != nullptr)) {
                const wxString label = labelled->GetLabelText();
                wxClientDC dc(shown);
                dc.SetFont(shown->GetFont());
                const wxSize extent = dc.GetTextExtent(label);
                if (!label.empty() && label.Find('\n') == wxNOT_FOUND && shown->GetSize().y < 2 * extent.y) {
                    EXPECT_LE(extent.x, shown->GetSize().x)
                        << "dialog " << resourceId << " control " << GetDlgCtrlID(child) << ": \"" << label
                        << "\" is cut";
                }
            }
            ++controls;
        }
        EXPECT_GT(controls, 0) << "dialog " << resourceId;
        Platform::Gfx::Image screen;
        if (Wx::ReadShownArea(dialog, &screen)) {
            const std::filesystem::path folder = std::filesystem::path(TW_BINARY_DIR) / "test-output" / "dialogs";
            std::filesystem::create_directories(folder);
            std::string error;
            Platform::Gfx::Testing::WritePngFile((folder / (std::to_string(resourceId) + ".png")).string(), screen,
                                                 &error);
        } else {
            ADD_FAILURE() << "dialog " << resourceId << " is not on the screen";
        }
        EndDialog(dialog, IDCANCEL);
    };
    for (const int id : {177, 192, 208, 220, 225}) {
        CTemplateDialog dialog(id);
        EXPECT_EQ(dialog.DoModal(parent), IDCANCEL) << id;
        EXPECT_TRUE(IsWindowEnabled(parent)) << id;
    }
    SetHeadlessResponder(previous);
    unsetenv("TW_TEST_UI");
    SetResourceLanguage(0);
}

}  // namespace
