#pragma once
// Character and word tests shared by the effect readers (preprocessor,
// lexer, usage scan) and the effect's own name lookups.  ASCII only and
// independent of the C locale, as effect files are.

#include <cstddef>
#include <string_view>

namespace Platform::Gfx::Fx::Text {

inline bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// Equal but for the case of ASCII letters ("SkyDome.FX" and "skydome.fx").
inline bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace Platform::Gfx::Fx::Text
