// The battalion's formation on the running logic over the sample data: the
// leader turns and re-shapes it towards a target, flattens it before a
// structure, lays it out as a circle around a guarded entity and sets its
// soldiers onto their places; soldiers beyond the slots wait for a free
// one; the leader keeps its battalion's type and speed, also after a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace GGlue::SampleData {
namespace {

// Runs real battalions through the formation methods of their leader's fight behavior and compares
// the resulting slots with the shapes in the leader's props. A slot ties a soldier's ID to an
// offset and a priority; offsets are stored unrotated, so a place in the world is the leader's
// position plus the offset turned by the leader's orientation. The tests call the behavior
// directly and read the formation back at once, but run some turns after a soldier is killed, so
// that the leader can react to the loss. The later tests cover who may join, command or leave a
// battalion.
constexpr float kQuarterTurn = 1.5707964f;
// Priority expected on slots that BuildGuardCircle leaves off the circle. Slots on the circle
// count down to 1, so the two cannot be confused.
constexpr int32_t kUnusedSlot = -1000;

// Answers the guard radius query of the entity it is registered on.
struct CGuardRadius {
    float Radius = 0.0f;
    // Other event types fail the cast and pass through with nothing written, so the handler can
    // sit on an entity that gets further events.
    void Answer(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueFloat*>(&event)) query->Result = Radius;
    }
};

class BattalionFormationsOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // The offsets of the formation's slots, sorted.
    static std::vector<std::pair<int32_t, int32_t>> SortedOffsets(const EGL::CMilitaryFormation& formation) {
        // Makes two formations comparable by shape alone: sorting removes the slot order, and
        // rounding absorbs float noise, so 99.6 and 100.4 both count as 100. Soldier IDs and
        // priorities are left out. Duplicate offsets stay in the vector, so a differing number of
        // slots still shows.
        std::vector<std::pair<int32_t, int32_t>> offsets;
        for (const auto& slot : formation.Slots) {
            offsets.emplace_back(static_cast<int32_t>(std::lround(slot.Offset.X)),
                                 static_cast<int32_t>(std::lround(slot.Offset.Y)));
        }
        std::sort(offsets.begin(), offsets.end());
        return offsets;
    }
    const EGL::CMilitaryFormation& Shape(uint32_t leaderId, const char* name) {
        const EGL::CMilitaryFormation* shape =
            LeaderFight(leaderId)->GetLeaderProps()->FindFormation(TypeOfFormation(name));
        EXPECT_NE(shape, nullptr) << name;
        // EXPECT_NE does not leave the function, so a reference must still be returned when the
        // name is unknown. The static empty formation outlives the call, and the caller's
        // comparison then runs against a shape without slots.
        static const EGL::CMilitaryFormation none;
        return shape != nullptr ? *shape : none;
    }
    // Deals damage equal to the health left. The entity must exist, since it is dereferenced
    // without a check. Callers run turns afterwards before they rely on the gap in the battalion.
    void Kill(uint32_t id) { Entity(id)->Hurt(Entity(id)->Health); }
    // Two battalions of player 1, the second at 6000.
    void TwoBattalions(uint32_t& firstId, uint32_t& secondId) {
        firstId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
        secondId = Battalion("U_MilitarySword", 6000.0f, 4000.0f, 1);
        // A fatal assertion returns from this helper only, not from the test. That is why the IDs
        // come back through references and callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(firstId, 0u);
        ASSERT_NE(secondId, 0u);
    }
};

TEST_F(BattalionFormationsOnSampleDataTest, MovingTheFormationTurnsItTowardsTheTargetNearestSlotsFirst) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    EGL::CEntity* leader = Entity(leaderId);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);

    // The soldier whose place lies nearest the target chooses first: it
    // takes the new place nearest to its own.
    const EGL::C2DVector target(4100.0f, 6000.0f);
    uint32_t nearest = 0;
    EGL::C2DVector nearestPlace;
    float best = 1e30f;
    for (const auto& slot : fight->Formation.Slots) {
        // The offset is added without turning it, which gives the true place only while the
        // leader's orientation is 0. This has to be worked out before MoveFormation replaces the
        // slots.
        const EGL::C2DVector place = leader->Position + slot.Offset;
        // A soldier ID of 0 marks an empty slot, which has nobody to choose a new place.
        if (slot.SoldierID != 0 && place.GetDistance(target) < best) {
            best = place.GetDistance(target);
            nearest = static_cast<uint32_t>(slot.SoldierID);
            nearestPlace = place;
        }
    }
    fight->MoveFormation(TypeOfFormation("FT_Column"), target);
    // The target lies 100 along x and 2000 along y from the leader, an angle of about 1.521
    // against the expected 1.571. The tolerance of 1e-5 therefore accepts the snapped angle and
    // rejects the exact one.
    EXPECT_NEAR(leader->Orientation, kQuarterTurn, 1e-5f);  // 87 degrees snap to 90
    EXPECT_EQ(fight->Formation.FormationType, TypeOfFormation("FT_Column"));
    EXPECT_EQ(SortedOffsets(fight->Formation), SortedOffsets(Shape(leaderId, "FT_Column")));
    for (uint32_t id : soldiers) EXPECT_NE(fight->Formation.FindSlot(static_cast<int32_t>(id)), nullptr) << id;
    float closest = 1e30f;
    for (const auto& slot : fight->Formation.Slots) {
        // The new places need the turn applied, because the slots keep the offsets of the props
        // and the turn sits in the leader's orientation.
        closest = std::min(closest, (leader->Position + slot.Offset.GetRotated(kQuarterTurn)).GetDistance(nearestPlace));
    }
    const auto* taken = fight->Formation.FindSlot(static_cast<int32_t>(nearest));
    ASSERT_NE(taken, nullptr);
    // Distances are compared instead of slots: two new places may be equally near the old one, and
    // either is a correct choice.
    EXPECT_NEAR((leader->Position + taken->Offset.GetRotated(kQuarterTurn)).GetDistance(nearestPlace), closest, 0.5f);

    // A target on the leader keeps the orientation; a formation the leader
    // does not have changes nothing.
    fight->MoveFormation(TypeOfFormation("FT_Block"), leader->Position);
    // With the target on the leader the direction has length zero and gives no angle, yet the new
    // shape must still be taken.
    EXPECT_NEAR(leader->Orientation, kQuarterTurn, 1e-5f);
    EXPECT_EQ(SortedOffsets(fight->Formation), SortedOffsets(Shape(leaderId, "FT_Block")));
    // A copy, not a reference, since MoveFormation changes the formation in place and a reference
    // would compare it with itself. The target (100, 100) lies diagonally behind the leader, so a
    // turn made before the type is looked up would show in the orientation.
    const EGL::CMilitaryFormation before = fight->Formation;
    fight->MoveFormation(0, EGL::C2DVector(100.0f, 100.0f));
    EXPECT_NEAR(leader->Orientation, kQuarterTurn, 1e-5f);
    EXPECT_EQ(SortedOffsets(fight->Formation), SortedOffsets(before));
}

TEST_F(BattalionFormationsOnSampleDataTest, WalkAndCollapsedFormationsKeepEverySoldiersSlot) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);

    // The walk formation of the soldiers' props, unset, with the flags asked for.
    fight->PrepareWalkFormation(EGL::C2DVector(7000.0f, 4000.0f), false, false);
    EXPECT_EQ(SortedOffsets(fight->Formation), SortedOffsets(Shape(leaderId, "FT_Column")));
    // The slots have the column's shape but the type is unset, so code that asks for the current
    // type cannot take the walk formation for a chosen FT_Column.
    EXPECT_FALSE(fight->Formation.HasFormationType());
    EXPECT_FALSE(fight->Formation.UsePathing);
    EXPECT_FALSE(fight->Formation.UseSpeedUp);
    EXPECT_NEAR(Entity(leaderId)->Orientation, 0.0f, 1e-5f);

    // Collapsing moves the slots onto the leader's own point and evens out their priorities, but
    // the soldiers keep their slots. Dropping the assignments here would leave them without a
    // place when the next formation is laid out.
    fight->CollapseFormation();
    EXPECT_FALSE(fight->Formation.HasFormationType());
    EXPECT_FALSE(fight->Formation.UsePathing);
    EXPECT_TRUE(fight->Formation.UseSpeedUp);
    EXPECT_EQ(fight->Formation.OrientationStyle, 1u);
    for (const auto& slot : fight->Formation.Slots) {
        EXPECT_EQ(slot.Priority, 0);
        EXPECT_EQ(slot.Offset, EGL::C2DVector());
    }
    for (uint32_t id : soldiers) EXPECT_NE(fight->Formation.FindSlot(static_cast<int32_t>(id)), nullptr) << id;
    // Unset, the formation takes the next one asked for as it is.
    fight->ChangeFormation(TypeOfFormation("FT_Block"), false);
    EXPECT_EQ(SortedOffsets(fight->Formation), SortedOffsets(Shape(leaderId, "FT_Block")));
}

TEST_F(BattalionFormationsOnSampleDataTest, TheGuardCircleHasOneSlotPerSoldierAsFarAsTheSlotsGo) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t cartId = Make("U_AmmunitionCart", 5000.0f, 4500.0f, 1);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(cartId, 0u);
    CGuardRadius radius{300.0f};
    // BuildGuardCircle takes its radius from the guarded entity's answer to an event, so the
    // handler must be registered before the first call.
    Entity(cartId)->AddEventHandler(0x200A1, EGL::NewHandler<Tw::CEvent>(&radius, &CGuardRadius::Answer));
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);

    struct SCase {
        size_t Dead;        // soldiers killed before
        size_t Slots;       // slots the formation keeps (0: all)
        size_t OnCircle;    // slots on the circle
    };
    // The cases build on each other and must stay in this order. The number on the circle is the
    // smaller of living soldiers and slots: 6 of 6, then 4 soldiers on the slots kept, then 3
    // slots for 4 soldiers.
    for (const SCase& c : {SCase{0, 0, 6}, SCase{2, 0, 4}, SCase{2, 3, 3}}) {
        SCOPED_TRACE(c.Dead * 10 + c.Slots);
        for (size_t i = 0; i < c.Dead; ++i) {
            // The third case names the same two soldiers as the second, so they may already be
            // gone.
            if (Entity(soldiers[i]) != nullptr) Kill(soldiers[i]);
        }
        Turns(5);
        if (c.Slots != 0) fight->Formation.Slots.resize(c.Slots);
        const EGL::C2DVector centre = fight->BuildGuardCircle(cartId);
        EXPECT_EQ(centre, Entity(cartId)->Position);
        EXPECT_FALSE(fight->Formation.HasFormationType());
        EXPECT_EQ(fight->Formation.OrientationStyle, 0u);
        EXPECT_TRUE(fight->Formation.UsePathing);
        EXPECT_TRUE(fight->Formation.UseSpeedUp);
        for (size_t i = 0; i < fight->Formation.Slots.size(); ++i) {
            const auto& slot = fight->Formation.Slots[i];
            if (i >= c.OnCircle) {
                EXPECT_EQ(slot.Priority, kUnusedSlot) << i;
                continue;
            }
            // Slots are spread evenly from angle 0. With 4 on the circle, slot 1 sits at a quarter
            // turn, offset (0, 300), and has priority 4 - 1 = 3.
            const float angle = static_cast<float>(i) * 6.2831855f / static_cast<float>(c.OnCircle);
            EXPECT_EQ(slot.Priority, static_cast<int32_t>(c.OnCircle - i)) << i;
            EXPECT_NEAR(slot.Offset.X, 300.0f * std::cos(angle), 0.01f) << i;
            EXPECT_NEAR(slot.Offset.Y, 300.0f * std::sin(angle), 0.01f) << i;
        }
    }
    // Without the guarded entity: the leader's own place, a circle of radius 0.
    EXPECT_EQ(fight->BuildGuardCircle(0), Entity(leaderId)->Position);
    // Slot 0 lies at angle 0, so its offset would be (radius, 0); a zero offset there proves the
    // radius is 0.
    EXPECT_EQ(fight->Formation.Slots[0].Offset, EGL::C2DVector());
}

TEST_F(BattalionFormationsOnSampleDataTest, SoldiersAreSetOntoTheirTurnedSlots) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1, kQuarterTurn);
    ASSERT_NE(leaderId, 0u);
    Turns(1);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    const EGL::CEntity* leader = Entity(leaderId);
    // One soldier without a slot stays where it is.
    fight->Formation.ReleaseSlot(static_cast<int32_t>(soldiers[0]));
    const EGL::C2DVector aside = Entity(soldiers[0])->Position;
    fight->PlaceSoldiersAtSlots();
    EXPECT_EQ(Entity(soldiers[0])->Position, aside);
    // Starts at 1 because soldier 0 gave up its slot above and is checked separately.
    for (size_t i = 1; i < soldiers.size(); ++i) {
        const auto* slot = fight->Formation.FindSlot(static_cast<int32_t>(soldiers[i]));
        ASSERT_NE(slot, nullptr);
        // The battalion was created facing a quarter turn, so an offset of (100, 0) must end up at
        // (0, 100) from the leader. Unturned offsets would fail here.
        const EGL::C2DVector place = leader->Position + slot->Offset.GetRotated(kQuarterTurn);
        auto* soldier = EntityAs<EGL::CMovingEntity>(soldiers[i]);
        EXPECT_NEAR(soldier->Position.GetDistance(place), 0.0f, 0.01f) << i;
        // The movement target has to be set along with the position, or the soldier would stand in
        // its slot with a different place still to go to.
        EXPECT_NEAR(soldier->TargetPos.GetDistance(place), 0.0f, 0.01f) << i;
    }
}

TEST_F(BattalionFormationsOnSampleDataTest, SoldiersBeyondTheSlotsWaitForOneToBeFreed) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(2);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    // Only four slots: the two soldiers of the lowest slots have none.
    fight->Formation.Slots.resize(4);
    const EGL::C2DVector untold(9999.0f, 9999.0f);
    // A marker far from any slot offset, written to the soldiers first, so that a changed value
    // proves the leader sent one.
    for (uint32_t id : soldiers) SoldierFight(id)->FormationOffset = untold;
    fight->SendFormationToSoldiers(false);
    std::vector<uint32_t> waiting;
    for (uint32_t id : soldiers) {
        const bool slotted = fight->Formation.FindSlot(static_cast<int32_t>(id)) != nullptr;
        // Told its slot exactly when it has one.
        EXPECT_EQ(SoldierFight(id)->FormationOffset != untold, slotted) << id;
        if (!slotted) waiting.push_back(id);
    }
    ASSERT_EQ(waiting.size(), 2u);

    // A slotted soldier falls: its slot goes to one of those waiting.
    const auto held = std::find_if(soldiers.begin(), soldiers.end(), [&](uint32_t id) {
        return std::find(waiting.begin(), waiting.end(), id) == waiting.end();
    });
    Kill(*held);
    Turns(5);
    int32_t slotted = 0;
    for (uint32_t id : waiting) {
        if (fight->Formation.FindSlot(static_cast<int32_t>(id)) == nullptr) continue;
        ++slotted;
        EXPECT_NE(SoldierFight(id)->FormationOffset, untold) << id;
    }
    // One death frees one slot, so exactly one of the two moves up and the other goes on waiting.
    EXPECT_EQ(slotted, 1);
}

TEST_F(BattalionFormationsOnSampleDataTest, TheFirstSoldierFixesTypeAndSpeedAlsoAcrossALoad) {
    uint32_t leaderId = 0;
    uint32_t otherId = 0;
    ASSERT_NO_FATAL_FAILURE(TwoBattalions(leaderId, otherId));
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    std::vector<uint32_t> soldiers = Soldiers(leaderId);
    // Opens a place in the battalion; the joining soldier brings it back from 5 to 6.
    Kill(soldiers[0]);
    Turns(5);
    ASSERT_EQ(Soldiers(leaderId).size(), 5u);

    // A faster soldier of the same type joins without changing the speed.
    const uint32_t fast = Make("U_MilitarySword", 4200.0f, 4200.0f, 1);
    ASSERT_NE(fast, 0u);
    Entity(fast)->GetBehavior<EGL::CMovementBehaviorBase>()->SetSpeed(400.0f);
    // Of another type, or of another battalion: not taken.
    const uint32_t bow = Make("U_MilitaryBow", 4200.0f, 4300.0f, 1);
    ASSERT_NE(bow, 0u);
    const uint32_t taken = Soldiers(otherId).front();
    // The order matters: the two that must be refused ask first, while a place is still free. If
    // the fast one came first, their refusal could be down to a full battalion.
    for (uint32_t id : {bow, taken, fast}) {
        EGL::CEventAddSoldier add(EGL::CLeaderFightBehavior::kEventAddSoldier, static_cast<int32_t>(id), 0);
        Entity(leaderId)->HandleEvent(add);
    }
    soldiers = Soldiers(leaderId);
    EXPECT_EQ(soldiers.size(), 6u);
    EXPECT_NE(std::find(soldiers.begin(), soldiers.end(), fast), soldiers.end());
    EXPECT_EQ(std::find(soldiers.begin(), soldiers.end(), bow), soldiers.end());
    EXPECT_EQ(EntityAs<EGL::CMilitarySoldier>(bow)->LeaderID, 0);
    EXPECT_EQ(std::find(soldiers.begin(), soldiers.end(), taken), soldiers.end());
    EXPECT_EQ(fight->SoldierType, TypeOf("U_MilitarySword"));
    // Still the speed fixed earlier, not the 400 of the soldier that just joined; the leader's own
    // movement has to match it.
    EXPECT_FLOAT_EQ(fight->SoldierDefaultSpeed, 260.0f);
    EXPECT_FLOAT_EQ(Entity(leaderId)->GetBehavior<EGL::CMovementBehaviorBase>()->GetSpeed(), 260.0f);

    // Loaded, the leader fights with its soldiers' props again and keeps the
    // speed it had.
    fight->SoldierDefaultSpeed = 230.0f;
    Reload();
    // The behavior is fetched again by ID, because the pointer from before the load belongs to the
    // earlier entity.
    fight = LeaderFight(leaderId);
    ASSERT_NE(fight, nullptr);
    EXPECT_FLOAT_EQ(fight->SoldierDefaultSpeed, 230.0f);
    ASSERT_NE(fight->GetSoldierProps(), nullptr);
    EXPECT_EQ(fight->GetMoveTaskList(), fight->GetSoldierProps()->MoveTaskList);
    EXPECT_EQ(fight->GetSoldierProps(), SoldierFight(Soldiers(leaderId).front())->GetSoldierProps());
}

TEST_F(BattalionFormationsOnSampleDataTest, OnAWarMachineTheOperatingSoldierStaysWhileTheOthersAttack) {
    // Set before the battalions are made, so that player 2's battalion is an enemy when the attack
    // is ordered.
    MakeHostile(1, 2);
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t enemyId = Battalion("U_MilitarySword", 4400.0f, 4000.0f, 2);
    const uint32_t machine = Make("U_AmmunitionCart", 3800.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(enemyId, 0u);
    ASSERT_NE(machine, 0u);
    Turns(2);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    Entity(leaderId)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, 0, 0);
    // The soldier in the slot with the highest priority is the one that operates the machine.
    const int32_t operating = fight->Formation.GetMaxPriority();
    fight->StartBattle(enemyId, 0, 0, 0);
    int32_t attacking = 0;
    for (uint32_t id : Soldiers(leaderId)) {
        const auto* slot = fight->Formation.FindSlot(static_cast<int32_t>(id));
        ASSERT_NE(slot, nullptr);
        // Read without running a turn, so this sees the commands exactly as StartBattle left them.
        // An empty stack or another command on top counts as not battling.
        const EGL::CMilCommand* top = SoldierFight(id)->CommandStack.GetTop();
        const bool battles = dynamic_cast<const EGL::CMilCommandSoldierBattle*>(top) != nullptr;
        EXPECT_EQ(battles, slot->Priority != operating) << id;
        attacking += battles ? 1 : 0;
    }
    // 6 soldiers less the operating one. This also shows that a single slot holds the highest
    // priority.
    EXPECT_EQ(attacking, 5);
}

TEST_F(BattalionFormationsOnSampleDataTest, ASoldierMovedToAnotherBattalionAnswersToItsNewLeader) {
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    ASSERT_NO_FATAL_FAILURE(TwoBattalions(firstId, secondId));
    // Makes room in the second battalion for the soldier to be transferred.
    Kill(Soldiers(secondId).front());
    Turns(5);
    const uint32_t soldierId = Soldiers(firstId).front();
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
    ASSERT_EQ(fight->GetLeaderID(), firstId);
    // Checked before the transfer as well, so the behavior has already looked up its first leader.
    // A lookup kept from here would make the last expectation fail.
    ASSERT_EQ(fight->GetLeaderFightBehavior(), LeaderFight(firstId));
    ASSERT_TRUE(EntityAs<EGL::CMilitaryLeader>(firstId)->TransferSoldier(soldierId, secondId));
    EXPECT_EQ(fight->GetLeaderID(), secondId);
    EXPECT_EQ(fight->GetLeader(), Entity(secondId));
    EXPECT_EQ(fight->GetLeaderFightBehavior(), LeaderFight(secondId));
}

}  // namespace
}  // namespace GGlue::SampleData
