/*
 * Replaces the logic around the seasons and weather handlers, so that a test can drive them turn
 * by turn and then read what they asked for. SetUp registers the names and writes climate files,
 * built from FixtureMonths through MonthXml and ClimateXml, into the world's memory file system; a
 * handler can load a zone only after that. A test changes the world's public fields directly while
 * a handler goes through ISeasonsWorld, and both work on the same values.
 */
#pragma once
// The seasons' and the weather's tests share this: a recording world (the
// logic's turn, its random source counted per draw, the landscape's water
// flags, a recording script host and the weather listeners), the ID
// managers of seasons, goods and climate zones, and the climate fixtures.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EGameLogic/Events/ScriptTriggerEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "EGameLogic/Testing/SavedBlocks.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace SeasonsTest {

class CRecordingWorld final : public EGL::ISeasonsWorld {
public:
    CRecordingWorld() {
        // At ten turns a second these give a month of 1200 turns, a season transition of 600 turns
        // and a weather update every 100 turns. The turn numbers expected in the tests depend on
        // them.
        Props.MonthDuration = 120;
        Props.InterpolationMonthFraction = 0.5f;
        Props.WeatherUpdateSeconds = 10;
        Props.MaxTemperatureModulation = 3;
    }

    int32_t GetCurrentTurn() const override { return Turn; }
    Tw::CRandom16& GetRandom(const char*) override {
        // Counts requests for the source, not numbers taken from it, so Draws is right as long as
        // callers fetch the source anew for each draw. The name is ignored: all callers share one
        // sequence, and an extra draw anywhere shifts the later ones.
        ++Draws;
        return Random;
    }
    const EGL::CSeasonsHandlerProps* GetSeasonsProps() const override { return &Props; }
    Tw::IFileSystem& GetFileSystem() override { return Files; }
    bool HasLandscape() const override { return Landscape; }
    // Without a landscape both water flags read as false whatever the fields hold, and the setters
    // change nothing.
    bool IsWaterFrozen() const override { return Landscape && Frozen; }
    void SetWaterFrozen(bool frozen) override {
        if (Landscape) Frozen = frozen;
    }
    bool IsShallowWaterFlooded() const override { return Landscape && Flooded; }
    void SetShallowWaterFlooded(bool flooded) override {
        if (Landscape) Flooded = flooded;
    }
    void CallScript(const char* name, int32_t a, int32_t b) override { Record("", name, a, b); }
    bool CallScriptForBool(const char* name) override {
        // The question is recorded before the answer is given, so a test can also count the calls
        // that were refused.
        Calls.push_back(std::string(name) + "()");
        return FloodingAllowed;
    }
    void QueueScriptCall(const char* name, int32_t a, int32_t b) override { Record("queued ", name, a, b); }
    void PostScriptTriggerEvent(Tw::CEvent& event) override {
        auto* changed = dynamic_cast<EGL::CEventWeatherStateChanged*>(&event);
        // A failed ASSERT returns from this function, so an event of another type fails the test
        // without the null pointer being used below.
        ASSERT_NE(changed, nullptr);
        Triggers.push_back(std::to_string(changed->OldWeatherState) + "->" + std::to_string(changed->NewWeatherState));
    }
    void PostNetEvent(Tw::CEvent& event) override {
        auto* value = dynamic_cast<EGL::CEventValueInt*>(&event);
        ASSERT_NE(value, nullptr);
        // EXPECT instead of ASSERT, so a wrong event ID fails the test but the value is still
        // recorded.
        EXPECT_EQ(event.GetEventId(), 0x23005u);
        NetValues.push_back(value->Value);
    }
    void SetGlobalMoveSpeedModifier(float factor) override { MoveSpeed = factor; }
    // The two factors differ from each other and from the starting 1.0, so MoveSpeed shows which
    // one was applied.
    float GetRainMoveSpeedFactor() const override { return 0.75f; }
    float GetSnowMoveSpeedFactor() const override { return 0.5f; }

    int32_t Turn = 0;
    Tw::CRandom16 Random;
    int32_t Draws = 0;
    EGL::CSeasonsHandlerProps Props;
    EGL::Testing::CMemoryFileSystem Files;
    bool Landscape = true;
    bool Frozen = false;
    bool Flooded = false;
    bool FloodingAllowed = true;
    float MoveSpeed = 1.0f;
    std::vector<std::string> Calls;
    std::vector<std::string> Triggers;
    std::vector<int32_t> NetValues;

private:
    void Record(const char* prefix, const char* name, int32_t a, int32_t b) {
        // Tests compare this text as a whole, so its form must stay as it is, without a space
        // after the comma: "queued GameCallback_Feedback_EndOfMonth(1,2)".
        Calls.push_back(std::string(prefix) + name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
};

// One "Month" block of a climate file.
struct SMonth {
    // FixtureMonths fills these fields by position, so their order matters: {"Spring", 10, "0.0",
    // false, false, true} sets Floods. Probability is text and goes into the XML exactly as
    // written.
    const char* Season;
    int32_t Temperature;
    const char* Probability;
    bool Snow = false;
    bool Freeze = false;
    bool Floods = false;
    bool NoGrain = false;
};

inline std::string MonthXml(const SMonth& m) {
    // A stream would print a bool as 1 or 0 by default, so the words are chosen here.
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::ostringstream out;
    // The regeneration factor 0.5 and the heaviness 2 are the same for every month, and the
    // handler tests expect these values. The values are not escaped, so a season name must not
    // contain XML markup.
    out << "<Month><Season>" << m.Season << "</Season><Temperature>" << m.Temperature
        << "</Temperature><PrecipitationProbability>" << m.Probability
        << "</PrecipitationProbability><PrecipitationSnow>" << flag(m.Snow) << "</PrecipitationSnow><WaterFreeze>"
        << flag(m.Freeze) << "</WaterFreeze><WaterRegenerationFactor>0.5</WaterRegenerationFactor>"
        << "<PrecipitationHeaviness>2</PrecipitationHeaviness><GoodTypesNotGrowing>"
        << (m.NoGrain ? "<GoodType>G_Grain</GoodType>" : "") << "</GoodTypesNotGrowing><ShallowWaterFloods>"
        << flag(m.Floods) << "</ShallowWaterFloods></Month>";
    return out.str();
}

// The fixture zone: month 3 always rains, month 4 floods, months 12, 1 and
// 2 snow (12 follows the dry month 11), months 1 and 12 freeze.
inline std::vector<SMonth> FixtureMonths() {
    // The position in the list is the month, with January first. Changing a chance, a snow flag or
    // a season here moves the draws, snow months and transitions that the tests expect.
    return {
        {"Winter", -5, "0.3", true, true, false, true},  {"Winter", 0, "0.3", true, false, false, true},
        {"Spring", 5, "1.0"},                             {"Spring", 10, "0.0", false, false, true},
        {"Spring", 14, "0.2"},                            {"Summer", 20, "0.1"},
        {"Summer", 24, "0.1"},                            {"Summer", 22, "0.2"},
        {"Fall", 16, "0.4"},                              {"Fall", 12, "0.5"},
        {"Fall", 6, "0.5"},                               {"Winter", -2, "0.4", true, true},
    };
}

inline std::string ClimateXml(const std::vector<SMonth>& months) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Months>";
    // No block names its month, so only the order tells them apart, and leaving out the last block
    // leaves a zone without December.
    for (const SMonth& month : months) text += MonthXml(month);
    return text + "</Months>\n";
}

// The ID managers the records name, the two zones of "Config\Climates.xml"
// and their climate files.
class CSeasonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Own(EGL::kSeasonsIDManagerKey);
        Own(EGL::kGoodsIDManagerKey);
        Own(EGL::kClimateZonesIDManagerKey);
        Tw::CIDManager* seasons = Tw::GetIDManagerByKey(EGL::kSeasonsIDManagerKey);
        for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) {
            // GetIDByName gives 0 for an unknown name. The check keeps a name from being
            // registered twice when the manager existed before this fixture.
            if (seasons->GetIDByName(name) == 0) seasons->RegisterID(name);
        }
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        if (goods->GetIDByName("G_Grain") == 0) goods->RegisterID("G_Grain");
        World.Files.Set("Config\\Climates.xml",
                        "<?xml version=\"1.0\"?>\n<root><Climate>Generic</Climate><Climate>Nordic</Climate></root>");
        Tw::CIDManager* zones = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
        if (zones->GetIDByName("Nordic") == 0) {
            // Reads the file just written above, so that file has to be in the world first. It
            // registers both zones, which is why testing for one of them is enough.
            Tw::LoadIDManagerFile(zones, World.Files, "Config\\Climates.xml", "Climate");
        }
        World.Files.Set("config\\Climate\\Generic_Logic.xml", ClimateXml(FixtureMonths()));
        // Nordic is a registered zone whose file exists but ends with November, so loading it
        // fails on the number of months and not on a missing name or file.
        std::vector<SMonth> short11 = FixtureMonths();
        short11.pop_back();
        World.Files.Set("config\\Climate\\Nordic_Logic.xml", ClimateXml(short11));
    }

    uint32_t Zone(const char* name) const {
        return Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName(name);
    }
    uint32_t Season(const char* name) const {
        return Tw::GetIDManagerByKey(EGL::kSeasonsIDManagerKey)->GetIDByName(name);
    }
    uint32_t Grain() const { return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_Grain"); }

    // A base class member, so it is built before the handler of a derived fixture and destroyed
    // after it; the handler can keep a reference to it.
    CRecordingWorld World;

private:
    void Own(uint32_t key) {
        // Creates a manager only where none exists for the key, and owns only those it created.
        // One that was already there is used as it is, including the names it holds.
        if (Tw::GetIDManagerByKey(key) == nullptr) m_Managers.push_back(std::make_unique<Tw::CIDManager>(key));
    }
    std::vector<std::unique_ptr<Tw::CIDManager>> m_Managers;
};

using EGL::Testing::ReadSavedBlock;
using EGL::Testing::WriteSavedBlock;

}  // namespace SeasonsTest
