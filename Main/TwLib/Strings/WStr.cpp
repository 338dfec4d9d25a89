/*
 * Keeps the UTF-16 string's own capacity figure in step with its text, and converts and formats
 * into it. Assignments replace the standard string's text and then let FitCapacity raise the
 * figure if needed. Formatting goes through a temporary wchar_t buffer sized by that figure, so a
 * caller must reserve room first.
 */
#include "TwLib/Strings/WStr.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

#include "TwLib/Memory/Memory.h"
#include "TwLib/Strings/Utf.h"

namespace Tw {

CWStr& CWStr::operator=(const char16_t* wide) {
    if (wide == nullptr) {
        clear();
        return *this;
    }
    // Through a copy: the source may lie inside this string.
    const std::u16string copy(wide);
    std::u16string::assign(copy);
    FitCapacity();
    return *this;
}

void CWStr::Reserve(uint32_t n) {
    if (m_Capacity >= n) return;
    const uint64_t rounded = (uint64_t{n} + 7u) & ~uint64_t{7};
    // Requests from 0x7FFFFFF9 on round to 0x80000000 and are refused.
    if (rounded > 0x7FFFFFF8u) ThrowOutOfMemory(static_cast<size_t>(rounded) * sizeof(char16_t));
    reserve(static_cast<size_t>(rounded));
    // Set only after reserve has succeeded, so an exception leaves the old figure standing.
    m_Capacity = static_cast<uint32_t>(rounded);
}

void CWStr::AssignUtf8(const char* source, uint32_t count) {
    if (source == nullptr) {
        clear();
        return;
    }
    std::u16string::assign(Utf8ToUtf16(std::string_view(source, count)));
    FitCapacity();
}

void CWStr::AssignUtf8(const char* source) {
    AssignUtf8(source, source != nullptr ? static_cast<uint32_t>(strlen(source)) : 0);
}

namespace {
void AppendFormatV(CWStr& s, const wchar_t* format, va_list args) {
    if (format == nullptr) return;
    const size_t oldLength = s.size();
    const size_t capacity = s.GetCapacity();
    if (capacity <= oldLength + 1) return;
    const size_t room = capacity - oldLength;  // includes the terminator
    // The elements start as zero, so the length search after a cut output finds an end.
    std::vector<wchar_t> buffer(room);
    const int written = vswprintf(buffer.data(), room, format, args);
    // vswprintf answers -1 when the output was cut; keep what fits then.
    const size_t units = written >= 0 ? static_cast<size_t>(written) : wcsnlen(buffer.data(), room - 1);
    std::u16string utf16 = WideToUtf16(std::wstring_view(buffer.data(), units));
    // Where wchar_t has 32 bits, a character beyond U+FFFF turns into two units, so the converted
    // text can be longer than the room.
    if (utf16.size() > room - 1) utf16.resize(room - 1);
    s.append(utf16);
}
}  // namespace

void CWStr::AppendFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(*this, format, args);
    va_end(args);
}

void CWStr::Format(const wchar_t* format, ...) {
    // Only the text goes; m_Capacity stays and decides how much of the output is kept.
    clear();
    va_list args;
    va_start(args, format);
    AppendFormatV(*this, format, args);
    va_end(args);
}

CStr CWStr::ToUtf8() const { return CStr(static_cast<const std::u16string&>(*this)); }

}  // namespace Tw
