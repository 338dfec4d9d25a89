#pragma once
// UTF-8 <-> UTF-16 conversion, the one converter of the program (the
// foundation library forwards to it).  Ill-formed input is replaced by
// U+FFFD, as the system converter does, so a conversion never fails.

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
// The offset of the first ill-formed sequence of the text (what
// Utf8ToUtf16 would replace), npos when the text is well-formed.
size_t FindIllFormedUtf8(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// For formatters that work on wchar_t (UTF-32 on Linux).
std::wstring Utf16ToWide(std::u16string_view utf16);
std::u16string WideToUtf16(std::wstring_view wide);

}  // namespace Platform
