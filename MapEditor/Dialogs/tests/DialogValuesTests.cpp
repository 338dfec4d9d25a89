// The texts the map dialogs read numbers from, and the command lines that
// carry a doodad's amount and a building's level.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/EntityProperties/EntityCommandLines.h"
#include "MapEditor/Dialogs/EntityProperties/EntityPropertyDialogs.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoWizard.h"

namespace {

using namespace Editor;

// Both readers take the longest number at the start of the text and give 0 when there is none.
// They part at the exponent and the point: "1e3" is 1 as an integer but 1000 as a double, and ".5"
// is 0 against 0.5.
TEST(DialogValues, NumbersFollowTheLeadingNumberRules) {
    struct SCase {
        const char16_t* Text;
        int32_t Integer;
        double Double;
    };
    // Integers out of range stop at the 32-bit limits, while a double too large to hold ("1e999")
    // gives 0, not infinity. The words "inf" and "nan" count as text.
    const SCase cases[] = {
        {u"45s", 45, 45.0},        {u"abc", 0, 0.0},         {u"  -12.75x", -12, -12.75},
        {u"+7", 7, 7.0},           {u"", 0, 0.0},            {u".5", 0, 0.5},
        {u"1e3", 1, 1000.0},       {u"inf", 0, 0.0},         {u"nan", 0, 0.0},
        {u"99999999999", 2147483647, 99999999999.0},         {u"-99999999999", -2147483647 - 1, -99999999999.0},
        {u"1e999", 1, 0.0},        {u"\u00e912", 0, 0.0},
    };
    for (const SCase& c : cases) {
        const std::u16string text(c.Text);
        EXPECT_EQ(LeadingInteger(text), c.Integer) << std::string(text.begin(), text.end());
        EXPECT_EQ(LeadingDouble(text), c.Double) << std::string(text.begin(), text.end());
    }
}

TEST(DialogValues, FloatsShowTwoDecimalsWithAPointInEveryLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // A locale with a decimal comma, when the machine has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatFixed2(90.0), u"90.00");
    // -0.125 is exact in binary and lies halfway between two results, so this pins the rounding to
    // the even digit: -0.12, not -0.13.
    EXPECT_EQ(FormatFixed2(-0.125), u"-0.12");
    EXPECT_EQ(LeadingDouble(u"1234.56"), 1234.56);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(DialogValues, OrientationNinetyDegreesIsStoredAsTheSinglePrecisionQuarterTurn) {
    EXPECT_EQ(DialogDegreesToRadians(90.0), 1.5707964f);
    // The single-precision quarter turn is slightly more than 90 degrees, by about 0.0000025,
    // which two decimals hide.
    EXPECT_EQ(FormatFixed2(RadiansToDialogDegrees(1.5707964f)), u"90.00");
    EXPECT_EQ(DialogDegreesToRadians(LeadingDouble(u"abc")), 0.0f);
}

// The numbers follow C notation: 0x20 is 32, and -017 is octal, so -15, even without the closing
// bracket. Only an empty command line gives the live amount; other text without a readable amount
// gives 10000.
TEST(EntityCommandLines, TheAmountAndTheLevelAreReadAsScanfReadsThem) {
    struct SCase {
        const char* CommandLine;
        int32_t Amount;  // with a live amount of 321
        int32_t Level;
    };
    const SCase cases[] = {
        {"", 321, 0},
        {"Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,250);", 250, 0},
        {"Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID, 0x20);", 32, 0},
        {"Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,-017", -15, 0},
        {"Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,99999999999);", 2147483647, 0},
        {"Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,x);", 10000, 0},
        {"logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,5);", 10000, 0},
        {"Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,2,0);", 10000, 2},
        {"Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,3,7);", 10000, 3},
        {"Message(\"hello\")", 10000, 0},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ResourceAmountOf(c.CommandLine, 321), c.Amount) << c.CommandLine;
        EXPECT_EQ(UpgradeLevelOf(c.CommandLine), c.Level) << c.CommandLine;
    }
    EXPECT_EQ(FormatCommand(kResourceAmountCommand, 750),
              "Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID,750);");
    EXPECT_EQ(FormatCommand(kUpgradeStateCommand, 2, 0),
              "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,2,0);");
    // Writes the level with the one-number command and reads it back, so the reader has to accept
    // this form as well as the two-number one.
    EXPECT_EQ(UpgradeLevelOf(FormatCommand(kUpgradeLevelCommand, 3)), 3);
}

// Sizes are first brought into 64 to 1024 and then rounded down, never up: 100 becomes 96 and 513
// becomes 512.
TEST(MapInfoSize, TheTrackBarTakesTheSizeClampedAndDownToAStep) {
    const std::pair<int32_t, int> cases[] = {{100, 96}, {2000, 1024}, {0, 64}, {-5, 64}, {513, 512}, {64, 64}};
    for (const auto& [size, position] : cases) EXPECT_EQ(MapInfoSizePosition(size), position) << size;
}

}  // namespace
