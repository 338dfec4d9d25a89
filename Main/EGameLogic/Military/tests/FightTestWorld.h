/*
 * Gives the fight behavior tests scripted commands, a recording behavior and two fixtures, all
 * tied together by one shared text log. A fixture creates a unit, attaches a behavior and
 * initializes it from properties; the test then schedules commands and compares the log with the
 * expected order of calls. Commands and behavior write to the same log, so their entries show how
 * the loop interleaves them. The second fixture builds on the first and adds a stationary behavior
 * with target categories, plus enemies to aim at.
 */
#pragma once
// The fight test world: test commands, a fight behavior noting what its loop
// tells it, and the fixtures of the fight behavior tests.

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/BaseFightBehaviorProps.h"
#include "EGameLogic/Fight/BattleCommand.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace FightTest {

using namespace EGL;

// Inline with a function-local static, so every source file including this header shares one log.
// It outlives a single test, which is why SetUp clears it.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A command whose steps are set by the test: the time each Execute uses and
// the states Start and Execute leave it in (-1: unchanged).
class CTestCommand : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0x5EED0101u;
    CTestCommand() = default;
    CTestCommand(std::string name, int32_t cost) : Name(std::move(name)), Cost(cost) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Adds only Cost to what the base class stores. Name, StartState, ExecuteState, Idle and
    // OnExecute are not written, so a command read back has their defaults.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override {
        CMilCommand::Serialize(serializer, version);
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTestCommand, Cost), "Cost", 0);
        });
        table.Serialize(serializer, this);
    }
    // The copy takes over name, cost, state and owner, but not the scripted StartState,
    // ExecuteState, Idle or OnExecute. The caller receives a newly allocated object.
    CMilCommand* Clone() const override {
        auto* copy = new CTestCommand(Name, Cost);
        copy->State = State;
        copy->m_Owner = m_Owner;
        return copy;
    }
    bool IsIdle() const override { return Idle; }
    void Start() override {
        Log().push_back(Name + " start");
        if (StartState >= 0) State = StartState;
    }
    // The budget is only logged, never enforced: with Cost 300 and a budget of 100 it logs
    // "execute 100" and still returns 300. OnExecute runs before ExecuteState is applied, so a
    // non-negative ExecuteState overrides a state set by the callback. The callback must leave
    // this command alive, as its members are read afterwards.
    int32_t Execute(int32_t budget) override {
        Log().push_back(Name + " execute " + std::to_string(budget));
        if (OnExecute) OnExecute();
        if (ExecuteState >= 0) State = ExecuteState;
        return Cost;
    }
    void Resume() override { Log().push_back(Name + " resume"); }

    std::string Name;
    int32_t Cost = 0;
    int32_t StartState = -1;
    int32_t ExecuteState = -1;
    bool Idle = false;
    std::function<void()> OnExecute;
};

}  // namespace FightTest


namespace FightTest {

// A fight behavior noting what the loop tells it.
class CNotingFight : public CBaseFightBehavior {
public:
    void OnCommandStarted(CMilCommand* command) override {
        // The cast is unchecked, so only commands derived from CTestCommand may be scheduled on
        // this behavior.
        Log().push_back("started " + static_cast<CTestCommand*>(command)->Name);
    }
    void OnCommandResumed(CMilCommand* command) override {
        Log().push_back("resumed " + static_cast<CTestCommand*>(command)->Name);
    }
    void CreateDefaultCommand() override {
        Log().push_back("default");
        // Only a negative cost stops here, after the call has been logged; a cost of 0 still
        // schedules a command.
        if (DefaultCost < 0) return;
        auto* command = new CTestCommand("default", DefaultCost);
        command->SetOwner(this);
        ScheduleCommand(command);
    }
    void BeforeCommandsOfTurn() override { Log().push_back("before"); }
    void AfterCommandsOfTurn() override { Log().push_back("after"); }
    int32_t DefaultCost = -1;  // -1: makes none
};

class FightBehaviorTest : public SettlerTest::CSettlerWorld {
protected:
    void SetUp() override {
        SettlerTest::CSettlerWorld::SetUp();
        Log().clear();
    }

    // Without props the fixture's m_FightProps are used. The log is cleared last, so a test sees
    // nothing that was noted while the unit was set up.
    CNotingFight* Fighter(CSettler** entity = nullptr, const CBaseFightBehaviorProps* props = nullptr) {
        CSettler* unit = Worker();
        unit->Health = 100;
        auto* fight = new CNotingFight();
        unit->AddBehavior(fight);
        fight->InitFromProperties(const_cast<CBaseFightBehaviorProps*>(props != nullptr ? props : &m_FightProps));
        if (entity != nullptr) *entity = unit;
        Log().clear();
        return fight;
    }
    // Sets the owner but does not schedule the command; that is left to the test.
    static CTestCommand* Command(const std::string& name, int32_t cost, CBaseFightBehavior* owner) {
        auto* command = new CTestCommand(name, cost);
        command->SetOwner(owner);
        return command;
    }
    template <class T>
    static std::string WriteObject(T& object) { return EGL::Testing::WriteSerialized(object); }
    template <class T>
    static void ReadObject(T& object, const std::string& text) { EGL::Testing::ReadSerialized(object, text); }
    // Reads the object from the XML of its members, as a type file gives them.
    template <class T>
    static void ReadXml(T& object, const std::string& members) {
        ReadObject(object, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + members + "</root>\n");
    }

    CBaseFightBehaviorProps m_FightProps;
};


// A battle against a target, as the fight behaviors see it.
class CBattleCommandFake : public CTestCommand, public IMilBattleCommand {
public:
    // Clone is inherited, so a copy is a plain CTestCommand named "battle" without the target.
    explicit CBattleCommandFake(uint32_t target) : CTestCommand("battle", 1000), Target(target) {}
    uint32_t GetBattleTargetID() const override { return Target; }
    uint32_t Target;
};

class StationaryFightTest : public FightBehaviorTest {
protected:
    void SetUp() override {
        FightBehaviorTest::SetUp();
        // The table is keyed by ordered pairs, so the relation is entered for both directions.
        m_Players.Diplomacy[{1, 2}] = 3;
        m_Players.Diplomacy[{2, 1}] = 3;
        // Category 0: swords (19) with a short and a long mode; category 1:
        // leaders (17).
        CTargetCategory swords;
        swords.EntityCategoryList = {19};
        swords.AttackModeList.resize(2);
        // The two sword modes leave a gap: a target at distance 300 is beyond 200 yet nearer than
        // 500, so neither range covers it, while 1000 fits only the second.
        swords.AttackModeList[0].MaxRange = 200.0f;
        swords.AttackModeList[0].MaxHeightDeltaToTarget = 100.0f;
        swords.AttackModeList[1].MinRange = 500.0f;
        swords.AttackModeList[1].MaxRange = 2000.0f;
        swords.AttackModeList[1].MaxHeightDeltaToTarget = 100.0f;
        CTargetCategory leaders;
        leaders.EntityCategoryList = {17};
        leaders.AttackModeList.resize(1);
        leaders.AttackModeList[0].MaxRange = 3000.0f;
        leaders.AttackModeList[0].MaxHeightDeltaToTarget = 100.0f;
        // The order here fixes the category indices. At distance 2500 only the leaders' mode still
        // reaches.
        m_Props.TargetCategoryList = {swords, leaders};
    }
    // The unit stands at (5000, 5000) for player 1, so an enemy at (5300, 5000) is 300 away.
    // Unlike Fighter, this does not clear the log.
    CStationaryFightBehavior* Shooter(CSettler** entity = nullptr) {
        CSettler* unit = Worker(C2DVector(5000, 5000), 1);
        unit->Health = 100;
        auto* fight = new CStationaryFightBehavior();
        unit->AddBehavior(fight);
        fight->InitFromProperties(&m_Props);
        if (entity != nullptr) *entity = unit;
        return fight;
    }
    // The default player 2 matches the diplomacy entries made in SetUp; another player has no
    // entry from there.
    CSettler* Enemy(uint32_t type, C2DVector position, int32_t player = 2) {
        auto* target = dynamic_cast<CSettler*>(Create(type, position, player, 0, CSettler::kClassId));
        target->Health = 50;
        target->EntityFlags |= CEntity::kFlagAttackable;
        return target;
    }

    CStationaryFightBehaviorProps m_Props;
};

}  // namespace FightTest
