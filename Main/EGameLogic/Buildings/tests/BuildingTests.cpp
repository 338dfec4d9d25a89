/*
 * Exercises CBuilding in the world of CBuildingWorld, from construction, workers and territory to
 * positions, blocking, display, events and saving. Tests create real entities, act on them and
 * compare their state with what the landscape and turn recorders have noted. Type properties are
 * shared and read live, so a change through Props() reaches buildings that already stand. The
 * recorders keep adding up during a test, which is why some tests clear them between steps. Where
 * the logic draws random numbers, a copy of the generator taken beforehand predicts the draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {
namespace {

// Adds nothing to the fixture; it gives the tests their suite name.
class BuildingTest : public CBuildingWorld {};

// The territory changes the AI core hears while installed.
class CTerritoryAIRecorder final : public EGL::IAIInterface {
public:
    // Remembers the AI installed before and takes its place until the destructor puts it back. As
    // a local of a test it is gone before TearDown, so changes made during the teardown are not
    // recorded. Copying is forbidden because the copy's destructor would put the old AI back too
    // early.
    CTerritoryAIRecorder() : m_Before(EGL::GetEntityServices().AI) { Install(this); }
    ~CTerritoryAIRecorder() override { Install(m_Before); }
    CTerritoryAIRecorder(const CTerritoryAIRecorder&) = delete;
    CTerritoryAIRecorder& operator=(const CTerritoryAIRecorder&) = delete;
    void OnTerritoryOwnershipChanged(int32_t territory, int32_t player) override {
        // Noted as territory:player, so territory 1 claimed by player 1 gives 1:1 and its release
        // gives 1:0.
        Changes.push_back(std::to_string(territory) + ":" + std::to_string(player));
    }
    std::vector<std::string> Changes;

private:
    static void Install(EGL::IAIInterface* ai) {
        // Replaces the AI entry alone; the recorders set up by the fixture must stay installed.
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.AI = ai;
        EGL::SetEntityServices(services);
    }
    EGL::IAIInterface* m_Before;
};

// The end of a recorded callback with two arguments, closing bracket included: player 1 and
// building 7 give "1,7)". The caller puts the name and the opening bracket in front.
std::string CompleteCalls(int32_t player, uint32_t id) {
    return std::to_string(player) + "," + std::to_string(id) + ")";
}

TEST_F(BuildingTest, UnbuiltBuildingBlocksNothingUntilABuilderArrives) {
    // The unbuilt flag leaves ConstructionStarted false, and blocking is tied to that start, not
    // to the creation. An empty call list therefore proves that neither kind of area was applied.
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    ASSERT_NE(house, nullptr);
    EXPECT_FALSE(house->ConstructionStarted);
    EXPECT_EQ(house->GetConstructionProgress(), 0.0f);
    EXPECT_FALSE(house->WasEverFullyConstructed());
    EXPECT_TRUE(m_Recorder.Calls.empty());
    EXPECT_TRUE(m_Calls.Callbacks.empty());
    // Moving or removing it lifts nothing either.
    CBuilding* other = Build(TypeHouse, C2DVector(9000, 9000), 1, CBuilding::kCreatorFlagUnbuilt);
    // Lifting has to mirror what was applied. With nothing applied, an unblock call here would
    // free ground that this building never held.
    other->SetPosition(C2DVector(9500, 9000));
    other->Delete(false);
    EXPECT_TRUE(m_Recorder.Calls.empty());

    CEntity* builder = Settler();
    // The builder's link changes twice: approaching while on the way, worker of the construction
    // site from the arrival on, and worker of the workplace once the building is complete. The old
    // link is dropped at the arrival, so the builder is not counted as both.
    house->AddApproachingBuilder(builder->GetID());
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), house->GetID());
    house->OnBuilderArrived(builder->GetID());
    EXPECT_TRUE(house->ConstructionStarted);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE), house->GetID());
    const std::string type = std::to_string(TypeHouse);
    // A lower bound for the blocking areas, because one pass over a house blocks its type more
    // than once; RestoringAndLiftingBlocking counts two. The build-blocking areas are applied
    // exactly once.
    EXPECT_GE(m_Recorder.Count("block " + type), 1);
    EXPECT_EQ(m_Recorder.Count("build-block " + type), 1);

    // Completion hands the builder over as a worker, once.
    house->SetConstructionProgress(1.0f);
    EXPECT_TRUE(house->WasEverFullyConstructed());
    // Health reaches the type's MaxHealth of 1000 although no step of progress raised it before.
    EXPECT_EQ(house->Health, 1000);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(house->GetWorkerCount(), 1u);
    // Completion is reported twice by design of the callbacks: the game callback runs at once,
    // while the feedback callback is deferred and so recorded with "queued" in front.
    const std::string args = CompleteCalls(1, house->GetID());
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingConstructionComplete(" + args), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_OnBuildingConstructionComplete(" + args), 1);
}

TEST_F(BuildingTest, FinishedAtCreationCompletesOnceForEachReachingOfOne) {
    CBuilding* house = Build(TypeHouse);
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->WasEverFullyConstructed());
    EXPECT_TRUE(house->IsFullyConstructed());
    // A building created finished passes through the same completion as one that was built, so
    // both callbacks are expected without a call to SetConstructionProgress.
    const std::string args = CompleteCalls(1, house->GetID());
    const std::string now = "GameCallback_OnBuildingConstructionComplete(" + args;
    const std::string queued = "queued GameCallback_Feedback_OnBuildingConstructionComplete(" + args;
    EXPECT_EQ(m_Calls.Count(now), 1);
    EXPECT_EQ(m_Calls.Count(queued), 1);
    const std::string type = std::to_string(TypeHouse);
    EXPECT_EQ(m_Recorder.Count("build-block " + type), 1);

    // Moving and removing lift exactly what was applied.
    house->SetPosition(C2DVector(5200, 5000));
    CBuilding* gone = Build(TypeHouse, C2DVector(9000, 9000));
    gone->Delete(false);
    // One house still stands, so the surplus is what a single house applies: two block calls and
    // one build-block call. The moved house has lifted its old ground and blocked the new, and the
    // deleted one has lifted what it had, so both cancel out.
    EXPECT_EQ(m_Recorder.Count("block " + type), m_Recorder.Count("unblock " + type) + 2);
    EXPECT_EQ(m_Recorder.Count("build-block " + type), m_Recorder.Count("build-unblock " + type) + 1);

    // Storing 1.0 again, or more, is no new completion.
    house->SetConstructionProgress(1.0f);
    house->SetConstructionProgress(1.5f);
    EXPECT_EQ(m_Calls.Count(now), 1);
    // Progress that drops and is complete again completes again.
    house->SetConstructionProgress(0.99f);
    house->SetConstructionProgress(1.0f);
    EXPECT_EQ(m_Calls.Count(now), 2);
    EXPECT_EQ(m_Calls.Count(queued), 2);
}

TEST_F(BuildingTest, ConstructionRateHealthAndRandomDraws) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    ASSERT_NE(house, nullptr);
    // A Time of 30 spreads over 300 turns, ten turns for each unit of Time.
    EXPECT_FLOAT_EQ(house->GetConstructionProgressPerTurn(), 1.0f / 300.0f);
    house->Health = 100;

    for (int round = 0; round < 8; ++round) {
        // A reference to the live generator, while the next line copies it. The copy is advanced
        // by hand and must end on the same seed as the original after the call.
        Tw::CRandom16& random = GetLogicRandom16("test");
        Tw::CRandom16 expected = random;
        // A step of progress draws a number from 0 to 3 and then advances the generator that many
        // times more. Another number of steps would shift every later draw of the logic.
        const uint32_t draws = expected.Random(4);
        for (uint32_t i = 0; i < draws; ++i) expected.Step();
        const int32_t health = house->Health;
        house->IncreaseConstructionProgress(0.01f);
        EXPECT_EQ(random.Seed, expected.Seed) << round;
        // Health grows by the same share of MaxHealth as the progress, cut to an integer and
        // capped at 1000. From 100, the first step of 0.01 gives 110 and the eighth 180.
        EXPECT_EQ(house->Health, std::min(1000, static_cast<int32_t>(1000.0f * 0.01f + static_cast<float>(health))));
    }
    // Compared with a tolerance, since eight additions of 0.01 in float do not add up exactly.
    EXPECT_NEAR(house->GetConstructionProgress(), 0.08f, 1e-5);

    // A construction time of 0 has to give a rate of 0 and not a division by zero.
    Props(TypeHouse).ConstructionInfo.Time = 0;
    EXPECT_EQ(house->GetConstructionProgressPerTurn(), 0.0f);
}

TEST_F(BuildingTest, DeparturesAreSpacedByTenToTwelveTurns) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000), 1, 0);
    ASSERT_NE(house, nullptr);
    Tw::CRandom16& random = GetLogicRandom16("test");
    m_Calls.Turn = 500;
    // Every booking draws once, the first one too.
    std::vector<int32_t> gaps;
    for (int i = 0; i < 3; ++i) {
        // Copied before the booking, so the gap can be worked out in advance: 10 plus a draw from
        // 0 to 2.
        Tw::CRandom16 expected = random;
        gaps.push_back(static_cast<int32_t>(expected.Random(3)) + 10);
        const int32_t before = house->MostRecentDepartureTurn;
        const int32_t turn = house->BookNextAvailableDepartureTurn();
        EXPECT_EQ(random.Seed, expected.Seed) << i;
        // With the turn held at 500 the first departure is booked for 501. The second then falls
        // on 511 to 513 and the third on 521 to 525, because a booking counts from the previous
        // departure and not from the current turn.
        EXPECT_EQ(turn, i == 0 ? 501 : before + gaps.back()) << i;
        EXPECT_GE(gaps.back(), 10);
        EXPECT_LE(gaps.back(), 12);
    }
    // Once the last departure lies more than a gap behind, the next is at once.
    m_Calls.Turn = 600;
    // The last departure was at 525 at the latest, and a gap of at most 12 ends by 537. That is
    // past, so the turn after the current one is free.
    EXPECT_EQ(house->BookNextAvailableDepartureTurn(), 601);
}

TEST_F(BuildingTest, BuilderArrivingAtAFinishedBuildingBecomesAWorker) {
    CBuilding* house = Build(TypeHouse);
    CEntity* builder = Settler();
    // The building is already complete, so the arrival skips the construction site link and
    // attaches the builder straight to the workplace.
    house->AddApproachingBuilder(builder->GetID());
    house->OnBuilderArrived(builder->GetID());
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE), 0u);
    // The hand-over from builder to worker sends 0x13003. A settler attached directly with
    // AttachWorker receives none of the recorded events, as WorkersUpToMaxWorkers shows.
    EXPECT_EQ(EventsOf(builder), std::vector<uint32_t>{0x13003u});
}

TEST_F(BuildingTest, LosingABuilder) {
    // A building never finished goes with its builder.
    CBuilding* unbuilt = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    CEntity* builder = Settler();
    unbuilt->AddApproachingBuilder(builder->GetID());
    unbuilt->OnBuilderArrived(builder->GetID());
    // Halfway is not enough: what counts on losing the builder is whether the building has ever
    // reached 1.
    unbuilt->IncreaseConstructionProgress(0.5f);
    builder->Delete(false);
    // Delete marks the building as removed and leaves the object to be freed later, so its fields
    // can still be read here.
    EXPECT_TRUE(unbuilt->IsRemoved());
    EXPECT_EQ(unbuilt->GetConstructionProgress(), 0.0f);

    // One finished before only gets its progress back.
    CBuilding* finished = Build(TypeHouse, C2DVector(9000, 9000));
    finished->SetConstructionProgress(0.5f);
    CEntity* repairer = Settler(C2DVector(8000, 8000));
    // This repairer is still on the way and never arrives, so losing an approaching builder is
    // enough to trigger the reaction.
    finished->AddApproachingBuilder(repairer->GetID());
    repairer->Delete(false);
    EXPECT_FALSE(finished->IsRemoved());
    EXPECT_EQ(finished->GetConstructionProgress(), 1.0f);
}

TEST_F(BuildingTest, WorkersUpToMaxWorkers) {
    CBuilding* house = Build(TypeHouse);
    // The worker limit of a building without upgrades is 1; the workplaces
    // are the type's MaxWorkers.
    EXPECT_EQ(house->GetWorkerLimit(), 1);
    EXPECT_TRUE(house->HasWorkers());
    CEntity* first = Settler();
    CEntity* second = Settler();
    CEntity* third = Settler();
    // Two of the three fit into MaxWorkers. The third gets no workplace link and is told of the
    // refusal by event 0x13002, so the caller sees no return value to check.
    for (CEntity* settler : {first, second, third}) house->AttachWorker(settler->GetID());
    EXPECT_EQ(house->GetWorkerCount(), 2u);
    EXPECT_EQ(second->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(third->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), 0u);
    EXPECT_EQ(EventsOf(third), std::vector<uint32_t>{0x13002u});
    // Attaching a worker again changes nothing.
    house->AttachWorker(first->GetID());
    EXPECT_EQ(house->GetWorkerCount(), 2u);
    EXPECT_TRUE(EventsOf(first).empty());

    // Without a worker type the building has no workers.
    Props(TypeHouse).Worker = 0;
    EXPECT_FALSE(house->HasWorkers());
    EXPECT_EQ(house->GetWorkerLimit(), 0);
}

TEST_F(BuildingTest, FreeWorkTaskList) {
    CBuilding* house = Build(TypeHouse);
    // The answer is the first list of the type that no attached worker is running. With nobody at
    // work that is the first entry, 101.
    EXPECT_EQ(house->GetFreeWorkTaskList(), 101u);
    CEntity* first = Settler();
    CEntity* second = Settler();
    house->AttachWorker(first->GetID());
    house->AttachWorker(second->GetID());
    ASSERT_TRUE(first->SetTaskList(101, false, true));
    EXPECT_EQ(house->GetFreeWorkTaskList(), 102u);
    ASSERT_TRUE(second->SetTaskList(102, false, true));
    // Every list in use: the last one.
    EXPECT_EQ(house->GetFreeWorkTaskList(), 102u);
    // With both workers on 102 the search from the front finds 101 unused again, although a worker
    // ran it before.
    ASSERT_TRUE(first->SetTaskList(102, false, true));
    EXPECT_EQ(house->GetFreeWorkTaskList(), 101u);
    Props(TypeHouse).WorkTaskLists.clear();
    // 0 stands for no task list, the answer for a type that lists none.
    EXPECT_EQ(house->GetFreeWorkTaskList(), 0u);
}

TEST_F(BuildingTest, TerritoryClaimDestroysFinishedAndKnocksDownUnfinishedBuildings) {
    CTerritoryAIRecorder ai;
    const uint32_t territory = m_Territories.CreateTerritory(0, "Meadow", 0xFF00FF00u);
    // Squares are 100 units wide, so this covers positions from 4000 up to 6000 on both axes, and
    // the buildings below stand inside it.
    for (int32_t column = 40; column < 60; ++column) {
        for (int32_t row = 40; row < 60; ++row) m_Territories.SetTerritoryIDAt(territory, column, row);
    }
    CBuilding* finished = Build(TypeHouse, C2DVector(4200, 4200), 2);
    CBuilding* unfinished = Build(TypeHouse, C2DVector(5600, 4200), 3, CBuilding::kCreatorFlagUnbuilt);
    // Turns the shed into a type without workers before one is built, so nobody could come to
    // knock it down.
    Props(TypeShed).Worker = 0;
    Props(TypeShed).MaxWorkers = 0;
    CBuilding* workerless = Build(TypeShed, C2DVector(4200, 5600), 4, CBuilding::kCreatorFlagUnbuilt);
    // The claim finds its rivals through the territory's record of one building per player, so the
    // three are entered there by hand.
    m_Territories.SetPlayerBuilding(territory, 2, static_cast<int32_t>(finished->GetID()));
    m_Territories.SetPlayerBuilding(territory, 3, static_cast<int32_t>(unfinished->GetID()));
    m_Territories.SetPlayerBuilding(territory, 4, static_cast<int32_t>(workerless->GetID()));
    // A health above zero is needed to tell the outcomes apart: 500 left means the building waits
    // for its worker, 0 means it came down at once.
    unfinished->Health = 500;
    workerless->Health = 500;

    // Creating the claimer finished is what makes the claim, with no further call. Owner,
    // acquiring building and player building are set together, and the rivals are dealt with in
    // the same step.
    CBuilding* claimer = Build(TypeClaimer, C2DVector(5000, 5000), 1);
    ASSERT_NE(claimer, nullptr);
    EXPECT_EQ(m_Territories.GetTerritoryPlayerID(territory), 1);
    EXPECT_EQ(m_Territories.GetTerritoryAcquiringBuildingID(territory), static_cast<int32_t>(claimer->GetID()));
    EXPECT_EQ(m_Territories.GetPlayerBuildingInTerritory(territory, 1), static_cast<int32_t>(claimer->GetID()));
    EXPECT_TRUE(claimer->StillNeedToAdaptTerritoryEntities);
    EXPECT_EQ(finished->Health, 0);
    EXPECT_TRUE(finished->WaitingForKnockDown);
    // The unfinished one waits for its worker to knock it down; without a
    // worker type it comes down at once.
    EXPECT_TRUE(unfinished->WaitingForKnockDown);
    EXPECT_EQ(unfinished->Health, 500);
    EXPECT_TRUE(workerless->WaitingForKnockDown);
    EXPECT_EQ(workerless->Health, 0);
    // The arguments are the territory, the new owner and the old owner, with 0 for nobody. The
    // claim therefore reads 1,0 after the territory, and the release further down reads 0,1.
    EXPECT_EQ(m_Calls.Count("GameCallback_TerritoryOwnershipChanged(" + std::to_string(territory) + ",1,0)"), 1);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_TerritoryOwnershipChanged(" + std::to_string(territory) +
                            ",1,0)"),
              1);
    // A second claimer finds the territory taken.
    CBuilding* late = Build(TypeClaimer, C2DVector(5400, 5400), 5);
    // Being second changes neither the owner nor the acquiring building, and the newcomer has no
    // entities to adapt.
    EXPECT_EQ(m_Territories.GetTerritoryAcquiringBuildingID(territory), static_cast<int32_t>(claimer->GetID()));
    EXPECT_FALSE(late->StillNeedToAdaptTerritoryEntities);

    // Removing the claimer gives the territory back.
    claimer->Delete(false);
    EXPECT_EQ(m_Territories.GetTerritoryPlayerID(territory), 0);
    EXPECT_EQ(m_Territories.GetTerritoryAcquiringBuildingID(territory), 0);
    EXPECT_EQ(m_Territories.GetPlayerBuildingInTerritory(territory, 1), 0);
    EXPECT_EQ(m_Calls.Count("GameCallback_TerritoryOwnershipChanged(" + std::to_string(territory) + ",0,1)"), 1);
    const std::string t = std::to_string(territory);
    // Exactly two entries: the second claimer, which got nothing, must not have reported a change.
    EXPECT_EQ(ai.Changes, (std::vector<std::string>{t + ":1", t + ":0"})) << "the AI hears the claim and the release";
}

TEST_F(BuildingTest, ApproachPositions) {
    CBuilding* house = Build(TypeHouse);
    // ApproachPos (0, -420) lies in a free square: returned exactly.
    EXPECT_EQ(house->GetApproachPositionForPlayer(1, 0, 1), C2DVector(5000, 4580));
    EXPECT_EQ(house->GetEntrancePosition(), C2DVector(5000, 4580));
    struct SCase {
        int32_t player, size;
    } zero[] = {{1, 0}, {1, 5}, {9, 1}, {-1, 1}};
    for (const SCase& c : zero) {
        // Player 1 with size 1 is answered above; sizes 0 and 5 and players 9 and -1 get the zero
        // vector, which here means no position.
        EXPECT_EQ(house->GetApproachPositionForPlayer(c.player, 0, c.size), C2DVector()) << c.player << " " << c.size;
    }
    // A blocked square: the nearest free one.
    m_Recorder.Blocked.insert({50, 45});
    const C2DVector moved = house->GetApproachPositionForPlayer(1, 0, 1);
    EXPECT_NE(moved, C2DVector(5000, 4580));
    // The sum of both offsets is bounded, not the straight distance. A neighbouring centre such as
    // (4950, 4450) lies 50 + 130 = 180 away and passes.
    EXPECT_EQ(std::fabs(moved.X - 5000.0f) + std::fabs(moved.Y - 4580.0f) < 200.0f, true);
    // Turned with the building.
    house->SetOrientation(3.14159265f / 2);
    m_Recorder.Blocked.clear();
    const C2DVector turned = house->GetApproachPositionForPlayer(1, 0, 1);
    EXPECT_NEAR(turned.X, 5420.0f, 0.1f);
    EXPECT_NEAR(turned.Y, 5000.0f, 0.1f);
}

TEST_F(BuildingTest, IdlePositionIsCachedUntilBlockedOrMoved) {
    CBuilding* house = Build(TypeHouse);
    const C2DVector first = house->GetIdlePosition();
    EXPECT_EQ(first, C2DVector(5150, 4550));
    // Changing the type does not reach the cached position; the first answer stays until something
    // makes the building work it out again.
    Props(TypeHouse).IdlePos = C2DVector(-150, -450);
    EXPECT_EQ(house->GetIdlePosition(), first);
    // Its square blocked: worked out anew.
    m_Recorder.Blocked.insert({51, 45});
    EXPECT_EQ(house->GetIdlePosition(), C2DVector(4850, 4550));
    m_Recorder.Blocked.clear();
    Props(TypeHouse).IdlePos = C2DVector(150, -450);
    // Freeing the old square and restoring the type's offset do not bring the first answer back,
    // because the cached point is itself still free.
    EXPECT_EQ(house->GetIdlePosition(), C2DVector(4850, 4550));
    // Moving and turning forget every cached position.
    house->SetPosition(C2DVector(6000, 6000));
    // The zero vector marks a cache as empty, and the next question fills it from the new place.
    EXPECT_EQ(house->IdlePosition, C2DVector());
    EXPECT_EQ(house->GetIdlePosition(), C2DVector(6150, 5550));
    // Fills this cache as well, so its reset by the turn below can be seen.
    house->GetOutstockPosition();
    house->SetOrientation(1.0f);
    EXPECT_EQ(house->IdlePosition, C2DVector());
    EXPECT_EQ(house->OutstockPosition, C2DVector());
    EXPECT_EQ(house->LeavePosition, C2DVector());
}

TEST_F(BuildingTest, RandomPositionAtEdge) {
    CBuilding* house = Build(TypeHouse);
    std::set<int> sides;
    for (int i = 0; i < 64; ++i) {
        // Taken relative to the building. The expected 310 is the half side of the build-blocking
        // box, 300, plus 10, which puts the point just outside it.
        const C2DVector p = house->GetRandomPositionAtEdge(true) - house->Position;
        if (p.X == -310.0f) {
            sides.insert(0);
            EXPECT_TRUE(p.Y >= -300.0f && p.Y <= 300.0f);
        } else {
            // With true, a point that is not on the low X side has to be on the low Y side; the
            // two far sides are never used.
            EXPECT_EQ(p.Y, -310.0f) << p.X;
            sides.insert(1);
        }
    }
    // Sixty-four draws are enough to expect both sides at least once.
    EXPECT_EQ(sides.size(), 2u);
    bool farSide = false;
    for (int i = 0; i < 64; ++i) {
        const C2DVector p = house->GetRandomPositionAtEdge(false) - house->Position;
        // With false the far sides may be drawn too, and one hit among the 64 is enough.
        farSide = farSide || p.X == 310.0f || p.Y == 310.0f;
    }
    EXPECT_TRUE(farSide);
}

TEST_F(BuildingTest, MayRemoveEntitiesDeletesRemovableEntities) {
    CEntity* removable = Create(TypeDoodad, C2DVector(5100, 5100));
    CEntity* firm = Create(TypeFirmDoodad, C2DVector(4900, 4900));
    CEntity* outside = Create(TypeDoodad, C2DVector(6000, 6000));
    std::vector<uint32_t> events;
    removable->AddEventHandler(0x20024, new CEventRecorder(events));
    // Kept from before the removal, so the lookup at the end can show that the manager no longer
    // knows the ID.
    const uint32_t removableId = removable->GetID();

    // The house stands on the same ground but its type lacks MayRemoveEntities, so the doodad
    // survives. This ties the removal below to that property and not to building as such.
    Build(TypeHouse);
    EXPECT_FALSE(removable->IsRemoved());
    Build(TypeRemover, C2DVector(5000, 5000), 2);
    EXPECT_TRUE(removable->IsRemoved());
    EXPECT_EQ(events, std::vector<uint32_t>{0x20024u});
    // Inside the building area like the removed one, but its type has neither RemovableBlocking
    // nor DeleteWhenBuiltOn. The third doodad has both and stands too far away.
    EXPECT_FALSE(firm->IsRemoved());
    EXPECT_FALSE(outside->IsRemoved());
    EXPECT_EQ(m_Manager->LookupEntityByID(removableId), nullptr);
}

TEST_F(BuildingTest, BuildingBaseIsHiddenWhileTheBuildingStands) {
    CEntity* base = Create(TypeBase, C2DVector(5000, 5000));
    // Being in the region lists is the sign used for shown or hidden, so the base has to be in
    // them to begin with.
    ASSERT_TRUE(base->IsInRegionLists());
    CBuilding* building = Build(TypeOnBase);
    // The link to the base is what lets the building bring it back when it is deleted.
    EXPECT_EQ(building->GetAttachedEntityOfType(ATTACHMENT_BUILDING_BASE), base->GetID());
    EXPECT_FALSE(base->IsInRegionLists());
    building->Delete(false);
    EXPECT_TRUE(base->IsInRegionLists());
}

TEST_F(BuildingTest, AttackPointsFollowTheBlockingBox) {
    CBuilding* house = Build(TypeHouse);
    std::vector<C2DVector> points;
    house->GetAttackPoints(points);
    // Offsets relative to the building: for a box of 200 to each side of the centre, the middle of
    // its four sides.
    EXPECT_EQ(points, (std::vector<C2DVector>{{-200, 0}, {0, 200}, {200, 0}, {0, -200}}));
    Props(TypeHouse).BlockingAreas[0].Blocked1 = C2DVector(-100, -50);
    Props(TypeHouse).BlockingAreas[0].Blocked2 = C2DVector(300, 150);
    points.clear();
    house->GetAttackPoints(points);
    EXPECT_EQ(points, (std::vector<C2DVector>{{-300, 50}, {100, 50}, {300, 50}, {100, -50}}));
    // Attack points listed by the type replace those derived from the box.
    Props(TypeHouse).AttackPoints = {C2DVector(1, 2)};
    points.clear();
    house->GetAttackPoints(points);
    EXPECT_EQ(points, std::vector<C2DVector>{C2DVector(1, 2)});
}

TEST_F(BuildingTest, ExplorationFollowsConstructionAndWeather) {
    CLogicProperties rules;
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(rules, "BuildingUnderConstructionExplorationFactor", 0.5f));
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(rules, "WeatherExplorationBuildingRainFactor", 0.75f));
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(rules, "WeatherExplorationBuildingSnowFactor", 0.25f));
    // Puts the global pointers back even when an assertion leaves the test early. It is declared
    // after rules and so destroyed first, which keeps the global from pointing at a dead object.
    struct SRestore {
        SLogicPointers Saved = GetLogicPointers();
        ~SRestore() { GetMutableLogicPointers() = Saved; }
    } restore;
    GetMutableLogicPointers().LogicProperties = &rules;
    Props(TypeHouse).Exploration = 2000.0f;

    CBuilding* site = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    CBuilding* house = Build(TypeHouse, C2DVector(9000, 9000));
    // The site stays at 2000 * 0.5 = 1000 in any weather. The finished house follows
    // precipitation: 1 gives 2000 * 0.75 = 1500 and 2 gives 2000 * 0.25 = 500, while 0 and 3 leave
    // it at 2000.
    const struct {
        int32_t Precipitation;
        float Site, House;
    } rows[] = {{0, 1000.0f, 2000.0f}, {1, 1000.0f, 1500.0f}, {2, 1000.0f, 500.0f}, {3, 1000.0f, 2000.0f}};
    for (const auto& row : rows) {
        m_Calls.Precipitation = row.Precipitation;
        EXPECT_FLOAT_EQ(site->GetExplorationRange(), row.Site) << row.Precipitation;
        EXPECT_FLOAT_EQ(house->GetExplorationRange(), row.House) << row.Precipitation;
    }
    // Without logic properties the factors are their defaults (1).
    GetMutableLogicPointers().LogicProperties = nullptr;
    m_Calls.Precipitation = 1;
    // Without the rules the construction factor falls away too, so the site sees the full 2000.
    EXPECT_FLOAT_EQ(site->GetExplorationRange(), 2000.0f);
}

TEST_F(BuildingTest, BuilderSlotWorldPositionAvoidsBlockedSquaresAndAttackers) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000));
    // A usable slot square gives the exact slot position.
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(0), C2DVector(5000, 4700));
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(1), C2DVector(5300, 5000));
    // A slot square without the build-blocked mark, or blocked: the nearest
    // free square on the footprint's outline (the slot's own square, when
    // free, at its centre).
    m_Recorder.Words[{50, 47}] = 0;
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(0), C2DVector(5050, 4750));
    m_Recorder.Words.clear();
    m_Recorder.Words[{50, 47}] = 0x400 | 0x100;
    // The slot's square is blocked through its word and the one to the left through this set, so
    // the square to the right, (51, 47), is next.
    m_Recorder.Blocked = {{49, 47}};
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(0), C2DVector(5150, 4750));
    // A square an attacker heads for is left to it.
    auto* attacker = dynamic_cast<CMovingEntity*>(Create(LogicTest::TypeSettler, C2DVector(3000, 3000), 2, 0,
                                                         CMovingEntity::kClassId));
    ASSERT_NE(attacker, nullptr);
    attacker->AttachEntity(ATTACHMENT_ATTACKER_TARGET, house->GetID(), 0, 0);
    // The goal lies in square (51, 47), the one chosen a moment ago. With 49, 50 and 51 ruled out,
    // 48 is the nearest left, and its centre is (4850, 4750).
    attacker->StartMovement(C2DVector(5160, 4790), 1);
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(0), C2DVector(4850, 4750));
    // Nothing free on the outline: the landscape's free-position search.
    for (int32_t x = 40; x <= 60; ++x) {
        for (int32_t y = 40; y <= 60; ++y) m_Recorder.Blocked.insert({x, y});
    }
    // The recorder answers a free-position search with the radius added to X and taken from Y.
    // From the slot at (5000, 4700), this result shows a search around the slot with a radius of
    // 100.
    EXPECT_EQ(house->GetBuilderSlotWorldPosition(0), C2DVector(5100, 4600));
}

TEST_F(BuildingTest, StockIsFullByTheRuleOfItsStockKind) {
    constexpr uint32_t kOut = kStockOutBehaviorClassId;
    constexpr uint32_t kInOut = kStockInOutBehaviorClassId;
    // Each row adds its behaviors in order and puts the same entries into each of them. An
    // out-stock compares good by good, so 5 and 19 are not full; an in-out stock compares the sum,
    // so 5 + 15 = 20 is full.
    const struct {
        std::vector<uint32_t> Classes;
        std::vector<std::pair<uint32_t, int32_t>> Entries;
        bool Full;
    } cases[] = {
        {{}, {}, false},
        {{kOut}, {{4, 5}, {6, 19}}, false},
        {{kOut}, {{4, 5}, {6, 20}}, true},   // one good at its capacity
        {{kOut}, {{1, 39}, {4, 5}}, false},  // gold has its own capacity
        {{kOut}, {{1, 40}}, true},
        {{kOut}, {}, false},
        {{kOut}, {{1, 30}}, false},
        {{kInOut}, {{1, 30}}, true},  // an in-out stock counts all goods against one capacity
        {{kInOut}, {{1, 19}}, false},
        {{kInOut}, {{4, 5}, {6, 15}}, true},
        {{kInOut}, {{4, 5}, {6, 16}}, true},  // filled beyond its capacity
        {{kInOut}, {{4, 5}, {6, 14}}, false},
        {{kInOut, kOut}, {{6, 20}, {4, 5}}, true},  // the out-stock behavior comes first
        {{kStockInBehaviorClassId}, {{6, 20}}, false},
    };
    // Good 1 is gold.
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    // The name may already have an ID in the manager. The assertion after it makes sure that this
    // ID is 1, as the table relies on it.
    if (names->GetIDByName("G_Gold") == 0) names->RegisterID("G_Gold", 1);
    ASSERT_EQ(names->GetIDByName("G_Gold"), 1u);
    CGoodsProps goods;
    goods.SetGoodTypeIDManager(names);
    goods.IndexGoods();
    // Restored by hand at the end. No assertion that could leave the test early stands in between,
    // so the global does not keep a pointer to the local goods.
    const SLogicPointers saved = GetLogicPointers();
    GetMutableLogicPointers().GoodsProps = &goods;
    CStockBehaviorProps props;
    props.MaxAmountOnStock = 20;
    props.MaxAmountOnStockGold = 40;
    props.AddsToGlobalPlayerStock = false;
    for (const auto& c : cases) {
        CBuilding* house = Build(TypeHouse);
        for (const uint32_t classId : c.Classes) {
            auto* stock = static_cast<CStockBehavior*>(Tw::GetClassFactory()->CreateObject(classId));
            house->AddBehavior(stock);
            // The capacities come from these properties, so they are set before goods are added.
            stock->InitFromProperties(&props);
            for (const auto& [good, amount] : c.Entries) {
                stock->AddGood(CGoodAmount(good, static_cast<uint32_t>(amount)), true, true, false);
            }
        }
        EXPECT_EQ(house->IsStockFull(), c.Full) << c.Classes.size() << " stocks, " << c.Entries.size() << " entries";
        // Clears the place for the next row, which builds at the same position, and frees the
        // queued entity at once instead of at the teardown.
        house->Delete(false);
        DeleteQueued();
    }
    GetMutableLogicPointers() = saved;
}

TEST_F(BuildingTest, FixedAnswersSnapshotAndAccessors) {
    CBuilding* house = Build(TypeHouse);
    EXPECT_FALSE(house->CanCancelUpgrade());
    CGoodAmounts costs;
    // Starts with an entry, so the empty result shows that the call cleared the amounts and did
    // not merely add nothing.
    costs.Amounts.push_back(CGoodAmount(3, 5));
    house->GetUpgradeCosts(costs, 1);
    EXPECT_TRUE(costs.IsEmpty());
    EXPECT_EQ(house->GetRepairAlarmGoodDamageModification(), 0);
    EXPECT_FLOAT_EQ(house->GetDamageModificationPerTurn(), 1.0f);
    EXPECT_EQ(house->AsBuilding(), house);
    EXPECT_EQ(house->GetApproachable(), static_cast<IApproachable*>(house));

    // Kind 1 asks for the fire alarm and kind 2 for the repair alarm. The crossed rows show that
    // neither answers for the other, and the last two that kinds 0 and 3 are inactive even with
    // both flags set.
    const struct {
        bool Fire, Repair;
        int32_t Kind;
        bool Active;
    } alarms[] = {{true, false, 1, true}, {true, false, 2, false}, {false, true, 2, true},
                  {false, true, 1, false}, {true, true, 0, false}, {true, true, 3, false}};
    for (const auto& row : alarms) {
        house->FireAlarmActive = row.Fire;
        house->RepairAlarmActive = row.Repair;
        EXPECT_EQ(house->IsAlarmActive(row.Kind), row.Active) << row.Kind;
    }

    // The snapshot brings the fire and the completion back with the health.
    house->FireSize = 2.5f;
    house->RealFireSize = 3.0f;
    // The caller holds the snapshot until it hands it back to FreeStateSnapshot, which has to come
    // after the restore.
    SEntityStateSnapshot* snapshot = house->SaveStateSnapshot();
    house->FireSize = 0.0f;
    house->RealFireSize = 0.0f;
    house->Health = 0;
    EXPECT_TRUE(CBuilding::IsHealthZero(*house));
    house->RestoreStateSnapshot(snapshot);
    house->FreeStateSnapshot(snapshot);
    EXPECT_FLOAT_EQ(house->GetFireSize(), 2.5f);
    EXPECT_FLOAT_EQ(house->RealFireSize, 3.0f);
    EXPECT_EQ(house->Health, 1000);
    EXPECT_TRUE(house->WasEverFullyConstructed());
    EXPECT_FALSE(CBuilding::IsHealthZero(*house));

    // The produced good of the type; no goods properties, no resources.
    EXPECT_EQ(house->GetProducedGood().GoodType, 0u);
    Props(TypeHouse).ProducedGood = CGoodAmount(7, 2);
    EXPECT_EQ(house->GetProducedGood().GoodType, 7u);
    EXPECT_EQ(house->GetProducedGood().Amount, 2u);
    EXPECT_TRUE(house->GetRequiredResources().empty());
}

TEST_F(BuildingTest, FootprintMeasuresAndTypeLookUps) {
    CBuilding* house = Build(TypeHouse);
    // Equal to the half side of the build-blocking box, 300, less one square of 100. The radius
    // below is the distance from the centre to a corner of the blocking box: 200 * 200 + 200 * 200
    // = 80000.
    EXPECT_FLOAT_EQ(house->GetFootprintClearance(), 200.0f);
    EXPECT_FLOAT_EQ(house->GetFootprintInnerRadius(), std::sqrt(80000.0f));
    // Without build-blocking areas the footprint is the blocking box widened
    // by a square; a small footprint keeps its whole half side.
    AddBuildingType(TypeLastBuilding, "B_Odd",
                    "<AccessCategory>AccessCategoryBuilding</AccessCategory>"
                    "<BlockingAreas><BlockingArea><Blocked1><X>-100</X><Y>-50</Y></Blocked1>"
                    "<Blocked2><X>300</X><Y>200</Y></Blocked2></BlockingArea></BlockingAreas>"
                    "<ApproachPos><X>0</X><Y>-420</Y></ApproachPos><DoorPos><X>10</X><Y>-250</Y></DoorPos>");
    CBuilding* odd = Build(TypeLastBuilding, C2DVector(9000, 9000));
    // The blocking box of 400 by 250 widened by a square all round is 600 by 450. Half the shorter
    // side is 225, and less one square that leaves 125.
    EXPECT_FLOAT_EQ(odd->GetFootprintClearance(), 125.0f);
    // The corner nearest to the centre counts in a lopsided box: (-100, -50) gives 10000 + 2500 =
    // 12500.
    EXPECT_FLOAT_EQ(odd->GetFootprintInnerRadius(), std::sqrt(12500.0f));

    EXPECT_TRUE(CBuilding::IsBuildingType(TypeHouse));
    EXPECT_FALSE(CBuilding::IsBuildingType(TypeDoodad));
    EXPECT_EQ(CBuilding::GetApproachPosOfType(TypeHouse), C2DVector(0, -420));
    EXPECT_EQ(CBuilding::GetDoorPosOfType(TypeLastBuilding), C2DVector(10, -250));
    // A type that is not a building answers with the zero vector, as does the approach offset at
    // the end of this test.
    EXPECT_EQ(CBuilding::GetDoorPosOfType(TypeDoodad), C2DVector());
    // The approach offset is found at the placement and made relative again.
    const float quarter = 1.5707964f;
    const C2DVector free = CBuilding::GetApproachOffsetOfType(TypeHouse, C2DVector(7000, 7000), quarter);
    // The point is searched in the world at (7420, 7000) and turned back by the same angle, so a
    // free square returns the type's own offset.
    EXPECT_NEAR(free.X, 0.0f, 0.01f);
    EXPECT_NEAR(free.Y, -420.0f, 0.01f);
    m_Recorder.Blocked.insert({74, 70});  // the approach square at quarter turn: (7420, 7000)
    const C2DVector moved = CBuilding::GetApproachOffsetOfType(TypeHouse, C2DVector(7000, 7000), quarter);
    // The direction depends on the square search, so the test asks for no more than an offset that
    // differs from the type's.
    EXPECT_GT((moved - C2DVector(0, -420)).GetLength(), 1.0f);
    EXPECT_EQ(CBuilding::GetApproachOffsetOfType(TypeDoodad, C2DVector(7000, 7000), 0.0f), C2DVector());
}

TEST_F(BuildingTest, RestoringAndLiftingBlocking) {
    CBuilding* house = Build(TypeHouse);
    const std::string type = std::to_string(TypeHouse);
    // Drops what the creation recorded, so the counts below belong to RestoreBlocking alone.
    m_Recorder.Calls.clear();
    house->RestoreBlocking();
    EXPECT_EQ(m_Recorder.Count("block " + type), 2);
    EXPECT_EQ(m_Recorder.Count("build-block " + type), 1);
    m_Recorder.Calls.clear();
    // While the flag is set the building is changing its own blocking, and a restore in between
    // must leave that ground untouched.
    house->IsTriggeringUpdateOfBlocking = true;
    house->RestoreBlocking();
    EXPECT_TRUE(m_Recorder.Calls.empty());
    house->IsTriggeringUpdateOfBlocking = false;

    // The construction site over the building restores its own blocking
    // (its repelling ground while the building is not started), even while
    // the building moves its own; a site linked back to the building is
    // asked once.
    auto* site = dynamic_cast<CConstructionSite*>(NewEntityOfClass(CConstructionSite::kClassId));
    ASSERT_NE(site, nullptr);
    site->IsTriggeringUpdateOfBlocking = true;  // keeps its own ground as it is
    site->AttachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, house->GetID(), 0, 0);
    SRepellingAreas entry;
    // One area is enough, as the recorder notes a "repel" call whatever the areas hold.
    entry.Areas.resize(1);
    site->RepellingAreasList.push_back(entry);
    house->IsTriggeringUpdateOfBlocking = true;
    house->ConstructionStarted = false;
    house->RestoreBlocking();
    // Both entities have their own blocking held back by the flag, yet the repelling ground is
    // still applied through the link from the site.
    EXPECT_EQ(m_Recorder.Count("repel"), 1);
    // Now the two are linked both ways. The count may rise by one and not by two, or the same
    // ground would be laid twice.
    house->AttachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, site->GetID(), 0, 0);
    house->RestoreBlocking();
    EXPECT_EQ(m_Recorder.Count("repel"), 2);
    // Once the building is started the ground no longer repels.
    house->ConstructionStarted = true;
    house->RestoreBlocking();
    EXPECT_EQ(m_Recorder.Count("repel"), 2);
    house->IsTriggeringUpdateOfBlocking = false;
    // Both links are cut before the site is deleted, so the house does not keep a link to an
    // entity that is gone.
    house->DetachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, site->GetID(), false);
    site->DetachEntity(ATTACHMENT_CONSTRUCTION_SITE_BUILDING, house->GetID(), false);
    delete site;
    m_Recorder.Calls.clear();

    house->LiftBlocking();
    // The exact counterpart of the restore: two areas and one build-blocking area. Unequal counts
    // would leave ground blocked or free too much.
    EXPECT_EQ(m_Recorder.Count("unblock " + type), 2);
    EXPECT_EQ(m_Recorder.Count("build-unblock " + type), 1);
    // A building on a base keeps its blocking; the flag is cleared anyway.
    CBuilding* onBase = Build(TypeOnBase, C2DVector(9000, 9000));
    m_Recorder.Calls.clear();
    // Set by hand, so the last check can see it being cleared even though no blocking was lifted.
    onBase->EntityFlags |= CEntity::kFlagBlockingRemoved;
    onBase->LiftBlocking();
    EXPECT_TRUE(m_Recorder.Calls.empty());
    EXPECT_EQ(onBase->EntityFlags & CEntity::kFlagBlockingRemoved, 0u);
}

TEST_F(BuildingTest, DisplayPartAnswersOnlyItsOwnID) {
    CBuilding* house = Build(TypeHouse);
    EXPECT_NE(house->QueryDisplayPart(0x419FE991u), nullptr);
    // The neighbouring ids are there to show an exact comparison. A caller casts the result
    // without a type check, so a wrong id must give null.
    for (uint32_t id : {0u, 0x419FE990u, 0x419FE992u, 0xFFFFFFFFu}) EXPECT_EQ(house->QueryDisplayPart(id), nullptr);
    EXPECT_EQ(house->CastToBuilding(), house);
}

// What the display reads of a building through its display part.
TEST_F(BuildingTest, DisplayPartReadsTheBuilding) {
    Props(TypeHouse).MaxFloorFireSize = 20.0f;
    CBuilding* house = Build(TypeHouse);
    auto* part = static_cast<IBuildingDisplay*>(house->QueryDisplayPart(IBuildingDisplay::kPartId));
    ASSERT_NE(part, nullptr);
    house->SetConstructionProgress(0.25f);
    house->Health = 1500;  // above the maximum of 1000
    house->FireSize = 30.0f;
    EXPECT_EQ(part->GetConstructionProgress(), 0.25f);
    // 1500 of 1000 is held at 1, and so is the fire of 30 against a maximum of 20.
    EXPECT_EQ(part->GetHealthRatio(), 1.0f);
    EXPECT_EQ(part->GetFireRatio(), 1.0f);  // the size capped at the maximum
    house->Health = 250;
    house->FireSize = 5.0f;
    // Below the limits the plain ratios come through: 250 / 1000 and 5 / 20 are both 0.25.
    EXPECT_EQ(part->GetHealthRatio(), 0.25f);
    EXPECT_EQ(part->GetFireRatio(), 0.25f);
    EXPECT_FALSE(part->IsDestroyed());
    house->Health = 0;
    EXPECT_TRUE(part->IsDestroyed());
    Props(TypeHouse).MaxFloorFireSize = 0.0f;
    // A maximum of 0 gives a ratio of 0, although the fire still has a size.
    EXPECT_EQ(part->GetFireRatio(), 0.0f);

    // Need 2 of the inhabitants with its thresholds.
    CBuildingInhabitantAspect* aspect = house->GetInhabitantAspect();
    ASSERT_NE(aspect, nullptr);
    aspect->SetNeedState(2, 0.4f);
    aspect->SetNeedAttentionThreshold(2, 0.7f);
    aspect->SetNeedCriticalThreshold(2, 0.3f);
    // Another need gets a different value, so a display that read the wrong need would show 0.9.
    aspect->SetNeedState(3, 0.9f);
    EXPECT_EQ(part->GetNeedState(), 0.4f);
    EXPECT_EQ(part->GetNeedAttentionThreshold(), 0.7f);
    EXPECT_EQ(part->GetNeedCriticalThreshold(), 0.3f);
    EXPECT_EQ(part->GetMaxWorkers(), 2);

    // A settler inside; the flags as the building holds them.
    EXPECT_FALSE(part->HasSettlerInside());
    CEntity* settler = Settler();
    // The link is set on the settler and points at the house. The house finds its visitor from the
    // other end, and the answer follows the link as it comes and goes.
    settler->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, house->GetID(), 0, 0);
    EXPECT_TRUE(part->HasSettlerInside());
    settler->DetachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, house->GetID(), false);
    EXPECT_FALSE(part->HasSettlerInside());
    house->WaitingForKnockDown = true;
    house->CrushBuildingEffectID = 17;
    house->MarkEverBeenFullyConstructed();
    house->SetOrientation(1.5f);
    EXPECT_TRUE(part->IsWaitingForKnockDown());
    EXPECT_EQ(part->GetCrushEffectID(), 17);
    EXPECT_TRUE(part->WasEverFullyConstructed());
    EXPECT_EQ(part->GetOrientation(), house->GetOrientation());

    // A building without inhabitants reports 0 for its need.
    std::string emptyXml = kHouseXml;
    // The 13 characters replaced are the opening tag with its digit. If the house XML no longer
    // held this text, replace would throw instead of silently testing an ordinary house.
    emptyXml.replace(emptyXml.find("<MaxWorkers>2"), 13, "<MaxWorkers>0");
    AddBuildingType(TypeLastBuilding, "B_Empty", emptyXml);
    CBuilding* empty = Build(TypeLastBuilding, C2DVector(9000, 9000));
    // A type with no workers gets no inhabitant aspect, so the display part has to answer for the
    // needs without one.
    ASSERT_EQ(empty->GetInhabitantAspect(), nullptr);
    auto* emptyPart = static_cast<IBuildingDisplay*>(empty->QueryDisplayPart(IBuildingDisplay::kPartId));
    EXPECT_EQ(emptyPart->GetNeedState(), 0.0f);
    EXPECT_EQ(emptyPart->GetNeedAttentionThreshold(), 0.0f);
    EXPECT_EQ(emptyPart->GetNeedCriticalThreshold(), 0.0f);
}

TEST_F(BuildingTest, SoldiersOfTheBattalionOnTheBuilding) {
    CBuilding* tower = Build(TypeHouse);
    EXPECT_EQ(tower->GetLeaderSoldierCount(), 0u);
    EXPECT_EQ(tower->GetLeaderSoldierID(0), 0u);
    CEntity* leader = Settler(C2DVector(4100, 4000));
    std::vector<uint32_t> soldiers;
    CEntity* second = nullptr;
    for (int i = 0; i < 3; ++i) {
        CEntity* soldier = Settler(C2DVector(4200.0f + 100.0f * i, 4000));
        if (i == 1) second = soldier;
        soldiers.push_back(soldier->GetID());
        // The order of attaching is the order in which the building later lists the soldiers.
        leader->AttachEntity(ATTACHMENT_LEADER_SOLDIER, soldiers.back(), 0, 0);
    }
    // Mounted through a soldier or through the leader itself: the same list.
    for (CEntity* mounted : {second, leader}) {
        mounted->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, tower->GetID(), 0, 0);
        ASSERT_EQ(tower->GetLeaderSoldierCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(tower->GetLeaderSoldierID(i), soldiers[i]);
        EXPECT_EQ(tower->GetLeaderSoldierID(3), 0u);
        // The largest index would wrap to 0 if one were added to it before the comparison; like
        // index 3 it has to give 0.
        EXPECT_EQ(tower->GetLeaderSoldierID(0xFFFFFFFFu), 0u);
        // Leaves the building empty again, so the next round depends on the leader alone.
        mounted->DetachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, tower->GetID(), false);
    }
    // A plain settler on the building has no soldiers.
    Settler(C2DVector(4600, 4000))->AttachEntity(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, tower->GetID(), 0, 0);
    EXPECT_EQ(tower->GetLeaderSoldierCount(), 0u);
    EXPECT_EQ(tower->GetLeaderSoldierID(0), 0u);
}

TEST_F(BuildingTest, EventHandlers) {
    CBuilding* house = Build(TypeHouse);
    house->CrushBuildingEffectID = 7;
    // This event clears the stored effect ID, so the building no longer refers to an effect that
    // has ended.
    Tw::CEvent crushEnded(0x16018);
    house->HandleEvent(crushEnded);
    EXPECT_EQ(house->CrushBuildingEffectID, 0);

    // The event carries its answer back in Result, which says whether a replacement building is
    // attached. The same event object is sent again below and its answer turns true.
    CEventGetValueBool replaced(0x2007D);
    house->HandleEvent(replaced);
    EXPECT_FALSE(replaced.Result);
    CBuilding* successor = Build(TypeHouse, C2DVector(8000, 8000));
    house->AttachEntity(ATTACHMENT_BUILDING_REPLACEMENT, successor->GetID(), 0, 0);
    house->HandleEvent(replaced);
    EXPECT_TRUE(replaced.Result);

    CEntity* attacker = Settler();
    CEvent1Entity attacked(0x14005, static_cast<int32_t>(attacker->GetID()));
    house->HandleEvent(attacked);
    // Sent twice on purpose: a repeated attack by the same entity must not add a second link.
    house->HandleEvent(attacked);
    EXPECT_EQ(attacker->ObservedEntities.Count(ATTACHMENT_ATTACKER_TARGET), 1u);
    // A soldier's attack is its leader's.
    CEntity* leader = Settler(C2DVector(4100, 4000));
    CEntity* soldier = Settler(C2DVector(4200, 4000));
    leader->AttachEntity(ATTACHMENT_LEADER_SOLDIER, soldier->GetID(), 0, 0);
    CEvent1Entity bySoldier(0x14005, static_cast<int32_t>(soldier->GetID()));
    house->HandleEvent(bySoldier);
    // The building looks up the leader of the attacking soldier and links that one, so a battalion
    // appears as a single attacker.
    EXPECT_EQ(leader->ObservedEntities.Count(ATTACHMENT_ATTACKER_TARGET), 1u);
    EXPECT_EQ(soldier->ObservedEntities.Count(ATTACHMENT_ATTACKER_TARGET), 0u);

    CEvent1Entity tradePostGone(0x1900A, 0);
    // The building removes itself while handling this event. The object is still there afterwards,
    // so IsRemoved can be asked.
    house->HandleEvent(tradePostGone);
    EXPECT_TRUE(house->IsRemoved());
}

TEST_F(BuildingTest, SaveAndLoadKeepTheFields) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000), 1, CBuilding::kCreatorFlagUnbuilt);
    house->IncreaseConstructionProgress(0.25f);
    house->EarnedGold = 17;
    house->AIBuildingOrder = 3;
    house->IsStopped = true;
    // Fills the cached idle position, so the comparison below has more than the zero vector to
    // check.
    house->GetIdlePosition();

    const auto write = [](CBuilding& building) {
        Tw::CMemoryStream stream;
        {
            // The inner scope destroys the writer before the stream is read, so nothing can be
            // left unwritten in it.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            building.Serialize(writer.get(), 1);
            writer->EndOfBlock();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    };
    const std::string text = write(*house);
    // Empty lists still write their enclosing block; the next checks look for single entries, of
    // which there must be none.
    EXPECT_NE(text.find("<Slots"), std::string::npos);
    EXPECT_NE(text.find("<ProductionStatistics"), std::string::npos);
    EXPECT_EQ(text.find("<Slot>"), std::string::npos);
    EXPECT_EQ(text.find("<ProductionStatistic>"), std::string::npos);

    // Created without a creator or a type, so the values compared below can come only from the
    // saved text.
    auto* copy = dynamic_cast<CBuilding*>(NewEntityOfClass(CBuilding::kClassId));
    ASSERT_NE(copy, nullptr);
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the stream at its end; the reader has to start from the beginning.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    copy->Serialize(reader.get(), 1);
    reader->EndOfBlock();
    EXPECT_EQ(copy->ConstructionProgress, house->ConstructionProgress);
    EXPECT_EQ(copy->ConstructionStarted, house->ConstructionStarted);
    EXPECT_EQ(copy->EarnedGold, 17u);
    EXPECT_EQ(copy->AIBuildingOrder, 3);
    EXPECT_TRUE(copy->IsStopped);
    EXPECT_EQ(copy->IdlePosition, house->IdlePosition);
    EXPECT_EQ(copy->Position, house->Position);
    // Writing the copy again has to give the same text. This also covers saved fields that are not
    // compared one by one above.
    EXPECT_EQ(write(*copy), text);
    delete copy;
}

}  // namespace
}  // namespace BuildingTest

namespace BuildingTest {
namespace {

TEST_F(CBuildingWorld, WorkerTaskTimesAreSummedOverTheWorkersWithLoggers) {
    CBehaviorProps loggerProps;
    loggerProps.Class = CTaskTimeLogger::kClassId;
    // Behaviors are attached from the type when an entity is created. The two settlers made now
    // get a logger, and the third, made after the list is cleared, does not.
    m_Props[LogicTest::TypeSettler]->Behaviors = {&loggerProps};
    CEntity* first = Settler();
    CEntity* second = Settler();
    m_Props[LogicTest::TypeSettler]->Behaviors.clear();
    CEntity* without = Settler();
    CBuilding* house = Build(TypeHouse);
    for (CEntity* worker : {first, second}) house->AttachWorker(worker->GetID());
    house->AttachWorker(without->GetID());  // beyond MaxWorkers: refused, not counted
    // Starting a task ends the one before it and books the time between. Here task 3 runs from 0
    // to 20, and task 5 stays open and is not counted.
    first->GetBehavior<CTaskTimeLogger>()->StartLogging(3, 0);
    first->GetBehavior<CTaskTimeLogger>()->StartLogging(5, 20);
    second->GetBehavior<CTaskTimeLogger>()->StartLogging(3, 0);
    second->GetBehavior<CTaskTimeLogger>()->StartLogging(4, 7);
    second->GetBehavior<CTaskTimeLogger>()->StartLogging(0, 10);

    // Starts with the wrong size and old values, to show that the call resizes the list to 16 and
    // clears it before adding.
    std::vector<int32_t> times{1, 2};
    // The first worker brings 20 for task 3, the second 7 for task 3 and 10 - 7 = 3 for task 4.
    // That makes 27 and 3, and the returned total is 30.
    EXPECT_EQ(house->SumWorkerTaskTimes(times, 0), 30);
    ASSERT_EQ(times.size(), 16u);
    EXPECT_EQ(times[3], 27);
    EXPECT_EQ(times[4], 3);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(house->SumWorkerTaskTimes(times, 1), 0);
}

}  // namespace
}  // namespace BuildingTest
