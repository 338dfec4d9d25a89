#pragma once
// The backend behind the window model: it shows the model (or not), brings
// native events in, and answers what only a person could answer (modal
// dialogs, message boxes, popup menus).  The model stays the source of
// truth; a backend mirrors it.
//
// The null backend keeps everything as data and never waits: modal dialogs,
// boxes and menus are answered by the headless responder that a test
// installs (Drive), and launches are recorded.  It is the backend until
// InitBackend chooses another.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Win/System/Process.h"
#include "Platform/Win/Ui/CommonDialogs/DialogRequests.h"
#include "Platform/Win/Ui/Gdi/DcCall.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

enum class Backend { Null, Wx };

// What changed in a window, for backends that mirror it.
enum WindowChange : uint32_t {
    WindowChangeCreated = 0x1,
    WindowChangeDestroyed = 0x2,
    WindowChangePlacement = 0x4,
    WindowChangeStyle = 0x8,
    WindowChangeText = 0x10,
    WindowChangeControl = 0x20,
    WindowChangeFocus = 0x40,
    WindowChangeIcon = 0x80,  // WM_SETICON, big or small
};

// What changed in a menu (MenuChanged).  `position` names the item in that
// menu; -1 for the menu itself (created, destroyed).
enum MenuChange : uint32_t {
    MenuChangeCreated = 0x1,
    MenuChangeDestroyed = 0x2,
    MenuChangeInserted = 0x4,  // appended or inserted
    MenuChangeRemoved = 0x8,
    MenuChangeText = 0x10,
    MenuChangeGreyed = 0x20,
    MenuChangeChecked = 0x40,
};

// What changed about the cursor (CursorChanged).
enum CursorChange : uint32_t {
    CursorChangeShape = 0x1,
    CursorChangePosition = 0x2,
    CursorChangeShowCount = 0x4,
    CursorChangeClip = 0x8,
};

// What happened to a bitmap, an image list or a memory DC.
enum GdiChange : uint32_t {
    GdiChangeCreated = 0x1,
    GdiChangeDeleted = 0x2,
    GdiChangePixels = 0x4,    // bitmaps: drawn into
    GdiChangeImages = 0x8,    // image lists: images added
    GdiChangeSelected = 0x10, // memory DCs: another bitmap selected
};

// What changed in a property-grid cell or a property-list item.
enum CellChange : uint32_t {
    CellChangeKind = 0x1,
    CellChangeChoices = 0x2,
    CellChangeEnabled = 0x4,
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual Backend Kind() const = 0;

    virtual bool SetClipboardText(std::u16string_view text) = 0;
    virtual bool GetClipboardText(std::u16string& text) = 0;

    // Starts (or records) a program whose description the caller has checked.
    virtual bool LaunchProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) = 0;

    // Handles pending native events; true when one brought a message or a
    // quit, false when none did (or none was pending).  Never waits.
    virtual bool PumpNativeEvent() = 0;
    // Waits until a native event may be pending; false when none can ever
    // come (headless), so a nested loop must not wait.
    virtual bool WaitForNativeEvent() = 0;

    // A modal dialog has been initialised and shown: the headless backend
    // runs its script here; a windowed one returns at once.
    virtual void RunModal(HWND dialog, int resourceId) = 0;
    // A modal dialog is still open and nothing more can end it.
    virtual void ModalLeftOpen(HWND dialog, int resourceId) = 0;
    virtual int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) = 0;
    // The command chosen from the popup menu, 0 when dismissed.
    virtual int TrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner) = 0;
    // The common dialogs: the choice, none when cancelled.
    virtual std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::u16string> ShowFolderDialog(const FolderDialogRequest& request) = 0;
    virtual std::optional<COLORREF> ShowColourDialog(const ColourDialogRequest& request) = 0;

    virtual void WindowChanged(HWND window, uint32_t what) {
        (void)window;
        (void)what;
    }
    // Each of these is sent after the model changed.
    virtual void MenuChanged(HMENU menu, int position, uint32_t what) {
        (void)menu;
        (void)position;
        (void)what;
    }
    virtual void CursorChanged(uint32_t what) { (void)what; }
    // The size of the screen the windows are shown on; false for none (the
    // window model then has a screen of its own).
    virtual bool GetScreenSize(int* width, int* height) {
        (void)width;
        (void)height;
        return false;
    }
    // The active (foreground) top-level window, null for none.
    virtual void ActiveWindowChanged(HWND window) { (void)window; }
    // The window holding the mouse capture, null for none.
    virtual void CaptureChanged(HWND window) { (void)window; }
    virtual void BitmapChanged(HBITMAP bitmap, uint32_t what) {
        (void)bitmap;
        (void)what;
    }
    virtual void ImageListChanged(HIMAGELIST list, uint32_t what) {
        (void)list;
        (void)what;
    }
    virtual void MemoryDcChanged(HDC dc, uint32_t what) {
        (void)dc;
        (void)what;
    }
    // A property-grid cell (row, column) or a property-list item (its
    // handle as `row`, column -1).
    virtual void CellChanged(HWND control, intptr_t row, int column, uint32_t what) {
        (void)control;
        (void)row;
        (void)column;
        (void)what;
    }
    // Where a windowed backend shows the tree's item (its row, or its label
    // with textOnly), in the tree's client coordinates; false when it does
    // not show it (the item folded away, or no widget), and the model's own
    // layout answers.
    virtual bool ShownTreeItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT* rect) {
        (void)tree;
        (void)item;
        (void)textOnly;
        (void)rect;
        return false;
    }
    // Drawing on the window ended (EndPaint, or ReleaseDC of its DC): a
    // windowed backend shows what was drawn before the call returns.
    virtual void WindowPainted(HWND window) { (void)window; }
    // ShowOnScreenNow: a windowed backend brings the window, drawn, to the
    // screen before it returns.
    virtual void ShowOnScreenNow(HWND window) { (void)window; }
    // A message or a quit was posted: a backend waiting in
    // WaitForNativeEvent returns.  May be called from another thread.
    virtual void WakeUp() {}

    // Whether the native keyboard says which character a key typed (its
    // layout's); TranslateMessage then makes WM_CHAR from TypedCharacter
    // instead of from the key.
    virtual bool TypesCharacters() const { return false; }
    // The character the native key-down typed, 0 for none; asked once per
    // key-down that TranslateMessage sees (a key taken by an accelerator is
    // never translated, so it types nothing).
    virtual char16_t TypedCharacter(const MSG& keyDown) {
        (void)keyDown;
        return 0;
    }

    // Ends what InitBackend started (the backend is replaced by the null one
    // after this).
    virtual void Shutdown() {}

    // A drawing call with the DC's state (the headless backend records it).
    virtual void Draw(const SDcCall& call) { (void)call; }

    // Code misused the window system (a selected object deleted, bits too
    // short for their image, ...); the call has been refused.  Windowed
    // backends write it to standard error; the headless one hands it to its
    // responder (Drive fails the test with it).
    virtual void Misuse(std::string_view code, const std::string& text);
};

// Chooses the backend; false when it cannot start (the null backend always
// can), with the reason on standard error.  Shutting down returns to the
// null backend.
bool InitBackend(Backend kind, int argc = 0, char** argv = nullptr);

// Starts a backend: the backend, or null with the reason in `error`.
using BackendFactory = IBackend* (*)(int argc, char** argv, std::string* error);
// Backends linked into the program register themselves here (the windowed
// one lives in a library of its own, so the window model links no toolkit).
void RegisterBackend(Backend kind, BackendFactory factory);
// Puts a backend in place as it is, with no start-up (tests wrap the null
// backend to watch what it is told); null returns to the null backend.
// Answers the previous one.
IBackend* UseBackend(IBackend* backend);
void ShutdownBackend();
Backend CurrentBackend();
IBackend& GetBackend();

// Records a misuse (GetRecord().errors) and tells the backend.
void ReportMisuse(std::string_view code, std::string text);

// The answer of a box that nobody answers: IDOK for an OK-only box, else
// IDCANCEL.
int DefaultMessageBoxAnswer(UINT type);

}  // namespace Platform::Win
