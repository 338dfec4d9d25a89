#include <gtest/gtest.h>

#include <string>

#include "TwLib/Settings/IniFile.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

std::string Utf16WithMark(const std::string& text) {
    std::string bytes("\xFF\xFE", 2);
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

void LoadText(Tw::IniFile& ini, const std::string& bytes) {
    Tw::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ini.Load(stream);
}

const char kSample[] =
    "; options\r\n"
    "Orphan=1\r\n"
    "[Graphics]\r\n"
    "Width=1024\r\n"
    "Height = -768 ; a comment\r\n"
    "Mode=fast\r\n"
    "Spaced= 5\r\n"
    "[Sound]\r\n"
    "Volume=80\r\n"
    "[Graphics]\r\n"
    "Width=800\r\n"
    "Depth=32";

TEST(IniFile, ParsesSectionsKeysValuesAndComments) {
    Tw::IniFile ini;
    LoadText(ini, kSample);
    struct {
        const char* section;
        const char* key;
        int32_t expected;
    } cases[] = {
        {"Graphics", "Width", 800},   // a repeated section merges, the last value wins
        {"Graphics", "Height", -768}, // the key ends at the space; the value runs up to the comment
        {"Graphics", "Mode", 0},      // text without digits is 0, not the default
        {"Graphics", "Spaced", 5},    // spaces before the number are skipped
        {"Graphics", "Depth", 32},    // the last value without a line end keeps all its characters
        {"Sound", "Volume", 80},
        {"Sound", "Width", -1},       // missing key: default
        {"graphics", "Width", -1},    // names are case-sensitive
        {"Missing", "Width", -1},
        {"", "Orphan", -1},           // keys before any section are ignored
        {nullptr, "Width", -1},
        {"Graphics", nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetInt(c.section, c.key, -1), c.expected)
            << (c.section ? c.section : "(null)") << "/" << (c.key ? c.key : "(null)");
    }
    ASSERT_NE(ini.GetValue("Graphics", "Mode"), nullptr);
    EXPECT_STREQ(ini.GetValue("Graphics", "Mode")->c_str(), "fast");      // no carriage return
    EXPECT_STREQ(ini.GetValue("Graphics", "Height")->c_str(), " -768 ");  // up to the comment
}

TEST(IniFile, KeyWithoutEqualsTakesTheNextEqualsSign) {
    Tw::IniFile ini;
    LoadText(ini, "[S]\nFlag\nLater=7\nx");
    EXPECT_STREQ(ini.GetValue("S", "Flag")->c_str(), "7");
    EXPECT_EQ(ini.GetValue("S", "Later"), nullptr);
    EXPECT_EQ(ini.GetValue("S", "x"), nullptr);  // no "=" follows: nothing stored
}

TEST(IniFile, Utf16WithByteOrderMarkEqualsTheEightBitTwin) {
    Tw::IniFile eight;
    Tw::IniFile wide;
    LoadText(eight, kSample);
    LoadText(wide, Utf16WithMark(kSample));
    for (const char* key : {"Width", "Height", "Mode", "Spaced", "Depth"}) {
        ASSERT_NE(wide.GetValue("Graphics", key), nullptr) << key;
        EXPECT_STREQ(wide.GetValue("Graphics", key)->c_str(), eight.GetValue("Graphics", key)->c_str()) << key;
    }
    // The last character of an even-sized file is kept.
    Tw::IniFile tail;
    LoadText(tail, Utf16WithMark("[A]\r\nB=12"));
    EXPECT_EQ(tail.GetInt("A", "B", -1), 12);
    // A character above 255 keeps its low byte: U+0133 reads as '3'.
    LoadText(tail, std::string("\xFF\xFE[\0A\0]\0\n\0B\0=\0\x33\x01", 16));
    EXPECT_EQ(tail.GetInt("A", "B", -1), 3);
}

TEST(IniFile, SetIntCreatesSectionsAndReplacesValues) {
    Tw::IniFile ini;
    ini.SetInt("New", "Count", -12);
    EXPECT_EQ(ini.GetInt("New", "Count", 0), -12);
    ini.SetInt("New", "Count", 2147483647);
    EXPECT_EQ(ini.GetInt("New", "Count", 0), 2147483647);
    ini.SetInt(nullptr, "Count", 1);
    ini.SetInt("New", nullptr, 1);
    // Loading replaces everything.
    LoadText(ini, "[Other]\nA=1\n");
    EXPECT_EQ(ini.GetInt("New", "Count", 99), 99);
    EXPECT_EQ(ini.GetInt("Other", "A", 99), 1);
    // Out-of-range numbers saturate like the run-time's conversion.
    LoadText(ini, "[S]\nBig=99999999999\nSmall=-99999999999\n");
    EXPECT_EQ(ini.GetInt("S", "Big", 0), 2147483647);
    EXPECT_EQ(ini.GetInt("S", "Small", 0), -2147483647 - 1);
    ini.Destroy();
    EXPECT_EQ(ini.GetInt("S", "Big", 5), 5);
}

}  // namespace
