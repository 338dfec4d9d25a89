#pragma once
// Tw::CWStr: a UTF-16 string for the window-system side, with conversions
// from and to the library's UTF-8 strings.
//
// Its capacity (in UTF-16 units) grows by CStr's rule: a request of n units
// gives exactly n rounded up to a multiple of 8, whatever the standard
// string below allocates, so Format and AppendFormat fill exactly what the
// caller reserved.

#include <cstdint>
#include <string>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CWStr : public std::u16string {
public:
    CWStr() = default;
    explicit CWStr(uint32_t capacity) { Reserve(capacity); }
    CWStr(const char* utf8) { AssignUtf8(utf8); }  // NOLINT: implicit by design
    CWStr(const CStr& utf8) { AssignUtf8(utf8.c_str(), utf8.GetLength()); }  // NOLINT
    CWStr(const char16_t* wide) { *this = wide; }  // NOLINT
    CWStr(const std::u16string& other) : std::u16string(other) { FitCapacity(); }  // NOLINT

    CWStr& operator=(const char16_t* wide);
    CWStr& operator=(const std::u16string& other) {
        std::u16string::assign(other);
        FitCapacity();
        return *this;
    }
    CWStr& operator=(const char* utf8) { AssignUtf8(utf8); return *this; }
    CWStr& operator=(const CStr& utf8) { AssignUtf8(utf8.c_str(), utf8.GetLength()); return *this; }
    CWStr& operator+=(const char16_t* wide) {
        if (wide != nullptr) append(wide);
        FitCapacity();
        return *this;
    }
    CWStr& operator+=(const std::u16string& other) {
        append(other);
        FitCapacity();
        return *this;
    }

    // Room for n units including the terminator: nothing when the capacity
    // is at least n, else exactly n rounded up to a multiple of 8.
    void Reserve(uint32_t n);
    // The units the text and its terminator may fill (0 before any growth).
    uint32_t GetCapacity() const { return m_Capacity; }

    // Replaces the text with the UTF-16 form of count UTF-8 bytes.
    void AssignUtf8(const char* source, uint32_t count);
    void AssignUtf8(const char* source);

    // Wide printf; the string does not grow beyond its capacity.  "%ls"
    // takes a wchar_t text, as the platform's wide formatter does.
    void AppendFormat(const wchar_t* format, ...);
    void Format(const wchar_t* format, ...);

    CStr ToUtf8() const;

private:
    // Grows the capacity by the rule when the text (changed through the
    // standard string's own operations too) needs more.
    void FitCapacity() {
        if (size() + 1 > m_Capacity) Reserve(static_cast<uint32_t>(size() + 1));
    }

    uint32_t m_Capacity = 0;
};

}  // namespace Tw
