/*
 * Keeps one process-wide pointer to the backend in use, where null means the null backend, so
 * GetBackend has an object to return at any time. InitBackend and UseBackend set the pointer and
 * ShutdownBackend clears it. The windowed backend is reached through a factory, which must be
 * registered before InitBackend asks for it.
 */
#include "Platform/Win/Backends/Backend.h"

#include <cstdio>

#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

IBackend* g_ActiveBackend = nullptr;
BackendFactory g_WxFactory = nullptr;

}  // namespace

void RegisterBackend(Backend kind, BackendFactory factory) {
    if (kind == Backend::Wx) g_WxFactory = factory;
}

// Neither backend is started, shut down or deleted here; passing the answer back later restores
// the earlier state, null included.
IBackend* UseBackend(IBackend* backend) {
    IBackend* previous = g_ActiveBackend;
    g_ActiveBackend = backend;
    return previous;
}

bool InitBackend(Backend kind, int argc, char** argv) {
    switch (kind) {
        case Backend::Null:
            ShutdownBackend();
            g_ActiveBackend = &GetNullBackend();
            return true;
        case Backend::Wx: {
            if (g_WxFactory == nullptr) {
                fprintf(stderr, "Win: the windowed backend is not linked into this program\n");
                return false;
            }
            // A repeated start keeps the running backend and ignores the new arguments.
            if (g_ActiveBackend != nullptr && g_ActiveBackend->Kind() == Backend::Wx) return true;
            std::string error;
            IBackend* started = g_WxFactory(argc, argv, &error);
            if (started == nullptr) {
                fprintf(stderr, "Win: the windowed backend cannot start: %s\n", error.c_str());
                return false;
            }
            g_ActiveBackend = started;
            return true;
        }
    }
    return false;
}

void ShutdownBackend() {
    IBackend* active = g_ActiveBackend;
    // Cleared before Shutdown runs, because a backend may delete itself there and calls made
    // meanwhile must find the null backend.
    g_ActiveBackend = nullptr;
    if (active != nullptr) active->Shutdown();
}

Backend CurrentBackend() { return GetBackend().Kind(); }

IBackend& GetBackend() { return g_ActiveBackend != nullptr ? *g_ActiveBackend : GetNullBackend(); }

void IBackend::Misuse(std::string_view code, const std::string& text) {
    // A string_view need not end in a zero, so the length is passed as the precision.
    fprintf(stderr, "Win: %.*s: %s\n", static_cast<int>(code.size()), code.data(), text.c_str());
}

void ReportMisuse(std::string_view code, std::string text) {
    GetRecord().errors.push_back(UiError{std::string(code), text});
    GetBackend().Misuse(code, text);
}

// The mask drops icon and default-button bits: MB_OK with MB_ICONERROR still gives IDOK, while
// MB_YESNO gives IDCANCEL.
int DefaultMessageBoxAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL; }

}  // namespace Platform::Win
