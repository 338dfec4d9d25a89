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
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual Backend Kind() const = 0;

    virtual bool SetClipboardText(std::u16string_view text) = 0;
    virtual bool GetClipboardText(std::u16string& text) = 0;

    // Starts (or records) a program whose description the caller has checked.
    virtual bool LaunchProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) = 0;

    // Handles one pending native event; false when there is none.  Never
    // waits.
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

    // A drawing call with the DC's state (the headless backend records it).
    virtual void Draw(const SDcCall& call) { (void)call; }

    // Code misused the window system (a selected object deleted, bits too
    // short for their image, ...); the call has been refused.  Windowed
    // backends write it to standard error; the headless one hands it to its
    // responder (Drive fails the test with it).
    virtual void Misuse(std::string_view code, const std::string& text);
};

// Chooses the backend; false when it cannot start (the null backend always
// can).  Shutting down returns to the null backend.
bool InitBackend(Backend kind, int argc = 0, char** argv = nullptr);
void ShutdownBackend();
Backend CurrentBackend();
IBackend& GetBackend();

// Records a misuse (GetRecord().errors) and tells the backend.
void ReportMisuse(std::string_view code, std::string text);

// The answer of a box that nobody answers: IDOK for an OK-only box, else
// IDCANCEL.
int DefaultMessageBoxAnswer(UINT type);

}  // namespace Platform::Win
