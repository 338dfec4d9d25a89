/*
 * Exercises the list of timed reputation buffs kept in a player status. MakeBuffRecord turns a
 * duration in seconds into turns, AddBuff keeps one record per category, and UpdateBuffs counts
 * the records down and sums the modifiers into CityReputationBuffs. UpdateCityReputation then adds
 * that sum to the script's answer. The tests read the record list and the service log, where each
 * expected change notice appears as a queued script callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Props/BuffProperties.h"

namespace {

using EGL::CPlayerStatus;
using EGL::SBuffRecord;
using PlayersTest::CPlayersTest;
using TLines = std::vector<std::string>;

class PlayerBuffsTest : public CPlayersTest {
protected:
    void SetUp() override {
        CPlayersTest::SetUp();
        m_Manager->AddPlayer(4);
        // Several tests compare the whole log, so anything logged while the player was added is
        // dropped first.
        m_Services.Log.clear();
    }
    CPlayerStatus& Four() { return Status(4); }
    std::vector<uint32_t> Types() {
        std::vector<uint32_t> types;
        for (const SBuffRecord& buff : Four().GetBuffs()) types.push_back(buff.BuffType);
        return types;
    }
};

TEST_F(PlayerBuffsTest, RecordsTakeTheirTurnsFromTheDuration) {
    EGL::CBuffProperties props;
    props.BuffCategory = 3;
    props.CityReputationModifier = 0.1f;
    const struct {
        float Seconds;
        // Ten turns make a second and fractions are cut off: 2.99 seconds give 29 turns and 0.05
        // give none. Zero and negative durations also give 0, and a huge one stops at 0xFFFFFF00.
        uint32_t Turns;
    } cases[] = {{1.5f, 15}, {0.05f, 0}, {0.0f, 0}, {-2.0f, 0}, {2.99f, 29}, {1e12f, 0xFFFFFF00u}};
    for (const auto& c : cases) {
        props.DurationInSeconds = c.Seconds;
        const SBuffRecord record = EGL::MakeBuffRecord(7, props);
        EXPECT_EQ(record.TurnsLeft, c.Turns) << c.Seconds;
        EXPECT_EQ(record.BuffType, 7u);
        EXPECT_EQ(record.BuffCategory, 3u);
        EXPECT_EQ(record.CityReputationModifier, 0.1f);
    }
    props.DurationInSeconds = 0.05f;
    Four().AddBuff(EGL::MakeBuffRecord(7, props));  // no turns: ignored
    Four().AddBuff(SBuffRecord{7, 0, 10, 0.1f});    // no category
    Four().AddBuff(SBuffRecord{7, 3, 10, 0.0f});    // no modifier
    EXPECT_TRUE(Four().GetBuffs().empty());
    EXPECT_TRUE(m_Services.Log.empty());
}

TEST_F(PlayerBuffsTest, ABuffOfAnActiveCategoryReplacesItSilently) {
    Four().AddBuff(SBuffRecord{7, 3, 10, 0.1f});
    Four().AddBuff(SBuffRecord{8, 3, 20, 0.2f});
    ASSERT_EQ(Four().GetBuffs().size(), 1u);
    EXPECT_EQ(Four().GetBuffs()[0].BuffType, 8u);
    EXPECT_EQ(Four().GetBuffs()[0].TurnsLeft, 20u);
    EXPECT_EQ(Four().GetBuffs()[0].CityReputationModifier, 0.2f);
    // Two buffs were added but there is only one notice, for type 7; the replacement queues
    // nothing.
    EXPECT_EQ(m_Services.Log, TLines{"queue GameCallback_Feedback_PlayerBuffsChanged(4,7)"});
}

TEST_F(PlayerBuffsTest, ABuffInItsLastTurnContributesNothingAndIsReported) {
    Four().AddBuff(SBuffRecord{7, 3, 1, 0.1f});
    Four().AddBuff(SBuffRecord{8, 5, 3, 0.25f});
    m_Services.Log.clear();
    // Type 7 has one turn left, so it goes without adding its 0.1. Type 8 drops from 3 turns to 2
    // and supplies the whole sum of 0.25.
    Four().UpdateBuffs();
    EXPECT_FLOAT_EQ(Four().CityReputationBuffs, 0.25f);
    EXPECT_EQ(Types(), std::vector<uint32_t>{8});
    EXPECT_EQ(m_Services.Log, TLines{"queue GameCallback_Feedback_PlayerBuffsChanged(4,7)"});
    // The first of these calls takes type 8 from 2 turns to 1, the second removes it and leaves a
    // sum of 0.
    Four().UpdateBuffs();
    Four().UpdateBuffs();
    EXPECT_EQ(Four().CityReputationBuffs, 0.0f);
    EXPECT_TRUE(Four().GetBuffs().empty());
    // The sum reaches the reputation's next target.
    Four().AddBuff(SBuffRecord{9, 6, 50, 0.5f});
    Four().UpdateBuffs();
    // The script answers 0.25 and the active buff adds 0.5, which makes the target 0.75.
    m_Services.NumberAnswers["GameCallback_GetCityReputation"] = 0.25;
    Four().UpdateCityReputation(100);
    EXPECT_EQ(Four().GetTargetCityReputation(), 0.75f);
}

TEST_F(PlayerBuffsTest, RemovingTheFirstOfThreeMovesTheThirdToTheFront) {
    Four().AddBuff(SBuffRecord{1, 11, 10, 0.1f});
    Four().AddBuff(SBuffRecord{2, 12, 10, 0.1f});
    Four().AddBuff(SBuffRecord{3, 13, 10, 0.1f});
    m_Services.Log.clear();
    // RemoveBuff takes a category, not a type; an unknown category changes nothing and queues no
    // notice.
    Four().RemoveBuff(99);
    EXPECT_TRUE(m_Services.Log.empty());
    // Category 11 belongs to type 1. The last record fills the gap, so the order 1, 2, 3 becomes
    // 3, 2.
    Four().RemoveBuff(11);
    EXPECT_EQ(Types(), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(m_Services.Log, TLines{"queue GameCallback_Feedback_PlayerBuffsChanged(4,1)"});
    // Expiring buffs leave the same way; the moved one is counted down too.
    Four().AddBuff(SBuffRecord{4, 14, 2, 0.1f});
    Four().Buffs[0].TurnsLeft = 1;
    // The list is 3, 2, 4 here. Type 3 expires and type 4 moves into its place, where it must
    // still be counted in this same pass: its turns go from 2 to 1.
    Four().UpdateBuffs();
    EXPECT_EQ(Types(), (std::vector<uint32_t>{4, 2}));
    EXPECT_EQ(Four().Buffs[0].TurnsLeft, 1u);
}

TEST_F(PlayerBuffsTest, SavedBuffsWithoutTurnsLeftAreDropped) {
    // Types and categories are saved by name, so the names have to be registered before the status
    // is written and read.
    Tw::CIDManager& types = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kBuffTypes);
    Tw::CIDManager& categories = PlayersTest::CRulesIDManagers::Get(PlayersTest::CRulesIDManagers::kBuffCategories);
    const uint32_t feast = types.RegisterID("BuffsTestFeast");
    const uint32_t plague = types.RegisterID("BuffsTestPlague");
    const uint32_t joy = categories.RegisterID("BuffsTestJoy");
    const uint32_t grief = categories.RegisterID("BuffsTestGrief");
    Four().AddBuff(SBuffRecord{feast, joy, 5, 0.1f});
    Four().AddBuff(SBuffRecord{plague, grief, 6, -0.1f});
    std::string xml =
        PlayersTest::WriteXml("root", [&](Tw::ISerializer* s) { s->WriteObject(&Four(), "GameStatus", 0); });
    // Only the first buff loses its turns; the second keeps its 6 and has to survive the reading.
    xml = PlayersTest::ReplaceFirst(xml, "<TurnsLeft>5</TurnsLeft>", "<TurnsLeft>0</TurnsLeft>");
    std::unique_ptr<Tw::IObject> read;
    PlayersTest::ReadXml(xml, "root", [&](Tw::ISerializer* s) { read.reset(s->ReadNewObject("GameStatus", 0)); });
    auto* status = dynamic_cast<CPlayerStatus*>(read.get());
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->GetBuffs().size(), 1u);
    EXPECT_EQ(status->GetBuffs()[0].BuffType, plague);
    // A buff of an unknown type is refused.
    const std::string unknown = PlayersTest::ReplaceFirst(xml, "BuffsTestPlague", "BuffsTestNoSuchBuff");
    EXPECT_THROW(PlayersTest::ReadXml(unknown, "root",
                                      [&](Tw::ISerializer* s) { read.reset(s->ReadNewObject("GameStatus", 0)); }),
                 Tw::CException);
}

}  // namespace
