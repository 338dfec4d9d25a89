// The sample theatre on the running logic: a play starts once the
// out-stock is full of the theatre's good, its actor comes out on the stage
// and ends with his end animation as the play ends, spectators come for
// entertainment through the theatre's entertainment entity, take the seats
// (those beyond them wait hidden) and are let out one after the other; a
// fire ends the play and lets everybody out at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Reports/BuildingReports.h"
#include "EGameLogic/Settlers/ActorBehavior.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CTheatreBehavior;
using EGL::CTheatreBehaviorProps;

EGL::CStaticGoodTypeID s_TheatrePlay("G_Play");
EGL::CStaticEntityTypeID s_Actor("U_Actor");
EGL::CStaticTaskListID s_BeginPlay("TL_ACTOR_BEGIN_PLAY");
EGL::CStaticTaskListID s_EndPlay("TL_ACTOR_END_PLAY");
EGL::CStaticTaskListID s_Leave("TL_THEATRE_LEAVE");

class TheatreOnSampleDataTest : public CSampleLogicWorld {
protected:
    void MakeTheatre(bool full = true) {
        m_Theatre = Make("B_Theatre", 4000.0f, 4000.0f);
        ASSERT_NE(m_Theatre, 0u);
        ASSERT_NE(Behavior(), nullptr);
        if (full) Fill(0);
    }
    CTheatreBehavior* Behavior() { return Entity(m_Theatre)->GetBehavior<CTheatreBehavior>(); }
    EGL::CStockBehavior& Stock() { return *EGL::GetOutStockBehavior(*Entity(m_Theatre)); }
    // The out-stock holds its maximum of the theatre's good less the gap.
    void Fill(uint32_t gap) {
        const uint32_t good = s_TheatrePlay.GetID();
        const uint32_t want = Stock().GetMaxAmountOfGood(good) - gap;
        const uint32_t have = Stock().GetStoredAmount(good);
        if (want > have) ASSERT_TRUE(Stock().AddGood(EGL::CGoodAmount(good, want - have), true, false, false));
    }
    // The live entities of the type made after the theatre.
    std::vector<uint32_t> Live(uint32_t type) {
        std::vector<uint32_t> ids;
        for (uint32_t id = m_Theatre + 1; id < m_Theatre + 200; ++id) {
            if (EGL::CEntity* entity = Entity(id); entity != nullptr && entity->EntityType == type) ids.push_back(id);
        }
        return ids;
    }
    static uint32_t ListOf(uint32_t id) {
        const EGL::CTaskList* list = Entity(id)->GetCurrentTaskList();
        return list != nullptr ? list->GetNumber() : 0;
    }
    std::vector<uint32_t> Spectators() {
        std::vector<uint32_t> ids;
        for (uint32_t id = m_Theatre + 1; id < m_Theatre + 200; ++id) {
            EGL::CEntity* entity = Entity(id);
            if (entity != nullptr && entity->GetAttachedEntityOfType(EGL::ATTACHMENT_THEATRE_SPECTATOR) == m_Theatre) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    uint32_t Settler(float x) {
        const uint32_t id = Make("U_Baker", x, 5500.0f);
        EXPECT_NE(id, 0u);
        return id;
    }

    uint32_t m_Theatre = 0;
};

}  // namespace

// One good short of a full out-stock no play starts; full, the play starts
// with the first level's actor on the stage, the entertainment entity
// offers the play's four seats, the goods are used up and the theatre
// cannot be upgraded while it plays.
TEST_F(TheatreOnSampleDataTest, APlayNeedsAFullOutStockAndPutsItsActorOnTheStage) {
    MakeTheatre(false);
    CTheatreBehavior& theatre = *Behavior();
    Fill(1);
    EXPECT_FALSE(theatre.CanStartPlay());
    theatre.StartPlayIfPossible();
    EXPECT_FALSE(theatre.IsPlaying());
    EXPECT_EQ(theatre.GetPlayProgress(), 0.0f);
    Fill(0);
    ASSERT_TRUE(theatre.CanStartPlay());
    theatre.StartPlayIfPossible();
    ASSERT_TRUE(theatre.IsPlaying());
    EXPECT_FALSE(theatre.CanStartPlay());
    EXPECT_EQ(theatre.GetPlayProgress(), 1.0f);
    EXPECT_EQ(Stock().GetStoredAmount(s_TheatrePlay.GetID()), 0u);
    EXPECT_FALSE(EntityAs<EGL::CUpgradableBuilding>(m_Theatre)->CanStartUpgrade_);

    ASSERT_EQ(theatre.Actors.size(), 1u);
    const uint32_t actor = theatre.Actors[0];
    ASSERT_NE(Entity(actor), nullptr);
    EXPECT_EQ(Entity(actor)->EntityType, s_Actor.GetID());
    EXPECT_EQ(Entity(actor)->GetAttachedEntityOfType(EGL::ATTACHMENT_ACTOR_WORKPLACE), m_Theatre);
    EXPECT_EQ(ListOf(actor), s_BeginPlay.GetID());
    EXPECT_NEAR(Entity(actor)->Position.X, Entity(m_Theatre)->Position.X - 100.0f, 1.0f);
    EXPECT_NEAR(Entity(actor)->Position.Y, Entity(m_Theatre)->Position.Y + 100.0f, 1.0f);

    const uint32_t provider = CTheatreBehavior::GetEntertainmentProvider(*Entity(m_Theatre));
    ASSERT_NE(provider, 0u);
    EXPECT_EQ(provider, static_cast<uint32_t>(theatre.EntertainmentProviderID));
    EXPECT_EQ(CTheatreBehavior::GetEntertainmentProvider(*Entity(provider)), m_Theatre);
    EXPECT_FALSE(Entity(provider)->IsInRegionLists());
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(provider))->GetStoredAmount(s_TheatrePlay.GetID()), 4u);
}

// Each actor starts his end task list so that his end animation ends with
// the play: a play of 20 seconds with an end animation of 30 turns sends
// him there 170 turns after the start.  The play ends in the turn after its
// last, taking actor and entertainment entity with it and letting the
// upgrade go on.
TEST_F(TheatreOnSampleDataTest, TheActorEndsWithThePlayAndThePlayEndsOnTime) {
    MakeTheatre();
    CTheatreBehavior& theatre = *Behavior();
    EGL::CBehaviorProps* sample = theatre.GetProps();
    CTheatreBehaviorProps props = *dynamic_cast<const CTheatreBehaviorProps*>(sample);
    props.PlayDurationInSeconds = 20;
    theatre.InitFromProperties(&props);
    theatre.StartPlayIfPossible();
    ASSERT_TRUE(theatre.IsPlaying());
    // The end animation's length as the animation props give it.
    const EGL::IAnimsProps* anims = EGL::GetLogicPointers().AnimsProps;
    ASSERT_NE(anims, nullptr);
    ASSERT_EQ(theatre.EndAnimsDurations.size(), 1u);
    EXPECT_EQ(theatre.EndAnimsDurations[0],
              static_cast<uint32_t>(anims->GetDuration(props.Plays[0].Actors[0].EndAnim)));
    theatre.EndAnimsDurations[0] = 30;
    const uint32_t actor = theatre.Actors[0];
    const auto provider = static_cast<uint32_t>(theatre.EntertainmentProviderID);
    Turns(169);
    EXPECT_NE(ListOf(actor), s_EndPlay.GetID());
    Turns(1);
    EXPECT_EQ(ListOf(actor), s_EndPlay.GetID());
    Turns(30);
    EXPECT_TRUE(theatre.IsPlaying());
    EXPECT_EQ(theatre.GetPlayProgress(), 0.0f);
    Turns(1);
    EXPECT_FALSE(theatre.IsPlaying());
    EXPECT_EQ(Entity(actor), nullptr);
    EXPECT_EQ(Entity(provider), nullptr);
    EXPECT_TRUE(EntityAs<EGL::CUpgradableBuilding>(m_Theatre)->CanStartUpgrade_);
    EXPECT_TRUE(theatre.Actors.empty());
    theatre.InitFromProperties(sample);
}

// The building report of the sample theatre shows the share of the play
// still to run: all of it before a play, half of it half way, none at the
// end, all of it again once the play is over.
TEST_F(TheatreOnSampleDataTest, TheBuildingReportShowsTheShareOfThePlayStillToRun) {
    MakeTheatre();
    CTheatreBehavior& theatre = *Behavior();
    const auto share = [this] {
        EGL::CEntityReportBuilding report;
        report.Fill(Entity(m_Theatre));
        EXPECT_TRUE(report.HasTheatre);
        return report.TheatreShareLeft;
    };
    EXPECT_FLOAT_EQ(share(), 1.0f);
    theatre.StartPlayIfPossible();
    ASSERT_TRUE(theatre.IsPlaying());
    const int32_t turns =
        static_cast<int32_t>(dynamic_cast<const CTheatreBehaviorProps*>(theatre.GetProps())->GetPlayDurationInTurns());
    ASSERT_EQ(turns % 2, 0);
    Turns(turns / 2);
    EXPECT_FLOAT_EQ(share(), 0.5f);
    Turns(turns / 2);
    ASSERT_TRUE(theatre.IsPlaying());
    EXPECT_FLOAT_EQ(share(), 0.0f);
    Turns(1);
    ASSERT_FALSE(theatre.IsPlaying());
    EXPECT_FLOAT_EQ(share(), 1.0f);
}

// A play none of whose actors can start does not start: nothing is used up
// and the entertainment entity made for it goes too, instead of staying
// behind, unseen, with the play's seats in its stock.
TEST_F(TheatreOnSampleDataTest, APlayWithoutActorsStartsNotAndLeavesNoEntertainmentBehind) {
    MakeTheatre();
    CTheatreBehavior& theatre = *Behavior();
    EGL::CBehaviorProps* sample = theatre.GetProps();
    CTheatreBehaviorProps props = *dynamic_cast<const CTheatreBehaviorProps*>(sample);
    for (CTheatreBehaviorProps::SPlay& play : props.Plays) {
        for (CTheatreBehaviorProps::SActor& actor : play.Actors) actor.BeginPlayTL = 0;
    }
    theatre.InitFromProperties(&props);
    ASSERT_NE(Entity(m_Theatre), nullptr);
    ASSERT_TRUE(theatre.CanStartPlay());
    theatre.StartPlayIfPossible();
    EXPECT_FALSE(theatre.IsPlaying());
    EXPECT_EQ(theatre.PlayStartTurn, -1);
    EXPECT_EQ(theatre.EntertainmentProviderID, 0);
    EXPECT_EQ(Stock().GetStoredAmount(s_TheatrePlay.GetID()), Stock().GetMaxAmountOfGood(s_TheatrePlay.GetID()));
    EXPECT_TRUE(Live(CTheatreBehavior::GetTheatreEntertainmentType()).empty());
    EXPECT_TRUE(Live(s_Actor.GetID()).empty());
    EXPECT_EQ(CTheatreBehavior::GetEntertainmentProvider(*Entity(m_Theatre)), 0u);
    theatre.InitFromProperties(sample);
}

// Settlers who come for entertainment take their unit at the entertainment
// entity (counted as the theatre's own good), go in and sit down facing the
// stage; the fifth finds no seat and waits unseen.  At the end all come out
// at the warp position and leave one every two seconds.
TEST_F(TheatreOnSampleDataTest, SpectatorsSitWatchAndLeaveOneAfterTheOther) {
    MakeTheatre();
    CTheatreBehavior& theatre = *Behavior();
    theatre.StartPlayIfPossible();
    ASSERT_TRUE(theatre.IsPlaying());
    const auto provider = static_cast<uint32_t>(theatre.EntertainmentProviderID);
    EGL::CSettlerNeedBehaviorProps props;
    std::vector<uint32_t> settlers;
    for (int i = 0; i < 4; ++i) {
        const uint32_t id = Settler(3000.0f + 200.0f * static_cast<float>(i));
        settlers.push_back(id);
        auto* need = new EGL::CSettlerNeedEntertainment();
        Entity(id)->AddBehavior(need);
        need->InitFromProperties(&props);
        need->ReserveGood(*Entity(provider), s_TheatrePlay.GetID());
        ASSERT_NE(need->ReservedGoodType, 0u);
        Entity(id)->AttachEntity(EGL::ATTACHMENT_SETTLER_PROVIDER, provider, 0, 0);
        EGL::CTaskArgs enter(EGL::TASK_ENTER_THEATRE, false);
        Entity(id)->HandleTask(enter);
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING), m_Theatre);
        EGL::CTaskArgs sit(EGL::TASK_ASSUME_SEAT, false);
        Entity(id)->HandleTask(sit);
    }
    // The seats are gone; one more is let in all the same.
    const uint32_t late = Settler(3800.0f);
    settlers.push_back(late);
    theatre.AddSpectator(*Entity(late));
    theatre.AssignSeat(*Entity(late));
    // What the spectators took counts as the theatre's own good: it earned
    // its worth four times.
    EXPECT_EQ(EntityAs<EGL::CBuilding>(m_Theatre)->GetEarnedGold(), 4u * 4u);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(provider))->GetStoredAmount(s_TheatrePlay.GetID()), 0u);
    EXPECT_EQ(Spectators().size(), 5u);
    EXPECT_EQ(theatre.SeatsAssigned, 4u);
    const EGL::C2DVector at = Entity(m_Theatre)->Position;
    EXPECT_NEAR(Entity(settlers[0])->Position.X, at.X - 150.0f, 1.0f);
    EXPECT_NEAR(Entity(settlers[0])->Position.Y, at.Y - 100.0f, 1.0f);
    EXPECT_FALSE(Entity(settlers[4])->IsInRegionLists());

    Turns(601);
    ASSERT_FALSE(theatre.IsPlaying());
    // The one let out at once went back to his framework, which sends a
    // baker without a bakery away; the others stand at the warp position.
    size_t left = 0;
    for (uint32_t id : settlers) {
        const EGL::CEntity* settler = Entity(id);
        if (settler == nullptr) {
            ++left;
            continue;
        }
        EXPECT_TRUE(settler->IsInRegionLists());
        EXPECT_NEAR(settler->HeightOffset, 0.0f, 1e-4f);
    }
    EXPECT_LE(left, 1u);
    // One spectator goes at once, the next every 20 turns.
    EXPECT_EQ(Spectators().size(), 4u);
    Turns(19);
    EXPECT_EQ(Spectators().size(), 4u);
    Turns(1);
    EXPECT_EQ(Spectators().size(), 3u);
    Turns(60);
    EXPECT_TRUE(Spectators().empty());
    EXPECT_NE(theatre.NextLeaveTurn, -1);
    Turns(20);
    EXPECT_EQ(theatre.NextLeaveTurn, -1);
}

// A fire ends the play and lets every spectator out in the same turn.
TEST_F(TheatreOnSampleDataTest, ABurningTheatreLetsEverybodyOutAtOnce) {
    MakeTheatre();
    CTheatreBehavior& theatre = *Behavior();
    theatre.StartPlayIfPossible();
    ASSERT_TRUE(theatre.IsPlaying());
    for (int i = 0; i < 3; ++i) {
        const uint32_t id = Settler(3000.0f + 200.0f * static_cast<float>(i));
        theatre.AddSpectator(*Entity(id));
        theatre.AssignSeat(*Entity(id));
    }
    ASSERT_EQ(Spectators().size(), 3u);
    Turns(10);
    EntityAs<EGL::CBuilding>(m_Theatre)->FireSize = 10.0f;
    Turns(1);
    EXPECT_FALSE(theatre.IsPlaying());
    EXPECT_TRUE(Spectators().empty());
    EXPECT_EQ(theatre.NextLeaveTurn, -1);
    EXPECT_FALSE(theatre.CanStartPlay());
}

// Stored and read back in the middle of a play, the theatre goes on with
// its actor and ends the play on time.
TEST_F(TheatreOnSampleDataTest, APlayGoesOnAfterASaveAndLoad) {
    MakeTheatre();
    Behavior()->StartPlayIfPossible();
    ASSERT_TRUE(Behavior()->IsPlaying());
    const uint32_t actor = Behavior()->Actors[0];
    const int32_t start = Behavior()->PlayStartTurn;
    Turns(100);
    Reload();
    ASSERT_NE(Behavior(), nullptr);
    EXPECT_EQ(Behavior()->PlayStartTurn, start);
    EXPECT_EQ(Behavior()->Actors, std::vector<uint32_t>{actor});
    EXPECT_NE(Entity(static_cast<uint32_t>(Behavior()->EntertainmentProviderID)), nullptr);
    Turns(500);
    EXPECT_TRUE(Behavior()->IsPlaying());
    Turns(1);
    EXPECT_FALSE(Behavior()->IsPlaying());
    EXPECT_EQ(Entity(actor), nullptr);
}

}  // namespace GGlue::SampleData
