/*
 * Converts between the texts in dialog fields and the numbers behind them, and builds the number
 * lists the dialogs offer. UTF-16 input is first cut down to its leading ASCII part, then parsed
 * without regard to the locale. Text that gives no number reads as 0 instead of reporting an
 * error, so callers cannot tell it from a typed 0.
 */
#include "MapEditor/Dialogs/DialogValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "TwLib/Log/LogWriter.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {
namespace {

bool DialogValueIsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The ASCII characters of the text up to the first other one (numbers are
// ASCII); the rest cannot be part of a number.
std::string DialogValueAscii(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(std::min<size_t>(text.size(), 512));
    for (char16_t c : text) {
        // The cap bounds the work on very long input; characters past the first 512 are ignored.
        if (c >= 0x80 || ascii.size() >= 512) break;
        ascii.push_back(static_cast<char>(c));
    }
    return ascii;
}

}  // namespace

int32_t LeadingInteger(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && DialogValueIsBlank(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    bool any = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        any = true;
        // Capping at 2^40 keeps value * 10 from overflowing 64 bits on long digit runs, yet lies
        // far above the 32-bit range, so the final clamp still gives the right limit:
        // "99999999999" ends as 2147483647.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 40);
    }
    if (!any) return 0;
    if (negative) value = -value;
    // Clamped after the sign is applied, so that -2147483648 can be reached.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t LeadingInteger(std::u16string_view text) { return LeadingInteger(DialogValueAscii(text)); }

double LeadingDouble(std::u16string_view text) {
    const std::string ascii = DialogValueAscii(text);
    size_t at = 0;
    while (at < ascii.size() && DialogValueIsBlank(static_cast<unsigned char>(ascii[at]))) ++at;
    bool negative = false;
    if (at < ascii.size() && (ascii[at] == '+' || ascii[at] == '-')) {
        negative = ascii[at] == '-';
        ++at;
    }
    // from_chars takes no sign of its own but the minus, and no "inf"/"nan"
    // should count: only digits and a point may start the number.
    if (at >= ascii.size() || !((ascii[at] >= '0' && ascii[at] <= '9') || ascii[at] == '.')) return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), value);
    // Text after the number is ignored, so "12.5abc" gives 12.5. A lone "." or an out-of-range
    // "1e999" reports an error and gives 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

std::u16string FormatFixed2(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // Reached when the digits do not fit the 64 characters, as with 1e70.
    if (result.ec != std::errc()) return u"0.00";
    return Tw::Utf8ToUtf16(std::string(text, result.ptr));
}

std::u16string FormatDecimal(int64_t value) { return Tw::Utf8ToUtf16(std::to_string(value)); }

std::u16string TrimBlanks(std::u16string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t')) ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t')) --last;
    // For text of blanks only, first has met last and the result is empty.
    return std::u16string(text.substr(first, last - first));
}

std::u16string LimitChars(std::u16string_view text, size_t maxChars) {
    // Counts UTF-16 units, not bytes.
    return std::u16string(text.substr(0, std::min(text.size(), maxChars)));
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    // Must come first, as the loop indexes the text by the prefix's length. An empty prefix always
    // matches.
    if (prefix.size() > text.size()) return false;
    // Only A to Z are folded; other letters must match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

const std::vector<std::u16string>& PlayerChoices() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::u16string> choices = NumberChoices(8);
    return choices;
}

std::vector<std::u16string> NumberChoices(int32_t last) {
    std::vector<std::u16string> choices;
    // Includes the last number itself; a negative one gives an empty list.
    for (int32_t i = 0; i <= last; ++i) choices.push_back(FormatDecimal(i));
    return choices;
}

int32_t CapScriptCount(int64_t count, const char* what) {
    if (count <= 0) return 0;
    // Compared while still 64 bits wide, so a huge count cannot wrap in the narrowing below: 12000
    // is logged and becomes 10000.
    if (count > kMaxScriptListEntries) {
        Tw::LogPrintf("%s: %lld entries asked, the first %d taken.\n", what, static_cast<long long>(count),
                      kMaxScriptListEntries);
        return kMaxScriptListEntries;
    }
    return static_cast<int32_t>(count);
}

}  // namespace Editor
