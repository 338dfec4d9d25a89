/*
 * Implements a backend that needs no screen: the clipboard is a string in memory, launches and
 * drawing calls go into records, and no native event ever arrives. Each question for a person goes
 * to the installed responder if there is one, else it gets a fixed answer and a line on standard
 * error. The backend object and the responder pointer are both process-wide, so a responder
 * installed once also serves another backend that forwards its calls here.
 */
#include "Platform/Win/Backends/Null/NullBackend.h"

#include <cstdio>

#include "Platform/Win/Backends/Null/RecordingDc.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Common/Utf16.h"

namespace Platform::Win {
namespace {

// Not owned: whoever installs a responder keeps it alive until it is replaced or removed.
IHeadlessResponder* g_NullResponder = nullptr;

class CNullBackend final : public IBackend {
public:
    Backend Kind() const override { return Backend::Null; }

    bool SetClipboardText(std::u16string_view text) override {
        // Copied, since the view's characters belong to the caller and may be gone by the time the
        // text is read back.
        m_Clipboard.assign(text);
        return true;
    }
    bool GetClipboardText(std::u16string& text) override {
        text = m_Clipboard;
        return true;
    }

    bool LaunchProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) override {
        GetRecord().launched.push_back(spec);
        // No process exists, so the id is 0; the other fields of info are left as they were.
        if (info != nullptr) info->processId = 0;
        return true;
    }

    bool PumpNativeEvent() override { return false; }
    bool WaitForNativeEvent() override { return false; }

    void RunModal(HWND dialog, int resourceId) override {
        // Without a responder nothing happens here, and the dialog stays open for the caller to
        // deal with.
        if (g_NullResponder != nullptr) g_NullResponder->RunModal(dialog, resourceId);
    }
    void ModalLeftOpen(HWND dialog, int resourceId) override {
        if (g_NullResponder != nullptr) {
            g_NullResponder->ModalLeftOpen(dialog, resourceId);
            return;
        }
        // Only reports: this method returns nothing and does not close the dialog itself.
        fprintf(stderr, "Win: modal dialog %d has no answer; it ends with IDCANCEL\n", resourceId);
    }
    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override {
        // The responder's answer is returned as it is, with no line printed.
        if (g_NullResponder != nullptr) return g_NullResponder->AnswerMessageBox(owner, text, caption, type);
        const int answer = DefaultMessageBoxAnswer(type);
        fprintf(stderr, "Win: message box [%s] %s answered %d\n", Platform::Utf16ToUtf8(caption).c_str(),
                Platform::Utf16ToUtf8(text).c_str(), answer);
        return answer;
    }
    int TrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner) override {
        if (g_NullResponder != nullptr) return g_NullResponder->AnswerPopupMenu(menu, flags, at, owner);
        fprintf(stderr, "Win: popup menu has no answer; it is dismissed\n");
        return 0;
    }

    std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request) override {
        if (g_NullResponder != nullptr) return g_NullResponder->AnswerFileDialog(request);
        fprintf(stderr, "Win: %s dialog has no answer; it is cancelled\n", request.open ? "open" : "save");
        return std::nullopt;
    }
    std::optional<std::u16string> ShowFolderDialog(const FolderDialogRequest& request) override {
        if (g_NullResponder != nullptr) return g_NullResponder->AnswerFolderDialog(request);
        fprintf(stderr, "Win: folder dialog has no answer; it is cancelled\n");
        return std::nullopt;
    }
    std::optional<COLORREF> ShowColourDialog(const ColourDialogRequest& request) override {
        if (g_NullResponder != nullptr) return g_NullResponder->AnswerColourDialog(request);
        fprintf(stderr, "Win: colour dialog has no answer; it is cancelled\n");
        return std::nullopt;
    }

    // Drawing goes to the shared recording, not to a member, so it can be read without access to
    // this class.
    void Draw(const SDcCall& call) override { RecordedDrawing().Add(call); }

    void Misuse(std::string_view code, const std::string& text) override {
        if (g_NullResponder != nullptr) {
            g_NullResponder->Misuse(code, text);
            return;
        }
        // The qualified name runs the base version directly; an unqualified call would come back
        // to this override and recurse.
        IBackend::Misuse(code, text);
    }

private:
    std::u16string m_Clipboard;
};

}  // namespace

void IHeadlessResponder::Misuse(std::string_view code, const std::string& text) {
    fprintf(stderr, "Win: %.*s: %s\n", static_cast<int>(code.size()), code.data(), text.c_str());
}

// Having no value means cancelled, so a responder that expects no choosers need not override these
// three; unlike the case with no responder, nothing is printed.
std::optional<std::u16string> IHeadlessResponder::AnswerFileDialog(const FileDialogRequest&) { return std::nullopt; }

std::optional<std::u16string> IHeadlessResponder::AnswerFolderDialog(const FolderDialogRequest&) {
    return std::nullopt;
}

std::optional<COLORREF> IHeadlessResponder::AnswerColourDialog(const ColourDialogRequest&) { return std::nullopt; }

// Returning the previous responder lets nested users put it back when they finish.
IHeadlessResponder* SetHeadlessResponder(IHeadlessResponder* responder) {
    IHeadlessResponder* previous = g_NullResponder;
    g_NullResponder = responder;
    return previous;
}

IHeadlessResponder* GetHeadlessResponder() { return g_NullResponder; }

IBackend& GetNullBackend() {
    // Built on the first call, so it is ready even during another file's static initialisation.
    // The one object lasts until the program ends, and its clipboard text survives a change of
    // backend.
    static CNullBackend backend;
    return backend;
}

}  // namespace Platform::Win
