/*
 * Compares Tw::ParseFloatText with the C runtime's strtod_l over one table of texts. Both sides
 * reduce a text to a string: the decimal form of the double's 64 bits when it is read, or the
 * error message when it is refused, so one comparison covers values and failures alike. No
 * expected result is written down, so a new case is just another text in the table.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;

// The C runtime's reading of a float text, with the reader's checks: what
// every text must still give.
std::string ReferenceFloat(const char* text) {
    // The "C" locale keeps '.' as the decimal point whatever locale the process runs in; it is
    // created once and reused.
    static locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text, &end, classic);
    // Only overflow is refused: 1e400 gives ERANGE with infinity. "inf" sets no ERANGE, and 1e-400
    // underflows to zero, so both go on.
    if (errno == ERANGE && std::isinf(value)) return "Invalid float number!";
    for (const char* p = end; *p != '\0'; ++p) {
        // For "f" or "" nothing is converted and end stays at the start, so the text passes as 0;
        // "-" fails here on its own sign.
        if (!(*p >= 1 && *p <= 32) && *p != 'f' && *p != 'F') return "Invalid float number!";
    }
    uint64_t bits = 0;
    // Comparing bits tells -0 from 0 and lets a NaN match itself.
    memcpy(&bits, &value, sizeof bits);
    return std::to_string(bits);
}

std::string OurFloat(const char* text) {
    std::string outcome;
    const std::string message = MessageOf([&] {
        const double value = Tw::ParseFloatText(text);
        uint64_t bits = 0;
        memcpy(&bits, &value, sizeof bits);
        outcome = std::to_string(bits);
    });
    return message == "<no exception>" ? outcome : message;
}

TEST(FloatText, EveryTextGivesWhatTheCRuntimeGives) {
    const std::string manyZeros = "0." + std::string(330, '0') + "1";
    const std::string longDigits = "123456789012345678901234567890.123456789012345678901234567890";
    const char* const texts[] = {
        // plain decimals
        "0", "-0", "1.5", "-12", "100.", ".5", "-.5", "0.1", "0.30000000000000004", "3.14159265358979323846264338327950288",
        "9007199254740993", "9007199254740992.5", "12345678901234567890.5", "0.000001", "25", "-10", "1000000000000000000000000",
        manyZeros.c_str(), longDigits.c_str(),
        // whole numbers around the 15 digits taken without the general path
        "007", "-0007", "999999999999999", "-999999999999999", "9999999999999999", "99999999999999999",
        "000000000000000000001",
        // blanks and the "f" the reader allows behind a number
        " 5", "\t5\n", "5 ", "5f", "5F", "5ff", "5 f ", "f", "", "   ", "\x01" "5", "5\x01",
        // everything the C runtime reads besides
        "1e3", "-2.5E-3", "0x1p3", "0X1.8P1", "inf", "-INF", "infinity", "nan", "-nan", "NaN(123)", "+5", "+.5",
        "4.9e-324", "2.2250738585072011e-308", "1e-400", "-1e-400", "1e400", "1.7976931348623157e308",
        "1.7976931348623159e308", "-1.7976931348623159e308",
        // not numbers
        "1..2", "--1", "-", ".", "1.5.2", "x", "5x", "1e", "0x", "- 5"};
    for (const char* text : texts) EXPECT_EQ(OurFloat(text), ReferenceFloat(text)) << '"' << text << '"';
}

}  // namespace
