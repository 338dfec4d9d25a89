/*
 * Lets a test play the user of a windowed program on the Null backend. A Session resets the window
 * system, installs a responder and, when it ends, reports whatever was left over. Between those
 * points a test queues answers for modal dialogs, message boxes, popup menus and pickers, then
 * calls action functions that check the control, hand the input to UserInput or post messages, and
 * pump the queue. Answers must be queued before the action that needs them, because the responder
 * takes them from the shared DriveState queues while that action is still running. A failed check
 * becomes a DriveViolation rather than an exception.
 */
#include "Platform/Win/Drive/Drive.h"

#include <deque>
#include <sstream>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Backends/Null/RecordingDc.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Gdi/GdiModel.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGridModel.h"
#include "Platform/Win/Ui/PropertyList/PropertyListModel.h"
#include "Platform/Win/Ui/Sheets/PropertySheet.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"
#include "Platform/Common/Utf16.h"

namespace Platform::Win::Drive {
namespace {

// A cap on the messages one PumpPending handles, so that a window that
// keeps posting to itself fails the test instead of hanging it.
constexpr int kPumpLimit = 100000;

// One queued modal dialog: the script is run on the dialog only if the dialog's resource id equals
// resourceId.
struct SModalScript {
    int resourceId;
    std::function<void(HWND)> script;
};

struct SExpectedBox {
    // A part of the expected message, not the whole: AnswerMessageBox searches for it inside the
    // box's text.
    std::u16string text;
    int answer;
};

// What a test has queued, one queue for each kind of prompt. Each queue is used first in, first
// out, so answers must be queued in the order in which the prompts of that kind appear; the order
// between different kinds does not matter.
struct SDriveState {
    std::deque<SModalScript> modals;
    std::deque<SExpectedBox> boxes;
    std::deque<int> popupMenus;
    // The optional inside the queue holds the user's choice, and nullopt means that the user
    // cancels. That differs from an empty queue, which means the test did not foresee the dialog
    // and is a violation.
    std::deque<std::optional<std::u16string>> fileAnswers;
    std::deque<std::optional<std::u16string>> folderAnswers;
    std::deque<std::optional<COLORREF>> colourAnswers;
    // Set only by SetMainFrame. MainFrame checks that it still is a window before using it, so a
    // destroyed frame does no harm here.
    HWND mainFrame = nullptr;
};

// One state for the whole process, built on first use. Sessions therefore cannot overlap:
// constructing a second one clears the queues of the first.
SDriveState& DriveState() {
    static SDriveState state;
    return state;
}

// A violation that Drive reports (test programs fail the running test on
// it): the text is streamed in and reported when the statement ends.
class DriveViolation {
public:
    explicit DriveViolation(std::string_view code) : m_Code(code) {}
    // A copy would report the same violation a second time from its own destructor.
    DriveViolation(const DriveViolation&) = delete;
    DriveViolation& operator=(const DriveViolation&) = delete;
    // A temporary lives until the end of the full statement, so all the streamed parts are in
    // m_Text by now. Destructors are noexcept by default, which means that an exception leaving
    // ReportViolation would end the program.
    ~DriveViolation() { Platform::ReportViolation(m_Code, m_Text.str()); }
    template <class T>
    DriveViolation& operator<<(const T& value) {
        m_Text << value;
        return *this;
    }

private:
    std::string m_Code;
    std::ostringstream m_Text;
};

// The violation text is built in narrow streams, so UTF-16 text has to be converted here before it
// is streamed.
std::string Utf8(std::u16string_view text) { return Platform::Utf16ToUtf8(text); }

// "dialog 203" or "window <class>" for the top-level window that holds it.
std::string DescribeOwner(HWND dialog) {
    std::ostringstream out;
    // Zero stands for a window that was not made from a dialog resource; such a window is
    // described by its class name instead.
    const int resourceId = GetDialogResourceId(dialog);
    if (resourceId != 0) {
        out << "dialog " << resourceId;
    } else if (dialog != nullptr) {
        out << "window " << GetClassName(dialog);
    } else {
        out << "no window";
    }
    return out.str();
}

std::string DescribeTarget(const Target& target) {
    std::ostringstream out;
    out << "control " << target.id << " of " << DescribeOwner(target.dialog);
    return out.str();
}

// Whether a user could touch the control now; fails the test otherwise.
bool Touchable(const Target& target, const char* action) {
    const char* problem = nullptr;
    // The tests run from absent to hidden to disabled and stop at the first that applies, so the
    // later ones are asked only about an existing window and the report names one problem.
    if (target.window == nullptr || !IsWindow(target.window)) {
        problem = "absent";
    } else if (!IsWindowVisible(target.window)) {
        problem = "hidden";
    } else if (!IsWindowEnabled(target.window) || !IsWindowEnabled(GetTopLevelParent(target.window))) {
        // The top-level parent is tested too, because a modal dialog disables its owner window and
        // not the owner's children. A button behind an open dialog still counts as enabled itself,
        // yet a user could not click it.
        problem = "disabled";
    }
    if (problem == nullptr) return true;
    DriveViolation("win.drive.touch") << "Drive::" << action << ": " << DescribeTarget(target) << " is " << problem;
    return false;
}

// Guards the typed wrappers and UserInput calls that follow it: they send messages of one control
// class, which mean nothing to another. Callers test Touchable first, so the window exists by the
// time its class is read.
bool IsClass(HWND window, const char* className, const Target& target, const char* action) {
    if (GetClassName(window) == className) return true;
    DriveViolation("win.drive.touch") << "Drive::" << action << ": " << DescribeTarget(target) << " is a " << GetClassName(window)
                  << ", not a " << className;
    return false;
}

// Walks down the tree one name per level and returns the item for the last name, or null if a name
// is missing or the path is empty. For the path "A", "B" it looks for "A" among the root items,
// then for "B" among the children of "A".
HTREEITEM FindTreePath(HWND tree, std::initializer_list<std::u16string_view> path) {
    CTreeViewCtrl view(tree);
    HTREEITEM level = view.GetRootItem();
    HTREEITEM found = nullptr;
    for (std::u16string_view name : path) {
        found = nullptr;
        for (HTREEITEM item = level; item != nullptr; item = view.GetNextSiblingItem(item)) {
            // The first sibling with the name is taken. The search does not come back to try a
            // later sibling of the same name if the rest of the path fails below this one.
            if (view.GetItemText(item) == name) {
                found = item;
                break;
            }
        }
        if (found == nullptr) return nullptr;
        // Null when the found item has no children; the next name then finds nothing and the
        // search ends with null.
        level = view.GetChildItem(found);
    }
    return found;
}

std::string DescribePath(std::initializer_list<std::u16string_view> path) {
    std::string text;
    for (std::u16string_view name : path) {
        if (!text.empty()) text += " > ";
        text += Utf8(name);
    }
    return text;
}

// The pop-ups from the menu bar down to the one holding the command.
bool MenuPath(HMENU menu, UINT command, std::vector<HMENU>& chain) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            // Pushed before the search goes down and popped when it fails, so that on success the
            // chain holds just the open path, outermost first. A command that sits directly on the
            // menu bar leaves the chain empty.
            chain.push_back(sub);
            if (MenuPath(sub, command, chain)) return true;
            chain.pop_back();
        } else if (GetMenuItemID(menu, i) == command) {
            return true;
        }
    }
    return false;
}

// Builds the lParam that Windows gives with a key message. The low word is the repeat count, here
// 1. A release also sets bits 30 and 31 (the key was down, and it is going up), and bit 29 says
// that Alt is held. Releasing a key with Alt held thus gives 0xE0000001.
void PostKey(HWND window, UINT message, int key, bool alt) {
    LPARAM flags = 1;
    if (message == WM_KEYUP || message == WM_SYSKEYUP) flags |= static_cast<LPARAM>(0xC0000000u);
    if (alt) flags |= 0x20000000;
    PostMessage(window, message, static_cast<WPARAM>(key), flags);
}

// Posts the modifiers as keys of their own, ahead of the main input in the same queue, so that
// they count as held when that input is handled. Each call needs a ReleaseModifiers with the same
// window and modifiers, or the keys stay down for later input.
void PressModifiers(HWND window, uint32_t modifiers) {
    if ((modifiers & ModControl) != 0) PostKey(window, WM_KEYDOWN, VK_CONTROL, false);
    if ((modifiers & ModShift) != 0) PostKey(window, WM_KEYDOWN, VK_SHIFT, false);
    if ((modifiers & ModAlt) != 0) PostKey(window, WM_SYSKEYDOWN, VK_MENU, true);
}

// Releases in the reverse order of PressModifiers, as nested key presses end.
void ReleaseModifiers(HWND window, uint32_t modifiers) {
    if ((modifiers & ModAlt) != 0) PostKey(window, WM_SYSKEYUP, VK_MENU, true);
    if ((modifiers & ModShift) != 0) PostKey(window, WM_KEYUP, VK_SHIFT, false);
    if ((modifiers & ModControl) != 0) PostKey(window, WM_KEYUP, VK_CONTROL, false);
}

// Keyboard input goes to the window with the focus, so the focus is moved first. The focus is then
// read again, because a focus handler may have passed it on to another window; the given window is
// used only when nothing has the focus. A null window means whatever has the focus now.
HWND KeyTarget(HWND window) {
    if (window != nullptr && IsWindow(window) && GetFocus() != window) SetFocus(window);
    return GetFocus() != nullptr ? GetFocus() : window;
}

// Fits a std::function to the plain function pointer and context that the message loop takes. The
// context is the address of RunLoopUntil's own parameter, so it is valid only while that call
// runs.
bool RunUntilCheck(void* context) { return (*static_cast<std::function<bool()>*>(context))(); }

// Answers the prompts that would otherwise wait for a user. It holds no data of its own and works
// on the queues in DriveState. A prompt with no fitting answer is reported and then gets a cancel
// or default answer, so the program under test carries on instead of hanging.
class CDriveResponder final : public IHeadlessResponder {
public:
    void RunModal(HWND dialog, int resourceId) override {
        auto& modals = DriveState().modals;
        // Only the front script is considered. On a mismatch it stays queued, so it can still
        // serve a later dialog; if none comes, the Session destructor reports it as unused as
        // well.
        if (modals.empty() || modals.front().resourceId != resourceId) {
            DriveViolation("win.modal.unscripted") << "Drive: modal dialog " << resourceId << " (\"" << Utf8(GetWindowText(dialog))
                          << "\") opened without a script"
                          << (modals.empty() ? std::string()
                                             : "; the next script is for dialog " +
                                                   std::to_string(modals.front().resourceId))
                          << "; it ends with IDCANCEL";
            EndDialog(dialog, IDCANCEL);
            return;
        }
        // The script is moved out and its entry removed before it runs. The script may itself open
        // another modal dialog, which enters RunModal again and must find the next script at the
        // front and not this one.
        const std::function<void(HWND)> script = std::move(modals.front().script);
        modals.pop_front();
        script(dialog);
    }

    void ModalLeftOpen(HWND dialog, int resourceId) override {
        DriveViolation("win.modal.open") << "Drive: modal dialog " << resourceId << " (\"" << Utf8(GetWindowText(dialog))
                      << "\") is still open when its script has ended; it ends with IDCANCEL";
    }

    int AnswerMessageBox(HWND /*owner*/, std::u16string_view text, std::u16string_view caption, UINT type) override {
        auto& boxes = DriveState().boxes;
        // A box that does not fit leaves the expectation in the queue for a later box, as with
        // modal scripts.
        if (boxes.empty() || text.find(boxes.front().text) == std::u16string_view::npos) {
            DriveViolation("win.box.unexpected") << "Drive: unexpected message box [" << Utf8(caption) << "] \"" << Utf8(text) << "\""
                          << (boxes.empty() ? std::string() : "; expected one with \"" + Utf8(boxes.front().text) + "\"");
            return DefaultMessageBoxAnswer(type);
        }
        const int answer = boxes.front().answer;
        // Removed before the button check, so an expectation with an impossible answer is used up
        // by the box that it matched.
        boxes.pop_front();
        if (!BoxOffers(type, answer)) {
            DriveViolation("win.box.button") << "Drive: message box [" << Utf8(caption) << "] has no button " << answer;
            return DefaultMessageBoxAnswer(type);
        }
        return answer;
    }

    int AnswerPopupMenu(HMENU menu, UINT /*flags*/, POINT /*at*/, HWND /*owner*/) override {
        auto& answers = DriveState().popupMenus;
        if (answers.empty()) {
            DriveViolation("win.popup.unanswered") << "Drive: popup menu shown without an answer; it is dismissed";
            return 0;
        }
        const int command = answers.front();
        answers.pop_front();
        // Zero means that the user closes the menu without choosing, which is a valid answer and
        // no violation.
        if (command == 0) return 0;
        HMENU popup = nullptr;
        int position = 0;
        // Only the result of the search matters here; popup and position are filled because the
        // call asks for them.
        if (!FindMenuCommand(menu, static_cast<UINT>(command), &popup, &position)) {
            DriveViolation("win.popup.item") << "Drive: the popup menu has no item " << command;
            return 0;
        }
        // A user cannot choose a greyed or disabled item, so the menu counts as dismissed and the
        // command is not returned.
        if ((GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0) {
            DriveViolation("win.popup.item") << "Drive: item " << command << " of the popup menu is disabled";
            return 0;
        }
        return command;
    }

    std::optional<std::u16string> AnswerFileDialog(const FileDialogRequest& request) override {
        // Open and save dialogs share one queue, so their answers must be queued in the order in
        // which the two kinds are shown.
        return TakeAnswer(DriveState().fileAnswers, request.open ? "an open file dialog" : "a save file dialog");
    }
    std::optional<std::u16string> AnswerFolderDialog(const FolderDialogRequest& request) override {
        return TakeAnswer(DriveState().folderAnswers, "the folder dialog \"" + Utf8(request.title) + "\"");
    }
    std::optional<COLORREF> AnswerColourDialog(const ColourDialogRequest& /*request*/) override {
        return TakeAnswer(DriveState().colourAnswers, "a colour dialog");
    }

    void Misuse(std::string_view code, const std::string& text) override {
        DriveViolation(code) << text;
    }

private:
    // Returns the front answer of a picker's queue and removes it. A nullopt result means cancel
    // to the caller in both cases, but only an empty queue is reported; a queued nullopt is a
    // cancel that the test asked for.
    template <class T>
    static std::optional<T> TakeAnswer(std::deque<std::optional<T>>& answers, const std::string& what) {
        if (answers.empty()) {
            DriveViolation("win.dialog.unscripted") << "Drive: " << what << " was shown without an answer; it is cancelled";
            return std::nullopt;
        }
        std::optional<T> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    // Tells whether a box of this type has the button. The mask strips the icon and default-button
    // flags: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 0x4, MB_YESNO, so only IDYES and
    // IDNO pass.
    static bool BoxOffers(UINT type, int answer) {
        switch (type & MB_TYPEMASK) {
            case MB_OK:
                return answer == IDOK;
            case MB_OKCANCEL:
                return answer == IDOK || answer == IDCANCEL;
            case MB_ABORTRETRYIGNORE:
                return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
            case MB_YESNOCANCEL:
                return answer == IDYES || answer == IDNO || answer == IDCANCEL;
            case MB_YESNO:
                return answer == IDYES || answer == IDNO;
            case MB_RETRYCANCEL:
                return answer == IDRETRY || answer == IDCANCEL;
            default:
                // Button sets that are not listed above accept any answer.
                return true;
        }
    }
};

// Session installs a pointer to this object, so it has static lifetime and outlasts every session.
CDriveResponder g_DriveResponder;

// Brings windows, drawing records, cursor, module, clipboard and queued answers back to a blank
// start. Session calls it at both ends, so neither an earlier test nor code run between sessions
// leaves anything behind for the next.
void ResetWindowSystem() {
    ResetWindowModel();
    ResetGdiModel();
    RecordedDrawing().Clear();
    ResetRecord();
    ResetCursorState();
    g_Module.Term();
    // Windows lets the clipboard be emptied only while it is open, and it has to be closed again
    // so that others can open it.
    if (OpenClipboard()) {
        EmptyClipboard();
        CloseClipboard();
    }
    SDriveState& state = DriveState();
    // Also forgets the main frame, so that a handle from an earlier session is not used in the
    // next.
    state = SDriveState{};
}

}  // namespace

Session::Session() {
    // The backend is chosen before the reset, so that the reset already runs against it. The
    // responder comes last, when the queues that it reads are empty.
    InitBackend(Backend::Null);
    ResetWindowSystem();
    SetHeadlessResponder(&g_DriveResponder);
}

// Reports each answer that was queued and never asked for: a prompt that did not appear is as much
// a failure as an unexpected one. The order of the steps matters, since each report must be made
// before the state it reads is cleared.
Session::~Session() {
    SDriveState& state = DriveState();
    for (const SModalScript& modal : state.modals) {
        DriveViolation("win.modal.unused") << "Drive: the script for modal dialog " << modal.resourceId << " was never used";
    }
    for (const SExpectedBox& box : state.boxes) {
        DriveViolation("win.box.unused") << "Drive: the expected message box \"" << Utf8(box.text) << "\" was never shown";
    }
    for (int command : state.popupMenus) {
        DriveViolation("win.popup.unused") << "Drive: the popup menu answer " << command << " was never used";
    }
    for (const auto& answer : state.fileAnswers) {
        DriveViolation("win.dialog.unused") << "Drive: the file dialog answer \"" << Utf8(answer.value_or(u"(cancel)"))
                                            << "\" was never used";
    }
    for (const auto& answer : state.folderAnswers) {
        DriveViolation("win.dialog.unused") << "Drive: the folder dialog answer \"" << Utf8(answer.value_or(u"(cancel)"))
                                            << "\" was never used";
    }
    if (!state.colourAnswers.empty()) {
        DriveViolation("win.dialog.unused") << "Drive: " << state.colourAnswers.size() << " colour dialog answer(s) were never used";
    }
    state = SDriveState{};
    // The windows go first, and the GDI objects are counted after that. The count must also come
    // before ResetWindowSystem, which resets the GDI model and with it the list of live objects.
    ResetWindowModel();
    for (const SGdiObjectInfo& leak : LiveGdiObjects()) {
        DriveViolation("win.gdi.leak") << "Drive: a " << leak.description << " is still alive when the session ends";
    }
    ResetWindowSystem();
    SetHeadlessResponder(nullptr);
}

// Fills in the id and the top-level window from the control itself, so that reports can name it. A
// null control keeps the members' defaults, and Touchable then reports it as absent.
Target::Target(HWND control) : window(control) {
    if (control == nullptr) return;
    id = GetDlgCtrlID(control);
    dialog = GetTopLevelParent(control);
}

HWND MainFrame() {
    SDriveState& state = DriveState();
    // A frame named by SetMainFrame wins for as long as the window exists. Otherwise the search
    // below runs on each call, and its result is not stored.
    if (IsWindow(state.mainFrame)) return state.mainFrame;
    for (HWND window : AllWindows()) {
        SWindow* object = FindWindowObject(window);
        // Child windows, owned windows and dialogs cannot be the main frame; of the rest, the
        // first one with a frame menu is taken.
        if (object == nullptr || object->parent != nullptr || object->owner != nullptr || object->dialog) continue;
        if (GetFrameMenu(window) != nullptr) return window;
    }
    return nullptr;
}

void SetMainFrame(HWND frame) { DriveState().mainFrame = frame; }

HWND FindDialog(int resourceId) {
    HWND found = nullptr;
    for (HWND window : AllWindows()) {
        // There is no early exit, so if several open dialogs share the resource id, the last in
        // the order of AllWindows is returned.
        if (GetDialogResourceId(window) == resourceId) found = window;
    }
    return found;
}

// The dialog and id are passed along even when GetDlgItem finds nothing, so that a later report
// can still say which control of which dialog is absent.
Target Control(HWND dialog, int id) { return Target(GetDlgItem(dialog, id), dialog, id); }

std::vector<HWND> OpenDialogs() {
    std::vector<HWND> dialogs;
    for (HWND window : AllWindows()) {
        if (GetDialogResourceId(window) != 0) dialogs.push_back(window);
    }
    return dialogs;
}

// Shows the pattern of the actions below: check that a user could do it, hand the input to
// UserInput, then pump so that its effects are done before the test goes on. If the click opens a
// modal dialog, its script must already be queued with OnModal.
void Click(Target button) {
    if (!Touchable(button, "Click") || !IsClass(button, WC_BUTTON, button, "Click")) return;
    UserInput::ClickButton(button);
    PumpPending();
}

void SetText(Target edit, std::u16string_view text, bool thenKillFocus) {
    if (!Touchable(edit, "SetText") || !IsClass(edit, WC_EDIT, edit, "SetText")) return;
    // A read-only edit control is still visible and enabled, so Touchable lets it through and the
    // style has to be tested separately.
    if ((GetWindowLongPtr(edit, GWL_STYLE) & ES_READONLY) != 0) {
        DriveViolation("win.drive.touch") << "Drive::SetText: " << DescribeTarget(edit) << " is read-only";
        return;
    }
    UserInput::TypeText(edit, text, thenKillFocus);
    PumpPending();
}

void SelectCombo(Target combo, int index) {
    if (!Touchable(combo, "SelectCombo") || !IsClass(combo, WC_COMBOBOX, combo, "SelectCombo")) return;
    // Valid indexes run from 0 to the count less one: with three items, 0 to 2 pass while 3 and -1
    // are reported. Clearing the selection with -1 is therefore not possible here.
    if (index < 0 || index >= CComboBox(combo).GetCount()) {
        DriveViolation("win.drive.item") << "Drive::SelectCombo: " << DescribeTarget(combo) << " has no item " << index;
        return;
    }
    UserInput::SelectListItem(combo, index);
    PumpPending();
}

void SelectCombo(Target combo, std::u16string_view text) {
    // The -1 starts the search before the first item, so the whole list is covered. For a window
    // that does not exist the index is also -1, and the call below goes on to report the control
    // as absent instead of the item as missing.
    const int index = IsWindow(combo) ? CComboBox(combo).FindStringExact(-1, text) : -1;
    if (IsWindow(combo) && index < 0) {
        DriveViolation("win.drive.item") << "Drive::SelectCombo: " << DescribeTarget(combo) << " has no item \"" << Utf8(text) << "\"";
        return;
    }
    SelectCombo(combo, index);
}

void SelectListBox(Target list, int index) {
    if (!Touchable(list, "SelectListBox") || !IsClass(list, WC_LISTBOX, list, "SelectListBox")) return;
    if (index < 0 || index >= CListBox(list).GetCount()) {
        DriveViolation("win.drive.item") << "Drive::SelectListBox: " << DescribeTarget(list) << " has no item " << index;
        return;
    }
    UserInput::SelectListItem(list, index);
    PumpPending();
}

void SelectListBox(Target list, std::u16string_view text) {
    // Works as in the text form of SelectCombo: a missing window is left to the index form to
    // report.
    const int index = IsWindow(list) ? CListBox(list).FindStringExact(-1, text) : -1;
    if (IsWindow(list) && index < 0) {
        DriveViolation("win.drive.item") << "Drive::SelectListBox: " << DescribeTarget(list) << " has no item \"" << Utf8(text) << "\"";
        return;
    }
    SelectListBox(list, index);
}

void SetTrackbar(Target trackBar, int position) {
    if (!Touchable(trackBar, "SetTrackbar") || !IsClass(trackBar, TRACKBAR_CLASS, trackBar, "SetTrackbar")) return;
    UserInput::MoveTrackBar(trackBar, position);
    PumpPending();
}

void SelectTreeItem(Target tree, std::initializer_list<std::u16string_view> path) {
    if (!Touchable(tree, "SelectTreeItem") || !IsClass(tree, WC_TREEVIEW, tree, "SelectTreeItem")) return;
    const HTREEITEM item = FindTreePath(tree, path);
    if (item == nullptr) {
        DriveViolation("win.drive.item") << "Drive::SelectTreeItem: " << DescribeTarget(tree) << " has no item " << DescribePath(path);
        return;
    }
    // Opens collapsed parents and scrolls, so that the item is on show before it is selected, as
    // it would have to be for a user.
    CTreeViewCtrl(tree).EnsureVisible(item);
    UserInput::SelectTreeItem(tree, item);
    PumpPending();
}

void RightClickTreeItem(Target tree, std::initializer_list<std::u16string_view> path) {
    if (!Touchable(tree, "RightClickTreeItem") || !IsClass(tree, WC_TREEVIEW, tree, "RightClickTreeItem")) return;
    const HTREEITEM item = FindTreePath(tree, path);
    if (item == nullptr) {
        DriveViolation("win.drive.item") << "Drive::RightClickTreeItem: " << DescribeTarget(tree) << " has no item " << DescribePath(path);
        return;
    }
    // The item must be on show before it can be clicked. If the click brings up a popup menu, the
    // menu is answered before this function returns, so AnswerPopupMenu has to be called
    // beforehand.
    CTreeViewCtrl(tree).EnsureVisible(item);
    UserInput::ClickTreeItem(tree, item, true);
    PumpPending();
}

void TreeKey(Target tree, int virtualKey) {
    if (!Touchable(tree, "TreeKey") || !IsClass(tree, WC_TREEVIEW, tree, "TreeKey")) return;
    Key(tree, virtualKey, 0);
}

void EditTreeLabel(Target tree, std::u16string_view newText) {
    if (!Touchable(tree, "EditTreeLabel") || !IsClass(tree, WC_TREEVIEW, tree, "EditTreeLabel")) return;
    auto* state = ControlStateOf<STreeState>(tree);
    // A label already being edited takes precedence over the selected item, so the new text goes
    // to the edit that is under way.
    const HTREEITEM item = state->editing != nullptr ? state->editing : state->selected;
    if (item == nullptr) {
        DriveViolation("win.drive.item") << "Drive::EditTreeLabel: " << DescribeTarget(tree) << " has no item being edited or selected";
        return;
    }
    // The style is needed only to begin an edit. When one is already open, the control has allowed
    // it and the test is skipped.
    if (state->editing == nullptr && (GetWindowLongPtr(tree, GWL_STYLE) & TVS_EDITLABELS) == 0) {
        DriveViolation("win.drive.touch") << "Drive::EditTreeLabel: the labels of " << DescribeTarget(tree) << " cannot be edited";
        return;
    }
    UserInput::EditTreeLabel(tree, item, newText);
    PumpPending();
}

void ClickListRow(Target list, int row, int column, bool doubleClick, bool right) {
    // Takes a property grid as well as a list view. The grid's class is tested first, so IsClass,
    // which reports a mismatch, runs only when the window is not a grid.
    if (!Touchable(list, "ClickListRow") ||
        (GetClassName(list) != PROPERTYGRID_CLASS && !IsClass(list, WC_LISTVIEW, list, "ClickListRow"))) {
        return;
    }
    UserInput::ClickListRow(list, row, column, doubleClick, right);
    PumpPending();
}

void ClickListHeader(Target list, int column) {
    if (!Touchable(list, "ClickListHeader") ||
        (GetClassName(list) != PROPERTYGRID_CLASS && !IsClass(list, WC_LISTVIEW, list, "ClickListHeader"))) {
        return;
    }
    if (column < 0 || column >= CListViewCtrl(list).GetColumnCount()) {
        DriveViolation("win.drive.item") << "Drive::ClickListHeader: " << DescribeTarget(list) << " has no column " << column;
        return;
    }
    UserInput::ClickListHeader(list, column);
    PumpPending();
}

void ClickToolBarButton(Target toolBar, int command) {
    if (!Touchable(toolBar, "ClickToolBarButton") || !IsClass(toolBar, TOOLBARCLASSNAME, toolBar, "ClickToolBarButton")) {
        return;
    }
    CToolBarCtrl bar(toolBar);
    const int index = bar.CommandToIndex(command);
    // The order of the tests matters: a missing button has index -1, and catching it first keeps
    // that value from being used as an index into the buttons. A hidden button is reported as
    // hidden even if it is disabled too.
    const char* problem = index < 0 ? "absent"
                          : (ControlStateOf<SToolBarState>(toolBar)->buttons[static_cast<size_t>(index)].state &
                             TBSTATE_HIDDEN) != 0
                              ? "hidden"
                          : !bar.IsButtonEnabled(command) ? "disabled"
                                                          : nullptr;
    if (problem != nullptr) {
        DriveViolation("win.drive.touch") << "Drive::ClickToolBarButton: button " << command << " of " << DescribeTarget(toolBar) << " is "
                      << problem;
        return;
    }
    UserInput::ClickToolBarButton(toolBar, command);
    PumpPending();
}

namespace {

// Does the work of both SetProperty forms; a null category means that the first item with the name
// is taken, whatever its category. Each check reports and returns before any input is given, so a
// refused value leaves the list as it was.
void EditProperty(Target list, const std::u16string_view* category, std::u16string_view name,
                  std::u16string_view value) {
    if (!Touchable(list, "SetProperty")) return;
    SPropertyListModel* model = FindPropertyList(list);
    if (model == nullptr) {
        DriveViolation("win.drive.touch") << "Drive::SetProperty: " << DescribeTarget(list) << " is no property list";
        return;
    }
    HPROPERTY wanted = nullptr;
    HPROPERTY inCategory = nullptr;
    for (const SPropertyItem& item : model->items) {
        // Relies on a category standing before its items in the list. Take "Size", Width,
        // "Margin", Width and a request for Width in "Margin": the first Width is passed over
        // because inCategory is still null, then "Margin" sets it and the second Width matches by
        // its category handle.
        if (category != nullptr && item.kind == PROPKIND_CATEGORY && item.name == *category) inCategory = item.handle;
        // The last test keeps an item without a category from matching while inCategory is still
        // null, since the two null handles would compare equal.
        if (item.kind != PROPKIND_CATEGORY && item.name == name && (category == nullptr || item.category == inCategory) &&
            (category == nullptr || inCategory != nullptr)) {
            wanted = item.handle;
            break;
        }
    }
    std::ostringstream whereText;
    whereText << DescribeTarget(list);
    if (category != nullptr) whereText << " " << Utf8(*category) << " >";
    whereText << " \"" << Utf8(name) << "\"";
    const std::string where = whereText.str();
    // The loop saw the items as const, so the item is looked up again by its handle; a null result
    // covers both a missing category and a missing name.
    SPropertyItem* item = wanted != nullptr ? FindPropertyItem(*model, wanted) : nullptr;
    if (item == nullptr) {
        DriveViolation("win.drive.item") << "Drive::SetProperty: " << where << " is no item";
        return;
    }
    if (!item->enabled) {
        DriveViolation("win.drive.touch") << "Drive::SetProperty: " << where << " is disabled";
        return;
    }
    std::string why;
    // On refusal, why receives the reason, which is worded to follow the item's name in the
    // report.
    if (!PropertyValueFits(*item, value, &why)) {
        DriveViolation("win.drive.value") << "Drive::SetProperty: " << where << " " << why << "; \"" << Utf8(value)
                                          << "\" cannot be given";
        return;
    }
    UserInput::EditProperty(list, wanted, value);
    PumpPending();
}

}  // namespace

// Without a category, a name that occurs in several categories means its first occurrence; use the
// other form to pick one.
void SetProperty(Target list, std::u16string_view name, std::u16string_view value) {
    EditProperty(list, nullptr, name, value);
}

void SetProperty(Target list, std::u16string_view category, std::u16string_view name, std::u16string_view value) {
    EditProperty(list, &category, name, value);
}

// Checks in turn that the cell exists, is enabled and can take the value, and only then edits it.
// These checks read the grid's model, while the edit itself goes through UserInput like the other
// actions.
void SetGridCell(Target grid, int row, int column, std::u16string_view value) {
    if (!Touchable(grid, "SetGridCell")) return;
    SPropertyGridModel* model = FindPropertyGrid(grid);
    if (model == nullptr) {
        DriveViolation("win.drive.touch") << "Drive::SetGridCell: " << DescribeTarget(grid) << " is no property grid";
        return;
    }
    const std::string where = DescribeTarget(grid) + " cell (" + std::to_string(row) + ", " + std::to_string(column) + ")";
    SGridCell* cell = FindGridCell(*model, row, column);
    if (cell == nullptr) {
        DriveViolation("win.drive.item") << "Drive::SetGridCell: " << where << " does not exist";
        return;
    }
    if (!cell->enabled) {
        DriveViolation("win.drive.touch") << "Drive::SetGridCell: " << where << " is disabled";
        return;
    }
    std::string why;
    if (!GridValueFits(*cell, value, &why)) {
        DriveViolation("win.drive.value") << "Drive::SetGridCell: " << where << " " << why << "; \"" << Utf8(value)
                                          << "\" cannot be given";
        return;
    }
    UserInput::EditGridCell(grid, row, column, value);
    PumpPending();
}

// Goes through Click, so a Next button that the wizard has hidden or disabled on this page is a
// violation and does not turn the page.
void WizardNext(HWND sheet) { Click(Control(sheet, ID_WIZNEXT)); }

void WizardBack(HWND sheet) { Click(Control(sheet, ID_WIZBACK)); }

void WizardFinish(HWND sheet) { Click(Control(sheet, ID_WIZFINISH)); }

void SelectSheetPage(HWND sheet, int index) {
    // Tells a properties sheet from a wizard by its buttons: it must have an OK button and no Next
    // button.
    if (!IsWindow(sheet) || GetDlgItem(sheet, IDOK) == nullptr || GetDlgItem(sheet, ID_WIZNEXT) != nullptr) {
        DriveViolation("win.drive.touch") << "Drive::SelectSheetPage: " << DescribeOwner(sheet)
                                          << " is no properties sheet (a wizard has no tabs)";
        return;
    }
    if (!IsWindowEnabled(sheet)) {
        DriveViolation("win.drive.touch") << "Drive::SelectSheetPage: " << DescribeOwner(sheet) << " is disabled";
        return;
    }
    // The page is chosen by message and not by a click on a tab; the index counts from 0.
    SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    PumpPending();
}

// Looks for the command in the main frame's menu first and tries the toolbars only if the menu
// does not have it. A disabled menu item is therefore a violation even if a toolbar has an enabled
// button for the same command.
void Command(int commandId) {
    const HWND frame = MainFrame();
    if (frame == nullptr) {
        DriveViolation("win.drive.command") << "Drive::Command(" << commandId << "): there is no main frame";
        return;
    }
    if (!IsWindowEnabled(frame)) {
        DriveViolation("win.drive.command") << "Drive::Command(" << commandId << "): the main frame is disabled";
        return;
    }
    const HMENU menu = GetFrameMenu(frame);
    std::vector<HMENU> chain;
    if (menu != nullptr && MenuPath(menu, static_cast<UINT>(commandId), chain)) {
        // Sends what each popup would get if a user opened it, outermost first. Programs often
        // enable and disable their items in this handler, so the state test below must come after
        // it or it would read an old state.
        for (HMENU opened : chain) {
            SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(opened), 0);
        }
        if ((GetMenuState(menu, static_cast<UINT>(commandId), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0) {
            DriveViolation("win.drive.command") << "Drive::Command(" << commandId << "): the menu item is disabled";
            return;
        }
        // Posted and then pumped, so that the command is handled from the message queue like a
        // real menu choice. The zero high word marks it as coming from a menu.
        PostMessage(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(commandId), 0), 0);
        PumpPending();
        return;
    }
    for (HWND window : AllWindows()) {
        if (GetClassName(window) != TOOLBARCLASSNAME || GetTopLevelParent(window) != frame) continue;
        if (CToolBarCtrl(window).CommandToIndex(commandId) < 0) continue;
        // Only the first toolbar of this frame with the button is used, and ClickToolBarButton
        // reports it if it is hidden or disabled.
        ClickToolBarButton(window, commandId);
        return;
    }
    DriveViolation("win.drive.command") << "Drive::Command(" << commandId << "): no menu item or toolbar button of the main frame has it";
}

void Key(HWND window, int virtualKey, uint32_t modifiers) {
    const HWND target = KeyTarget(window);
    const bool alt = (modifiers & ModAlt) != 0;
    PressModifiers(target, modifiers);
    // VK_F1 + 9 is F10, which Windows sends as a system key even without Alt.
    const bool system = alt || virtualKey == VK_F1 + 9;
    PostKey(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, alt);
    // With Ctrl and one key, the queue holds Ctrl down, key down, key up, Ctrl up. All of it is
    // posted before the pump, so the handlers see a complete key stroke in order.
    PostKey(target, system ? WM_SYSKEYUP : WM_KEYUP, virtualKey, alt);
    ReleaseModifiers(target, modifiers);
    PumpPending();
}

// Leaves the key held until a matching KeyUp, for tests that need input in between. For a single
// stroke with modifiers use Key.
void KeyDown(HWND window, int virtualKey) {
    const HWND target = KeyTarget(window);
    // There is no modifiers parameter here, so the key state tells whether an earlier KeyDown is
    // holding Alt. Alt itself is a system key in any case.
    const bool alt = virtualKey == VK_MENU || GetKeyState(VK_MENU) < 0;
    PostKey(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, alt);
    PumpPending();
}

void KeyUp(HWND window, int virtualKey) {
    const HWND target = KeyTarget(window);
    const bool alt = virtualKey == VK_MENU || GetKeyState(VK_MENU) < 0;
    PostKey(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, alt);
    PumpPending();
}

void Char(HWND window, char16_t character) {
    // Posts the character by itself, with no key down or key up around it; the 1 is the repeat
    // count.
    PostMessage(KeyTarget(window), WM_CHAR, character, 1);
    PumpPending();
}

// Takes client coordinates of the given window, but the message may go elsewhere: the wheel goes
// to the window with the focus, and other messages go to the window that has captured the mouse.
void Mouse(HWND window, UINT message, int x, int y, uint32_t modifiers, int wheelDelta) {
    if (!IsWindow(window)) {
        DriveViolation("win.drive.touch") << "Drive::Mouse: the window is absent";
        return;
    }
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    // The cursor is moved first, so that a handler that asks for its position gets the same point
    // as the message carries.
    SetCursorPos(screen.x, screen.y);
    HWND target = window;
    POINT at{x, y};
    if (message == WM_MOUSEWHEEL) {
        if (GetFocus() != nullptr) target = GetFocus();
        // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates.
        at = screen;
    } else if (GetCapture() != nullptr && GetCapture() != window) {
        target = GetCapture();
        // The point is converted by way of the screen. If the window's client area starts at (100,
        // 100) and that of the capturing window at (90, 90), the point (5, 6) becomes (105, 106)
        // and then (15, 16).
        at = screen;
        ScreenToClient(target, &at);
    }
    WPARAM keys = 0;
    if ((modifiers & ModShift) != 0) keys |= MK_SHIFT;
    if ((modifiers & ModControl) != 0) keys |= MK_CONTROL;
    // A button counts as held if it is already down or if this message presses it. The release
    // lines below clear the bit again, because at that point the key state can still show the
    // button as down.
    if (GetKeyState(VK_LBUTTON) < 0 || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0 || message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0 || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK) keys |= MK_MBUTTON;
    if (message == WM_LBUTTONUP) keys &= ~MK_LBUTTON;
    if (message == WM_RBUTTONUP) keys &= ~MK_RBUTTON;
    if (message == WM_MBUTTONUP) keys &= ~MK_MBUTTON;
    // The wheel distance goes into the high word as a signed 16-bit value and the keys into the
    // low word. A delta of -120 with Ctrl held gives 0xFF88 above 0x0008.
    const WPARAM wParam = message == WM_MOUSEWHEEL
                              ? MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<int16_t>(wheelDelta)))
                              : keys;
    // The modifier keys go to the window with the focus, which need not be the one that gets the
    // mouse message. It is read once, so that press and release reach the same window.
    const HWND keyTarget = GetFocus() != nullptr ? GetFocus() : target;
    PressModifiers(keyTarget, modifiers);
    PostMessage(target, message, wParam, MakePointLParam(at.x, at.y));
    ReleaseModifiers(keyTarget, modifiers);
    PumpPending();
}

void Close(HWND window) {
    if (!IsWindow(window)) {
        DriveViolation("win.drive.touch") << "Drive::Close: the window is absent";
        return;
    }
    if (!IsWindowEnabled(window)) {
        DriveViolation("win.drive.touch") << "Drive::Close: " << DescribeOwner(window) << " is disabled";
        return;
    }
    // Asks the window to close as its close button would; the window's handler may refuse, so the
    // window can still exist after this call.
    PostMessage(window, WM_CLOSE);
    PumpPending();
}

void Resize(HWND window, int width, int height) {
    if (!IsWindow(window)) {
        DriveViolation("win.drive.touch") << "Drive::Resize: the window is absent";
        return;
    }
    // The flags make the call ignore the position 0, 0 and the null insert-after window, so only
    // the size changes.
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    PumpPending();
}

// Must be called before the action that opens the dialog. The script has to close the dialog
// itself; one left open is reported and ends with IDCANCEL.
void OnModal(int resourceId, std::function<void(HWND dialog)> script) {
    DriveState().modals.push_back(SModalScript{resourceId, std::move(script)});
}

void ExpectMessageBox(std::u16string_view textContains, int answer) {
    // The text is copied, because the caller's view may be gone by the time the box appears.
    DriveState().boxes.push_back(SExpectedBox{std::u16string(textContains), answer});
}

void AnswerPopupMenu(int command) { DriveState().popupMenus.push_back(command); }

void AnswerFileDialog(std::optional<std::u16string> path) { DriveState().fileAnswers.push_back(std::move(path)); }

void AnswerFolderDialog(std::optional<std::u16string> folder) {
    DriveState().folderAnswers.push_back(std::move(folder));
}

void AnswerColour(std::optional<COLORREF> colour) { DriveState().colourAnswers.push_back(colour); }

// Runs the program's own registered message loop until the condition holds or the given number of
// passes is used up, for work that PumpPending alone does not finish.
bool RunLoopUntil(std::function<bool()> done, int maxIterations) {
    CMessageLoop* loop = g_Module.GetMessageLoop();
    if (loop == nullptr) {
        DriveViolation("win.loop.none") << "Drive::RunLoopUntil: no message loop is registered with the module";
        return false;
    }
    SMessageState& state = MessageState();
    // The previous settings are kept and put back, so that a call made from within another
    // RunLoopUntil does not end the outer one's wait. They also replace the pointer to done, which
    // dies with this call.
    const SMessageState::SRunUntil saved = state.runUntil;
    state.runUntil = SMessageState::SRunUntil{};
    state.runUntil.active = true;
    state.runUntil.maxIterations = maxIterations;
    state.runUntil.check = RunUntilCheck;
    state.runUntil.context = &done;
    loop->Run();
    // Has to be read before the saved settings are put back over it.
    const bool capHit = state.runUntil.capHit;
    state.runUntil = saved;
    if (capHit) DriveViolation("win.loop.cap") << "Drive::RunLoopUntil: the condition did not hold within " << maxIterations << " passes";
    // The condition is asked once more, since the loop can also end for another reason, such as a
    // quit message. It must therefore be fit to be called again after it has been true.
    return done();
}

void PumpPending() {
    // Handles messages until none is left, including those posted by the handlers themselves. The
    // count is local, so a nested call from a modal script starts its own.
    for (int handled = 0; PumpOneMessage(); ++handled) {
        if (handled >= kPumpLimit) {
            DriveViolation("win.loop.endless") << "Drive::PumpPending: messages keep coming (" << kPumpLimit << " handled)";
            return;
        }
    }
}

void Scroll(HWND window, int bar, int code, int position) {
    if (!IsWindow(window)) {
        DriveViolation("win.drive.touch") << "Drive::Scroll: the window is absent";
        return;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
    // SB_HORZ and SB_VERT mean bars that belong to the window and show in its style, while SB_CTL
    // means that the window is itself a scroll bar control. Any other value counts as having no
    // bar.
    const bool hasBar = bar == SB_HORZ   ? (style & WS_HSCROLL) != 0
                        : bar == SB_VERT ? (style & WS_VSCROLL) != 0
                        : bar == SB_CTL  ? GetClassName(window) == WC_SCROLLBAR
                                         : false;
    if (!hasBar) {
        DriveViolation("win.drive.touch") << "Drive::Scroll: the " << GetClassName(window) << " window has no scroll bar "
                                          << bar;
        return;
    }
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) || !IsWindowEnabled(GetTopLevelParent(window))) {
        DriveViolation("win.drive.touch") << "Drive::Scroll: the " << GetClassName(window)
                                          << " window is hidden or disabled";
        return;
    }
    UserInput::Scroll(window, bar, code, position);
    PumpPending();
}

void Paint(HWND window) {
    // Paints only if some part of the window is waiting to be painted; use Repaint to force a full
    // drawing.
    UpdateWindow(window);
    PumpPending();
}

void Repaint(HWND window) {
    // Marks the whole client area as needing paint, with its background erased, so that the Paint
    // below has something to do.
    InvalidateRect(window, nullptr, TRUE);
    Paint(window);
}

const Record& Recorded() { return GetRecord(); }

// Returns a copy of the calls, so the result stays usable after ClearDcCalls.
std::vector<SDcCall> DcCalls(HWND window) { return RecordedDrawing().CallsOf(window); }

std::vector<SDcCall> DcCallsOf(HDC dc) { return RecordedDrawing().CallsOfDc(dc); }

void ClearDcCalls() { RecordedDrawing().Clear(); }

// The full qualification is needed: an unqualified call would find this very function and recurse
// without end.
void ResetRecord() { ::Platform::Win::ResetRecord(); }

std::u16string ClipboardText() {
    // Stays empty if the backend puts nothing in it, so a clipboard without text and one with an
    // empty text look the same to the caller.
    std::u16string text;
    GetBackend().GetClipboardText(text);
    return text;
}

}  // namespace Platform::Win::Drive
