// Static texts and frames, and scroll bars (size grips): plain windows.
#include "Platform/Win/Ui/ControlStates.h"

namespace Platform::Win {
namespace {

const bool g_StaticClassesRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_STATIC, DefWindowProcOf, nullptr, nullptr});
    RegisterWindowClass(SWindowClass{WC_SCROLLBAR, DefWindowProcOf, nullptr, nullptr});
    return true;
}();

}  // namespace
}  // namespace Platform::Win
