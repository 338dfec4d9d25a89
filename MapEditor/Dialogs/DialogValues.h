#pragma once
// The values the map dialogs show and read back as texts: numbers read with
// the C library's leading-number rules (text without a leading number gives
// 0) in every locale, floats shown with two decimals, the player choices,
// and the dialogs' small text helpers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Editor {

// The leading decimal number: blanks, an optional sign, digits; 0 when there
// are none, clamped to the 32-bit range.
int32_t LeadingInteger(std::u16string_view text);
int32_t LeadingInteger(std::string_view text);
// The leading floating-point number ("1.5e3", "-.5"); 0 when there is none
// or it is not finite.
double LeadingDouble(std::u16string_view text);

// "%.2f", with a point whatever the locale.
std::u16string FormatFixed2(double value);
std::u16string FormatDecimal(int64_t value);

// The text without the blanks (spaces and tabs) at its ends.
std::u16string TrimBlanks(std::u16string_view text);
// The first `maxChars` characters.
std::u16string LimitChars(std::u16string_view text, size_t maxChars);
// Whether the text begins with the prefix, ignoring ASCII case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// The nine choices "0" to "8" of a player list.
const std::vector<std::u16string>& PlayerChoices();
// "0" to "n".
std::vector<std::u16string> NumberChoices(int32_t last);

// The most entries a list takes from a count the map's scripts give: more
// are cut (and logged under the name).
inline constexpr int32_t kMaxScriptListEntries = 10000;
int32_t CapScriptCount(int64_t count, const char* what);

}  // namespace Editor
