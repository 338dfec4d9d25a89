#include "Platform/Win/Backends/Backend.h"

#include "Platform/Win/Backends/Null/NullBackend.h"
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

int DefaultMessageBoxAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL; }

}  // namespace Platform::Win
