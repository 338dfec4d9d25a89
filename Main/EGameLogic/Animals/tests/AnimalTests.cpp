// Wild animals on a running logic's new map: their set-up from the type,
// wandering inside the territory, the danger check and the flight, the
// seasons, their den tasks, death, the stored state and the type props.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Animals/Den.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Movement/DefaultMovement.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Search/EntityTests.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/System/Random16.h"
#include "TwLib/IDManager/IDManager.h"

namespace MapTest {
namespace {

using EGL::C2DVector;
using EGL::CAnimal;

// The IDs have to stay consecutive: kTypeNames is indexed by type minus kDeerType, so 7 gives
// entry 2, and the loops in SetUp run from kDeerType up to kTypeCount.
constexpr uint32_t kDeerType = 5;
constexpr uint32_t kWolfType = 6;
constexpr uint32_t kPersonType = 7;
constexpr uint32_t kShyType = 8;  // a deer with ShyRange 0
constexpr uint32_t kTypeCount = 9;
const char* const kTypeNames[] = {"A_TestDeer", "A_TestWolf", "U_TestPerson", "A_TestFearless"};

// A den standing where it was made, its entrance 300 south; it records what
// the animal tells it.
class CDenFake : public EGL::CEntity, public EGL::IDen {
public:
    C2DVector GetDenPosition() const override { return Position; }
    // A den at (4000, 3000) has its entrance at (4000, 2700), which lets a test tell walking to
    // the entrance from walking into the den.
    C2DVector GetEntrancePosition() const override { return Position + C2DVector(0.0f, -300.0f); }
    void NoteAnimalEntering(uint32_t id) override { Calls.push_back("entering " + std::to_string(id)); }
    void DropAnimalLeaving(uint32_t id) override { Calls.push_back("left " + std::to_string(id)); }
    void TakeInAnimal(uint32_t id) override { Calls.push_back("inside " + std::to_string(id)); }
    // Holds the calls in the order they came, each with the animal's ID, so a test can compare the
    // whole exchange at once.
    std::vector<std::string> Calls;
};

// A dying behaviour: it keeps the corpse.
class CKeepsCorpse : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0A01u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Registers Answer on the entity for the corpse query, so the animal gets its answer through
    // an event and needs no knowledge of this class.
    void AttachToEntity(uint32_t id) override {
        EntityID = static_cast<int32_t>(id);
        GetEntity()->AddEventHandler(CAnimal::kQueryKeepsCorpse, EGL::NewHandler<Tw::CEvent>(this, &CKeepsCorpse::Answer));
    }
    void Answer(Tw::CEvent& event) {
        // An event of another type is left alone, and the result is only ever raised to true, so
        // an answer given by another handler is not taken back.
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) query->Result = true;
    }
};

// Builds a small map with a deer, a wolf, a person and a fearless deer for each test. SetUp goes
// in a fixed order: ID managers and names first, then the props that use those IDs, then the logic
// and its map, and last the task lists, which need the manager of the running logic.
class CAnimalOnMap : public CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        m_Movement.Class = EGL::CBehaviorDefaultMovement::kClassId;
        m_Movement.Speed = 300.0f;
        m_Movement.RotationSpeed = 720.0f;
        m_PersonMovement.Class = EGL::CSettlerMovement::kClassId;
        m_PersonMovement.Speed = 300.0f;
        m_PersonMovement.RotationSpeed = 720.0f;

        // The type file's icons, and the seasons the climate files name.
        for (uint32_t key : {EGL::kOnScreenIconsIDManagerKey, EGL::kLogicSoundsIDManagerKey,
                             EGL::kSoundImpactTypesIDManagerKey, EGL::kSoundProjectileTypesIDManagerKey,
                             EGL::kTreeModelsIDManagerKey, EGL::kArmorClassIDManagerKey, EGL::kLootTypesIDManagerKey,
                             EGL::kDamageClassesIDManagerKey, EGL::kUpgradeCategoriesIDManagerKey}) {
            // Only a missing manager is made here, and m_MoreIDManagers owns it; one that exists
            // already is used as it is.
            if (Tw::GetIDManagerByKey(key) == nullptr) m_MoreIDManagers.push_back(std::make_unique<Tw::CIDManager>(key));
        }
        Tw::CIDManager* seasons = Tw::GetIDManagerByKey(EGL::kSeasonsIDManagerKey);
        for (const char* name : {"Winter", "Spring", "Summer", "Autumn"}) {
            // An ID of 0 means the name is not known yet, so a name left registered by earlier
            // set-up is not registered twice.
            if (seasons->GetIDByName(name) == 0) seasons->RegisterID(name);
        }
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey);
        for (const char* name : {"TL_TEST_IDLE", "TL_TEST_FLEE"}) {
            if (lists->GetIDByName(name) == 0) lists->RegisterID(name);
        }
        // Read after the loop, because a new name has no ID before it is registered. AddAnimal and
        // InstallTaskLists both depend on these two values.
        m_IdleList = lists->GetIDByName("TL_TEST_IDLE");
        m_FleeList = lists->GetIDByName("TL_TEST_FLEE");

        Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        // AddAnimal and the person below write by index, so the slots up to kShyType have to exist
        // first.
        m_Props.resize(kTypeCount);
        for (uint32_t type = kDeerType; type < kTypeCount; ++type) {
            // The ID is passed explicitly so that the name, the slot in m_Props and the constant
            // agree: A_TestWolf is 6 in all three.
            if (types->GetIDByName(kTypeNames[type - kDeerType]) == 0) types->RegisterID(kTypeNames[type - kDeerType], type);
        }
        // The two deer types share access category 5 and differ in their shy range alone; the wolf
        // has category 6, and the flight tests rely on that difference.
        AddAnimal(kDeerType, 5, 600.0f);
        AddAnimal(kWolfType, 6, 600.0f);
        AddAnimal(kShyType, 5, 0.0f);
        auto person = std::make_unique<EGL::CSettlerProps>();
        person->Class = EGL::CSettler::kClassId;
        person->AccessCategory = 3;
        person->MaxHealth = 100;
        person->ForceNoPlayer = false;
        // The person gets movement props of its own, because its movement class is the settlers'
        // and not the default one the animals share.
        person->Behaviors.push_back(&m_PersonMovement);
        person->BehaviorCount = 1;
        m_Props[kPersonType] = std::move(person);
        // Hands out raw pointers while m_Props keeps the ownership, so an entry must not be
        // replaced after this point. Changing the fields of an entry is fine, and many tests do
        // so.
        for (uint32_t type = kDeerType; type < kTypeCount; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());

        // The types have to be complete by now, since the logic and the new map are built on them.
        Create();
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        InstallTaskLists();
    }

    // The test lists in place of the files the logic did not find.
    void InstallTaskLists() {
        // The manager belongs to the running logic, so this works only after Create and has to be
        // repeated for each new logic, as the save and load test does.
        auto* manager = dynamic_cast<EGL::CTaskListMgr*>(EGL::GetLogicPointers().TaskListManager);
        ASSERT_NE(manager, nullptr);
        // The idle list restarts itself after each wait, so the animal is asked to wander about
        // once a second; NextWanderTurn decides whether a step is really due. The flee list has no
        // such restart and ends after its wait.
        manager->ReplaceTaskList("TL_TEST_IDLE", MakeList(m_IdleList, {EGL::TASK_WANDER, EGL::TASK_WAIT, EGL::TASK_SET_TASK_LIST}));
        manager->ReplaceTaskList("TL_TEST_FLEE", MakeList(m_FleeList, {EGL::TASK_NOTIFY_FLEEING_STARTED,
                                                                        EGL::TASK_FLEE, EGL::TASK_WAIT}));
    }

    // A wait is a second long; a list that sets a list sets itself.
    static EGL::CTaskList* MakeList(uint32_t id, std::initializer_list<uint32_t> tasks) {
        auto* list = new EGL::CTaskList(id);
        for (uint32_t type : tasks) {
            if (type == EGL::TASK_WAIT) {
                auto* wait = new EGL::CTaskArgsThousandths();
                wait->TaskType = type;
                // Thousandths of a second, so 1000 is one second.
                wait->Thousandths = 1000;
                list->AddTask(wait);
            } else if (type == EGL::TASK_SET_TASK_LIST) {
                auto* next = new EGL::CTaskArgsTaskListID();
                next->TaskType = type;
                // Naming the list's own ID makes it a loop: after the last task it begins again
                // with the first.
                next->TaskList = id;
                list->AddTask(next);
            } else {
                list->AddTask(new EGL::CTaskArgs(type, false));
            }
        }
        return list;
    }

    // Fills the slot of an animal type with what all the animals have in common. The wander range
    // is left at the defaults of the props, so tests that need longer steps set it themselves.
    void AddAnimal(uint32_t type, uint32_t accessCategory, float shyRange) {
        auto props = std::make_unique<EGL::CAnimalProps>();
        props->Class = CAnimal::kClassId;
        props->AccessCategory = accessCategory;
        props->MaxHealth = 100;
        props->ForceNoPlayer = false;
        props->TerritoryRadius = 2000.0f;
        props->ShyRange = shyRange;
        props->DefaultTaskList = m_IdleList;
        props->FleeTaskList = m_FleeList;
        // The three animal types point to the same movement props, so a change to m_Movement
        // reaches all of them.
        props->Behaviors.push_back(&m_Movement);
        props->BehaviorCount = 1;
        m_Props[type] = std::move(props);
    }

    // The cast is unchecked: it holds for the deer, the wolf and the fearless type, but not for
    // kPersonType, whose slot holds settler props. The entry is the type's own, so a change also
    // reaches animals that are already on the map.
    EGL::CAnimalProps& AnimalProps(uint32_t type) { return static_cast<EGL::CAnimalProps&>(*m_Props[type]); }

    // Creates the entity through the logic and looks it up by the returned ID. The result can be
    // null when nothing stands under that ID, so callers check it before use.
    EGL::CEntity* Make(uint32_t type, const C2DVector& position, int32_t player = 0, float orientation = 0.0f) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.PlayerID = player;
        creator.Position = position;
        creator.Orientation = orientation;
        const uint32_t id = m_Logic->CreateEntity(creator, true);
        return EGL::GetEntityManager()->LookupEntityByID(id);
    }
    // Null when the creation failed and also when the entity is no animal, so one check in the
    // test covers both.
    CAnimal* Animal(uint32_t type, const C2DVector& position) { return dynamic_cast<CAnimal*>(Make(type, position)); }

    // Runs turns until the animal flees (at most the count); the turns run.
    int32_t RunUntilFleeing(CAnimal* animal, int32_t maxTurns) {
        // The ID is noted while the pointer is known to be good; the loop needs it to find out
        // whether the animal still exists.
        const uint32_t id = animal->GetID();
        for (int32_t turn = 1; turn <= maxTurns; ++turn) {
            m_Logic->ExecuteTurn();
            // The lookup comes before any use of the pointer, because a turn may have deleted the
            // animal and IsFleeing would then read freed memory.
            if (EGL::GetEntityManager()->LookupEntityByID(id) != animal) {
                ADD_FAILURE() << "the animal is gone after turn " << turn << " id " << id << " lookup " << EGL::GetEntityManager()->LookupEntityByID(id) << " was " << animal;
                // Kept apart from -1, so a test that expects no flight does not pass because the
                // animal vanished.
                return -2;
            }
            if (animal->IsFleeing()) return turn;
        }
        // No flight within the given turns. Turns count from 1, so a result above 0 means the
        // animal fled.
        return -1;
    }

    // These are members and not locals of SetUp because the type props keep plain pointers to them
    // for the whole test.
    EGL::CBehaviorDefaultMovementProps m_Movement;
    EGL::CBehaviorDefaultMovementProps m_PersonMovement;
    uint32_t m_IdleList = 0;
    uint32_t m_FleeList = 0;
    // Keeps the additional managers alive until the test ends; destroying one earlier would leave
    // its key without a manager.
    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
};

TEST_F(CAnimalOnMap, ANewAnimalTakesItsTerritoryAndStaggersItsSchedules) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    EXPECT_EQ(deer->TerritoryCenter, C2DVector(3000, 3000));
    EXPECT_EQ(deer->TerritoryRadius, 2000.0f);
    // The square is kept beside the radius: 2000 times 2000 is 4000000, which a float holds
    // exactly.
    EXPECT_EQ(deer->GetTerritoryRadiusSquared(), 4000000.0f);
    EXPECT_GE(deer->NextWanderTurn, 0);
    // The schedules are random, so only their limits are tested here; the next test replays the
    // exact draws.
    EXPECT_LT(deer->NextWanderTurn, 300);
    EXPECT_GE(deer->NextSeasonCheckTurn, 0);
    EXPECT_LT(deer->NextSeasonCheckTurn, m_Logic->GetSeasonsHandler()->GetMonthDurationInTurns());
    EXPECT_LT(deer->FleeSearchRange.LastSearchTurn, 10);
    EXPECT_FALSE(deer->FleeSearchRange.GetRanges().empty());
    // The first range of the search has the type's shy range as its radius.
    EXPECT_EQ(deer->FleeSearchRange.GetRanges().front().Radius, 600.0f);
    // Without a shy range the search is never configured.
    CAnimal* fearless = Animal(kShyType, C2DVector(3000, 4000));
    ASSERT_NE(fearless, nullptr);
    EXPECT_TRUE(fearless->FleeSearchRange.GetRanges().empty());
    EXPECT_EQ(deer->GetFleeSpeedModifier(), 1.0f);
    EXPECT_EQ(deer->GetHealingSeconds(), 1);
    EXPECT_EQ(deer->GetHealingPoints(), 1);
}

// The three draws of a new animal, in their order: the season check within
// a month, the first wander within 300 turns, the danger search's start
// within 10 turns; a fearless animal draws the first two only.
TEST_F(CAnimalOnMap, ANewAnimalDrawsItsScheduleInOrder) {
    const int32_t month = m_Logic->GetSeasonsHandler()->GetMonthDurationInTurns();
    // A month of no turns would leave no range to draw from, so the test stops here instead of
    // comparing meaningless draws.
    ASSERT_GT(month, 0);
    for (const uint32_t type : {kDeerType, kShyType}) {
        // A copy of the generator taken just before the animal is made. Drawing from the copy
        // gives the numbers the animal drew and leaves the logic's own generator untouched.
        Tw::CRandom16 replay = EGL::GetLogicRandom16("replay");
        CAnimal* animal = Animal(type, C2DVector(3000, 3000));
        ASSERT_NE(animal, nullptr);
        // The order of these expectations matters: each draw moves the copy on, so swapping two of
        // them would compare the wrong numbers.
        EXPECT_EQ(animal->NextSeasonCheckTurn, static_cast<int32_t>(replay.Random(static_cast<uint32_t>(month))));
        EXPECT_EQ(animal->NextWanderTurn, static_cast<int32_t>(replay.Random(300)));
        if (type == kDeerType) {
            EXPECT_EQ(animal->FleeSearchRange.LastSearchTurn, static_cast<int32_t>(replay.Random(10)));
        }
        // Equal seeds prove that the animal made no further draw. For the fearless type this shows
        // that two draws were all, since the third was not replayed.
        EXPECT_EQ(EGL::GetLogicRandom16("replay").Seed, replay.Seed) << type;
        animal->Delete(false);
    }
}

// With nobody near, the danger search follows its adaptive range: it looks
// again only when the range's interval has passed, not every turn.
TEST_F(CAnimalOnMap, TheDangerSearchWaitsForItsRange) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    // A search is recognised by a changed LastSearchTurn, so the loop needs no hook inside the
    // animal.
    int32_t searches = 0;
    int32_t last = deer->FleeSearchRange.LastSearchTurn;
    for (int32_t turn = 0; turn < 100; ++turn) {
        m_Logic->ExecuteTurn();
        if (deer->FleeSearchRange.LastSearchTurn != last) ++searches;
        last = deer->FleeSearchRange.LastSearchTurn;
    }
    EXPECT_GT(searches, 0);
    // Fewer than 25 searches in 100 turns means that it looked in less than a quarter of them.
    EXPECT_LT(searches, 25);
    EXPECT_FALSE(deer->FleeSearchRange.Searching);
}

TEST_F(CAnimalOnMap, AnAnimalOfATypeWithoutAnimalPropsDeletesItself) {
    // The rock type keeps its own props and only its class is switched, so the logic makes an
    // animal whose props are not animal props.
    m_Props[kRockType]->Class = CAnimal::kClassId;
    const uint32_t before = EGL::GetEntityManager()->GetNumberOfItems();
    EGL::CEntity* entity = Make(kRockType, C2DVector(2000, 2000));
    // Both outcomes are accepted: the entity may be gone already, or it may still be found but
    // marked as removed.
    EXPECT_TRUE(entity == nullptr || entity->IsRemoved());
    m_Logic->ExecuteTurn();
    // Counted after a turn has run, so an entity that was only marked has had a turn in which to
    // leave the manager.
    EXPECT_EQ(EGL::GetEntityManager()->GetNumberOfItems(), before);
}

TEST_F(CAnimalOnMap, WanderingStaysWithinTheRangeAndWaitsBetweenSteps) {
    struct SCase {
        // The farthest value is the limit for a step from where the animal stands; the check adds
        // one unit for rounding, so 300 to 200 is tested against 201.
        float min, max, lowest, farthest;
    };
    // The defaults wander 2 to 100 units; a minimum above the maximum is 0.
    for (const SCase& c : {SCase{2, 6, 0, 100}, SCase{300, 200, 0, 200}, SCase{150, 400, 0, 400}}) {
        // Set before the animal is made, so each case starts with its own range.
        AnimalProps(kDeerType).WanderRangeMin = c.min;
        AnimalProps(kDeerType).WanderRangeMax = c.max;
        CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
        ASSERT_NE(deer, nullptr);
        for (int32_t step = 0; step < 20; ++step) {
            // The step before pushed the next one 150 to 300 turns ahead and no turn runs in this
            // loop, so without the reset the second call would be refused.
            deer->NextWanderTurn = 0;
            ASSERT_TRUE(deer->Wander()) << c.min << " " << c.max << " step " << step;
            const float distance = deer->TargetPos.GetDistance(deer->Position);
            EXPECT_LE(distance, c.farthest + 1.0f) << c.min << " " << c.max;
            // The limit of the step and the limit of the territory are separate rules, and a
            // target has to meet both.
            EXPECT_LE(deer->TargetPos.GetDistance(deer->TerritoryCenter), deer->TerritoryRadius);
            const int32_t wait = deer->NextWanderTurn - static_cast<int32_t>(m_Logic->GetCurrentTurn());
            EXPECT_GE(wait, 150);
            EXPECT_LE(wait, 300);
        }
        // Not before the turn it chose.
        EXPECT_FALSE(deer->Wander());
        deer->Delete(false);
    }
}

TEST_F(CAnimalOnMap, AnAnimalOutsideItsTerritoryWandersBackTowardsTheCentre) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    AnimalProps(kDeerType).WanderRangeMax = 400.0f;
    // The centre moves 1000 away while the radius is 500, so the deer is now well outside its
    // territory.
    deer->TerritoryCenter = C2DVector(4000, 3000);
    deer->SetTerritoryRadius(500.0f);
    deer->NextWanderTurn = 0;
    ASSERT_TRUE(deer->Wander());
    // The target is measured from the centre and not from the deer: at most 475 from (4000, 3000),
    // so its X is at least 3525, farther than an ordinary step of 400 from 3000 would reach.
    EXPECT_LE(deer->TargetPos.GetDistance(deer->TerritoryCenter), 400.0f + 75.0f);
}

TEST_F(CAnimalOnMap, RangesFarBeyondTheMapEndTheirSearchesOnTheMap) {
    // A type's wander ring and shy range far beyond the map: the searches
    // for a square end at the map, find none, and the animal stays.
    AnimalProps(kDeerType).WanderRangeMin = 5e8f;
    AnimalProps(kDeerType).WanderRangeMax = 1e9f;
    AnimalProps(kDeerType).ShyRange = 1e8f;
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    deer->NextWanderTurn = 0;
    EXPECT_FALSE(deer->Wander());
    EXPECT_FALSE(deer->IsMoving());
    // Noted before the person appears, so the comparison at the end can show that a search did run
    // and the deer stayed for want of a square, not because it never looked.
    const int32_t lastSearch = deer->FleeSearchRange.LastSearchTurn;
    ASSERT_NE(Make(kPersonType, C2DVector(3300, 3000), 1), nullptr);
    EXPECT_EQ(RunUntilFleeing(deer, 20), -1);
    EXPECT_NE(deer->FleeSearchRange.LastSearchTurn, lastSearch);
    // The position still has its default value, so the failed search left no half-chosen goal
    // behind.
    EXPECT_EQ(deer->FleeToPosition, C2DVector());
}

TEST_F(CAnimalOnMap, ShortWanderStepsArriveAndLoseNoAnimal) {
    // Wander steps of less than a square: the fine path of a goal in the
    // start's own square is that square alone, and the walker goes straight
    // there instead of asking again until it is deleted.
    int32_t moved = 0;
    for (int32_t k = 0; k < 6; ++k) {
        CAnimal* wolf = Animal(kWolfType, C2DVector(3000, 3000));
        ASSERT_NE(wolf, nullptr);
        const uint32_t id = wolf->GetID();
        wolf->NextWanderTurn = 0;
        for (int32_t turn = 0; turn < 40; ++turn) {
            m_Logic->ExecuteTurn();
            // Tested after each turn and not just at the end, so a failure names the turn in which
            // the wolf was lost.
            ASSERT_EQ(EGL::GetEntityManager()->LookupEntityByID(id), wolf) << k << " turn " << turn;
        }
        // Adds 1 for a wolf that has left its start and stands still again; one that is still
        // walking does not count as arrived.
        moved += wolf->Position != C2DVector(3000, 3000) && !wolf->IsMoving();
        wolf->Delete(false);
        // Lets the deletion take effect before the next wolf is placed on the same spot.
        m_Logic->ExecuteTurn();
    }
    // Half of the six are enough, since the steps are random and a wolf may not have arrived when
    // its turns are over.
    EXPECT_GE(moved, 3);
}

TEST_F(CAnimalOnMap, AnimalsWanderOverTurnsThroughTheirDefaultTaskList) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    // The first wander is drawn below turn 300, so 400 turns are enough for at least one step to
    // come due.
    for (int32_t turn = 0; turn < 400; ++turn) m_Logic->ExecuteTurn();
    // Its default list ran and sent it off at least once.
    const EGL::CTaskList* list = deer->GetCurrentTaskList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNumber(), m_IdleList);
    EXPECT_NE(deer->Position, C2DVector(3000, 3000));
    EXPECT_LE(deer->Position.GetDistance(deer->TerritoryCenter), 100.0f + 1.0f);
}

TEST_F(CAnimalOnMap, PreyFleesFromPeopleAndPredatorsButPredatorsIgnoreEachOther) {
    struct SCase {
        uint32_t animal, danger;
        bool flees;
    };
    // The last case is the control: it has the same distance and number of turns as the others,
    // but both are wolves and no flight may follow.
    for (const SCase& c : {SCase{kDeerType, kPersonType, true}, SCase{kDeerType, kWolfType, true},
                           SCase{kWolfType, kPersonType, true}, SCase{kWolfType, kWolfType, false}}) {
        SCOPED_TRACE(std::to_string(c.animal) + " from " + std::to_string(c.danger));
        CAnimal* animal = Animal(c.animal, C2DVector(3000, 3000));
        ASSERT_NE(animal, nullptr);
        // The danger stands 300 to the east, inside the shy range of 600. The person belongs to
        // player 1, the wolf to player 0.
        EGL::CEntity* danger = Make(c.danger, C2DVector(3300, 3000), c.danger == kPersonType ? 1 : 0);
        ASSERT_NE(danger, nullptr);
        const int32_t turns = RunUntilFleeing(animal, 80);
        // Both negative results count as no flight here; a vanished animal has already been
        // reported as a failure by the helper.
        EXPECT_EQ(turns > 0, c.flees) << c.animal << " from " << c.danger;
        if (c.flees) {
            // Away from the danger, inside the shy range of its position.
            EXPECT_LT(animal->FleeToPosition.X, 3000.0f);
            // The goal may lie up to 750 away: the shy range of 600 and 150 more for the square
            // that is finally chosen.
            EXPECT_LE(animal->FleeToPosition.GetDistance(C2DVector(3000, 3000)), 600.0f + 150.0f);
            EXPECT_TRUE(animal->IsMoving());
            EXPECT_EQ(animal->TargetPos, animal->FleeToPosition);
            // The same answer has to come through the event, which is how code that does not know
            // the animal's class can ask.
            EGL::CEventGetValueBool fleeing(CAnimal::kQueryIsFleeing);
            animal->HandleEvent(fleeing);
            EXPECT_TRUE(fleeing.Result);
        }
        // Both leave the map and a turn runs, so the next case does not find a danger left over
        // from this one.
        animal->Delete(false);
        danger->Delete(false);
        m_Logic->ExecuteTurn();
    }
}

TEST_F(CAnimalOnMap, TheFlightIsToldToTheAnimalsBehaviours) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    std::vector<uint32_t> events;
    // One recorder per event, both writing to the same vector, so the order between the two events
    // is kept.
    struct CRecorder : EGL::IEventHandler {
        explicit CRecorder(std::vector<uint32_t>& e) : Events(e) {}
        void Handle(Tw::CEvent& event) override { Events.push_back(event.GetEventId()); }
        std::vector<uint32_t>& Events;
    };
    for (uint32_t id : {CAnimal::kEventFleeingStarted, CAnimal::kEventNotifyFleeingStarted}) {
        deer->AddEventHandler(id, new CRecorder(events));
    }
    // The person stands 200 to the west this time, so the flight has to go east and X has to grow.
    Make(kPersonType, C2DVector(2800, 3000), 1);
    ASSERT_GT(RunUntilFleeing(deer, 80), 0);
    // Comparing whole vectors also rules out a repeated event: each of the two comes exactly once,
    // and in this order.
    EXPECT_EQ(events, (std::vector<uint32_t>{CAnimal::kEventFleeingStarted, CAnimal::kEventNotifyFleeingStarted}));
    EXPECT_GT(deer->FleeToPosition.X, 3000.0f);
}

TEST_F(CAnimalOnMap, NoFlightWithoutShyRangeOrWithFleeingDisabled) {
    CAnimal* fearless = Animal(kShyType, C2DVector(3000, 3000));
    CAnimal* calm = Animal(kDeerType, C2DVector(3100, 3100));
    ASSERT_NE(fearless, nullptr);
    ASSERT_NE(calm, nullptr);
    EGL::CTaskArgs disable(EGL::TASK_DISABLE_FLEEING, false);
    // Fleeing is switched by a task, as a task list would do it, and the flag shows at once
    // without a turn being run.
    calm->HandleTask(disable);
    EXPECT_FALSE(calm->FleeingEnabled);
    // About 71 away from each of the two deer, far inside the shy range of the calm one.
    Make(kPersonType, C2DVector(3050, 3050), 1);
    // These 60 turns serve both deer: the calm one lives through them beside the same person,
    // which the next line relies on.
    EXPECT_EQ(RunUntilFleeing(fearless, 60), -1);
    EXPECT_FALSE(calm->IsFleeing());
    EGL::CTaskArgs enable(EGL::TASK_ENABLE_FLEEING, false);
    calm->HandleTask(enable);
    // Nothing but the flag has changed since, so a flight now shows that the flag was what held
    // the deer back.
    EXPECT_GT(RunUntilFleeing(calm, 80), 0);
}

TEST_F(CAnimalOnMap, ADangerOnTheAnimalPushesTheFlightAheadOfIt) {
    // The orientation is a quarter turn in radians, which makes the deer face north; the expected
    // direction below depends on it.
    CAnimal* deer = dynamic_cast<CAnimal*>(Make(kDeerType, C2DVector(3000, 3000), 0, 1.5707964f));
    EGL::CEntity* person = Make(kPersonType, C2DVector(3000, 3000), 1);
    EGL::CEntity* far = Make(kPersonType, C2DVector(3000, 3500), 1);
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(far, nullptr);
    // The search is driven by hand here, without turns, so the sums can be compared after each
    // single danger.
    EGL::CDetermineDangers dangers(*deer, 600.0f);
    dangers.Reset();
    // This person stands exactly on the deer, so their positions give no direction to flee in and
    // the deer's facing is used instead.
    EXPECT_TRUE(dangers.Consider(person));
    EXPECT_EQ(dangers.GetDangerCount(), 1u);
    // Facing north: the flight vector is the shy range to the north.
    EXPECT_NEAR(dangers.GetFlightSum().X, 0.0f, 0.01f);
    EXPECT_NEAR(dangers.GetFlightSum().Y, 600.0f, 0.01f);
    // A danger 500 north: 100 south, away from it.
    EXPECT_TRUE(dangers.Consider(far));
    // The push is the shy range less the distance: 600 - 500 = 100 to the south, so the sum drops
    // from 600 to 500.
    EXPECT_NEAR(dangers.GetFlightSum().Y, 500.0f, 0.01f);
    // The plain sum of both positions, not their mean: (3000, 3000) and (3000, 3500) give (6000,
    // 6500).
    EXPECT_EQ(dangers.GetPositionSum(), C2DVector(6000, 6500));
    // The second danger is farther away, 500 against 0, and does not replace the first as the
    // best.
    EXPECT_EQ(dangers.GetBest(), person);
}

TEST_F(CAnimalOnMap, FamiliarSettlersAreNoDanger) {
    struct CFriend : EGL::IEventHandler {
        void Handle(Tw::CEvent& event) override {
            // Only category 7 is answered with yes, so the test can tell a familiar category from
            // others asking the same person.
            if (auto* query = dynamic_cast<EGL::CEventQueryAvoidAlert*>(&event)) query->AvoidAlert = query->EntityCategory == 7;
        }
    };
    EGL::CEntity* person = Make(kPersonType, C2DVector(3000, 3000), 1);
    ASSERT_NE(person, nullptr);
    person->AddEventHandler(EGL::CIgnoreFamiliarEntities::kEventQueryAvoidAlert, new CFriend());
    // True means that the person still counts as a possible danger. Only the search made for
    // category 7 drops it; 0 and 8 keep it.
    EXPECT_TRUE(EGL::CIgnoreFamiliarEntities(0).Test(person));
    EXPECT_FALSE(EGL::CIgnoreFamiliarEntities(7).Test(person));
    EXPECT_TRUE(EGL::CIgnoreFamiliarEntities(8).Test(person));
}

TEST_F(CAnimalOnMap, TheSeasonHidesAnInactiveAnimalUntilTheNextCheck) {
    EGL::CSeasonsHandler* seasons = m_Logic->GetSeasonsHandler();
    // The climate zone gives the months their seasons, and without a season for the current month
    // there would be nothing to be inactive in.
    seasons->LoadClimateZone(Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName("Generic"));
    const uint32_t season = seasons->GetSeasonOfMonth(seasons->GetMonth(false));
    ASSERT_NE(season, 0u);
    // Takes whatever season the map is in now, so the test does not depend on the month a new map
    // starts with.
    AnimalProps(kDeerType).InactiveSeasons = {season};
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    // The drawn check may lie up to a month ahead; moving it to the next turn makes the two turns
    // below enough.
    deer->NextSeasonCheckTurn = static_cast<int32_t>(m_Logic->GetCurrentTurn()) + 1;
    m_Logic->ExecuteTurn();
    m_Logic->ExecuteTurn();
    EXPECT_FALSE(deer->IsVisible());
    // It stays hidden and does not wander between the checks.
    deer->NextWanderTurn = 0;
    const C2DVector before = deer->Position;
    for (int32_t turn = 0; turn < 20; ++turn) m_Logic->ExecuteTurn();
    EXPECT_FALSE(deer->IsVisible());
    EXPECT_EQ(deer->Position, before);
    // The check has been set anew for a later turn, so the animal is not tested again each turn
    // while it is hidden.
    EXPECT_GT(deer->NextSeasonCheckTurn, static_cast<int32_t>(m_Logic->GetCurrentTurn()));
    // Active again at the next check.
    AnimalProps(kDeerType).InactiveSeasons.clear();
    // Due at once, together with the cleared list, so the next check finds the animal active.
    deer->NextSeasonCheckTurn = static_cast<int32_t>(m_Logic->GetCurrentTurn());
    // The hidden animal sleeps until the check it knew of.
    deer->WakeUp();
    m_Logic->ExecuteTurn();
    EXPECT_TRUE(deer->IsVisible());
}

TEST_F(CAnimalOnMap, DenTasksGoThroughTheDenAndDoNothingWithoutOne) {
    CAnimal* wolf = Animal(kWolfType, C2DVector(3000, 3000));
    ASSERT_NE(wolf, nullptr);
    EGL::CTaskArgs goToDen(EGL::TASK_GO_TO_DEN, false);
    EGL::CTaskArgs vanish(EGL::TASK_VANISH_IN_DEN, false);
    // Without a den both tasks have to pass quietly: the wolf neither starts to walk nor
    // disappears.
    wolf->HandleTask(goToDen);
    wolf->HandleTask(vanish);
    EXPECT_FALSE(wolf->IsMoving());
    EXPECT_TRUE(wolf->IsVisible());

    // The fake is made directly and not by the logic, so it is set up by hand: first from the
    // creator, then from the props of its type.
    auto* den = new CDenFake();
    EGL::CEntityCreator creator;
    creator.EntityType = kRockType;
    creator.Position = C2DVector(4000, 3000);
    den->InitFromCreator(creator);
    den->InitEntityFromProperties();
    // The den is found through this link from the wolf; before it was made, the same tasks had no
    // effect.
    wolf->AttachEntity(EGL::ATTACHMENT_DEN_INHABITANT, den->GetID(), 0, 0);
    ASSERT_EQ(EGL::GetDenOfAnimal(*wolf), den);
    wolf->HandleTask(goToDen);
    EXPECT_TRUE(wolf->IsMoving());
    // The goal is the entrance, 300 south of the den, and not the den itself.
    EXPECT_EQ(wolf->TargetPos, C2DVector(4000, 2700));
    EGL::CTaskArgs enter(EGL::TASK_ENTER_DEN, false);
    wolf->HandleTask(enter);
    // The second leg leads from the entrance to the den's own position.
    EXPECT_EQ(wolf->TargetPos, C2DVector(4000, 3000));
    wolf->HandleTask(vanish);
    EXPECT_FALSE(wolf->IsVisible());
    EGL::CTaskArgs wait(EGL::TASK_WAIT_IN_DEN, false);
    wolf->HandleTask(wait);
    // Waiting is a state the animal stays in, so the test looks at the state and runs no turns.
    EXPECT_EQ(wolf->CurrentTaskState, CAnimal::kTaskStateWaitInDen);
    EGL::CTaskArgs appear(EGL::TASK_APPEAR_IN_DEN, false);
    wolf->HandleTask(appear);
    EXPECT_TRUE(wolf->IsVisible());
    const std::string id = std::to_string(wolf->GetID());
    // The den was told of two things and no more. There is no "left" entry, so appearing inside
    // the den is not reported as leaving it.
    EXPECT_EQ(den->Calls, (std::vector<std::string>{"entering " + id, "inside " + id}));
}

TEST_F(CAnimalOnMap, AKilledAnimalIsDeletedUnlessADyingBehaviourKeepsItsCorpse) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    CAnimal* kept = Animal(kDeerType, C2DVector(3500, 3000));
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(kept, nullptr);
    // The two deer are alike except for this behaviour, so a different outcome can come only from
    // its answer.
    kept->AddBehavior(new CKeepsCorpse());
    for (CAnimal* animal : {deer, kept}) {
        Tw::CEvent killed(0x20010);
        animal->HandleEvent(killed);
    }
    // Removal is visible on the animal as soon as the event was handled; no turn has to run first.
    EXPECT_TRUE(deer->IsRemoved());
    EXPECT_FALSE(kept->IsRemoved());
}

TEST_F(CAnimalOnMap, TheGUIInterfaceAndTheCastTellAnimals) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    EGL::CEntity* person = Make(kPersonType, C2DVector(2000, 2000), 1);
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(person, nullptr);
    EGL::IGUIInterface* gui = m_Logic->GetGUIInterface();
    EXPECT_TRUE(gui->IsAnimal(deer->GetID()));
    EXPECT_FALSE(gui->IsAnimal(person->GetID()));
    // An ID of 0 and one that no entity has are answered with no instead of failing.
    EXPECT_FALSE(gui->IsAnimal(0));
    EXPECT_FALSE(gui->IsAnimal(0x7FFFFFFFu));
    EXPECT_EQ(EGL::CastToAnimal(deer), deer);
    EXPECT_EQ(EGL::CastToAnimal(person), nullptr);
    // Null may be passed in, so callers can cast the result of a lookup without checking it first.
    EXPECT_EQ(EGL::CastToAnimal(nullptr), nullptr);
}

TEST_F(CAnimalOnMap, AFightingAnimalTakesAnyoneForAnEnemy) {
    CAnimal* wolf = Animal(kWolfType, C2DVector(3000, 3000));
    EGL::CEntity* person = Make(kPersonType, C2DVector(3200, 3000), 1);
    EGL::CEntity* other = Make(kPersonType, C2DVector(3400, 3000), 2);
    ASSERT_NE(wolf, nullptr);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(other, nullptr);
    // The animal and the person get the same plain fight behaviour, so the difference below comes
    // from the entity and not from its behaviour.
    auto* wolfFight = new EGL::CBaseFightBehavior();
    wolf->AddBehavior(wolfFight);
    auto* personFight = new EGL::CBaseFightBehavior();
    person->AddBehavior(personFight);
    // Players 1 and 2 are at peace: only the animal fights regardless.
    EXPECT_TRUE(wolfFight->IsHostileTarget(*person));
    EXPECT_FALSE(personFight->IsHostileTarget(*other));
}

TEST_F(CAnimalOnMap, TheScriptListsNearbyAnimalsNearestFirst) {
    // Made before the nearer one, so the order of creation is the reverse of the expected order.
    // The distances from (3000, 3000) are 100 and 50.
    CAnimal* near = Animal(kDeerType, C2DVector(3100, 3000));
    CAnimal* nearer = Animal(kWolfType, C2DVector(3000, 3050));
    Animal(kDeerType, C2DVector(5000, 5000));
    // Stands exactly on the searched point and would come first if the list were not limited to
    // animals.
    Make(kPersonType, C2DVector(3000, 3000), 1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(nearer, nullptr);
    Run("a, b, c = Logic.DEBUG_GetNearbyAnimals(3000, 3000, 500)");
    EXPECT_EQ(Global("a"), std::to_string(nearer->GetID()));
    EXPECT_EQ(Global("b"), std::to_string(near->GetID()));
    EXPECT_EQ(Global("c"), "nil");
    // A point outside the map gives no animals and no script error.
    Run("d = Logic.DEBUG_GetNearbyAnimals(-5, 3000, 500)");
    EXPECT_EQ(Global("d"), "nil");
    // Never more than ten, the nearest ones.
    for (int32_t i = 0; i < 12; ++i) Animal(kDeerType, C2DVector(3200.0f + 20.0f * static_cast<float>(i), 3200.0f));
    // Counts the returned values themselves, which comparing single globals could not do.
    Run("n = select('#', Logic.DEBUG_GetNearbyAnimals(3000, 3000, 1000))");
    EXPECT_EQ(Global("n"), "10");
    Run("first = Logic.DEBUG_GetNearbyAnimals(3000, 3000, 1000)");
    EXPECT_EQ(Global("first"), std::to_string(nearer->GetID()));
}

// A script moves an animal's territory: its next wander step goes to the new
// centre.  An ID that names no entity, or no animal, changes nothing.
TEST_F(CAnimalOnMap, AScriptMovesTheTerritoryCentreOfAnAnimal) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    EGL::CEntity* person = Make(kPersonType, C2DVector(5000, 5000), 1);
    ASSERT_NE(deer, nullptr);
    ASSERT_NE(person, nullptr);
    Run("Logic.SetAnimalTerritoryCenter(" + std::to_string(deer->GetID()) + ", 4000, 3500)");
    EXPECT_EQ(deer->TerritoryCenter, C2DVector(4000, 3500));
    // Neither of these two calls may raise an error or touch the deer; the expectations that
    // follow cover both.
    Run("Logic.SetAnimalTerritoryCenter(123456, 100, 100)");
    Run("Logic.SetAnimalTerritoryCenter(" + std::to_string(person->GetID()) + ", 100, 100)");
    EXPECT_EQ(deer->TerritoryCenter, C2DVector(4000, 3500));
    EXPECT_EQ(person->GetPosition(), C2DVector(5000, 5000));
    // The centre is kept with the animal.
    EGL::CEventPosition moved(CAnimal::kEventSetTerritoryCenter, C2DVector(3500, 3000));
    // Sends the change as an event, without the script, and the centre has to move in the same
    // way.
    deer->HandleEvent(moved);
    EXPECT_EQ(deer->TerritoryCenter, C2DVector(3500, 3000));
    // Too far from the new centre for a step of at most 100: the step ends
    // in the ring around the centre.
    deer->NextWanderTurn = 0;
    // The deer is 500 from the new centre, so a radius of 300 puts it outside, and the step is
    // chosen around the centre.
    deer->SetTerritoryRadius(300.0f);
    ASSERT_TRUE(deer->Wander());
    // At most 175 from (3500, 3000), so X is at least 3325, more than a step of 100 from where the
    // deer stands.
    EXPECT_LE(deer->TargetPos.GetDistance(C2DVector(3500, 3000)), 100.0f + 75.0f);
}

TEST_F(CAnimalOnMap, AnAnimalIsSavedAndLoadedWithTheLogic) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    // The values differ from what the set-up gives, so a field that is not stored would show up in
    // the copy with another value.
    deer->TerritoryCenter = C2DVector(3200, 2900);
    deer->SetTerritoryRadius(1500.0f);
    deer->FleeToPosition = C2DVector(2500, 2500);
    deer->NextWanderTurn = 77;
    deer->FleeingEnabled = false;
    const std::string stored = EGL::Testing::WriteSerialized(*deer);
    // A bare object that no creator has set up, so what it holds after reading comes from the
    // stored state. The test owns it and deletes it at the end.
    auto* copy = dynamic_cast<CAnimal*>(EGL::NewEntityOfClass(CAnimal::kClassId));
    ASSERT_NE(copy, nullptr);
    EGL::Testing::ReadSerialized(*copy, stored);
    EXPECT_EQ(copy->TerritoryCenter, C2DVector(3200, 2900));
    EXPECT_EQ(copy->TerritoryRadius, 1500.0f);
    // The square has to match the radius that was read: 1500 times 1500 is 2250000.
    EXPECT_EQ(copy->GetTerritoryRadiusSquared(), 2250000.0f);
    EXPECT_EQ(copy->FleeToPosition, C2DVector(2500, 2500));
    EXPECT_EQ(copy->NextWanderTurn, 77);
    EXPECT_FALSE(copy->FleeingEnabled);
    EXPECT_EQ(copy->FleeSearchRange.GetRanges().size(), deer->FleeSearchRange.GetRanges().size());
    // A stored radius below 0 keeps the animal where it stands.
    std::string bad = stored;
    const size_t at = bad.find("<TerritoryRadius>");
    ASSERT_NE(at, std::string::npos);
    // The number begins right after the tag and ends at the next '<', so the text is replaced
    // whatever way the radius was written.
    const size_t begin = at + std::string("<TerritoryRadius>").size();
    bad.replace(begin, bad.find('<', begin) - begin, "-1500");
    EGL::Testing::ReadSerialized(*copy, bad);
    EXPECT_EQ(copy->TerritoryRadius, 0.0f);
    // Squaring hides the sign: -1500 would give 2250000 again, so the square is tested as well as
    // the radius.
    EXPECT_EQ(copy->GetTerritoryRadiusSquared(), 0.0f);
    delete copy;
}

TEST_F(CAnimalOnMap, AWanderGoesOnAfterTheLogicIsSavedAndLoaded) {
    CAnimal* deer = Animal(kDeerType, C2DVector(3000, 3000));
    ASSERT_NE(deer, nullptr);
    // The deer is gone once the logic is destroyed, so only its ID can find it again after
    // loading.
    const uint32_t id = deer->GetID();
    for (int32_t turn = 0; turn < 5; ++turn) m_Logic->ExecuteTurn();
    deer->NextWanderTurn = 0;
    ASSERT_TRUE(deer->Wander());
    // The target is copied for the same reason; it has to survive the logic it was chosen in.
    const C2DVector target = deer->TargetPos;
    CRecordingSink sink;
    // Saved in the middle of the step, so the load has to restore a walk that is under way and not
    // just an animal at rest.
    ASSERT_TRUE(SaveToMemory(sink, false));
    Destroy();

    MountSampleData();
    Create();
    // The new logic has a task list manager of its own, and the loaded deer needs its test lists
    // there before the turns go on.
    InstallTaskLists();
    ServeSavedState(sink);
    ASSERT_TRUE(m_Logic->Load("ignored", false)) << TakeLog();
    auto* loaded = dynamic_cast<CAnimal*>(EGL::GetEntityManager()->LookupEntityByID(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->TerritoryCenter, C2DVector(3000, 3000));
    EXPECT_EQ(loaded->TargetPos, target);
    // Stops as soon as the deer stands still; the limit keeps a walk that does not end from
    // hanging the test.
    for (int32_t turn = 0; turn < 100 && loaded->IsMoving(); ++turn) m_Logic->ExecuteTurn();
    EXPECT_EQ(loaded->Position, target);
    // The logic goes first and the file systems it works with are taken away after it.
    Destroy();
    Tw::SetLogicFileSystems(nullptr, nullptr);
}

TEST_F(CAnimalOnMap, PropsAreReadFromTheTypeFileWithDefaultsAndABoundedSeasonList) {
    Tw::CIDManager& seasons = *Tw::GetIDManagerByKey(EGL::kSeasonsIDManagerKey);
    // The name has to have an ID before the file is read, because the season list refers to it by
    // name.
    if (seasons.GetIDByName("Winter") == 0) seasons.RegisterID("Winter");
    auto deer = EGL::Testing::ReadTypePropsFromXml<EGL::CAnimalProps>(
        20, "A_PropsDeer", "<AccessCategory>AccessCategoryHerbivore</AccessCategory><TerritoryRadius>2000</TerritoryRadius><ShyRange>600</ShyRange>"
                     "<InactiveSeasons><Season>Winter</Season></InactiveSeasons>");
    EXPECT_EQ(deer->TerritoryRadius, 2000.0f);
    EXPECT_EQ(deer->ShyRange, 600.0f);
    // The file names neither the wander range nor the flee speed, so these are the defaults of the
    // props.
    EXPECT_EQ(deer->WanderRangeMin, 2.0f);
    EXPECT_EQ(deer->WanderRangeMax, 6.0f);
    EXPECT_EQ(deer->FleeSpeedModifier, 1.0f);
    EXPECT_FALSE(deer->IsOnPredefinedPath);
    EXPECT_TRUE(deer->IsInactiveInSeason(seasons.GetIDByName("Winter")));
    // A season of 0 stands for none, and no animal is inactive in it.
    EXPECT_FALSE(deer->IsInactiveInSeason(0));
    std::string many;
    // Running up to and including the limit makes one entry more than the list may hold.
    for (uint32_t i = 0; i <= EGL::CAnimalProps::kMaxInactiveSeasons; ++i) many += "<Season>Winter</Season>";
    // Too many seasons are refused with an exception and not cut down silently. The type has its
    // own ID and name, apart from the deer read above.
    EXPECT_THROW(EGL::Testing::ReadTypePropsFromXml<EGL::CAnimalProps>(
 21, "A_PropsMany", "<AccessCategory>AccessCategoryHerbivore</AccessCategory><InactiveSeasons>" + many +
                                           "</InactiveSeasons>"),
                 Tw::CException);
}

}  // namespace
}  // namespace MapTest
