#include "Platform/Win/Backends/Backend.h"

#include <cstdio>

#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

IBackend* g_ActiveBackend = nullptr;

}  // namespace

bool InitBackend(Backend kind, int /*argc*/, char** /*argv*/) {
    switch (kind) {
        case Backend::Null:
            g_ActiveBackend = &GetNullBackend();
            return true;
        case Backend::Wx:
            // The windowed backend is not part of this build.
            return false;
    }
    return false;
}

void ShutdownBackend() { g_ActiveBackend = nullptr; }

Backend CurrentBackend() { return GetBackend().Kind(); }

IBackend& GetBackend() { return g_ActiveBackend != nullptr ? *g_ActiveBackend : GetNullBackend(); }

void IBackend::Misuse(std::string_view code, const std::string& text) {
    fprintf(stderr, "Win: %.*s: %s\n", static_cast<int>(code.size()), code.data(), text.c_str());
}

void ReportMisuse(std::string_view code, std::string text) {
    GetRecord().errors.push_back(UiError{std::string(code), text});
    GetBackend().Misuse(code, text);
}

int DefaultMessageBoxAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL; }

}  // namespace Platform::Win
