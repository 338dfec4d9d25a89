// The user-property reader and the alpha and blend words.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Kit/Scene/UserData.h"
#include "TwRwExt/Models/UserProperties.h"

namespace Kit = Platform::Kit;

namespace {

// Builds a string array under the name used for user properties, with one entry per line.
Kit::UserDataArray Lines(std::initializer_list<std::string> lines) {
    Kit::UserDataArray array;
    array.name = TwRw::kUserPropertiesArrayName;
    array.format = Kit::UserDataFormat::String;
    array.strings = lines;
    return array;
}

// The key is compared without regard to case and must be followed by an equals sign, with blanks
// or tabs allowed on both sides. "effects=Rock" fails because another letter follows the key.
// "effect=" does match and gives an empty string, which is not the same as null.
TEST(UserProperties, KeyNeedsBlanksOrEqualsSign) {
    const struct {
        const char* line;
        const char* value;  // null: no match
    } cases[] = {
        {"effect=Rock", "Rock"},
        {"effect = Rock", "Rock"},
        {"EFFECT =Rock", "Rock"},
        {"effect\t=\t Rock", "Rock"},
        {"effects=Rock", nullptr},
        {"effect Rock", nullptr},
        {"effect", nullptr},
        {"effec", nullptr},
        {"", nullptr},
        {"effect=", ""},
        {"effect==Rock", "Rock"},
    };
    for (const auto& c : cases) {
        const Kit::UserDataArray array = Lines({c.line});
        const char* value = TwRw::GetUserPropertyValue(&array, "effect");
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.line;
        } else {
            ASSERT_NE(value, nullptr) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        }
    }
}

// "effects=No" stands before the real key and must be passed over, and of the two "effect" lines
// the first one counts.
TEST(UserProperties, FirstMatchingEntryWinsAndOnlyStringsAreSearched) {
    Kit::UserDataArray array = Lines({"flat=true", "effects=No", "effect = First", "effect=Second"});
    EXPECT_STREQ(TwRw::GetUserPropertyValue(&array, "effect"), "First");
    EXPECT_STREQ(TwRw::GetUserPropertyValue(&array, "flat"), "true");
    EXPECT_EQ(TwRw::GetUserPropertyValue(&array, "srcblend"), nullptr);
    // The strings stay in place; the format alone makes the reader ignore them.
    array.format = Kit::UserDataFormat::Int;
    EXPECT_EQ(TwRw::GetUserPropertyValue(&array, "effect"), nullptr);
    EXPECT_EQ(TwRw::GetUserPropertyValue(nullptr, "effect"), nullptr);
    // A long line with an embedded zero ends at the zero.
    std::string longLine = "effect" + std::string(5000, ' ') + "=" + std::string(5000, 'x');
    // The length of 12 is needed: without it the string would end at the embedded zero and never
    // contain the rest.
    std::string zero = std::string("eff\0ect=Rock", 12);
    // The cut entry reads as "eff" and does not match, so the search must go on to the long line.
    array = Lines({zero, longLine});
    const char* value = TwRw::GetUserPropertyValue(&array, "effect");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), std::string(5000, 'x'));
}

// Words are matched whole but without regard to case, so "onepass " with its trailing blank is
// unknown. An unknown alpha word gives 0, while an unknown blend word gives the fallback passed
// in, as "add" does with 5.
TEST(UserProperties, AlphaAndBlendWords) {
    const std::pair<const char*, uint8_t> alpha[] = {
        {"onepass", 0x40}, {"OnePass", 0x40},  {"twopass", 0x80}, {"Building", 0x80}, {"BUILDING", 0x80},
        {"ornamental", 0x80}, {"default", 0x80}, {"", 0},         {"three", 0},        {"onepass ", 0}};
    for (const auto& [word, bits] : alpha) EXPECT_EQ(TwRw::ParseAlphaMode(word), bits) << word;
    EXPECT_EQ(TwRw::ParseAlphaMode(nullptr), 0);

    const std::pair<const char*, uint8_t> blend[] = {{"zero", 1},      {"ONE", 2},         {"srcalpha", 5},
                                                     {"invsrcalpha", 6}, {"destalpha", 7}, {"InvDestAlpha", 8},
                                                     {"add", 5},       {"", 5}};
    for (const auto& [word, value] : blend) EXPECT_EQ(TwRw::ParseBlendMode(word, 5), value) << word;
    EXPECT_EQ(TwRw::ParseBlendMode(nullptr, 2), 2);
    // A known word wins over the fallback.
    EXPECT_EQ(TwRw::ParseBlendMode("zero", 2), 1);
}

}  // namespace
