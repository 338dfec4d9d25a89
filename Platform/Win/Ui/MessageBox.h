#pragma once
// Message boxes.  The backend answers (the headless one from the test's
// script); every box is recorded with its answer (Record::messageBoxes).

#include <string_view>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

}  // namespace Platform::Win
