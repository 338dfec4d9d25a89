#pragma once
// Message boxes as a dialog of our own: the caption, the text and exactly
// the buttons the type names (MB_OK ... MB_RETRYCANCEL), answered with
// their IDOK ... IDNO codes.  It runs in a nested loop of ours with its
// owner disabled (posted messages are still handled), never in wx's modal
// loop.  The close box answers IDCANCEL where a Cancel button exists, IDOK
// for an OK-only box, and is missing otherwise.

#include <string_view>

#include "Platform/Win/Ui/Types.h"

class wxWindow;

namespace Platform::Win::Wx {

int RunMessageBox(wxWindow* owner, std::u16string_view text, std::u16string_view caption, UINT type);

}  // namespace Platform::Win::Wx
