#pragma once
// Tw::CWStr: a UTF-16 string for the window-system side, with conversions
// from and to the library's UTF-8 strings.

#include <cstdint>
#include <string>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CWStr : public std::u16string {
public:
    CWStr() = default;
    explicit CWStr(uint32_t capacity) { reserve(capacity); }
    CWStr(const char* utf8) { AssignUtf8(utf8); }  // NOLINT: implicit by design
    CWStr(const CStr& utf8) { AssignUtf8(utf8.c_str(), utf8.GetLength()); }  // NOLINT
    CWStr(const char16_t* wide) { if (wide != nullptr) std::u16string::assign(wide); }  // NOLINT
    CWStr(const std::u16string& other) : std::u16string(other) {}  // NOLINT

    CWStr& operator=(const char16_t* wide);
    CWStr& operator=(const std::u16string& other) { std::u16string::assign(other); return *this; }
    CWStr& operator=(const char* utf8) { AssignUtf8(utf8); return *this; }
    CWStr& operator=(const CStr& utf8) { AssignUtf8(utf8.c_str(), utf8.GetLength()); return *this; }
    CWStr& operator+=(const char16_t* wide) { if (wide != nullptr) append(wide); return *this; }
    CWStr& operator+=(const std::u16string& other) { append(other); return *this; }

    // Replaces the text with the UTF-16 form of count UTF-8 bytes.
    void AssignUtf8(const char* source, uint32_t count);
    void AssignUtf8(const char* source);

    // Wide printf; the string does not grow beyond its capacity.  "%ls"
    // takes a wchar_t text, as the platform's wide formatter does.
    void AppendFormat(const wchar_t* format, ...);
    void Format(const wchar_t* format, ...);

    CStr ToUtf8() const;
};

}  // namespace Tw
