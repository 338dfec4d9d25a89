// Units that walk fight on the running logic over the sample data: two
// players' mercenaries are sent against each other with attack-moves, walk
// over the map, meet and fight until one side is gone.  The fight ends the
// same on every run and when it is saved and loaded in the middle, and no
// dead unit is left in the occupation grid or in anyone's attachments.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

constexpr int32_t kSide = 4;
constexpr int32_t kTurns = 3000;

struct SUnitState {
    int32_t Health = 0;
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const SUnitState&) const = default;
};

class MobileFightOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        MakeHostile(1, 2);
    }
    // Four mercenaries of each player, 2,400 apart, each side sent to
    // where the other stands.
    void SetUpBattle() {
        for (int32_t i = 0; i < kSide; ++i) {
            const float y = 3500.0f + 300.0f * static_cast<float>(i);
            m_Units.push_back(Make("U_MilitaryMercenary", 3000.0f, y, 1));
            m_Units.push_back(Make("U_MilitaryMercenary", 5400.0f, y, 2));
        }
        for (uint32_t id : m_Units) ASSERT_NE(id, 0u);
        Turns(1);
        for (uint32_t id : m_Units) {
            EGL::CEntity* unit = Entity(id);
            const float x = unit->PlayerID == 1 ? 5400.0f : 3000.0f;
            EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderAttackMove, 0, EGL::C2DVector(x, unit->Position.Y),
                                        0.0f, false, true);
            unit->HandleEvent(order);
        }
    }
    std::map<uint32_t, SUnitState> Outcome() const {
        std::map<uint32_t, SUnitState> states;
        for (uint32_t id : m_Units) {
            SUnitState& state = states[id];
            if (const EGL::CEntity* unit = Entity(id)) {
                state.Health = unit->Health;
                state.X = static_cast<int32_t>(unit->Position.X);
                state.Y = static_cast<int32_t>(unit->Position.Y);
            }
        }
        return states;
    }
    int32_t Alive(int32_t player) const {
        int32_t alive = 0;
        for (uint32_t id : m_Units) {
            const EGL::CEntity* unit = Entity(id);
            if (unit != nullptr && unit->PlayerID == player && unit->Health > 0) ++alive;
        }
        return alive;
    }
    // No square of the occupation grid lists a unit that is gone, and no
    // living entity keeps a dead unit in its attachments.
    void ExpectNoDeadUnitLeft() const {
        std::vector<uint32_t> dead;
        for (uint32_t id : m_Units) {
            const EGL::CEntity* unit = Entity(id);
            if (unit == nullptr || unit->Health < 1) dead.push_back(id);
        }
        EXPECT_FALSE(dead.empty());
        const auto isDead = [&dead](int32_t id) {
            return std::find(dead.begin(), dead.end(), static_cast<uint32_t>(id)) != dead.end();
        };
        EGL::COccupationGrid* grid = EGL::GetEntityServices().OccupationGrid;
        ASSERT_NE(grid, nullptr);
        for (int32_t y = 0; y < grid->GetSide(); ++y) {
            for (int32_t x = 0; x < grid->GetSide(); ++x) {
                for (EGL::CMovingEntity* unit = grid->GetFirstEntity(x, y); unit != nullptr;
                     unit = unit->GetNextInOccupationCell()) {
                    EXPECT_EQ(Entity(unit->GetID()), unit) << x << " " << y;
                }
            }
        }
        EGL::CEntityManager* entities = EGL::GetEntityManager();
        ASSERT_NE(entities, nullptr);
        for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities->GetSlot(slot).Item;
            if (entity == nullptr || entity->Health < 1) continue;
            for (const auto* list : {&entity->ObservedEntities, &entity->ObserverEntities}) {
                for (const EGL::SAttachmentEntry& entry : list->GetEntries()) {
                    for (const EGL::SAttachmentPair& pair : entry.Pairs) {
                        EXPECT_FALSE(isDead(pair.ID)) << entity->GetID() << " keeps " << pair.ID;
                    }
                }
            }
        }
    }

    std::vector<uint32_t> m_Units;
};

TEST_F(MobileFightOnSampleDataTest, AnAttackMoveWalksToTheEnemyAndFightsItOut) {
    SetUpBattle();
    auto* fight = EntityAs<EGL::CEntity>(m_Units[0])->GetBehavior<EGL::CFightBehavior>();
    ASSERT_NE(fight, nullptr);
    ASSERT_NE(dynamic_cast<EGL::CMilCommandAlertPathToPos*>(fight->CommandStack.GetBottom()), nullptr);
    const float start = Entity(m_Units[0])->Position.X;
    Turns(30);
    EXPECT_GT(Entity(m_Units[0])->Position.X, start + 100.0f);

    Turns(kTurns);
    // One side is dead.
    EXPECT_TRUE(Alive(1) == 0 || Alive(2) == 0) << Alive(1) << " against " << Alive(2);
    ExpectNoDeadUnitLeft();
}

TEST_F(MobileFightOnSampleDataTest, TheBattleEndsTheSameOnEveryRunAndAfterASaveInTheMiddle) {
    SetUpBattle();
    const std::string start = WriteSnapshot("start");
    ASSERT_FALSE(start.empty());
    Turns(kTurns);
    const std::map<uint32_t, SUnitState> straight = Outcome();
    ExpectNoDeadUnitLeft();

    Restore(start);
    Turns(kTurns);
    EXPECT_EQ(Outcome(), straight);

    // Saved while the two lines fight.
    Restore(start);
    Turns(137);
    auto* fighting = EntityAs<EGL::CEntity>(m_Units[0])->GetBehavior<EGL::CFightBehavior>();
    ASSERT_NE(fighting, nullptr);
    EXPECT_NE(fighting->GetBattleTarget(), 0u);
    Reload();
    Turns(kTurns - 137);
    EXPECT_EQ(Outcome(), straight);
    ExpectNoDeadUnitLeft();
    std::filesystem::remove(start);
}

}  // namespace
}  // namespace GGlue::SampleData
