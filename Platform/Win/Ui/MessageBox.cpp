#include "Platform/Win/Ui/MessageBox.h"

#include <string>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/Record.h"

namespace Platform::Win {

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    // Copies: the answer may come from code that changes the caller's texts.
    const std::u16string shownText(text);
    const std::u16string shownCaption(caption);
    const int answer = GetBackend().ShowMessageBox(owner, shownText, shownCaption, type);
    GetRecord().messageBoxes.push_back(ShownBox{owner, shownText, shownCaption, type, answer});
    return answer;
}

}  // namespace Platform::Win
