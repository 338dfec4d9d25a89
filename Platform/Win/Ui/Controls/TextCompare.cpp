/*
 * Orders two strings without regard to case, by UTF-16 unit and not by locale.
 */
#include "Platform/Win/Ui/ControlStates.h"

namespace Platform::Win {
namespace {

// Lower case for ASCII and the Latin-1 letters.
char16_t FoldCase(char16_t c) {
    // 0xD7 is the multiplication sign, a gap among the capitals.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
    return c;
}

}  // namespace

int CompareTextNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter string comes first: "Tool" before "toolbar".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace Platform::Win
