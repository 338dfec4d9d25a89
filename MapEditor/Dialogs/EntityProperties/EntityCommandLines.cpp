/*
 * Reads and writes the numbers in script command lines by matching them against fixed patterns. A
 * line is compared with the pattern's text before its first "%i", and the number behind it is
 * parsed by a small scanf-like reader; formatting goes the other way. The two value functions add
 * what a dialog shows when a line does not match.
 */
#include "MapEditor/Dialogs/EntityProperties/EntityCommandLines.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Editor {
namespace {

bool CommandIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int CommandDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 lies above every base used here, so the digit loop stops at any other character.
    return 99;
}

// "%i" at the start of the text: blanks, a sign, then a number in the base
// its prefix gives.  False without digits.
bool ReadScanfInteger(std::string_view text, int32_t& value) {
    size_t at = 0;
    while (at < text.size() && CommandIsSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int base = 10;
    bool any = false;
    if (at < text.size() && text[at] == '0') {
        // A lone 0 is a number; "0x" needs a hexadecimal digit behind it.
        any = true;
        ++at;
        base = 8;
        // The x is skipped only with a digit behind it: "0x1F" gives 31, while "0xg" stops at the
        // x and gives 0, and "08" gives 0 as 8 is no octal digit.
        if (at + 1 < text.size() && (text[at] == 'x' || text[at] == 'X') && CommandDigitValue(text[at + 1]) < 16) {
            base = 16;
            ++at;
        }
    }
    int64_t number = 0;
    for (; at < text.size() && CommandDigitValue(text[at]) < base; ++at) {
        any = true;
        // Holding the value at 2^40 keeps long digit runs from overflowing 64 bits, yet stays far
        // enough above the 32-bit range for the clamp below to give its limit.
        number = std::min<int64_t>(number * base + CommandDigitValue(text[at]), int64_t{1} << 40);
    }
    if (!any) return false;
    if (negative) number = -number;
    value = static_cast<int32_t>(
        std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return true;
}

}  // namespace

bool ReadCommandNumber(std::string_view text, std::string_view pattern, int32_t& value) {
    const size_t marker = pattern.find("%i");
    if (marker == std::string_view::npos) return false;
    const std::string_view literal = pattern.substr(0, marker);
    if (text.substr(0, literal.size()) != literal) return false;
    return ReadScanfInteger(text.substr(literal.size()), value);
}

std::string FormatCommand(std::string_view pattern, int32_t first, int32_t second) {
    std::string text;
    int used = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern.compare(at, 2, "%i") == 0) {
            // The first marker takes first, each later one second.
            text += std::to_string(used++ == 0 ? first : second);
            ++at;
            continue;
        }
        text.push_back(pattern[at]);
    }
    return text;
}

int32_t ResourceAmountOf(std::string_view commandLine, int32_t liveAmount) {
    if (commandLine.empty()) return liveAmount;
    int32_t amount = 0;
    return ReadCommandNumber(commandLine, kResourceAmountCommand, amount) ? amount : kDefaultResourceAmount;
}

int32_t UpgradeLevelOf(std::string_view commandLine) {
    int32_t level = 0;
    return ReadCommandNumber(commandLine, kUpgradeLevelCommand, level) ? level : 0;
}

}  // namespace Editor
