// The moving entity and the ground under it: drowning, sectors while
// standing and moving, leaving repelling ground; its meta-formation and
// the flee speed.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"

namespace EntityTest {
namespace {

using Square = std::pair<int32_t, int32_t>;

// The ground of a 100 x 100-square map: blocking words, repelling and
// blocked squares, sectors by square, and what the searches find.
class CGroundLandscape final : public CFakeLandscape {
public:
    int32_t GetSectorAtPositionForSize(const C2DVector& position, int32_t size) const override {
        const auto found = Sectors.find(SquareOf(position));
        return found != Sectors.end() ? found->second * size : 0;
    }
    int32_t GetPlayerSectorAt(int32_t, int32_t, int32_t column, int32_t row, int32_t) const override {
        return StartSectorless.count({column, row}) != 0 ? 0 : 1;
    }
    bool IsSquareBlocked(int32_t column, int32_t row) const override { return Blocked.count({column, row}) != 0; }
    bool IsSquareRepelling(int32_t column, int32_t row) const override {
        return Repelling.count({column, row}) != 0;
    }
    bool IsInsideMap(const C2DVector& p) const override { return p.X >= 0 && p.Y >= 0 && p.X < 10000 && p.Y < 10000; }
    bool GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const override {
        if (column < 0 || row < 0 || column >= 100 || row >= 100) return false;
        const auto found = Words.find({column, row});
        word = found != Words.end() ? found->second : 0;
        return true;
    }
    int32_t GetPlayerSectorOfSector(int32_t player, int32_t type, int32_t sector, int32_t) const override {
        return 1000 * player + 100 * type + sector;
    }
    bool FindNearestUnblockedSquareForSize(const C2DVector&, int32_t, C2DVector& found) const override {
        if (!HasUnblockedSquare) return false;
        found = UnblockedSquare;
        return true;
    }
    C2DVector FindNonRepellingPositionNear(const C2DVector& position, uint32_t, float radius) const override {
        ++Searches;
        EXPECT_EQ(radius, CMovingEntity::kRepellingSearchRadius);
        return HasNonRepelling ? NonRepelling : position;
    }

    static Square SquareOf(const C2DVector& p) {
        return {static_cast<int32_t>(p.X / 100 + 0.5f), static_cast<int32_t>(p.Y / 100 + 0.5f)};
    }

    std::map<Square, uint32_t> Words;
    std::map<Square, int32_t> Sectors;
    std::set<Square> StartSectorless, Blocked, Repelling;
    bool HasUnblockedSquare = false;
    C2DVector UnblockedSquare;
    bool HasNonRepelling = false;
    C2DVector NonRepelling;
    mutable int Searches = 0;
};

// Notes the tasks and events it is given.
class CRecorder final : public IEventHandler, public ITaskHandler {
public:
    void Handle(Tw::CEvent& event) override {
        if (auto* at = dynamic_cast<CEventPosition*>(&event)) Walks.push_back(at->Position);
    }
    void Handle(CTaskArgs& task) override {
        if (auto* anim = dynamic_cast<CTaskArgsAnimation*>(&task)) {
            Animations.push_back({anim->AnimID, anim->Category});
            EXPECT_TRUE(anim->Loop);
            EXPECT_FALSE(anim->PlayBackwards);
        }
    }
    std::vector<C2DVector> Walks;
    std::vector<std::pair<uint32_t, uint32_t>> Animations;
};

// A worker's answer to the sector query of a unit standing on none.
class CWorkerSector final : public IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = 77;
    }
};

class CMovingEntityGround : public CEntityWorld {
protected:
    void SetUp() override {
        CEntityWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Landscape = &m_Ground;
        SetEntityServices(services);
        m_SavedPointers = GetLogicPointers();
        m_Formations = CMilMetaFormationManager::Create();
        GetMutableLogicPointers().MetaFormationManager = m_Formations.get();
    }
    void TearDown() override {
        m_Formations.reset();
        GetMutableLogicPointers() = m_SavedPointers;
        CEntityWorld::TearDown();
    }
    CMovingEntity* CreateUnit(C2DVector position = C2DVector(500, 500)) {
        return dynamic_cast<CMovingEntity*>(Create(TypePlain, position, 1, 0, -1, CMovingEntity::kClassId));
    }

    CGroundLandscape m_Ground;
    std::unique_ptr<CMilMetaFormationManager> m_Formations;
    SLogicPointers m_SavedPointers;
};

TEST_F(CMovingEntityGround, DrowningFollowsTheGridBits) {
    const struct {
        uint32_t Word;
        bool Drowns;
    } cases[] = {
        {0x2000, true},          {0x2000000 | 0x800000, true}, {0x800000, false},        {0x2000000, false},
        {0x2000 | 0x100, false}, {0x2000 | 0x200, false},      {0x2000 | 0x4000, false}, {0x2000000 | 0x800000 | 0x4000, false},
        {0, false},              {0x2000 | 0x800, true},
    };
    CMovingEntity* unit = CreateUnit(C2DVector(500, 500));
    ASSERT_NE(unit, nullptr);
    for (const auto& c : cases) {
        m_Ground.Words[{5, 5}] = c.Word;
        EXPECT_EQ(unit->IsOnDrowningSquare(), c.Drowns) << std::hex << c.Word;
    }
    // Off the grid nothing drowns; neither does a type that cannot, nor a
    // dying unit.
    CMovingEntity* outside = CreateUnit(C2DVector(-500, 500));
    m_Ground.Words[{5, 5}] = 0x2000;
    EXPECT_FALSE(outside->IsOnDrowningSquare());
    unit->SetCurrentEntityState(CEntity::kEntityStateBusyNotAlive);
    EXPECT_FALSE(unit->IsOnDrowningSquare());
    unit->SetCurrentEntityState(CEntity::kEntityStateNormal);
    Props(TypePlain).CanDrown = false;
    EXPECT_FALSE(unit->IsOnDrowningSquare());
    Props(TypePlain).CanDrown = true;
    EXPECT_TRUE(unit->IsOnDrowningSquare());
}

TEST_F(CMovingEntityGround, ADrowningUnitDiesAndIsReported) {
    CMovingEntity* unit = CreateUnit(C2DVector(520, 480));
    ASSERT_GT(unit->Health, 0);
    m_Ground.Words[{5, 5}] = 0x2000;
    m_Logic.Turn = 3;
    unit->ExecuteTurn();
    EXPECT_EQ(unit->Health, 0);
    EXPECT_EQ(unit->PrevTurnPosition.X, 520.0f);
    ASSERT_EQ(m_Logic.ScriptCalls.size(), 1u);
    EXPECT_EQ(m_Logic.ScriptCalls[0], "GameCallback_Feedback_EntityDrowned(" + std::to_string(unit->GetID()) +
                                          ",1," + std::to_string(TypePlain) + ",520,480)");
    bool fedBack = false;
    for (const SPostedEvent& event : m_Commands.Events) {
        if (event.EventId == 0x23004u && event.EntityID == unit->GetID()) fedBack = true;
    }
    EXPECT_TRUE(fedBack);

    // Dead, it does not drown again; a unit the water cannot hurt is not
    // reported.
    unit->ExecuteTurn();
    EXPECT_EQ(m_Logic.ScriptCalls.size(), 1u);
    CMovingEntity* tough = CreateUnit(C2DVector(500, 500));
    tough->EntityFlags |= CEntity::kFlagInvulnerable;
    const size_t posted = m_Commands.Events.size();
    tough->ExecuteTurn();
    EXPECT_GT(tough->Health, 0);
    EXPECT_EQ(m_Logic.ScriptCalls.size(), 1u);
    EXPECT_EQ(m_Commands.Events.size(), posted);

    // On dry ground the turn goes on as usual.
    CMovingEntity* dry = CreateUnit(C2DVector(900, 900));
    const int32_t health = dry->Health;
    dry->ExecuteTurn();
    EXPECT_EQ(dry->Health, health);
    EXPECT_EQ(m_Logic.ScriptCalls.size(), 1u);
}

TEST_F(CMovingEntityGround, SectorsWhileStandingAndMoving) {
    CMovingEntity* unit = CreateUnit(C2DVector(500, 500));
    unit->AddEventHandler(0x20023, new CWorkerSector());
    m_Ground.Sectors[{5, 5}] = 4;
    EXPECT_EQ(unit->GetSectorForSize(1), 4);
    EXPECT_EQ(unit->GetSectorForSize(2), 8);
    EXPECT_EQ(unit->GetPlayerSector(3, 1), 1000 + 300 + 4);

    // Standing on no sector: size 1 asks the worker, other sizes and a
    // dying unit get 0.
    m_Ground.Sectors.clear();
    EXPECT_EQ(unit->GetSectorForSize(1), 77);
    EXPECT_EQ(unit->GetSectorForSize(2), 0);
    unit->SetCurrentEntityState(CEntity::kEntityStateBusyNotAlive);
    EXPECT_EQ(unit->GetSectorForSize(1), 0);
    unit->SetCurrentEntityState(CEntity::kEntityStateNormal);

    // Moving without the start check: the sector of the nearest square it
    // may stand on, 0 without one.
    unit->StartMovement(C2DVector(900, 900), 0);
    ASSERT_TRUE(unit->IsMoving());
    EXPECT_EQ(unit->GetSectorForSize(1), 0);
    m_Ground.HasUnblockedSquare = true;
    m_Ground.UnblockedSquare = C2DVector(600, 500);
    m_Ground.Sectors[{6, 5}] = 9;
    EXPECT_EQ(unit->GetSectorForSize(1), 9);
    EXPECT_EQ(unit->GetPlayerSectorFor(2, 1, 1), 2000 + 100 + 9);
    // Started on a square in none of the player's sectors: 0, and 0 stays
    // 0 for the player sector.
    m_Ground.StartSectorless.insert({5, 5});
    EXPECT_NE(unit->StartMovement(C2DVector(900, 900), 0), 0);
    EXPECT_EQ(unit->GetSectorForSize(1), 0);
    EXPECT_EQ(unit->GetPlayerSector(3, 1), 0);
    // Without the start check the unit counts as standing.
    unit->StartMovement(C2DVector(900, 900), 1);
    EXPECT_EQ(unit->GetSectorForSize(1), 77);
}

TEST_F(CMovingEntityGround, LeavingRepellingGround) {
    CMovingEntity* unit = CreateUnit(C2DVector(500, 500));
    auto* recorder = new CRecorder();
    auto* taskRecorder = new CRecorder();
    unit->AddEventHandler(0x20003, recorder);
    unit->AddTaskHandler(TASK_SET_ANIM, taskRecorder);
    m_Ground.HasNonRepelling = true;
    m_Ground.NonRepelling = C2DVector(700, 500);

    // Not on repelling ground: nothing.
    CTaskArgs plain(TASK_LEAVE_REPELLING_GROUND, false);
    unit->HandleTask(plain);
    EXPECT_EQ(m_Ground.Searches, 0);
    EXPECT_TRUE(recorder->Walks.empty());

    // On it with its own square free: walks off, with the animation when
    // the task names one.
    m_Ground.Repelling.insert({5, 5});
    unit->HandleTask(plain);
    ASSERT_EQ(recorder->Walks.size(), 1u);
    EXPECT_EQ(recorder->Walks[0].X, 700.0f);
    EXPECT_TRUE(taskRecorder->Animations.empty());
    CTaskArgsAnimation animated(TASK_LEAVE_REPELLING_GROUND_USING_ANIM, 31, true, 2, false);
    unit->HandleTask(animated);
    EXPECT_EQ(taskRecorder->Animations, (std::vector<std::pair<uint32_t, uint32_t>>{{31, 2}}));
    EXPECT_EQ(recorder->Walks.size(), 2u);
    EXPECT_EQ(unit->Position.X, 500.0f);

    // A way off that lies outside the world: nothing.
    m_Ground.NonRepelling = C2DVector(-300, 500);
    unit->HandleTask(plain);
    EXPECT_EQ(recorder->Walks.size(), 2u);

    // Its own square blocked: placed on the free square at once.
    m_Ground.NonRepelling = C2DVector(700, 500);
    m_Ground.Blocked.insert({5, 5});
    unit->HandleTask(plain);
    EXPECT_EQ(unit->Position.X, 700.0f);
    EXPECT_EQ(recorder->Walks.size(), 2u);
    EXPECT_FALSE(unit->IsRemoved());

    // Nowhere to go from a blocked square: the unit is deleted.
    CMovingEntity* stuck = CreateUnit(C2DVector(500, 500));
    m_Ground.HasNonRepelling = false;
    stuck->HandleTask(plain);
    EXPECT_TRUE(stuck->IsRemoved());
    EXPECT_EQ(m_Logic.Queued.size(), 1u);

    // The restart task is the movement behaviors' and changes nothing here.
    CTaskArgs restart(TASK_RESTART_TL_IF_TARGET_POSITION_CANT_BE_REACHED, false);
    unit->HandleTask(restart);
    EXPECT_EQ(unit->Position.X, 700.0f);
}

TEST_F(CMovingEntityGround, MetaFormationMembership) {
    CMovingEntity* a = CreateUnit();
    CMovingEntity* b = CreateUnit();
    CMovingEntity* c = CreateUnit();
    a->PlayerSectorType = 1;
    b->PlayerSectorType = 3;
    EXPECT_EQ(a->GetPlayerSectorType(), 1);
    const uint32_t id = m_Formations->CreateMetaFormation();
    CMilMetaFormation* formation = m_Formations->GetMilMetaFormationByID(id);
    ASSERT_NE(formation, nullptr);

    // Joining takes only a formation the manager knows.
    CEventValueInt unknown(0x20105, static_cast<int32_t>(id + 1));
    a->HandleEvent(unknown);
    EXPECT_EQ(a->MetaFormationID, 0);
    for (CMovingEntity* unit : {b, a, c}) {
        ASSERT_TRUE(formation->AddMember(unit->GetID()));
        EXPECT_EQ(unit->MetaFormationID, static_cast<int32_t>(id));
    }
    // The first member's kind, fair to non-hostiles made military.
    EXPECT_EQ(a->GetPlayerSectorType(), 2);
    CEventGetValueInt query(0x20104);
    a->HandleEvent(query);
    EXPECT_EQ(query.Result, static_cast<int32_t>(id));

    // Event 0x20106 leaves (the manager is not told).
    CMovingEntity* e = CreateUnit();
    e->MetaFormationID = static_cast<int32_t>(id);
    Tw::CEvent leave(0x20106);
    e->HandleEvent(leave);
    EXPECT_EQ(e->MetaFormationID, 0);

    // Leaving the world with the effect kept does not touch the formation;
    // otherwise the unit leaves it, and the last pair's end destroys it.
    a->Delete(true);
    EXPECT_EQ(formation->GetMemberCount(), 3u);
    b->Delete(false);
    EXPECT_EQ(formation->GetMemberCount(), 2u);
    c->Delete(false);
    EXPECT_FALSE(m_Formations->HasMetaFormation(id));
    // A formation that is gone: the unit keeps its own kind and leaving
    // asks nothing more of the manager.
    EXPECT_EQ(a->GetPlayerSectorType(), 1);
    CMovingEntity* d = CreateUnit();
    d->MetaFormationID = static_cast<int32_t>(id);
    d->Delete(false);
    EXPECT_EQ(m_Formations->GetNumberOfItems(), 0);
}

TEST_F(CMovingEntityGround, FleeSpeedComesFromTheLogicProperties) {
    CMovingEntity* unit = CreateUnit();
    EXPECT_FLOAT_EQ(unit->GetFleeSpeedModifier(), 1.0f);
    CLogicProperties properties;
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(properties, "FleeSpeedModifier", 1.75f));
    GetMutableLogicPointers().LogicProperties = &properties;
    EXPECT_FLOAT_EQ(unit->GetFleeSpeedModifier(), 1.75f);
}

TEST_F(CMovingEntityGround, ItAnswersAsAMovingEntity) {
    CMovingEntity* unit = CreateUnit();
    CEntity* plain = Create(TypePlain);
    EXPECT_EQ(static_cast<CEntity*>(unit)->AsMovingEntity(), unit);
    EXPECT_EQ(plain->AsMovingEntity(), nullptr);
    // The movement-state test of the behaviors sees the real unit.
    EXPECT_FALSE(IsMovingEntityInDefaultState(unit));
    unit->StartMovement(C2DVector(900, 900), 1);
    EXPECT_TRUE(IsMovingEntityInDefaultState(unit));
    EXPECT_FALSE(IsMovingEntityInDefaultState(plain));
}

TEST_F(CMovingEntityGround, TheScriptNameMapIsTheManagers) {
    ASSERT_NE(GetScriptNameMap(), nullptr);
    EXPECT_EQ(GetScriptNameMap(), &m_Manager->GetScriptNames());
}

}  // namespace
}  // namespace EntityTest
