/*
 * Checks the numbering of climates and seasons, the lifetime of the two global ID managers, and
 * how season values are read or rejected. Each test starts with a climate file from the fixture,
 * because constructing a manager reads it; Seasons.xml is written only by the test that calls
 * LoadSeasons. Failures are checked through the text of the exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MessageOf;

// Four different values, so that two members read in each other's place would show; the negative
// one needs a signed member.
const char* const kSeasons =
    "<SeasonsHandlerProps><Logic><MonthDuration>120</MonthDuration>"
    "<InterpolationMonthFraction>0.25</InterpolationMonthFraction><WeatherUpdateSeconds>5</WeatherUpdateSeconds>"
    "<MaxTemperatureModulation>-3</MaxTemperatureModulation></Logic></SeasonsHandlerProps>";

class SeasonsHandlerPropsMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order in the file gives the IDs: Generic 1, Asia 2, Nordic 3.
        m_Data.WriteXml("Config\\Climates.xml",
                        "<root><Climate>Generic</Climate><Climate>Asia</Climate><Climate>Nordic</Climate></root>");
    }
    CDataFolder m_Data;
};

TEST_F(SeasonsHandlerPropsMgrTest, ClimatesAndSeasonsAreNumberedAndTheClimatesLocked) {
    std::unique_ptr<ISeasonsHandlerPropsMgr> manager(CreateSeasonsHandlerPropsMgr());
    Tw::CIDManager* climates = GetClimateIDManager();
    ASSERT_NE(climates, nullptr);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kClimateIDManagerKey)), climates);
    EXPECT_EQ(climates->GetIDByName("Generic"), 1u);
    EXPECT_EQ(climates->GetIDByName("Nordic"), 3u);
    EXPECT_TRUE(climates->IsLocked());
    EXPECT_THROW(climates->RegisterID("Desert"), Tw::CIDManagerLockedException);

    Tw::CIDManager* seasons = GetSeasonIDManager();
    ASSERT_NE(seasons, nullptr);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kSeasonsIDManagerKey)), seasons);
    const char* const names[] = {"Winter", "Spring", "Summer", "Fall"};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(seasons->GetIDByName(names[i]), i + 1) << names[i];
    // Four names give a count of 5, one above the highest ID, as the names start at 1.
    EXPECT_EQ(seasons->GetNumberOfIDs(), 5u);

    // A second manager shares the climates; the first one to go takes them along.
    std::unique_ptr<ISeasonsHandlerPropsMgr> second(CreateSeasonsHandlerPropsMgr());
    EXPECT_EQ(GetClimateIDManager(), climates);
    second.reset();
    EXPECT_EQ(GetClimateIDManager(), nullptr);
    // The season pointer had followed the second manager and went null with it; here the
    // destructor finds no match and deletes a null climate pointer, which does nothing.
    manager.reset();
    EXPECT_EQ(GetSeasonIDManager(), nullptr);
}

TEST_F(SeasonsHandlerPropsMgrTest, SeasonValuesAreReadFromTheirOwnTopBlock) {
    std::unique_ptr<ISeasonsHandlerPropsMgr> manager(CreateSeasonsHandlerPropsMgr());
    m_Data.WriteXml("Config\\Seasons.xml", kSeasons);
    manager->LoadSeasons(g_SeasonsFileName);
    // Refers to the manager's own member, so the later loads show through it.
    const EGL::CSeasonsHandlerProps& props = *manager->GetSeasonsProps();
    EXPECT_EQ(props.MonthDuration, 120);
    EXPECT_FLOAT_EQ(props.InterpolationMonthFraction, 0.25f);
    EXPECT_EQ(props.WeatherUpdateSeconds, 5);
    EXPECT_EQ(props.MaxTemperatureModulation, -3);

    struct SCase {
        std::string body;
        const char* message;
    };
    // In turn: a wrong top block, the last member left out, and two members left out, where the
    // error names the first of them.
    const SCase cases[] = {
        {"<root><Logic><MonthDuration>1</MonthDuration><InterpolationMonthFraction>1</InterpolationMonthFraction>"
         "<WeatherUpdateSeconds>1</WeatherUpdateSeconds><MaxTemperatureModulation>1</MaxTemperatureModulation>"
         "</Logic></root>",
         "Element not found: SeasonsHandlerProps"},
        {"<SeasonsHandlerProps><Logic><MonthDuration>1</MonthDuration>"
         "<InterpolationMonthFraction>1</InterpolationMonthFraction><WeatherUpdateSeconds>1</WeatherUpdateSeconds>"
         "</Logic></SeasonsHandlerProps>",
         "Element not found: MaxTemperatureModulation"},
        {"<SeasonsHandlerProps><Logic><WeatherUpdateSeconds>1</WeatherUpdateSeconds></Logic></SeasonsHandlerProps>",
         "Element not found: MonthDuration"},
    };
    for (const SCase& c : cases) {
        m_Data.WriteXml("Config\\Seasons.xml", c.body);
        const std::string message = MessageOf([&] { manager->LoadSeasons(g_SeasonsFileName); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.body << "\n" << message;
    }

    // The Logic block itself is optional.
    EGL::CSeasonsHandlerProps before = props;
    m_Data.WriteXml("Config\\Seasons.xml", "<SeasonsHandlerProps/>");
    manager->LoadSeasons(g_SeasonsFileName);
    EXPECT_EQ(props.MonthDuration, before.MonthDuration);
}

TEST_F(SeasonsHandlerPropsMgrTest, AMissingClimateFileStopsTheConstruction) {
    // Replaces the fixture's file with an empty one, so opening finds a file but no XML in it.
    m_Data.Write("Config\\Climates.xml", "");
    EXPECT_NE(MessageOf([] { std::unique_ptr<ISeasonsHandlerPropsMgr> manager(CreateSeasonsHandlerPropsMgr()); }),
              "<no exception>");
    // Both stay null: the climate pointer is set only after a complete load, and the seasons are
    // registered after that.
    EXPECT_EQ(GetClimateIDManager(), nullptr);
    EXPECT_EQ(GetSeasonIDManager(), nullptr);
}

}  // namespace
