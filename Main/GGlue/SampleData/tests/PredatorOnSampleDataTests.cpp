// The sample alpha wolf, a predator living from its spawn point, on the
// running logic: near its den it finds the nearest soldier on foot within
// the attack range of its fight behaviour and attacks it (its flock stops,
// the fight takes over and the den stops its hunt); far from its den, or at
// a den without a hunting radius, it does not look.  What it may attack,
// and a long run with soldiers about that resumes alike after a save and
// load halfway.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CFlockingBehavior;

class PredatorTest : public CSampleLogicWorld {
protected:
    static CFlockingBehavior* Flock(uint32_t id) {
        return BehaviorOf<CFlockingBehavior>(id);
    }
    // The den at the point and the predator it has spawned within a second.
    uint32_t MakeDen(float x, float y) {
        m_Den = Make("R_WolfAlphaSpawnPoint", x, y, 0);
        EXPECT_NE(m_Den, 0u);
        Turns(11);
        std::vector<int32_t> ids;
        EGL::CEntity::CollectAttachedIDs(Entity(m_Den)->ObservedEntities, EGL::ATTACHMENT_SPAWNER_SPAWNED, ids);
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? 0u : static_cast<uint32_t>(ids.front());
    }
    // The animal stands at the point (it would wander off between turns).
    static void Hold(uint32_t id, const C2DVector& at) {
        auto* animal = EntityAs<EGL::CAnimal>(id);
        if (animal == nullptr) return;
        animal->SetPosition(at);
        animal->MoveToPosition(at, 0, EGL::CAnimal::kTaskStateWalking);
    }
    // Runs turns with the predator held at the point until the flag's next
    // look (one turn in ten) and, with a recorder, until it records.
    void HoldThroughALook(uint32_t id, const C2DVector& at, const CEventRecorder* recorder = nullptr) {
        for (int32_t i = 0; i < 12; ++i) {
            Hold(id, at);
            Turns(1);
            if (recorder != nullptr && !recorder->Events.empty()) return;
        }
    }
    static float Walk(uint32_t animal, const C2DVector& from, uint32_t to) {
        const EGL::CEntity* a = Entity(animal);
        return EGL::GetWalkDistanceService()->GetWalkDistance(a->PlayerID, a->GetPlayerSectorType(), from,
                                                              Entity(to)->GetPosition(), FLT_MAX, a->GetBlockSize());
    }
    uint32_t m_Den = 0;
};

TEST_F(PredatorTest, NearItsDenThePredatorAttacksTheNearestSoldierOnFoot) {
    const C2DVector at(4000.0f, 4000.0f);
    const uint32_t predator = MakeDen(3500.0f, 3500.0f);
    ASSERT_NE(predator, 0u);
    CFlockingBehavior* flock = Flock(predator);
    EXPECT_EQ(flock->GetAttackDistance(), 600.0f);
    // The soldier behind a wall of blocked squares is nearer in a straight
    // line, the one beside the predator on foot.
    {
        EPath::CGridManipulator wall =
            EGL::GetLogicLandscape()->GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
        for (int32_t x = 30; x < 51; ++x) wall.Set(x, 42);
    }
    const uint32_t behind = Make("U_MilitarySword", 4000.0f, 4350.0f, 1);
    const uint32_t beside = Make("U_MilitarySword", 4400.0f, 4000.0f, 1);
    ASSERT_NE(behind, 0u);
    ASSERT_NE(beside, 0u);
    ASSERT_LT(Entity(behind)->GetPosition().GetDistance(at), Entity(beside)->GetPosition().GetDistance(at));
    ASSERT_GT(Walk(predator, at, behind), Walk(predator, at, beside));
    ASSERT_LE(Walk(predator, at, beside), flock->GetAttackDistance());
    auto* heard = new CEventRecorder({CFlockingBehavior::kEventAttackRequest, CFlockingBehavior::kEventFightTakeOver,
                                      CFlockingBehavior::kOrderStationaryFight});
    Entity(predator)->AddBehavior(heard);
    auto* den = new CEventRecorder({CFlockingBehavior::kEventSpawnerStopHunting});
    Entity(m_Den)->AddBehavior(den);
    HoldThroughALook(predator, at, heard);
    ASSERT_FALSE(heard->Events.empty());
    // The request names the prey (heard here after the attack it started):
    // the fight takes over twice around the flock's stop and is ordered to
    // fight where it stands.
    const std::string prey = std::to_string(beside);
    EXPECT_EQ(heard->Joined(), "2008f 2008f 30004 14005:" + prey);
    EXPECT_EQ(den->Joined(), "200f5:" + std::to_string(predator));
    EXPECT_FALSE(flock->IsFlockActive());
    EXPECT_EQ(Entity(predator)->CurrentTaskState, CFlockingBehavior::kTaskStateFight);
    // Already fighting: a second request stops nothing more.
    heard->Events.clear();
    flock->SetEnabled(true, EGL::GetLogicTurn());
    EXPECT_TRUE(flock->RequestAttack(beside));
    EXPECT_EQ(heard->Joined(), "2008f");
    EXPECT_FALSE(flock->IsFlockActive());
}

TEST_F(PredatorTest, ThePredatorLooksForPreyOnlyNearItsDen) {
    struct SCase {
        const char* What;
        C2DVector At;
        float HuntingRadius;
        bool Looks;
        bool Blocked = false;  // the predator's square and those around it
    };
    const uint32_t predator = MakeDen(3000.0f, 3000.0f);
    ASSERT_NE(predator, 0u);
    auto* territory = Entity(m_Den)->GetBehavior<EGL::CCarnivoreTerritoryBehavior>();
    auto* props = const_cast<EGL::CCarnivoreTerritoryBehaviorProps*>(territory->GetCarnivoreProps());
    const float radius = props->DefaultTerritorySize;
    ASSERT_GT(radius, 0.0f);
    const SCase cases[] = {
        {"inside the radius", C2DVector(3000.0f + radius - 200.0f, 3000.0f), radius, true},
        {"outside the radius", C2DVector(3000.0f + radius + 200.0f, 3000.0f), radius, false},
        {"a den without a radius", C2DVector(3500.0f, 3000.0f), 0.0f, false},
        {"a square of no player sector", C2DVector(3550.0f, 3050.0f), radius, false, true},
    };
    CFlockingBehavior* flock = Flock(predator);
    auto* heard = new CEventRecorder({CFlockingBehavior::kEventAttackRequest});
    Entity(predator)->AddBehavior(heard);
    for (const SCase& c : cases) {
        props->DefaultTerritorySize = c.HuntingRadius;
        if (c.Blocked) {
            EPath::CGridManipulator blocked =
                EGL::GetLogicLandscape()->GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
            for (int32_t y = 29; y < 32; ++y) {
                for (int32_t x = 34; x < 37; ++x) blocked.Set(x, y);
            }
        }
        const uint32_t soldier = Make("U_MilitarySword", c.At.X, c.At.Y + 400.0f, 1);
        heard->Events.clear();
        HoldThroughALook(predator, c.At, heard);
        ASSERT_NE(Entity(predator), nullptr) << c.What;
        // The attack stops the flock, which forgets the den; without one
        // the predator has looked and not found itself near it.
        EXPECT_EQ(heard->Joined(), c.Looks ? "14005:" + std::to_string(soldier) : "") << c.What;
        EXPECT_NE(flock->IsFlockActive(), c.Looks) << c.What;
        if (!c.Looks) EXPECT_EQ(flock->FlockingBehaviorFlags & CFlockingBehavior::kFlagNearDen, 0u) << c.What;
        // The next case starts from a flock that is on, without prey.
        Entity(soldier)->Delete(false);
        flock->SetEnabled(true, EGL::GetLogicTurn());
        Turns(1);
    }
    props->DefaultTerritorySize = radius;
}

TEST_F(PredatorTest, WhatThePredatorMayAttack) {
    const uint32_t predator = MakeDen(3000.0f, 3000.0f);
    ASSERT_NE(predator, 0u);
    const uint32_t keep = Make("B_StoreHouse", 5000.0f, 5000.0f, 1);
    ASSERT_NE(keep, 0u);
    enum EPrey { Soldier, Building, Deleted, OutOfTheWorld, NoSector };
    struct SCase {
        const char* What;
        EPrey Prey;
        bool Attacks;
    };
    const SCase cases[] = {
        {"a soldier", Soldier, true},
        {"a building", Building, false},
        {"a deleted soldier", Deleted, false},
        {"a soldier out of the world", OutOfTheWorld, false},
        {"a soldier on a square of no player sector", NoSector, false},
    };
    EGL::CEntity* outside = nullptr;
    const auto makePrey = [&](EPrey kind) {
        if (kind == Building) return keep;
        const uint32_t id = Make("U_MilitarySword", 3400.0f, 3000.0f, 1);
        if (kind == Deleted) {
            Entity(id)->Delete(false);
            Turns(1);
        } else if (kind == OutOfTheWorld) {
            outside = Entity(id);
            outside->RemoveFromWorld(false);
        } else if (kind == NoSector) {
            // Inside the storehouse's blocked ground.
            Entity(id)->SetPosition(C2DVector(5000.0f, 5000.0f));
        }
        return id;
    };
    CFlockingBehavior* flock = Flock(predator);
    for (const SCase& c : cases) {
        flock->SetEnabled(true, EGL::GetLogicTurn());
        const uint32_t prey = makePrey(c.Prey);
        EXPECT_EQ(flock->RequestAttack(prey), c.Attacks) << c.What;
        EXPECT_EQ(flock->IsFlockActive(), !c.Attacks) << c.What;
        // Out of the world is not yet gone.
        if (c.Prey == OutOfTheWorld) outside->Delete(false);
    }
    // Only an attack-capable predator attacks; a deer is none.
    flock->SetEnabled(true, EGL::GetLogicTurn());
    const uint32_t soldier = Make("U_MilitarySword", 3400.0f, 3000.0f, 1);
    Entity(predator)->EntityFlags &= ~EGL::CEntity::kFlagAttackable;
    EXPECT_FALSE(flock->RequestAttack(soldier));
    Entity(predator)->EntityFlags |= EGL::CEntity::kFlagAttackable;
    const uint32_t deer = Make("A_Deer", 3200.0f, 3200.0f, 0);
    EXPECT_FALSE(Flock(deer)->IsPredator());
    EXPECT_FALSE(Flock(deer)->RequestAttack(soldier));
    EXPECT_TRUE(Flock(deer)->IsFlockActive());
}

TEST_F(PredatorTest, FlockingMovesThePredatorInItsOwnSectorKindAgain) {
    const uint32_t predator = MakeDen(3000.0f, 3000.0f);
    ASSERT_NE(predator, 0u);
    EGL::CEntity* animal = Entity(predator);
    CFlockingBehavior* flock = Flock(predator);
    const int32_t own = static_cast<int32_t>(animal->GetTypeProps()->PlayerSectorType);
    // A fight leaves the predator in another sector kind: the next flocking
    // turn, and flocking enabled again, put it back in its own.
    animal->WakeUp();
    animal->PlayerSectorType = own == EGL::PlayerSectorTypeMilitary ? EGL::PlayerSectorTypeCivil : EGL::PlayerSectorTypeMilitary;
    Turns(1);
    EXPECT_EQ(animal->PlayerSectorType, own);
    flock->SetEnabled(false, EGL::GetLogicTurn());
    animal->PlayerSectorType = EGL::PlayerSectorTypeMilitaryFairToNonHostiles;
    Turns(1);
    EXPECT_EQ(animal->PlayerSectorType, EGL::PlayerSectorTypeMilitaryFairToNonHostiles) << "no flocking, no reset";
    flock->SetEnabled(true, EGL::GetLogicTurn());
    EXPECT_EQ(animal->PlayerSectorType, own);
}

TEST_F(PredatorTest, APredatorAmongSoldiersRunsTheSameAfterASaveAndLoadHalfway) {
    const uint32_t predator = MakeDen(3000.0f, 3000.0f);
    ASSERT_NE(predator, 0u);
    for (const float x : {3600.0f, 4400.0f, 5200.0f}) ASSERT_NE(Make("U_MilitarySword", x, 3400.0f, 1), 0u);
    Turns(2);
    const std::string start = WriteSnapshot("predator-start");
    ASSERT_FALSE(start.empty());
    // The run sees the predator attack and, after the cool-down, flock
    // again.
    int32_t attacks = 0;
    int32_t flocksAgain = 0;
    bool active = true;
    for (int32_t turn = 0; turn < 3000; ++turn) {
        Turns(1);
        const CFlockingBehavior* flock = Flock(predator);
        if (flock == nullptr || flock->IsFlockActive() == active) continue;
        active = !active;
        ++(active ? flocksAgain : attacks);
    }
    EXPECT_GT(attacks, 0);
    EXPECT_GT(flocksAgain, 0);
    const std::string straight = WriteSnapshot("predator-straight");
    Restore(start);
    Turns(1500);
    Reload();
    Turns(1500);
    const std::string resumed = WriteSnapshot("predator-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

}  // namespace
}  // namespace GGlue::SampleData
