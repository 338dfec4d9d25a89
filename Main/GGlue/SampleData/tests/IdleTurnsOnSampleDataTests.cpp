// Idle entities cost no update: the entity manager skips an entity while its
// turns are idle.  A settlement of every sample type runs to the same saved
// state, byte for byte, with the skipping on and off, also when entities are
// moved, hurt and given orders from outside while they wait, and when
// buildings are knocked down, upgraded, given wealth goods or new workers
// while they are idle.  A building whose every-second event has nothing to
// do sleeps until its production month turns, also when it is set on fire
// or loses security while it sleeps.  Animals between their danger searches, settlers
// without an idle list, automatic gates between their searches for enemies,
// turrets and construction sites without builders are skipped too; a
// builder coming to a sleeping site wakes it.  A fighting unit defending
// its place sleeps between its searches for targets and wakes at once for
// an order or an attacker; a war machine without a crew sleeps until a
// battalion comes to crew it.  Flocking animals at rest sleep until their
// next search or change of course, and wake when their flock loses a member
// or they are steered from outside.  A soldier without a leader and a
// leader without soldiers sleep too, and wake for an attacker or a recruit.
// A stationary defender nobody attacks sleeps between its searches, an
// ammunition cart without a target until its next search and an assembled
// siege cart until it is told to assemble again.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/AmmunitionCartBehavior.h"
#include "EGameLogic/Military/Commands/MilCommandDefend.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

namespace fs = std::filesystem;

using IdleTurnsOnSampleDataTest = CSampleLogicWorld;

uint32_t IdleTurnsNextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// The live entities in slot order.
std::vector<EGL::CEntity*> IdleTurnsLiveEntities() {
    std::vector<EGL::CEntity*> entities;
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    for (int32_t slot = 1; slot <= manager->GetHighestUsedSlot(); ++slot) {
        if (EGL::CEntity* entity = manager->GetSlot(slot).Item) entities.push_back(entity);
    }
    return entities;
}

// The bytes of the states saved with skipping on and off; the snapshot
// files are removed.
std::pair<std::string, std::string> IdleTurnsTakeSaved(const std::string& start, const std::string& on,
                                                       const std::string& off) {
    std::pair<std::string, std::string> saved{Tw::Testing::ReadFileBytes(on), Tw::Testing::ReadFileBytes(off)};
    std::error_code error;
    for (const std::string& path : {start, on, off}) fs::remove(path, error);
    return saved;
}

// What reaches a building from outside: each kind is one of its writers that
// must wake it.
enum EIdleTurnsBuildingChange : size_t {
    IdleTurnsKnockDown,
    IdleTurnsUpgrade,
    IdleTurnsWealthGood,
    IdleTurnsWorkersToStart,
    IdleTurnsBuildingChanges
};

// Applies the change of the kind to the building; false when the building
// cannot take it.
bool IdleTurnsChangeBuilding(EGL::CBuilding& building, size_t kind) {
    EGL::CBuildingInhabitantAspect* aspect = building.GetInhabitantAspect();
    auto* upgradable = dynamic_cast<EGL::CUpgradableBuilding*>(&building);
    const std::vector<uint32_t>& wealth = EGL::GetLogicPropertiesOrDefaults().GetWealthGoodTypes();
    switch (kind) {
        case IdleTurnsKnockDown:
            if (!building.CanBeKnockedDown(false)) return false;
            building.KnockDown();
            return true;
        case IdleTurnsUpgrade:
            if (upgradable == nullptr || !upgradable->IsUpgradable(false)) return false;
            upgradable->RequestUpgrade();
            return true;
        case IdleTurnsWealthGood:
            if (aspect == nullptr || wealth.empty()) return false;
            aspect->AddWealthGoodState(wealth.front(), 1.0f);
            return true;
        case IdleTurnsWorkersToStart:
            if (aspect == nullptr) return false;
            aspect->MarkWorkersNeedToBeStarted();
            return true;
        default:
            return false;
    }
}

// The kinds of entity whose idle turns are skipped besides buildings and
// waiting units: each must be seen idle in the run.
enum EIdleTurnsKind : size_t {
    IdleTurnsAnimal,
    IdleTurnsSettlerWithoutIdleList,
    IdleTurnsAutomaticGate,
    IdleTurnsTurret,
    IdleTurnsConstructionSite,
    IdleTurnsKinds
};

// The kind of the entity, IdleTurnsKinds for none of them.
size_t IdleTurnsKindOf(EGL::CEntity& entity) {
    if (dynamic_cast<EGL::CAnimal*>(&entity) != nullptr) return IdleTurnsAnimal;
    // Settlers without an idle list: in the sample data the fighting units,
    // which wait in their fight behaviour's commands.
    if (auto* settler = dynamic_cast<EGL::CSettler*>(&entity)) {
        const auto* props = dynamic_cast<const EGL::CSettlerProps*>(settler->GetTypeProps());
        return props != nullptr && props->IdleTaskList == 0 ? IdleTurnsSettlerWithoutIdleList : IdleTurnsKinds;
    }
    if (auto* gate = dynamic_cast<EGL::CWallGate*>(&entity)) {
        return gate->GetGateState() == EGL::CWallGate::GateAutomatic && gate->WasEverFullyConstructed()
                   ? IdleTurnsAutomaticGate
                   : IdleTurnsKinds;
    }
    if (dynamic_cast<EGL::CWallTurret*>(&entity) != nullptr) return IdleTurnsTurret;
    if (dynamic_cast<EGL::CConstructionSite*>(&entity) != nullptr) return IdleTurnsConstructionSite;
    return IdleTurnsKinds;
}

TEST_F(IdleTurnsOnSampleDataTest, ASettlementRunsToTheSameStateWithIdleEntitiesSkipped) {
    // Two of every type at random places, for two players.
    const EGL::CEntitiesProps* types = EGL::GetLogicPointers().EntitiesProps;
    ASSERT_NE(types, nullptr);
    uint32_t seed = 90;
    uint32_t made = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (uint32_t type = 1; type < types->GetCount(); ++type) {
            if (types->GetProps(type) == nullptr) continue;
            EGL::CEntityCreator creator;
            creator.EntityType = type;
            creator.Position = EGL::C2DVector(300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u),
                                              300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u));
            creator.PlayerID = 1 + copy;
            if (Logic().CreateEntity(creator, true) != 0) ++made;
        }
    }
    ASSERT_GT(made, 40u);
    Turns(50);
    const std::string start = WriteSnapshot("idle-start");
    ASSERT_FALSE(start.empty());

    // The same run from the same start: 300 turns, with moves, hurts and new
    // orders for some entities from outside at turn 120.
    uint32_t waiting = 0;  // entities in a timed wait at turn 120
    // Per kind, the idle buildings it reached at turn 125 (with skipping on).
    std::array<uint32_t, IdleTurnsBuildingChanges> reached{};
    // Per kind, the turns on which an entity of it was idle (skipping on).
    std::array<uint32_t, IdleTurnsKinds> idleKinds{};
    const auto run = [&](bool skipping, const char* name, uint64_t& skipped) {
        Restore(start);
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        skipped = 0;
        for (int turn = 0; turn < 300; ++turn) {
            if (turn == 120) {
                const std::vector<EGL::CEntity*> entities = IdleTurnsLiveEntities();
                for (const EGL::CEntity* entity : entities) {
                    if (entity->CurrentTaskState == EGL::CMovingEntity::kTaskStateWaiting) ++waiting;
                }
                for (size_t i = 0; i < entities.size(); i += 7) {
                    EGL::CEntity* entity = entities[i];
                    if (i % 3 == 0) entity->SetPosition(entity->Position + EGL::C2DVector(150.0f, -100.0f));
                    if (i % 3 == 1) entity->Hurt(1);
                    const EGL::STaskListItem* list = entity->GetCurrentTaskListItem();
                    if (i % 3 == 2 && list != nullptr && list->TaskListID != 0) {
                        entity->SetTaskList(list->TaskListID, false, true);
                    }
                }
            }
            if (turn == 125) {
                size_t next = 0;
                for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
                    EGL::CBuilding* building = entity->CastToBuilding();
                    if (building == nullptr || building->IsRemoved()) continue;
                    const bool idle = manager->IsEntityIdle(building->GetID());
                    const size_t kind = next++ % IdleTurnsBuildingChanges;
                    if (IdleTurnsChangeBuilding(*building, kind) && idle) ++reached[kind];
                }
            }
            Logic().ExecuteTurn();
            skipped += manager->GetIdleSkipped();
            if (skipping && turn % 10 == 0) {
                for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
                    const size_t kind = IdleTurnsKindOf(*entity);
                    if (kind != IdleTurnsKinds && manager->IsEntityIdle(entity->GetID())) ++idleKinds[kind];
                }
            }
        }
        return WriteSnapshot(name);
    };
    uint64_t skippedOn = 0;
    uint64_t skippedOff = 0;
    const std::string on = run(true, "idle-on", skippedOn);
    const std::string off = run(false, "idle-off", skippedOff);
    ASSERT_FALSE(on.empty());
    ASSERT_FALSE(off.empty());
    const auto [savedOn, savedOff] = IdleTurnsTakeSaved(start, on, off);

    // Idle turns were skipped (most entities of a settlement wait most of
    // the time, some of them a given time), and the outcome is the same.
    EXPECT_GT(skippedOn, uint64_t{made} * 300 / 4);
    EXPECT_GT(waiting, 0u);
    for (size_t kind = 0; kind < IdleTurnsBuildingChanges; ++kind) EXPECT_GT(reached[kind], 0u) << "change " << kind;
    for (size_t kind = 0; kind < IdleTurnsKinds; ++kind) EXPECT_GT(idleKinds[kind], 0u) << "kind " << kind;
    EXPECT_EQ(skippedOff, 0u);
    ASSERT_FALSE(savedOn.empty());
    EXPECT_TRUE(savedOn == savedOff) << "the saved states differ";
}

TEST_F(IdleTurnsOnSampleDataTest, DefendingUnitsSleepBetweenSearchesAndWakeForOrdersAndAttackers) {
    // Three mercenaries defending their places, and one of another player
    // beside the second of them (not yet hostile: nothing to fight).
    const uint32_t ordered = Make("U_MilitaryMercenary", 2000.0f, 2000.0f);
    const uint32_t attacked = Make("U_MilitaryMercenary", 6000.0f, 2000.0f);
    const uint32_t watched = Make("U_MilitaryMercenary", 2000.0f, 7000.0f);
    const uint32_t foe = Make("U_MilitaryMercenary", 6400.0f, 2000.0f, 2);
    ASSERT_NE(ordered * attacked * watched * foe, 0u);
    Turns(50);
    const std::string start = WriteSnapshot("fighters-start");
    ASSERT_FALSE(start.empty());

    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const auto fightOf = [](uint32_t id) {
        return BehaviorOf<EGL::CFightBehavior>(id);
    };
    // Defending its place with nothing else to do.
    const auto defending = [&](uint32_t id) {
        const EGL::CFightBehavior* fight = fightOf(id);
        const EGL::CMilCommand* top = fight != nullptr ? fight->CommandStack.GetTop() : nullptr;
        return dynamic_cast<const EGL::CMilCommandDefend*>(top) != nullptr &&
               top->State == EGL::CMilCommand::StateRunning && fight->ScheduleStack.GetTop() == nullptr;
    };
    // The turns of the order and the attack: the first on which the unit
    // sleeps (found in the run with skipping on, repeated in the other).
    int orderTurn = -1;
    int attackTurn = -1;
    int watchedAsleep = 0;  // turns the watched unit was skipped in its fight state
    const auto run = [&](bool skipping, const char* name) {
        Restore(start);
        manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        watchedAsleep = 0;
        for (int turn = 0; turn < 200; ++turn) {
            if (skipping && orderTurn < 0 && turn >= 20 && manager->IsEntityIdle(ordered)) orderTurn = turn;
            if (turn == orderTurn) {
                EXPECT_TRUE(defending(ordered));
                EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(3000.0f, 3000.0f),
                                            0.0f, false, true);
                Entity(ordered)->HandleEvent(order);
                EXPECT_FALSE(manager->IsEntityIdle(ordered)) << "an order wakes the unit";
            }
            if (skipping && attackTurn < 0 && turn >= 40 && manager->IsEntityIdle(attacked)) attackTurn = turn;
            if (turn == attackTurn) {
                EXPECT_TRUE(defending(attacked));
                MakeHostile(1, 2);
                Entity(foe)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, attacked, 0, 0);
                EXPECT_FALSE(manager->IsEntityIdle(attacked)) << "an attacker wakes the unit";
            }
            const EGL::CFightBehavior* watch = fightOf(watched);
            const int32_t ranBefore = watch != nullptr ? watch->CurrentGameTurn : 0;
            const EGL::CFightBehavior* hit = fightOf(attacked);
            const int32_t hitRanBefore = hit != nullptr ? hit->CurrentGameTurn : 0;
            Logic().ExecuteTurn();
            if (watch != nullptr && Entity(watched)->CurrentTaskState == EGL::CBaseFightBehavior::kTaskStateFight &&
                watch->CurrentGameTurn == ranBefore) {
                ++watchedAsleep;
            }
            // Each answers on the turn it was woken.
            if (turn == orderTurn) EXPECT_FALSE(defending(ordered)) << "the order is carried out";
            if (turn == attackTurn) {
                EXPECT_TRUE(hit != nullptr && hit->CurrentGameTurn != hitRanBefore)
                    << "the attacked unit looks at its attackers";
            }
        }
        return WriteSnapshot(name);
    };
    const std::string on = run(true, "fighters-on");
    const int asleepOn = watchedAsleep;
    const std::string off = run(false, "fighters-off");
    ASSERT_GE(orderTurn, 0) << "the unit to order never slept";
    ASSERT_GE(attackTurn, 0) << "the unit to attack never slept";
    // Skipped most turns, but not all: it searches every so often.
    EXPECT_GT(asleepOn, 100);
    EXPECT_LT(asleepOn, 200);
    EXPECT_EQ(watchedAsleep, 0);
    ExpectSameSnapshots(on, off);
    RemoveSnapshots({start, on, off});
}

TEST_F(IdleTurnsOnSampleDataTest, AnUncrewedRamSleepsUntilABattalionCrewsIt) {
    // A ram without a crew, and a battalion sent to crew it after a while.
    const uint32_t ram = Make("U_MilitaryBatteringRam", 3000.0f, 3000.0f);
    const uint32_t leader =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(5000.0f, 3000.0f), 0.0f, 1, 6, false);
    ASSERT_NE(ram * leader, 0u);
    Turns(20);
    const std::string start = WriteSnapshot("ram-start");
    ASSERT_FALSE(start.empty());

    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const auto crewed = [&] {
        const auto* fight = BehaviorOf<EGL::CFightBehavior>(ram);
        return fight != nullptr && fight->HasEnoughWarMachineCrew();
    };
    int32_t asleepAlone = 0;    // turns skipped before the battalion set off
    int32_t crewedTurn = -1;  // the turn after which the ram had its crew
    const auto run = [&](bool skipping, const char* name) {
        Restore(start);
        manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        asleepAlone = 0;
        crewedTurn = -1;
        for (int32_t turn = 0; turn < 400; ++turn) {
            if (turn < 60 && manager->IsEntityIdle(ram)) ++asleepAlone;
            if (turn == 60) {
                EGL::CLeaderFightBehavior* fight = BehaviorOf<EGL::CLeaderFightBehavior>(leader);
                if (fight != nullptr) {
                    fight->SetCommand(new EGL::CMilCommandPathToWarMachine(fight, fight->GetMoveTaskList(), ram));
                }
            }
            Logic().ExecuteTurn();
            if (crewedTurn < 0 && crewed()) crewedTurn = turn;
        }
        return WriteSnapshot(name);
    };
    const std::string on = run(true, "ram-on");
    const int32_t asleepOn = asleepAlone;
    const int32_t crewedOn = crewedTurn;
    const std::string off = run(false, "ram-off");
    EXPECT_GT(asleepOn, 50) << "the lone ram sleeps";
    EXPECT_EQ(asleepAlone, 0);
    ASSERT_GT(crewedOn, 60) << "the battalion crews the ram";
    EXPECT_EQ(crewedTurn, crewedOn);
    ExpectSameSnapshots(on, off);
    RemoveSnapshots({start, on, off});
}

TEST_F(IdleTurnsOnSampleDataTest, FlockingAnimalsRestBetweenSearchesAndWakeWhenTheirFlockChanges) {
    // Six deer near each other (a flock takes four), a wolf (a predator's
    // turns, where the type stays without a den), and a soldier far away
    // who later comes near the deer.
    std::vector<uint32_t> deer;
    for (int i = 0; i < 6; ++i) {
        deer.push_back(Make("A_Deer", 3000.0f + 300.0f * static_cast<float>(i % 3),
                            3000.0f + 300.0f * static_cast<float>(i / 3), 0));
        ASSERT_NE(deer.back(), 0u);
    }
    Make("A_Wolf", 7000.0f, 3000.0f, 0);
    const uint32_t soldier = Make("U_MilitaryMercenary", 8000.0f, 8000.0f);
    ASSERT_NE(soldier, 0u);
    Turns(100);
    const std::string start = WriteSnapshot("flock-start");
    ASSERT_FALSE(start.empty());

    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const auto flockOf = [](uint32_t id) { return BehaviorOf<EGL::CFlockingBehavior>(id); };
    // Chosen in the run with skipping on, repeated in the other: the deer
    // that leaves its flock and the turn, the deer steered and the turn.
    uint32_t leaving = 0;
    int leaveTurn = -1;
    uint32_t steered = 0;
    int steerTurn = -1;
    int asleep = 0;  // deer skipped while flocking (skipping on)
    const auto run = [&](bool skipping, const char* name) {
        Restore(start);
        manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        for (int turn = 0; turn < 400; ++turn) {
            if (skipping && leaveTurn < 0 && turn >= 20) {
                // A member of a flock of three or more whose mates all sleep.
                for (const uint32_t id : deer) {
                    const EGL::CFlockingBehavior* flock = flockOf(id);
                    if (flock == nullptr || flock->GetFlockSize() < 3 || flock->GetFlockLeader() == id) continue;
                    bool matesAsleep = true;
                    for (const uint32_t mate : deer) {
                        const EGL::CFlockingBehavior* other = flockOf(mate);
                        if (mate != id && other != nullptr && other->GetFlockLeader() == flock->GetFlockLeader()) {
                            matesAsleep = matesAsleep && manager->IsEntityIdle(mate);
                        }
                    }
                    if (matesAsleep) {
                        leaving = id;
                        leaveTurn = turn;
                        break;
                    }
                }
            }
            if (turn == leaveTurn) {
                EGL::CFlockingBehavior* flock = flockOf(leaving);
                const uint32_t leader = flock != nullptr ? flock->GetFlockLeader() : 0;
                EXPECT_NE(leader, 0u) << "the deer to leave its flock is gone";
                if (flock != nullptr) flock->LeaveFlock();
                for (const uint32_t mate : deer) {
                    const EGL::CFlockingBehavior* other = flockOf(mate);
                    if (mate != leaving && other != nullptr && other->GetFlockLeader() == leader) {
                        EXPECT_FALSE(manager->IsEntityIdle(mate)) << "a smaller flock wakes its members";
                    }
                }
            }
            if (skipping && steerTurn < 0 && leaveTurn >= 0 && turn > leaveTurn + 20) {
                for (const uint32_t id : deer) {
                    if (id != leaving && flockOf(id) != nullptr && manager->IsEntityIdle(id)) {
                        steered = id;
                        steerTurn = turn;
                        break;
                    }
                }
            }
            if (turn == steerTurn) {
                EGL::CFlockingBehavior* flock = flockOf(steered);
                EXPECT_NE(flock, nullptr) << "the deer to steer is gone";
                if (flock != nullptr) flock->SetFlockTarget(EGL::C2DVector(4500.0f, 2500.0f));
                EXPECT_FALSE(manager->IsEntityIdle(steered)) << "steering wakes the animal";
            }
            if (turn == 300) Entity(soldier)->SetPosition(EGL::C2DVector(3300.0f, 3900.0f));
            Logic().ExecuteTurn();
            if (!skipping) continue;
            for (const uint32_t id : deer) {
                const EGL::CFlockingBehavior* flock = flockOf(id);
                if (flock != nullptr && flock->IsFlockActive() && manager->IsEntityIdle(id)) ++asleep;
            }
        }
        return WriteSnapshot(name);
    };
    const std::string on = run(true, "flock-on");
    const std::string off = run(false, "flock-off");
    ASSERT_GE(leaveTurn, 0) << "no flock of three formed whose members slept";
    ASSERT_GE(steerTurn, 0) << "no deer slept after the flock changed";
    // Resting deer sleep most of their turns between walks.
    EXPECT_GT(asleep, 6 * 400 / 4);
    ExpectSameSnapshots(on, off);
    RemoveSnapshots({start, on, off});
}

TEST_F(IdleTurnsOnSampleDataTest, SleepingBuildingsTurnTheMonthAndWakeForFireAndLostSecurity) {
    // One of every building type, their security full; a month is a few
    // hundred turns.
    const EGL::CEntitiesProps* types = EGL::GetLogicPointers().EntitiesProps;
    ASSERT_NE(types, nullptr);
    uint32_t seed = 91;
    for (uint32_t type = 1; type < types->GetCount(); ++type) {
        if (dynamic_cast<const EGL::CBuildingProps*>(types->GetProps(type)) == nullptr) continue;
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = EGL::C2DVector(300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u),
                                          300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u));
        creator.PlayerID = 1;
        Logic().CreateEntity(creator, true);
    }
    for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
        EGL::CBuilding* building = entity->CastToBuilding();
        EGL::CBuildingInhabitantAspect* aspect = building != nullptr ? building->GetInhabitantAspect() : nullptr;
        if (aspect != nullptr) aspect->SetNeedState(EGL::CBuildingInhabitantAspect::NeedSecurity, 1.0f);
    }
    Turns(20);
    const std::string start = WriteSnapshot("month-start");
    ASSERT_FALSE(start.empty());
    const int32_t month = static_cast<int32_t>(EGL::CBuilding::GetMonthLengthInTurns());
    ASSERT_GT(month, 0);
    // The sleeping buildings set on fire and that lost security (skipping on).
    uint32_t burning = 0;
    uint32_t unsafe = 0;
    const auto run = [&](bool skipping, const char* name, uint64_t& skipped, uint32_t& turned) {
        Restore(start);
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        skipped = 0;
        // Per building, the turns in a row it was skipped before turn 100:
        // ten or more span a second.
        std::map<uint32_t, int32_t> asleep;
        for (int32_t turn = 0; turn < month + 20; ++turn) {
            if (turn == 100) {
                bool fire = false;
                for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
                    EGL::CBuilding* building = entity->CastToBuilding();
                    if (building == nullptr || building->IsRemoved()) continue;
                    const bool sleeping = asleep[building->GetID()] >= 10;
                    EGL::CBuildingInhabitantAspect* aspect = building->GetInhabitantAspect();
                    fire = !fire;
                    if (fire) {
                        building->UpdateFire(1.0f);
                        if (sleeping && building->RealFireSize > 0.0f) ++burning;
                    } else if (aspect != nullptr) {
                        aspect->SetNeedState(EGL::CBuildingInhabitantAspect::NeedSecurity, 0.5f);
                        if (sleeping) ++unsafe;
                    }
                }
            }
            Logic().ExecuteTurn();
            skipped += manager->GetIdleSkipped();
            if (skipping && turn >= 80 && turn < 100) {
                for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
                    if (entity->CastToBuilding() == nullptr) continue;
                    int32_t& count = asleep[entity->GetID()];
                    count = manager->IsEntityIdle(entity->GetID()) ? count + 1 : 0;
                }
            }
        }
        turned = 0;
        for (EGL::CEntity* entity : IdleTurnsLiveEntities()) {
            const EGL::CBuilding* building = entity->CastToBuilding();
            if (building != nullptr && building->ProductionCurrentMonth >= 1) ++turned;
        }
        return WriteSnapshot(name);
    };
    uint64_t skippedOn = 0;
    uint64_t skippedOff = 0;
    uint32_t turnedOn = 0;
    uint32_t turnedOff = 0;
    const std::string on = run(true, "month-on", skippedOn, turnedOn);
    const std::string off = run(false, "month-off", skippedOff, turnedOff);
    ASSERT_FALSE(on.empty());
    ASSERT_FALSE(off.empty());
    const auto [savedOn, savedOff] = IdleTurnsTakeSaved(start, on, off);

    EXPECT_GT(skippedOn, 0u);
    EXPECT_GT(burning, 0u);
    EXPECT_GT(unsafe, 0u);
    EXPECT_GT(turnedOff, 0u);
    EXPECT_EQ(turnedOn, turnedOff);
    ASSERT_FALSE(savedOn.empty());
    EXPECT_TRUE(savedOn == savedOff) << "the saved states differ";
}

TEST_F(IdleTurnsOnSampleDataTest, ConstructionSitesSleepWithoutBuildersAndWakeWhenOneComes) {
    // A site for every building type that has one, and a settler to build
    // at each; the sites have no builder yet.
    const EGL::CEntitiesProps* types = EGL::GetLogicPointers().EntitiesProps;
    ASSERT_NE(types, nullptr);
    uint32_t settlerType = 0;
    std::vector<uint32_t> siteBuildings;
    for (uint32_t type = 1; type < types->GetCount(); ++type) {
        const EGL::CEntityProps* props = types->GetProps(type);
        if (settlerType == 0 && dynamic_cast<const EGL::CSettlerProps*>(props) != nullptr) settlerType = type;
        const auto* building = dynamic_cast<const EGL::CBuildingProps*>(props);
        if (building != nullptr && building->ConstructionInfo.ConstructionSite != 0) siteBuildings.push_back(type);
    }
    ASSERT_NE(settlerType, 0u);
    ASSERT_FALSE(siteBuildings.empty());
    // Per site, its builder.
    std::vector<std::pair<uint32_t, uint32_t>> sites;
    uint32_t seed = 92;
    for (const uint32_t type : siteBuildings) {
        const EGL::C2DVector place(300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u),
                                   300.0f + static_cast<float>(IdleTurnsNextRandom(seed) % 9000u));
        const uint32_t site = EGL::CConstructionSite::CreateConstructionSite(place, 0.0f, type, 1, 0);
        EGL::CEntityCreator creator;
        creator.EntityType = settlerType;
        creator.Position = place + EGL::C2DVector(600.0f, 0.0f);
        creator.PlayerID = 1;
        const uint32_t builder = Logic().CreateEntity(creator, true);
        if (site != 0 && builder != 0) sites.emplace_back(site, builder);
    }
    ASSERT_FALSE(sites.empty());
    Turns(10);
    const std::string start = WriteSnapshot("site-start");
    ASSERT_FALSE(start.empty());

    // The builder starts the construction at turn 10, leaves it at turn 40
    // and comes back at turn 80; between, the site has nothing to do.
    uint32_t sleeping = 0;  // sites seen idle without builders (skipping on)
    const auto run = [&](bool skipping, const char* name, float& progress) {
        Restore(start);
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        for (int32_t turn = 0; turn < 120; ++turn) {
            for (const auto& [siteId, builderId] : sites) {
                auto* site = dynamic_cast<EGL::CConstructionSite*>(manager->LookupEntityByID(siteId));
                EGL::CBuilding* building = site != nullptr ? site->GetSiteBuilding() : nullptr;
                EGL::CEntity* builder = manager->LookupEntityByID(builderId);
                if (building == nullptr || builder == nullptr) continue;
                if (turn == 10) {
                    building->AssignBuilderToApproach(builderId);
                    building->AddApproachingBuilder(builderId);
                    site->StartConstruction(builderId);
                } else if (turn == 40) {
                    builder->DetachEntity(EGL::ATTACHMENT_WORKER_CONSTRUCTION_SITE, building->GetID(), false);
                } else if (turn == 80) {
                    building->OnBuilderArrived(builderId);
                } else if (skipping && turn == 70 && manager->IsEntityIdle(siteId)) {
                    ++sleeping;
                }
            }
            Logic().ExecuteTurn();
        }
        progress = 0.0f;
        for (const auto& [siteId, builderId] : sites) {
            auto* site = dynamic_cast<EGL::CConstructionSite*>(manager->LookupEntityByID(siteId));
            if (EGL::CBuilding* building = site != nullptr ? site->GetSiteBuilding() : nullptr) {
                progress += building->GetConstructionProgress();
            }
        }
        return WriteSnapshot(name);
    };
    float progressOn = 0.0f;
    float progressOff = 0.0f;
    const std::string on = run(true, "site-on", progressOn);
    const std::string off = run(false, "site-off", progressOff);
    ASSERT_FALSE(on.empty());
    ASSERT_FALSE(off.empty());
    const auto [savedOn, savedOff] = IdleTurnsTakeSaved(start, on, off);

    EXPECT_GT(sleeping, 0u);
    EXPECT_GT(progressOff, 0.0f);
    EXPECT_EQ(progressOn, progressOff);
    ASSERT_FALSE(savedOn.empty());
    EXPECT_TRUE(savedOn == savedOff) << "the saved states differ";
}

TEST_F(IdleTurnsOnSampleDataTest, LoneSoldiersAndLeadersSleepAndWakeForAttackersAndSoldiers) {
    // A soldier without a leader, a leader without soldiers and a second
    // soldier beside the leader that later joins it; a foe far away.
    const uint32_t lone = Make("U_MilitarySword", 2000.0f, 2000.0f);
    const uint32_t leader = Make("U_MilitaryLeader", 6000.0f, 6000.0f);
    const uint32_t recruit = Make("U_MilitarySword", 6600.0f, 6300.0f);
    const uint32_t foe = Make("U_MilitarySword", 9000.0f, 9000.0f, 2);
    ASSERT_NE(lone * leader * recruit * foe, 0u);
    Turns(50);
    const std::string start = WriteSnapshot("lone-start");
    ASSERT_FALSE(start.empty());

    EGL::CEntityManager* manager = EGL::GetEntityManager();
    // Chosen in the run with skipping on, repeated in the other.
    int attackTurn = -1;
    int joinTurn = -1;
    int loneAsleep = 0;    // turns the lone soldier was skipped before the attack
    int leaderAsleep = 0;  // turns the leader was skipped before the recruit joined
    EGL::C2DVector recruitAtJoin;
    bool recruitMoved = false;  // it took its place in the formation
    const auto run = [&](bool skipping, const char* name) {
        Restore(start);
        manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        for (int turn = 0; turn < 200; ++turn) {
            if (skipping && attackTurn < 0 && turn >= 60 && manager->IsEntityIdle(lone)) attackTurn = turn;
            if (turn == attackTurn) {
                MakeHostile(1, 2);
                Entity(foe)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, lone, 0, 0);
                EXPECT_FALSE(manager->IsEntityIdle(lone)) << "an attacker wakes the soldier";
            }
            if (skipping && joinTurn < 0 && turn >= 100 && manager->IsEntityIdle(leader) &&
                manager->IsEntityIdle(recruit)) {
                joinTurn = turn;
            }
            if (turn == joinTurn) {
                EGL::CEventAddSoldier add(EGL::CMilitaryLeader::kEventAddSoldier, static_cast<int32_t>(recruit), 0);
                Entity(leader)->HandleEvent(add);
                EXPECT_FALSE(manager->IsEntityIdle(leader)) << "a new soldier wakes the leader";
                recruitAtJoin = Entity(recruit)->Position;
            }
            Logic().ExecuteTurn();
            if (!skipping) continue;
            if (attackTurn < 0 && manager->IsEntityIdle(lone)) ++loneAsleep;
            if (joinTurn < 0 && manager->IsEntityIdle(leader)) ++leaderAsleep;
            if (joinTurn >= 0) {
                EXPECT_FALSE(manager->IsEntityIdle(leader)) << "a leader with a soldier runs on every turn";
                recruitMoved = recruitMoved || Entity(recruit)->Position != recruitAtJoin;
            }
        }
        return WriteSnapshot(name);
    };
    const std::string on = run(true, "lone-on");
    const std::string off = run(false, "lone-off");
    ASSERT_GE(attackTurn, 0) << "the lone soldier never slept";
    ASSERT_GE(joinTurn, 0) << "the leader and the recruit never slept together";
    // The soldier has nothing to do alone; the leader looks about every
    // tenth turn.
    EXPECT_GT(loneAsleep, attackTurn * 3 / 4);
    EXPECT_GT(leaderAsleep, joinTurn / 2);
    EXPECT_TRUE(recruitMoved) << "the recruit did not follow its leader";
    ExpectSameSnapshots(on, off);
    RemoveSnapshots({start, on, off});
}


TEST_F(IdleTurnsOnSampleDataTest, TowersAndCartsSleepUntilAnAttackerARequestOrAnAssembly) {
    // A tower ballista, an ammunition cart and a catapult cart, each alone; a
    // foe beside the tower (not yet hostile) and bowmen away from the cart,
    // which move off once the cart has come to them.
    const uint32_t tower = Make("U_TowerBallista", 2000.0f, 2000.0f);
    const uint32_t cart = Make("U_AmmunitionCart", 7000.0f, 4000.0f);
    const uint32_t siege = Make("U_CatapultCart", 2000.0f, 7000.0f);
    const uint32_t foe = Make("U_MilitaryMercenary", 2600.0f, 2000.0f, 2);
    const uint32_t leader =
        Logic().CreateBattalion(TypeOf("U_MilitaryBow"), EGL::C2DVector(5000.0f, 6000.0f), 0.0f, 1, 2, false);
    ASSERT_NE(tower * cart * siege * foe * leader, 0u);
    Turns(50);
    const std::string start = WriteSnapshot("carts-start");
    ASSERT_FALSE(start.empty());

    EGL::CEntityManager* manager = EGL::GetEntityManager();
    const std::array<uint32_t, 3> sleepers{tower, cart, siege};
    // Each is woken on the first turn from its own on that it sleeps (chosen
    // with skipping on, repeated with it off); the turns skipped before.
    std::array<int, 3> wakeTurn{-1, -1, -1};
    std::array<int, 3> asleep{};
    const auto wake = [&](size_t which) {
        if (which == 0) {
            MakeHostile(1, 2);
            Entity(foe)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, tower, 0, 0);
        } else if (which == 1) {
            EGL::CEvent1Entity request(EGL::CAmmunitionCartBehavior::kEventRequestAmmunition,
                                       static_cast<int32_t>(leader));
            Entity(cart)->HandleEvent(request);
        } else {
            EGL::CEventValueInt assemble(EGL::CSiegeCartBehavior::kEventStartAssembly, 1);
            Entity(siege)->HandleEvent(assemble);
        }
    };
    const auto run = [&](bool skipping, const char* name) {
        Restore(start);
        manager = EGL::GetEntityManager();
        manager->SetIdleSkipping(skipping);
        asleep = {};
        float cartReach = 0.0f;  // the cart's distance to the bowmen when they leave
        for (int turn = 0; turn < 400; ++turn) {
            if (turn == 300) {
                cartReach = Entity(cart)->Position.GetDistance(Entity(leader)->Position);
                EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(2000.0f, 9000.0f),
                                            0.0f, false, true);
                Entity(leader)->HandleEvent(order);
            }
            for (size_t i = 0; i < sleepers.size(); ++i) {
                const int from = 60 + 30 * static_cast<int>(i);
                if (skipping && wakeTurn[i] < 0 && turn >= from && manager->IsEntityIdle(sleepers[i])) {
                    wakeTurn[i] = turn;
                }
                if (turn != wakeTurn[i]) continue;
                wake(i);
                EXPECT_FALSE(manager->IsEntityIdle(sleepers[i])) << "woken: " << i;
            }
            Logic().ExecuteTurn();
            for (size_t i = 0; i < sleepers.size(); ++i) {
                if ((wakeTurn[i] < 0 || turn < wakeTurn[i]) && manager->IsEntityIdle(sleepers[i])) ++asleep[i];
            }
        }
        EXPECT_EQ(BehaviorOf<EGL::CAmmunitionCartBehavior>(cart)->TargetID, static_cast<int32_t>(leader))
            << "the cart took the request";
        EXPECT_LT(cartReach, 1000.0f) << "the cart came to the bowmen";
        return WriteSnapshot(name);
    };
    const std::string on = run(true, "carts-on");
    const std::array<int, 3> asleepOn = asleep;
    const std::string off = run(false, "carts-off");
    for (size_t i = 0; i < sleepers.size(); ++i) {
        ASSERT_GE(wakeTurn[i], 0) << "never slept: " << i;
        // They search every so often (the assembled cart's defence too).
        EXPECT_GT(asleepOn[i], wakeTurn[i] / 2) << i;
        EXPECT_EQ(asleep[i], 0) << i;
    }
    ExpectSameSnapshots(on, off);
    RemoveSnapshots({start, on, off});
}

}  // namespace
}  // namespace GGlue::SampleData
