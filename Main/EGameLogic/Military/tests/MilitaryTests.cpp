/*
 * Exercises a battalion leader and its soldiers in a small simulated world: how soldiers enter and
 * leave the leader's slots, who runs them each turn, and what becomes of them when the leader is
 * stranded, dies or moves. Soldiers join and leave through events handled by the leader, so the
 * slot, the attachment, LeaderID and the manager's not-executed flag have to change together, and
 * the tests check them side by side. Later tests hang hand-made commands and behaviors on entities
 * to steer the fight sound and the lookup by class. Where a test expects an entity to be gone, it
 * takes the id first and asks by id afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/BattleCommand.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Testing/CountingBehaviors.h"
#include "TwLib/Errors/Exception.h"

namespace SettlerTest {
namespace {

class MilitaryTest : public CSettlerWorld {
protected:
    // The leader's turn as the entity manager runs it.
    void Turn() {
        // Both turn counters go up before the manager runs, so code that reads either one sees the
        // same new turn.
        ++m_Turn.Turn;
        ++m_Calls.Turn;
        m_Manager->ExecuteTurn();
    }
};

using LogicTest::CTurnCounter;

// The low bits of an id, cut out by kItemSlotMask, are the index of the manager's slot. The ID
// stored in that slot also carries the not-executed flag; when the bit is clear, the manager's own
// loop runs the entity.
bool IsManagerRun(CEntityManager& manager, uint32_t id) {
    return (manager.GetSlot(static_cast<int32_t>(id & kItemSlotMask)).ID & kItemSlotNotExecuted) == 0;
}

TEST_F(MilitaryTest, TheFirstSoldierFixesTheSlotCountAndFreeSlotsSortLast) {
    // Three slots with two soldiers leave slot 2 free, which the checks below rely on.
    CMilitaryLeader* leader = Battalion(3, 2);
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->GetLeaderSoldierCount(), 3u);
    EXPECT_EQ(leader->GetSoldierCount(), 2);
    const uint32_t first = leader->GetSoldierID(0);
    const uint32_t second = leader->GetSoldierID(1);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(leader->GetSoldierID(2), 0u);
    // An index past the last slot gives 0, the same answer as a free slot, so callers need no
    // range check of their own.
    EXPECT_EQ(leader->GetSoldierID(7), 0u);
    EXPECT_EQ(leader->GetSoldierIndex(second), 1u);
    // For an id the leader does not hold, the answer is the slot count, here 3. A caller has to
    // compare the index with the count before using it on the slots.
    EXPECT_EQ(leader->GetSoldierIndex(424242), 3u);
    for (uint32_t id : {first, second}) {
        auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(id));
        EXPECT_EQ(soldier->LeaderID, static_cast<int32_t>(leader->GetID()));
        EXPECT_FALSE(IsManagerRun(*m_Manager, id));
        EXPECT_NE(soldier->EntityFlags & CEntity::kFlagExplorationOff, 0u);
    }
    // Facing east, the second soldier (farther east) is nearer the point
    // ahead; the free slot sorts last.
    leader->SetOrientation(0.0f);
    leader->SortSoldiersByDistance();
    // The order holds slot indexes, not entity ids, and the slots themselves stay where they are:
    // slot 1 is nearest, then slot 0, then the free slot 2.
    EXPECT_EQ(leader->GetSoldierOrder(), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(leader->GetSlots()[2].Distance, SSoldierSlot::kFreeDistance);
    EXPECT_EQ(leader->GetMilMetaFormationMemberType(), static_cast<uint32_t>(MilMetaFormationMemberTypeMelee));
}

// Each soldier is linked to its leader through the soldier's limited
// attachments.  A soldier that finds no free slot, or already belongs to
// another battalion, is not taken: it stays a unit of the manager's loop.
TEST_F(MilitaryTest, ALeaderTakesOnlySoldiersItCanLinkIntoAFreeSlot) {
    CMilitaryLeader* leader = Battalion(2, 2);
    for (uint32_t index : {0u, 1u}) {
        const uint32_t id = leader->GetSoldierID(index);
        EXPECT_TRUE(leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, id)) << index;
    }
    EXPECT_EQ(leader->GetSoldierCount(), 2);
    // Both slots are taken, so this third soldier is refused. Index 2 equals the slot count and
    // therefore means "not held".
    CMilitarySoldier* extra = AddSoldierTo(*leader, 2, C2DVector(6500, 6000));
    EXPECT_EQ(leader->GetSoldierIndex(extra->GetID()), 2u);
    EXPECT_EQ(extra->LeaderID, 0);
    EXPECT_TRUE(IsManagerRun(*m_Manager, extra->GetID()));
    EXPECT_FALSE(leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, extra->GetID()));

    CMilitaryLeader* other = Battalion(3, 0, C2DVector(3000, 3000));
    const uint32_t taken = leader->GetSoldierID(0);
    // The event names a soldier that still belongs to the first leader. The second leader has to
    // refuse it without touching the soldier's LeaderID, or two battalions would claim the same
    // unit.
    CEventAddSoldier add(CMilitaryLeader::kEventAddSoldier, static_cast<int32_t>(taken), 0);
    other->HandleEvent(add);
    EXPECT_EQ(other->GetSoldierCount(), 0);
    EXPECT_EQ(dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(taken))->LeaderID,
              static_cast<int32_t>(leader->GetID()));
}

// A soldier that leaves (0x14003) loses its link, its slot and its leader
// and runs in the manager's loop again.
TEST_F(MilitaryTest, ASoldierThatLeavesRunsOnItsOwnAgain) {
    CMilitaryLeader* leader = Battalion(3, 2);
    const uint32_t id = leader->GetSoldierID(1);
    CEvent1Entity leaves(CMilitaryLeader::kEventSoldierLeaves, static_cast<int32_t>(id));
    leader->HandleEvent(leaves);
    // Slot 1 is emptied in place. The other soldier stays in slot 0, so indexes held elsewhere do
    // not shift.
    EXPECT_EQ(leader->GetSoldierID(1), 0u);
    EXPECT_EQ(leader->GetSoldierCount(), 1);
    EXPECT_FALSE(leader->ObservesEntity(ATTACHMENT_LEADER_SOLDIER, id));
    EXPECT_TRUE(IsManagerRun(*m_Manager, id));
    EXPECT_EQ(dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(id))->LeaderID, 0);
    // The free slot takes the next soldier.
    CMilitarySoldier* next = AddSoldierTo(*leader, 3, C2DVector(6500, 6000));
    // Slots 1 and 2 are both free here, and the newcomer gets the lower one.
    EXPECT_EQ(leader->GetSoldierIndex(next->GetID()), 1u);
}

TEST_F(MilitaryTest, SoldiersRunOnceATurnThroughTheirLeaderOnly) {
    CMilitaryLeader* leader = Battalion(3, 2);
    auto* counter = new CTurnCounter();
    // The counter sits on a soldier, not on the leader. Three turns must give 3: a soldier run by
    // both the manager and its leader would reach 6, and one run by neither would stay at 0.
    m_Manager->LookupEntityByID(leader->GetSoldierID(0))->AddBehavior(counter);
    auto* watch = new CGridWatchFake();
    leader->AddBehavior(watch);
    for (int32_t turn = 0; turn < 3; ++turn) Turn();
    EXPECT_EQ(counter->Turns, 3);
    // While the leader moves its soldiers are out of the grid; afterwards
    // they are back in.
    ASSERT_EQ(watch->SeenInGrid.size(), 6u);
    for (bool inGrid : watch->SeenInGrid) EXPECT_FALSE(inGrid);
    auto* soldier = dynamic_cast<CMovingEntity*>(m_Manager->LookupEntityByID(leader->GetSoldierID(1)));
    EXPECT_TRUE(soldier->IsInOccupationGrid());
    // The count is back at 1 after the turns, so taking the soldiers out of the grid and putting
    // them back was balanced.
    EXPECT_EQ(leader->GridReferenceCount, 1);
    // The leader itself takes no squares.
    int32_t x = 0;
    int32_t y = 0;
    leader->GetSquare(x, y);
    EXPECT_EQ(m_Grid.GetCount(x, y), 0);
}

TEST_F(MilitaryTest, DerivedExplorationIsTheMeanOfTheExploringSoldiers) {
    struct SCase {
        std::vector<uint32_t> types;
        float range;
    };
    // The sword alone gives 1000. With the bow the mean is 1500, so the bow counts as 2000: (1000
    // + 2000) / 2. With no soldiers the range is 0, and the leader must be neither exploring nor
    // on the list of exploring units.
    for (const SCase& c : {SCase{{TypeSword}, 1000.0f}, SCase{{TypeSword, TypeBow}, 1500.0f}, SCase{{}, 0.0f}}) {
        auto* leader = Make<CMilitaryLeader>(TypeLeader, C2DVector(6000, 6000));
        float x = 0.0f;
        for (uint32_t type : c.types) {
            // x grows with each soldier, so the pair stands at 6200 and 6400. Their mean, 6300, is
            // the exploration center checked below.
            x += 200.0f;
            AddSoldierTo(*leader, 3, C2DVector(6000 + x, 6000), type);
        }
        leader->UpdateDerivedExploration();
        EXPECT_FLOAT_EQ(leader->GetExplorationRange(), c.range);
        EXPECT_EQ(leader->HasExploration(), c.range > 0.0f);
        EXPECT_EQ(leader->AddedToUnitsWithExplorationRangeList, c.range > 0.0f);
        if (c.types.size() == 2) EXPECT_EQ(leader->GetExplorationCenter(), C2DVector(6300, 6000));
    }
}

TEST_F(MilitaryTest, ALeaderInNoSectorMovesToAFreeSquareOrDiesWithItsSoldiers) {
    CMilitaryLeader* stranded = Battalion(3, 2, C2DVector(25000, 6000));
    // Both ids are taken before the turn, because the leader and its soldiers are expected to be
    // gone after it.
    const uint32_t soldier = stranded->GetSoldierID(0);
    const uint32_t leaderId = stranded->GetID();
    Turn();
    EXPECT_FALSE(Alive(leaderId));
    EXPECT_FALSE(Alive(soldier));

    CMilitaryLeader* rescued = Battalion(3, 1, C2DVector(25000, 6000));
    // With a free square on offer, the same stranded start ends in a move to exactly that square
    // instead of death.
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(19000, 6000);
    Turn();
    EXPECT_TRUE(Alive(rescued->GetID()));
    EXPECT_EQ(rescued->Position, C2DVector(19000, 6000));
}

TEST_F(MilitaryTest, CutOffSoldiersAreSplitOffOrKilled) {
    CMilitaryLeader* leader = Battalion(3, 2);
    auto* far = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(leader->GetSoldierID(1)));
    far->SetPosition(C2DVector(22000, 6000));  // in no sector
    // This leader plays the head of the split-off battalion: its id is what the split call will
    // answer, and the order that follows is sent to it.
    CMilitaryLeader* other = Make<CMilitaryLeader>(TypeLeader, C2DVector(3000, 3000));
    std::vector<uint32_t>& events = EventsOf(other, {CMilitaryLeader::kEventSplitOff});
    struct SOrders {
        void Note(Tw::CEvent& event) {
            // A plain event has no processing flag and is noted as -1, so the expected 0 also
            // shows that the order came as a queued event.
            const auto* order = dynamic_cast<CQueuedEvent*>(&event);
            Flags.push_back(order != nullptr ? order->ProcessingFlag : -1);
        }
        std::vector<int32_t> Flags;
    } orders;
    other->AddEventHandler(CMilitaryLeader::kEventSplitOff, NewHandler<Tw::CEvent>(&orders, &SOrders::Note));
    m_Calls.SplitAnswer = other->GetID();
    leader->CheckSoldiersReachable();
    // The new battalion is ordered to defend, as an order obeyed now.
    EXPECT_EQ(orders.Flags, std::vector<int32_t>{0});
    ASSERT_EQ(m_Calls.SplitRequests.size(), 1u);
    // Only the soldier in no sector is named in the request; the one that can still be reached is
    // left out.
    EXPECT_EQ(m_Calls.SplitRequests[0], (std::vector<uint32_t>{far->GetID()}));
    EXPECT_EQ(events, (std::vector<uint32_t>{CMilitaryLeader::kEventSplitOff}));
    EXPECT_GT(far->Health, 0);

    // No new leader could be made: the cut-off soldier dies.
    m_Calls.SplitAnswer = 0;
    leader->CheckSoldiersReachable();
    EXPECT_EQ(far->Health, 0);
    // The soldier that can be reached outlives both checks, so the killing is limited to those cut
    // off.
    EXPECT_GT(m_Manager->LookupEntityByID(leader->GetSoldierID(0))->Health, 0);
}

TEST_F(MilitaryTest, DeathOfTheLeaderKillsTheSoldiersUnlessItMayLiveOn) {
    CMilitaryLeader* survivor = Battalion(3, 2);
    survivor->CanExistWithoutSoldiers = true;
    // The id has to be read now: after the death event slot 0 answers 0 and could no longer lead
    // to the soldier.
    const uint32_t soldier = survivor->GetSoldierID(0);
    Tw::CEvent died(CMilitaryLeader::kEventDied);
    survivor->HandleEvent(died);
    EXPECT_TRUE(Alive(survivor->GetID()));
    EXPECT_FALSE(Alive(soldier));
    EXPECT_TRUE(survivor->SoldiersKilled);
    EXPECT_EQ(survivor->GetSoldierID(0), 0u);

    // CanExistWithoutSoldiers is left at its default here, and the same event now removes the
    // leader too.
    CMilitaryLeader* leader = Battalion(3, 1);
    const uint32_t id = leader->GetID();
    leader->HandleEvent(died);
    EXPECT_FALSE(Alive(id));
}

TEST_F(MilitaryTest, ASoldierFollowsItsLeadersMovementAndTellsItWhenItGoes) {
    auto* castle = MakeDirect<CCastle>(TypeCastle, C2DVector(12000, 12000));
    // The castle counts one soldier although the battalion has two, so the second deletion below
    // meets a count that is already 0.
    castle->SoldierCount = 1;
    CMilitaryLeader* leader = Battalion(3, 2);
    std::vector<uint32_t>& events = EventsOf(leader, {CMilitaryLeader::kEventSoldierLeaves});
    auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(leader->GetSoldierID(0)));
    EXPECT_FALSE(soldier->IsMoving());
    leader->StartMovement(C2DVector(9000, 6000), 0);
    EXPECT_TRUE(leader->IsMoving());
    // Only the leader was given the movement; the soldier starts moving because its leader did.
    EXPECT_TRUE(soldier->IsMoving());
    soldier->Delete(false);
    EXPECT_EQ(events, (std::vector<uint32_t>{CMilitaryLeader::kEventSoldierLeaves}));
    EXPECT_EQ(castle->SoldierCount, 0u);
    auto* second = m_Manager->LookupEntityByID(leader->GetSoldierID(1));
    second->Delete(false);
    // The count is unsigned, so taking one from 0 would wrap round to a huge number; it has to
    // stop at 0.
    EXPECT_EQ(castle->SoldierCount, 0u);  // not below 0
}

TEST_F(MilitaryTest, TransferSoldierAndSlotQueries) {
    CMilitaryLeader* leader = Battalion(3, 2);
    CMilitaryLeader* other = Battalion(3, 0, C2DVector(3000, 3000));
    const uint32_t soldier = leader->GetSoldierID(0);
    std::vector<uint32_t>& leaves = EventsOf(leader, {CMilitaryLeader::kEventSoldierLeaves});
    // The join event is recorded on the soldier itself and the leave event on its old leader.
    std::vector<uint32_t>& joins = EventsOf(m_Manager->LookupEntityByID(soldier), {CMilitaryLeader::kEventSoldierJoins});
    EXPECT_FALSE(leader->TransferSoldier(soldier, leader->GetSoldierID(1)));  // not a leader
    EXPECT_FALSE(other->TransferSoldier(soldier, leader->GetID()));           // not held by it
    EXPECT_TRUE(leader->TransferSoldier(soldier, other->GetID()));
    // One event each after three calls: the two refused transfers sent nothing, so a refusal
    // leaves both battalions as they were.
    EXPECT_EQ(leaves.size(), 1u);
    EXPECT_EQ(joins.size(), 1u);
    EXPECT_EQ(other->GetSoldierID(0), soldier);

    leader->SetReservedGrid(leader->GetSoldierID(1), 7, 9);
    uint32_t index = 0;
    // The transfer emptied slot 0, so the id asked with is 0. The reservation of the soldier in
    // slot 1 then counts as another's, and index reports that slot.
    EXPECT_TRUE(leader->IsGridReservedByOther(leader->GetSoldierID(0), 7, 9, index));
    EXPECT_EQ(index, 1u);
    // A soldier's own reservation does not block it: the same square is free when its holder asks.
    EXPECT_FALSE(leader->IsGridReservedByOther(leader->GetSoldierID(1), 7, 9, index));
    leader->ClearSoldierSlot(leader->GetSoldierID(1));
    EXPECT_EQ(leader->GetSoldierID(1), 0u);
}

TEST_F(MilitaryTest, SaveAndLoadKeepTheSlotsAndRefuseBrokenOrders) {
    CMilitaryLeader* leader = Battalion(3, 2);
    leader->CanExistWithoutSoldiers = true;
    leader->SetReservedGrid(leader->GetSoldierID(1), 4, 5);
    // Sorting before the save fills the order list, so the file holds real indexes to compare and,
    // further down, to break.
    leader->SortSoldiersByDistance();
    const std::string text = Write(*leader);
    auto* copy = dynamic_cast<CMilitaryLeader*>(NewEntityOfClass(CMilitaryLeader::kClassId));
    ASSERT_NE(copy, nullptr);
    Read(*copy, text);
    EXPECT_TRUE(copy->CanExistWithoutSoldiers);
    EXPECT_EQ(copy->GetLeaderSoldierCount(), 3u);
    EXPECT_EQ(copy->GetSoldierID(1), leader->GetSoldierID(1));
    EXPECT_EQ(copy->GetSlots()[1].ReservedGridY, 5);
    EXPECT_EQ(copy->GetSoldierOrder(), leader->GetSoldierOrder());
    // (The test's fake behavior has no class of the factory and is not read back.)
    const std::string again = Write(*copy);
    // Writing the copy again must give the same text from this tag on, which covers the fields
    // that have no check of their own. The part before it is left out of the comparison.
    EXPECT_EQ(again.substr(again.find("<TargetPos>")), text.substr(text.find("<TargetPos>")));

    auto* soldier = dynamic_cast<CMilitarySoldier*>(m_Manager->LookupEntityByID(leader->GetSoldierID(0)));
    soldier->AttackerCount = 3;
    auto* soldierCopy = dynamic_cast<CMilitarySoldier*>(NewEntityOfClass(CMilitarySoldier::kClassId));
    Read(*soldierCopy, Write(*soldier));
    EXPECT_EQ(soldierCopy->LeaderID, soldier->LeaderID);
    EXPECT_EQ(soldierCopy->AttackerCount, 3);
    // Entities made straight from the class factory are deleted by the test itself.
    delete soldierCopy;

    // An order naming a slot twice, one out of range, or of the wrong length.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<Idx>2</Idx>", "<Idx>0</Idx>"},
                                  std::pair<std::string, std::string>{"<Idx>2</Idx>", "<Idx>9</Idx>"},
                                  std::pair<std::string, std::string>{"<Idx>2</Idx>", ""}}) {
        std::string broken = text;
        const size_t at = broken.find(from);
        // If the tag were missing there would be nothing to replace, and the case could not test a
        // broken order.
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, from.size(), to);
        EXPECT_THROW(Read(*copy, broken), Tw::CException) << to;
    }
    delete copy;
}

// A battle against a target, or (idle) a pause in it.
class CBattleCommand : public CMilCommand, public IMilBattleCommand {
public:
    explicit CBattleCommand(uint32_t target) : Target(target) {}
    // A clone takes over the target but not Idle, so it starts out as fighting.
    CMilCommand* Clone() const override { return new CBattleCommand(Target); }
    bool IsIdle() const override { return Idle; }
    void Start() override {}
    int32_t Execute(int32_t budget) override { return budget; }
    void Resume() override {}
    // The target is reported even while the command is idle, so whoever asks has to check IsIdle
    // as well.
    uint32_t GetBattleTargetID() const override { return Target; }
    uint32_t Target;
    bool Idle = false;
};

// A stationary fight behavior fighting the target, or idle.
CStationaryFightBehavior* FightOn(CEntity& entity) {
    // The behavior starts without a command and so has no target until Fight gives it one.
    auto* fight = new CStationaryFightBehavior();
    entity.AddBehavior(fight);
    return fight;
}

CBattleCommand* Fight(CStationaryFightBehavior& fight, uint32_t target) {
    // The caller gets the same object that was set as the command, so it can switch Idle on and
    // off later while the behavior holds it.
    auto* battle = new CBattleCommand(target);
    fight.SetCommand(battle);
    return battle;
}

TEST_F(MilitaryTest, ALeaderInAFightSoundsItEachTurnWithItsOwnOrItsWarMachinesFight) {
    EntityTest::CRecordingReceiver sound;
    // The services are copied, given the recorder and set again. The recorder is local to this
    // test, so the pointer is taken out at the end, before the recorder goes away.
    SEntityServices services = GetEntityServices();
    services.Sound = &sound;
    SetEntityServices(services);
    auto combats = [&sound]() {
        int32_t n = 0;
        // The whole list is counted anew on each call, so the expected numbers are running totals.
        // An event counts only if both its id and its class match.
        for (const auto& event : sound.Events) n += event.EventId == 0x22003 && event.ClassId == 0x9E99A715u ? 1 : 0;
        return n;
    };
    CMilitaryLeader* leader = Battalion(3, 1);
    CSettler* enemy = Worker(C2DVector(6500, 6000), 2);
    CStationaryFightBehavior* own = FightOn(*leader);
    // The leader is run directly rather than through the manager, so each call is one turn of the
    // leader alone.
    leader->ExecuteTurn();  // no target
    EXPECT_EQ(combats(), 0);
    CBattleCommand* battle = Fight(*own, enemy->GetID());
    leader->ExecuteTurn();
    EXPECT_EQ(combats(), 1);
    battle->Idle = true;  // not fighting
    leader->ExecuteTurn();
    battle->Idle = false;
    enemy->Health = 0;
    leader->ExecuteTurn();
    // Still 1 after two more turns: neither an idle battle nor one against a target with no health
    // makes a sound.
    EXPECT_EQ(combats(), 1);

    // On a war machine the machine's fight counts, not the leader's own.
    enemy->Health = 100;
    CSettler* machine = Worker(C2DVector(6100, 6000));
    CStationaryFightBehavior* machineFight = FightOn(*machine);
    leader->AttachEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine->GetID(), 0, 0);
    leader->ExecuteTurn();
    // The leader's own battle is active again with a living enemy, yet it stays silent, because
    // the machine it is attached to has no battle yet.
    EXPECT_EQ(combats(), 1);
    Fight(*machineFight, enemy->GetID());
    leader->ExecuteTurn();
    EXPECT_EQ(combats(), 2);
    services.Sound = nullptr;
    SetEntityServices(services);
}

TEST_F(MilitaryTest, TheLeadersFightAndTheSoldiersMovementBehaviorsAreFoundByClass) {
    struct CByClass : CBehavior {
        explicit CByClass(uint32_t classId) : ClassId(classId) {}
        // The lookup goes by this number, so one small class can pass for either behavior.
        uint32_t GetClassIdentifier() const override { return ClassId; }
        void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
        uint32_t ClassId;
    };
    CMilitaryLeader* leader = Battalion(3, 1);
    auto* soldier = dynamic_cast<CMilitarySoldier*>(GetEntityManager()->LookupEntityByID(leader->GetSoldierID(0)));
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(leader->GetLeaderFightBehavior(), nullptr);
    EXPECT_EQ(soldier->GetMilitarySoldierMovementBehavior(), nullptr);
    // A behavior of the other one's class is not taken.
    leader->AddBehavior(new CByClass(CMilitarySoldier::kMovementBehaviorClassId));
    soldier->AddBehavior(new CByClass(CMilitaryLeader::kLeaderFightBehaviorClassId));
    EXPECT_EQ(leader->GetLeaderFightBehavior(), nullptr);
    EXPECT_EQ(soldier->GetMilitarySoldierMovementBehavior(), nullptr);
    auto* fight = new CByClass(CMilitaryLeader::kLeaderFightBehaviorClassId);
    leader->AddBehavior(fight);
    auto* movement = new CByClass(CMilitarySoldier::kMovementBehaviorClassId);
    soldier->AddBehavior(movement);
    // The non-matching behavior was added first, so the lookup has to go past it to reach the
    // right one.
    EXPECT_EQ(leader->GetLeaderFightBehavior(), fight);
    EXPECT_EQ(soldier->GetMilitarySoldierMovementBehavior(), movement);
}

}  // namespace
}  // namespace SettlerTest
