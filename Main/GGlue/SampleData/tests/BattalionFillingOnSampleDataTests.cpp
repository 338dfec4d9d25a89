// The sample barracks refilling battalions on the running logic: how far it
// searches, which leaders it links (strictly inside its range, short of
// soldiers, of a listed type), the soldier it makes and pays for when a
// linked leader asks, and the turns in which fillers search.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/BattalionFillerBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBattalionFillerBehavior;

EGL::CStaticGoodTypeID s_FillerGold("G_Gold");

class BattalionFillingOnSampleDataTest : public CSampleLogicWorld {
protected:
    uint32_t Treasury(uint32_t gold) {
        const uint32_t castle = Make("B_Castle", 9000.0f, 9000.0f, 1);
        EGL::CStockBehavior* stock = castle != 0 ? EGL::GetOutStockBehavior(*Entity(castle)) : nullptr;
        if (stock == nullptr) return 0;
        stock->AddGood(EGL::CGoodAmount(s_FillerGold.GetID(), gold), true, true, false);
        return castle;
    }
    static uint32_t Gold(uint32_t castle) {
        return EGL::GetOutStockBehavior(*Entity(castle))->GetStoredAmount(s_FillerGold.GetID());
    }
    uint32_t Battalion(float x, float y, int32_t soldiers, int32_t player = 1) {
        return Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(x, y), 0.0f, player, soldiers, false);
    }
    static uint32_t SoldiersOf(uint32_t leader) {
        return Entity(leader)->ObservedEntities.Count(EGL::ATTACHMENT_LEADER_SOLDIER);
    }
    static CBattalionFillerBehavior* FillerOf(uint32_t building) {
        return Entity(building)->GetBehavior<CBattalionFillerBehavior>();
    }
};

TEST_F(BattalionFillingOnSampleDataTest, TheSearchCoversHalfTheRangeInSquaresFrom1To64Rings) {
    struct SCase {
        float Range;
        int32_t Rings;
    };
    for (const SCase& c : {SCase{1000.0f, 10}, SCase{5.0f, 1}, SCase{10000.0f, 64}, SCase{0.0f, 1}, SCase{250.0f, 3},
                           SCase{3000.0f, 30}, SCase{-50.0f, 1}}) {
        EXPECT_EQ(CBattalionFillerBehavior::RingCount(c.Range), c.Rings) << c.Range;
    }
}

// Of the leaders around the barracks (range 3000) only the short ones of
// its player strictly inside the range are linked; a linked leader's
// request makes a soldier of its type, adds it and pays 15 gold, and a
// request the treasury cannot pay makes nothing.
TEST_F(BattalionFillingOnSampleDataTest, ShortBattalionsInRangeAreLinkedAndFilledForTheirPrice) {
    const uint32_t castle = Treasury(20);
    ASSERT_NE(castle, 0u);
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(barracks), nullptr);
    const float x = Entity(barracks)->Position.X, y = Entity(barracks)->Position.Y;
    const uint32_t inside = Battalion(x + 2000.0f, y, 3);
    const uint32_t atTheEdge = Battalion(x, y + 3000.0f, 3);
    const uint32_t enemy = Battalion(x - 2000.0f, y, 3, 2);
    ASSERT_NE(Entity(inside), nullptr);
    ASSERT_NE(Entity(atTheEdge), nullptr);
    // Keep them where they stand while the search runs.
    Turns(CBattalionFillerBehavior::kSearchInterval + 11);
    EXPECT_TRUE(Entity(inside)->ObservesEntity(EGL::ATTACHMENT_REFILLER_LEADER, barracks));
    const float edge = (Entity(atTheEdge)->Position - Entity(barracks)->Position).GetLength();
    EXPECT_EQ(Entity(atTheEdge)->ObservesEntity(EGL::ATTACHMENT_REFILLER_LEADER, barracks), edge < 3000.0f);
    EXPECT_FALSE(Entity(enemy)->ObservesEntity(EGL::ATTACHMENT_REFILLER_LEADER, barracks));

    const uint32_t before = SoldiersOf(inside);
    EGL::CEvent1Entity ask(CBattalionFillerBehavior::kEventFillLeader, static_cast<int32_t>(inside));
    Entity(barracks)->HandleEvent(ask);
    EXPECT_EQ(SoldiersOf(inside), before + 1);
    EXPECT_EQ(Gold(castle), 5u);
    Entity(barracks)->HandleEvent(ask);  // 5 gold left
    EXPECT_EQ(SoldiersOf(inside), before + 1);
    EXPECT_EQ(Gold(castle), 5u);
}

// The search links the leaders nearest ring first and by ID within a ring,
// whatever order they were made in; a deleted leader and another player's
// are left out.
TEST_F(BattalionFillingOnSampleDataTest, TheSearchLinksLeadersByRingThenID) {
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(barracks), nullptr);
    const EGL::C2DVector at = Entity(barracks)->Position;
    struct SPlaced {
        uint32_t ID;
        EGL::C2DVector Offset;
    };
    std::vector<SPlaced> made;
    for (const EGL::C2DVector offset : {EGL::C2DVector(0.0f, 2500.0f), EGL::C2DVector(-600.0f, 0.0f),
                                        EGL::C2DVector(1500.0f, 0.0f), EGL::C2DVector(600.0f, 0.0f),
                                        EGL::C2DVector(0.0f, -1000.0f), EGL::C2DVector(0.0f, 600.0f)}) {
        made.push_back({Battalion(at.X + offset.X, at.Y + offset.Y, 3), offset});
        ASSERT_NE(Entity(made.back().ID), nullptr);
    }
    const uint32_t enemy = Battalion(at.X + 300.0f, at.Y, 3, 2);
    ASSERT_NE(Entity(enemy), nullptr);
    for (const SPlaced& p : made) Entity(p.ID)->Position = at + p.Offset;
    Entity(enemy)->Position = at + EGL::C2DVector(300.0f, 0.0f);
    const uint32_t gone = made[5].ID;
    Entity(gone)->Delete(false);

    CBattalionFillerBehavior* filler = FillerOf(barracks);
    ASSERT_NE(filler, nullptr);
    filler->Search(static_cast<int32_t>(Logic().GetCurrentTurn()));
    const uint32_t nearLow = std::min(made[1].ID, made[3].ID), nearHigh = std::max(made[1].ID, made[3].ID);
    EXPECT_EQ(filler->LinkedLeaders, (std::vector<uint32_t>{nearLow, nearHigh, made[4].ID, made[2].ID, made[0].ID}));
    for (const uint32_t id : filler->LinkedLeaders) {
        EXPECT_TRUE(Entity(id)->ObservesEntity(EGL::ATTACHMENT_REFILLER_LEADER, barracks)) << id;
    }
    EXPECT_FALSE(Entity(enemy)->ObservesEntity(EGL::ATTACHMENT_REFILLER_LEADER, barracks));
}

// Each logic lists its own leaders: a restored logic lists those read back
// and no leader of the logic before it nor one made while no logic existed,
// and its barracks link only its own.
TEST_F(BattalionFillingOnSampleDataTest, EachLogicListsOnlyItsOwnLeaders) {
    const auto listed = [] {
        std::set<uint32_t> ids;
        for (const EGL::CMilitaryLeader* leader : EGL::GetEntityManager()->GetLeaders()) ids.insert(leader->GetID());
        return ids;
    };
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    const uint32_t near = Battalion(4300.0f, 4000.0f, 3);
    const uint32_t other = Battalion(4000.0f, 4300.0f, 3, 2);
    ASSERT_NE(Entity(barracks), nullptr);
    ASSERT_NE(Entity(near), nullptr);
    ASSERT_NE(Entity(other), nullptr);
    EXPECT_EQ(listed(), (std::set<uint32_t>{near, other}));
    // Destroyed with its logic, the other player's leader is not read back.
    Entity(other)->Delete(false);

    const std::string snapshot = WriteSnapshot("leaders");
    ASSERT_FALSE(snapshot.empty());
    std::unique_ptr<EGL::CMilitaryLeader> stray;
    Restore(snapshot, [&stray] {
        EXPECT_EQ(EGL::GetEntityManager(), nullptr);
        stray = std::make_unique<EGL::CMilitaryLeader>();
    });
    RemoveSnapshots({snapshot});
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(listed(), (std::set<uint32_t>{near}));
    for (const EGL::CMilitaryLeader* leader : EGL::GetEntityManager()->GetLeaders()) EXPECT_NE(leader, stray.get());

    CBattalionFillerBehavior* filler = FillerOf(barracks);
    ASSERT_NE(filler, nullptr);
    filler->Search(static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_EQ(filler->LinkedLeaders, (std::vector<uint32_t>{near}));
}

// A leader exactly at the range is out of it; a hair inside it is in.
TEST_F(BattalionFillingOnSampleDataTest, TheRangeIsStrict) {
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    const uint32_t leader = Battalion(7500.0f, 4000.0f, 2);
    ASSERT_NE(Entity(barracks), nullptr);
    ASSERT_NE(Entity(leader), nullptr);
    CBattalionFillerBehavior* filler = FillerOf(barracks);
    ASSERT_NE(filler, nullptr);
    EGL::CEntity* unit = Entity(leader);
    unit->Position = Entity(barracks)->Position + EGL::C2DVector(3000.0f, 0.0f);
    EXPECT_FALSE(filler->NeedsSoldiers(*unit));
    unit->Position = Entity(barracks)->Position + EGL::C2DVector(2999.0f, 0.0f);
    EXPECT_TRUE(filler->NeedsSoldiers(*unit));
}

// Fillers made in the same turn draw their first search turn within ten
// turns of it, not all the same; each searches 20 turns after its last.
TEST_F(BattalionFillingOnSampleDataTest, FillersMadeTogetherSearchInDifferentTurns) {
    std::set<int32_t> turns;
    const int32_t now = static_cast<int32_t>(Logic().GetCurrentTurn());
    for (int i = 0; i < 6; ++i) {
        const uint32_t barracks = Make("B_Barracks", 2500.0f + 1500.0f * i, 4000.0f, 1);
        ASSERT_NE(Entity(barracks), nullptr);
        const int32_t first = FillerOf(barracks)->LastSearchTurn;
        EXPECT_GE(first, now);
        EXPECT_LT(first, now + 10);
        turns.insert(first);
    }
    EXPECT_GT(turns.size(), 1u);
}

}  // namespace
}  // namespace GGlue::SampleData
