// Battalions of the sample soldiers on the running logic: however a
// battalion is made, the leader holds every soldier in its slots, linked
// through the soldier's limited attachments, runs them each turn, and takes
// them with it when it dies.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/CountingBehaviors.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using LogicTest::CTurnCounter;

class BattalionsOnSampleDataTest : public CSampleLogicWorld {
protected:
    uint32_t Sword() const { return TypeOf("U_MilitarySword"); }

    // A battalion of six swordsmen at the position.
    uint32_t Battalion(float x, float y) {
        return Logic().CreateBattalion(Sword(), EGL::C2DVector(x, y), 0.0f, 1, 6, false);
    }

    std::vector<uint32_t> SlotSoldiers(uint32_t leaderId) {
        std::vector<uint32_t> ids;
        if (auto* leader = EntityAs<EGL::CMilitaryLeader>(leaderId)) {
            for (const EGL::SSoldierSlot& slot : leader->GetSlots()) {
                if (slot.EntityID != 0) ids.push_back(static_cast<uint32_t>(slot.EntityID));
            }
        }
        return ids;
    }

    // Every soldier of the list sits in a slot of the leader, is linked to it,
    // names it and runs once a turn; when the leader dies no soldier is left.
    void ExpectBattalion(uint32_t leaderId, const std::vector<uint32_t>& soldiers, const std::string& how) {
        SCOPED_TRACE(how);
        auto* leader = EntityAs<EGL::CMilitaryLeader>(leaderId);
        ASSERT_NE(leader, nullptr);
        std::vector<uint32_t> held = SlotSoldiers(leaderId);
        std::sort(held.begin(), held.end());
        std::vector<uint32_t> expected = soldiers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected);
        EXPECT_EQ(leader->GetSoldierCount(), static_cast<int32_t>(soldiers.size()));
        std::vector<CTurnCounter*> counters;
        for (uint32_t id : soldiers) {
            auto* soldier = EntityAs<EGL::CMilitarySoldier>(id);
            ASSERT_NE(soldier, nullptr);
            EXPECT_TRUE(leader->ObservesEntity(EGL::ATTACHMENT_LEADER_SOLDIER, id));
            EXPECT_EQ(soldier->LeaderID, static_cast<int32_t>(leaderId));
            auto* counter = new CTurnCounter();
            soldier->AddBehavior(counter);
            counters.push_back(counter);
        }
        Turns(3);
        for (const CTurnCounter* counter : counters) EXPECT_EQ(counter->Turns, 3) << counter->EntityID;
        // The leader explores for the battalion; no soldier is one of the
        // player's explorers.
        const std::vector<uint32_t>& explorers = Logic().GetPlayers()->GetPlayerStatus(1)->GetExploringEntities();
        EXPECT_NE(std::find(explorers.begin(), explorers.end(), leaderId), explorers.end());
        for (uint32_t id : soldiers) {
            EXPECT_EQ(std::find(explorers.begin(), explorers.end(), id), explorers.end()) << id;
        }

        leader = EntityAs<EGL::CMilitaryLeader>(leaderId);
        ASSERT_NE(leader, nullptr);
        leader->Hurt(leader->Health);
        Turns(1);
        EXPECT_EQ(Entity(leaderId), nullptr);
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const auto* soldier = dynamic_cast<EGL::CMilitarySoldier*>(entities->GetSlot(slot).Item);
            if (soldier == nullptr || soldier->IsRemoved()) continue;
            EXPECT_NE(soldier->LeaderID, static_cast<int32_t>(leaderId)) << soldier->GetID();
        }
        for (uint32_t id : soldiers) EXPECT_EQ(Entity(id), nullptr) << id;
    }
};

TEST_F(BattalionsOnSampleDataTest, EveryWayOfMakingABattalionKeepsAllItsSoldiers) {
    ASSERT_NE(Sword(), 0u);
    const uint32_t made = Battalion(3000, 3000);
    ASSERT_NE(made, 0u);
    const std::vector<uint32_t> six = SlotSoldiers(made);
    ASSERT_EQ(six.size(), 6u);
    ExpectBattalion(made, six, "made by the logic");

    // Three soldiers of a battalion formed into a new one, and three split
    // off from one: the old leader keeps the others.
    struct SWay {
        const char* how;
        std::function<uint32_t(EGL::CEntity& from, const std::vector<uint32_t>& soldiers)> make;
    };
    const SWay ways[] = {
        {"formed", [this](EGL::CEntity& from, const std::vector<uint32_t>& soldiers) {
             return Logic().FormBattalion(from, soldiers);
         }},
        {"split off", [this](EGL::CEntity& from, const std::vector<uint32_t>& soldiers) {
             EGL::ILogicForEntities& logic = Logic();
             return logic.SplitOffSoldiers(from, soldiers);
         }},
    };
    float x = 5000.0f;
    for (const SWay& way : ways) {
        const uint32_t from = Battalion(x, 5000);
        x += 2000.0f;
        const std::vector<uint32_t> all = SlotSoldiers(from);
        ASSERT_EQ(all.size(), 6u) << way.how;
        const std::vector<uint32_t> moved(all.begin(), all.begin() + 3);
        const std::vector<uint32_t> stayed(all.begin() + 3, all.end());
        const uint32_t leader = way.make(*Entity(from), moved);
        ASSERT_NE(leader, 0u) << way.how;
        EXPECT_EQ(SlotSoldiers(from).size(), 3u) << way.how;
        ExpectBattalion(leader, moved, way.how);
        ExpectBattalion(from, stayed, std::string(way.how) + ", the old battalion");
    }
}

// After a load the leader still runs its soldiers, and the entity manager
// does not run them a second time.
TEST_F(BattalionsOnSampleDataTest, ALoadedSoldierRunsOnceATurn) {
    const uint32_t leader = Battalion(3000, 3000);
    const std::vector<uint32_t> soldiers = SlotSoldiers(leader);
    ASSERT_EQ(soldiers.size(), 6u);
    Turns(2);
    Reload();
    std::vector<CTurnCounter*> counters;
    for (uint32_t id : soldiers) {
        EGL::CEntity* soldier = Entity(id);
        ASSERT_NE(soldier, nullptr);
        counters.push_back(new CTurnCounter());
        soldier->AddBehavior(counters.back());
    }
    Turns(3);
    for (const CTurnCounter* counter : counters) EXPECT_EQ(counter->Turns, 3) << counter->EntityID;
    EXPECT_EQ(SlotSoldiers(leader), soldiers);
}

}  // namespace
}  // namespace GGlue::SampleData
