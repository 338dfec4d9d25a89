// The cutscene preview: playing, pausing, seeking both ways and stopping
// on a logic that counts its turns and a snapshot spy.

#include <gtest/gtest.h>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneEvent.h"
#include "MapEditor/Tools/Cutscene/tests/CutsceneFixtures.h"

namespace {

using Editor::CSupport_CutscenePlayer;

class CutscenePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Player().SetLogic(&m_Logic);
        Player().SetCutscene(nullptr);
        Player().SaveSnapshot();
    }
    void TearDown() override {
        Player().SetCutscene(nullptr);
        Player().SetLogic(nullptr);
    }
    static CSupport_CutscenePlayer& Player() { return CSupport_CutscenePlayer::Get(); }
    void AddText(ECam::CCutscene& cutscene, int32_t turn) {
        auto* text = new ECam::CCutsceneEventText();
        cutscene.AddEvent(text);
        cutscene.RetimeEvent(text, turn);
    }

    CutsceneFixture::CCountingLogic m_Logic;
};

TEST_F(CutscenePlayerTest, TimesAndTurns) {
    const std::pair<float, int32_t> cases[] = {{0.0f, 0}, {0.25f, 2}, {0.3f, 3}, {1.0f, 10}, {-0.15f, -1},
                                               {1.0e30f, 2000000000}};
    for (const auto& [seconds, turn] : cases) EXPECT_EQ(CSupport_CutscenePlayer::TurnOf(seconds), turn) << seconds;
    // Each turn's own time gives it back (7 is 0.6999999 as a float).
    for (const int32_t turn : {0, 1, 3, 7, 50, 12345}) {
        EXPECT_EQ(CSupport_CutscenePlayer::TurnOf(CSupport_CutscenePlayer::TimeOf(turn)), turn) << turn;
    }
}

TEST_F(CutscenePlayerTest, AnEmptyCutsceneStopsAtOnceWithoutTouchingTheLogic) {
    ECam::CCutscene empty;
    Player().SetCutscene(&empty);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StatePlaying);
    Player().Update(0.5f);
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StateStopped);
    EXPECT_EQ(m_Logic.Executed, 0);
    EXPECT_EQ(m_Logic.Restored, 0);
    // Without a cutscene nothing plays.
    Player().SetCutscene(nullptr);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StateStopped);
}

TEST_F(CutscenePlayerTest, PlayPauseSeekAndStop) {
    ECam::CCutscene cutscene;
    AddText(cutscene, 0);
    AddText(cutscene, 30);
    Player().SetCutscene(&cutscene);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    Player().Update(1.0f);
    EXPECT_EQ(m_Logic.Turn, 10);
    EXPECT_EQ(m_Logic.Executed, 10);
    ASSERT_FALSE(m_Logic.Displayed.empty());
    EXPECT_EQ(m_Logic.Displayed.back().Turn, 10);
    EXPECT_FLOAT_EQ(m_Logic.Displayed.back().Seconds, 1.01f);

    // Pause keeps the turn, also over later frames.
    Player().SetState(CSupport_CutscenePlayer::StatePaused);
    Player().Update(1.0f);
    EXPECT_EQ(m_Logic.Turn, 10);

    // Back in time: the snapshot, then forward from turn 0.
    Player().SeekToTurn(4);
    EXPECT_EQ(m_Logic.Restored, 1);
    EXPECT_EQ(m_Logic.Turn, 4);
    EXPECT_EQ(m_Logic.Executed, 14);
    EXPECT_FLOAT_EQ(Player().GetTime(), 0.4f);
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StatePaused);
    // Forward past the end: the logic runs there, and the next frame of a
    // playing player stops it and restores the snapshot.
    Player().SeekToTurn(45);
    EXPECT_EQ(m_Logic.Turn, 45);
    EXPECT_EQ(m_Logic.Restored, 1);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    Player().Update(0.1f);
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StateStopped);
    EXPECT_EQ(m_Logic.Restored, 2);
    EXPECT_EQ(m_Logic.Turn, 0);
    EXPECT_FLOAT_EQ(Player().GetTime(), 0.0f);

    // Stop after some turns restores; toggling the execute-logic flag stops too.
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    Player().Update(0.55f);
    EXPECT_EQ(m_Logic.Turn, 5);
    Player().SetState(CSupport_CutscenePlayer::StateStopped);
    EXPECT_EQ(m_Logic.Turn, 0);
    EXPECT_EQ(m_Logic.Restored, 3);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    Player().SetExecuteLogic(!Player().GetExecuteLogic());
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StateStopped);
    Player().SetState(CSupport_CutscenePlayer::StatePlaying);
    Player().SetExecuteLogic(Player().GetExecuteLogic());  // unchanged: plays on
    EXPECT_EQ(Player().GetState(), CSupport_CutscenePlayer::StatePlaying);
}

}  // namespace
