// Battalions fight on the running logic over the sample data: the leader
// takes its soldiers' props and speed, gives each soldier a slot of its
// formation, walks in the walk formation and stands in the stand formation
// with every soldier on its place; two hostile battalions ordered against
// each other fight it out with the soldiers striking, the same on every run
// and after a save in the middle, and no dead soldier is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderBattle.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierLeaveSiegeTower.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Length of each full battle run. The interrupted run splits it into 211 turns before the reload
// and 1789 after it, so both ways add up to the same 2000.
constexpr int32_t kBattleTurns = 2000;
// Half the diagonal of a square with sides of 100 is about 70.71; rounded up, it accepts a soldier
// standing anywhere in the square around its place.
constexpr float kHalfSquareDiagonal = 70.8f;

// Adds formation checks to the battalion world. They compare what the soldiers themselves hold or
// where they stand, so they only pass once the leader's formation has reached the soldiers.
class BattalionFightOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // Every soldier stands on its formation place: the square of the
    // leader's position plus its offset turned with the leader.
    void ExpectSoldiersOnTheirPlaces(uint32_t leaderId, float tolerance) {
        // A failing ASSERT in a helper leaves just the helper, not the test that called it.
        const EGL::CEntity* leader = Entity(leaderId);
        ASSERT_NE(leader, nullptr);
        for (uint32_t id : Soldiers(leaderId)) {
            const EGL::CSoldierFightBehavior* fight = SoldierFight(id);
            ASSERT_NE(fight, nullptr);
            // The offset is kept in the leader's own frame and has to be turned by its orientation
            // before it is added. With the leader at (4000, 4000) and orientation 0, an offset of
            // (-300, 100) means the place (3700, 4100).
            const EGL::C2DVector place = leader->Position + fight->FormationOffset.GetRotated(leader->Orientation);
            EXPECT_LE(Entity(id)->Position.GetDistance(place), tolerance)
                << id << " at " << Entity(id)->Position.X << "," << Entity(id)->Position.Y << " for " << place.X
                << "," << place.Y;
        }
    }
    // Every soldier's offset is one of the formation's offsets, no two the same.
    void ExpectFormation(uint32_t leaderId, const char* name) {
        // Compares the soldiers' offsets with the slots the leader's props define for the named
        // formation, not with the slots the leader holds at the moment. It therefore also notices
        // when the wrong formation was sent.
        const EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
        ASSERT_NE(fight, nullptr);
        const EGL::CMilitaryFormation* wanted =
            fight->GetLeaderProps()->FindFormation(TypeOfFormation(name));
        ASSERT_NE(wanted, nullptr);
        std::vector<float> expected;
        // Only the lengths of the offsets are compared. After sorting, it does not matter which
        // soldier holds which slot or in what order the slots are listed.
        for (const auto& slot : wanted->Slots) expected.push_back(slot.Offset.GetLength());
        std::vector<float> held;
        for (uint32_t id : Soldiers(leaderId)) held.push_back(SoldierFight(id)->FormationOffset.GetLength());
        std::sort(expected.begin(), expected.end());
        std::sort(held.begin(), held.end());
        // Has to stop the helper on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(held.size(), expected.size()) << name;
        for (size_t i = 0; i < held.size(); ++i) EXPECT_NEAR(held[i], expected[i], 0.5f) << name;
    }
    static int32_t LiveSoldiers(const std::vector<uint32_t>& soldiers) {
        int32_t alive = 0;
        for (uint32_t id : soldiers) {
            const EGL::CEntity* unit = Entity(id);
            if (unit != nullptr && unit->Health > 0) ++alive;
        }
        return alive;
    }
};

TEST_F(BattalionFightOnSampleDataTest, TheLeaderTakesItsSoldiersPropsAndGivesEachASlot) {
    // The last argument is the facing in radians, here 100 degrees.
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1, 1.7453293f);
    ASSERT_NE(leaderId, 0u);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->SoldierType, TypeOf("U_MilitarySword"));
    EXPECT_FLOAT_EQ(fight->SoldierDefaultSpeed, 260.0f);
    // The leader fights with the soldiers' props.
    ASSERT_NE(fight->GetSoldierProps(), nullptr);
    // The leader answers with the soldiers' task list, which shows that its move list comes from
    // their props.
    EXPECT_EQ(fight->GetMoveTaskList(), fight->GetSoldierProps()->MoveTaskList);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);
    for (uint32_t id : soldiers) {
        // Slots are found by the soldier's entity id, which the formation keeps as a signed
        // number, hence the cast.
        EXPECT_NE(fight->Formation.FindSlot(static_cast<int32_t>(id)), nullptr) << id;
        // An offset within 1 of zero would put the soldier on the leader itself, the sign that it
        // was given no place.
        EXPECT_FALSE(SoldierFight(id)->FormationOffset.IsNearlyZero(1.0f)) << id;
    }
    ExpectFormation(leaderId, "FT_Block");

    // Standing, the soldiers walk onto their places.
    Turns(60);
    ExpectSoldiersOnTheirPlaces(leaderId, kHalfSquareDiagonal);
    // Reaching its place does not end a soldier's follow command: it stays on top of the stack, so
    // the soldier is ready when the leader moves on.
    for (uint32_t id : soldiers) {
        EXPECT_NE(dynamic_cast<EGL::CMilCommandSoldierFollowLeader*>(SoldierFight(id)->CommandStack.GetTop()),
                  nullptr);
    }
}

TEST_F(BattalionFightOnSampleDataTest, ChangingTheFormationTurnsTheLeaderToTheNearestEighthOfATurn) {
    struct SSnap {
        float Degrees;
        float Snapped;
    };
    // The angle is divided by 45 degrees and rounded: 100 gives 2.2, so 2 steps or 90. The half
    // step 22.5 goes up to 45, and -10 goes to 0. The result is not wrapped: 350 gives 7.8, so 8
    // steps or 360, not 0.
    for (const SSnap& snap : {SSnap{100.0f, 90.0f}, SSnap{22.5f, 45.0f}, SSnap{-10.0f, 0.0f}, SSnap{350.0f, 360.0f}}) {
        EXPECT_NEAR(EGL::CLeaderFightBehavior::SnapAngle(snap.Degrees * 0.017453292f), snap.Snapped * 0.017453292f,
                    1e-5f)
            << snap.Degrees;
    }
    // 100 degrees lies between two eighths of a turn, so a snap to 90 can be told apart from an
    // untouched orientation.
    const float facing = 100.0f * 0.017453292f;
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1, facing);
    ASSERT_NE(leaderId, 0u);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    ASSERT_NE(fight, nullptr);
    // A copy, because ChangeFormation works on the leader's own Formation and a reference would
    // show the changed slots on both sides of the comparison.
    const EGL::CMilitaryFormation before = fight->Formation;
    // The formation in use: nothing changes, not even the orientation.
    fight->ChangeFormation(TypeOfFormation("FT_Block"), false);
    // Had the call gone through the normal change, the leader would now face 90 degrees instead of
    // 100.
    EXPECT_FLOAT_EQ(Entity(leaderId)->Orientation, facing);
    ASSERT_EQ(fight->Formation.Slots.size(), before.Slots.size());
    for (size_t i = 0; i < before.Slots.size(); ++i) {
        EXPECT_EQ(fight->Formation.Slots[i].Offset, before.Slots[i].Offset);
        EXPECT_EQ(fight->Formation.Slots[i].SoldierID, before.Slots[i].SoldierID);
    }
    // Another one: the leader turns to 90 degrees, every soldier keeps a
    // slot and the slots take the new places.
    fight->ChangeFormation(TypeOfFormation("FT_Column"), false);
    EXPECT_NEAR(Entity(leaderId)->Orientation, 1.5707964f, 1e-5f);
    EXPECT_EQ(fight->Formation.FormationType, TypeOfFormation("FT_Column"));
    for (uint32_t id : Soldiers(leaderId)) {
        // The soldier ids must be carried over into the new slots; a soldier without a slot would
        // have no place to be sent to.
        EXPECT_NE(fight->Formation.FindSlot(static_cast<int32_t>(id)), nullptr) << id;
    }
    // ExpectFormation reads the offsets held by the soldiers, not the leader's slots, so the new
    // formation is sent to them before the check.
    fight->SendFormationToSoldiers(false);
    ExpectFormation(leaderId, "FT_Column");
}

TEST_F(BattalionFightOnSampleDataTest, ABattalionWalksInItsWalkFormationAndStandsInItsStandFormation) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 3000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(30);
    std::map<uint32_t, float> start;
    // Starting positions are taken after 30 turns, when the soldiers have had time to settle, so
    // the distance measured later comes from the march and not from finding their places.
    for (uint32_t id : Soldiers(leaderId)) start[id] = Entity(id)->Position.X;
    // The goal lies 3000 to the east on the same line, so progress can be read from X alone.
    EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(6000.0f, 4000.0f), 0.0f, false,
                                true);
    Entity(leaderId)->HandleEvent(order);
    Turns(20);
    // Checked on the way, while the leader is still walking: after 20 turns it has left the start
    // but not reached the goal, and the soldiers must hold the walk formation.
    ExpectFormation(leaderId, "FT_Column");
    // The soldiers keep up with their leader on the way.
    const EGL::CEntity* leader = Entity(leaderId);
    EXPECT_GT(leader->Position.X, 3200.0f);
    for (uint32_t id : Soldiers(leaderId)) {
        // The distance bounds how far a soldier may fall behind or run ahead, and the next check
        // asks for real progress: one that merely stood near the leader's path would fail it.
        EXPECT_LT(Entity(id)->Position.GetDistance(leader->Position), 900.0f) << id;
        EXPECT_GT(Entity(id)->Position.X, start[id] + 100.0f) << id;
    }
    Turns(200);
    // Looked up again after the turns instead of reusing the earlier pointer.
    leader = Entity(leaderId);
    EXPECT_NEAR(leader->Position.X, 6000.0f, 1.0f);
    // Arriving switches the battalion back from the column to the block without a further order,
    // and the soldiers have had time to walk onto the new places.
    ExpectFormation(leaderId, "FT_Block");
    ExpectSoldiersOnTheirPlaces(leaderId, kHalfSquareDiagonal);
}

TEST_F(BattalionFightOnSampleDataTest, ASoldierThatDiesLeavesItsSlotAndTheLastOneDissolvesTheBattalion) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(5);
    std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);
    // Damage equal to the current health brings it to zero, which kills the soldier whatever the
    // health of its type is.
    Entity(soldiers[0])->Hurt(Entity(soldiers[0])->Health);
    Turns(5);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    ASSERT_NE(fight, nullptr);
    // Both sides of the tie must be gone: the slot in the leader's formation and the link by which
    // Soldiers finds the members.
    EXPECT_EQ(fight->Formation.FindSlot(static_cast<int32_t>(soldiers[0])), nullptr);
    EXPECT_EQ(Soldiers(leaderId).size(), 5u);
    // Starts at 1 because soldier 0 is dead already and may no longer be found by its id.
    for (size_t i = 1; i < soldiers.size(); ++i) Entity(soldiers[i])->Hurt(Entity(soldiers[i])->Health);
    Turns(5);
    // The leader is removed together with its last soldier, so the fight pointer taken above must
    // not be used from here on.
    EXPECT_EQ(Entity(leaderId), nullptr);
}

TEST_F(BattalionFightOnSampleDataTest, ASoldierTakesItsLeadersEventsUnlessIndependent) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(3);
    const uint32_t soldierId = Soldiers(leaderId).front();
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
    ASSERT_NE(fight, nullptr);
    EGL::CEntity* soldier = Entity(soldierId);

    // A slot without the follow flag: the slot changes, the command stays.
    auto* shield = new EGL::CMilCommandSoldierRaiseShield(fight);
    fight->SetCommand(shield);
    // The values differ from what a slot of the block would give, so the checks below show that
    // they were taken from the event.
    EGL::CEventSoldierFormation slot(EGL::CSoldierFightBehavior::kEventFormation, EGL::C2DVector(-300.0f, 100.0f),
                                     0.5f, false, false, 0, false);
    soldier->HandleEvent(slot);
    EXPECT_EQ(fight->FormationOffset, EGL::C2DVector(-300.0f, 100.0f));
    EXPECT_FLOAT_EQ(fight->FormationSlotOrientation, 0.5f);
    EXPECT_FALSE(fight->UsePathing);
    EXPECT_EQ(fight->OrientationStyle, 0);
    EXPECT_FALSE(fight->UseSpeedUp);
    EXPECT_EQ(fight->CommandStack.GetTop(), shield);
    // With it the soldier follows its leader again.
    slot.MoveFlag = true;
    soldier->HandleEvent(slot);
    const EGL::CMilCommand* top = fight->CommandStack.GetTop();
    // The kind is compared by class id, and an empty stack counts as 0. A missing command then
    // fails the check instead of being read through a null pointer.
    EXPECT_EQ(top != nullptr ? top->GetClassIdentifier() : 0u, EGL::CMilCommandSoldierFollowLeader::kClassId);

    // An independent soldier ignores its leader's orders, answers that it
    // is independent and still tells its leader who attacks the battalion.
    fight->IsIndependent = true;
    Tw::CEvent raise(EGL::CSoldierFightBehavior::kEventRaiseShield);
    soldier->HandleEvent(raise);
    EGL::CEventSoldierAttack attack(EGL::CSoldierFightBehavior::kEventAttack, static_cast<int32_t>(leaderId), 0, 0);
    soldier->HandleEvent(attack);
    top = fight->CommandStack.GetTop();
    EXPECT_EQ(top != nullptr ? top->GetClassIdentifier() : 0u, EGL::CMilCommandSoldierFollowLeader::kClassId);
    EGL::CEventGetValueBool independent(EGL::CSoldierFightBehavior::kQueryIsIndependent);
    soldier->HandleEvent(independent);
    EXPECT_TRUE(independent.Result);

    MakeHostile(1, 2);
    const uint32_t enemy = Battalion("U_MilitarySword", 4500.0f, 4000.0f, 2);
    ASSERT_NE(enemy, 0u);
    // The enemy leader is first tied to this leader by the initial attack link; the notice below
    // is expected to leave it with the full attacker link.
    Entity(enemy)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET_INIT, leaderId, 0, 0);
    // The notice names a soldier of the enemy, yet the link is checked on the enemy's leader: the
    // battalion as a whole is recorded as the attacker, not the one who struck.
    EGL::CEvent1Entity hurt(EGL::CSoldierFightBehavior::kEventAttackerNotice,
                            static_cast<int32_t>(Soldiers(enemy).front()));
    soldier->HandleEvent(hurt);
    EXPECT_TRUE(Entity(enemy)->ObservesEntity(EGL::ATTACHMENT_ATTACKER_TARGET, leaderId));
}

TEST_F(BattalionFightOnSampleDataTest, TheHeadquartersCountsEverySoldierMadeAndEverySoldierGone) {
    const uint32_t castleId = Make("B_Castle", 9000.0f, 9000.0f, 1);
    auto* castle = EntityAs<EGL::CCastle>(castleId);
    ASSERT_NE(castle, nullptr);
    // Read after the castle is made and before the battalion, so the differences below come from
    // the battalion alone.
    const uint32_t before = castle->GetSoldierCount();
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    // Six is the number of soldiers; the leader that was made with them is not counted.
    EXPECT_EQ(castle->GetSoldierCount(), before + 6);
    const uint32_t soldierId = Soldiers(leaderId).front();
    // The deletion is carried out with the next turn, so the turn below must run before the entity
    // is gone and the count can be compared.
    Entity(soldierId)->Delete(false);
    Turns(1);
    ASSERT_EQ(Entity(soldierId), nullptr);
    EXPECT_EQ(castle->GetSoldierCount(), before + 5);
}

TEST_F(BattalionFightOnSampleDataTest, TheLeaderAnswersForItsBattalion) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(3);
    EGL::CEntity* leader = Entity(leaderId);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    ASSERT_NE(fight, nullptr);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);

    // How many soldiers the battalion may hold: its soldiers know.
    EGL::CEventAttachmentTypeGetInteger limit(EGL::CLeaderFightBehavior::kQueryAttachmentLimit,
                                              EGL::ATTACHMENT_LEADER_SOLDIER);
    // The limit is asked of the leader although its soldiers know it. The event names the kind of
    // link, and the answer comes back in Result: 6 for a battalion of swords.
    leader->HandleEvent(limit);
    EXPECT_EQ(limit.Result, 6);

    // Whether a soldier holds a kidnapping victim, whether a cart refills it.
    const uint32_t cart = Make("U_AmmunitionCart", 4600.0f, 4000.0f, 1);
    ASSERT_NE(cart, 0u);
    EGL::CEventGetValueBool kidnapping(EGL::CLeaderFightBehavior::kQueryIsKidnapping);
    leader->HandleEvent(kidnapping);
    EXPECT_FALSE(kidnapping.Result);
    // The link is set on the fourth soldier, so the leader finds it only if it looks past the
    // first ones.
    Entity(soldiers[3])->AttachEntity(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, cart, 0, 0);
    // The same query object is sent a second time; its Result must be written anew, from false to
    // true.
    leader->HandleEvent(kidnapping);
    EXPECT_TRUE(kidnapping.Result);
    EGL::CEventGetValueBool refilled(EGL::CLeaderFightBehavior::kQueryHasRefiller);
    leader->HandleEvent(refilled);
    EXPECT_FALSE(refilled.Result);
    // Unlike the kidnapping link, which sits on a soldier, the refiller link sits on the leader
    // itself.
    leader->AttachEntity(EGL::ATTACHMENT_REFILLER_LEADER, cart, 0, 0);
    leader->HandleEvent(refilled);
    EXPECT_TRUE(refilled.Result);

    // The first soldier that still obeys.
    EXPECT_EQ(fight->FindNonIndependentSoldier(), Entity(soldiers[0]));
    // With the first soldier independent the search must move on to the second, which also shows
    // that it goes through the soldiers in the order in which Soldiers lists them.
    SoldierFight(soldiers[0])->IsIndependent = true;
    EXPECT_EQ(fight->FindNonIndependentSoldier(), Entity(soldiers[1]));
    for (uint32_t id : soldiers) SoldierFight(id)->IsIndependent = true;
    EXPECT_EQ(fight->FindNonIndependentSoldier(), nullptr);
    // Undone so that the position queries below run with a battalion that obeys again.
    for (uint32_t id : soldiers) SoldierFight(id)->IsIndependent = false;

    // Positions next to an entity in the leader's own sector.
    EXPECT_EQ(fight->GetTargetPositionIfConnected(cart), Entity(cart)->Position);
    // Id 0 names no entity; the answer is then a default position, so a caller has to tell that
    // apart from a real place.
    EXPECT_EQ(fight->GetTargetPositionIfConnected(0), EGL::C2DVector());
    const EGL::C2DVector next = fight->FindFreePositionNextTo(cart);
    EXPECT_FALSE(next.IsNearlyZero(1.0f));
    // The found place need not be the cart's own position, just near it: within 300.
    EXPECT_LT(next.GetDistance(Entity(cart)->Position), 300.0f);
}

TEST_F(BattalionFightOnSampleDataTest, ReleasingAGuardedEntityPutsTheLeaderBesideItAndSelectableAgain) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t cart = Make("U_AmmunitionCart", 5000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(cart, 0u);
    Turns(3);
    EGL::CEntity* leader = Entity(leaderId);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    // The guard link ended: the battalion may be selected and fights as it likes.
    leader->EntityFlags &= ~EGL::CLeaderFightBehavior::kEntityFlagSelectable;
    // This flag, the one below and the selectable flag above are all set opposite to the expected
    // outcome, so the event has to change each of them.
    fight->IsDefending = true;
    fight->AllowedToSwitchTargetInBattle = false;
    EGL::CEvent1Entity ended(EGL::CLeaderFightBehavior::kEventGuardLinkEnded, static_cast<int32_t>(cart));
    leader->HandleEvent(ended);
    EXPECT_NE(leader->EntityFlags & EGL::CLeaderFightBehavior::kEntityFlagSelectable, 0u);
    EXPECT_FALSE(fight->IsDefending);
    EXPECT_TRUE(fight->AllowedToSwitchTargetInBattle);
    // The leader must not be left without a command once guarding ends, or it would have nothing
    // to carry out.
    EXPECT_NE(fight->CommandStack.GetTop(), nullptr);

    // Released by the player: the leader stands next to the entity.
    leader->EntityFlags &= ~EGL::CLeaderFightBehavior::kEntityFlagSelectable;
    EGL::CEvent1Entity release(EGL::CLeaderFightBehavior::kEventReleaseGuarded, static_cast<int32_t>(cart));
    leader->HandleEvent(release);
    // The leader starts 1000 away from the cart, so being within 300 right after the event,
    // without a turn in between, means it was placed there and did not walk.
    EXPECT_LT(leader->Position.GetDistance(Entity(cart)->Position), 300.0f);
    EXPECT_NE(leader->EntityFlags & EGL::CLeaderFightBehavior::kEntityFlagSelectable, 0u);

    // On a wall the battalion stays where it is.
    const EGL::C2DVector place = leader->Position;
    // The kind of link is what counts as standing on a wall; the cart at its other end need not be
    // a wall segment for this case.
    leader->AttachEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, cart, 0, 0);
    leader->EntityFlags &= ~EGL::CLeaderFightBehavior::kEntityFlagSelectable;
    // Moves the cart 1000 away from where it was released, so placing the leader beside it again
    // would show as a changed position.
    Entity(cart)->SetPosition(EGL::C2DVector(6000.0f, 4000.0f));
    // Both events are sent again with the wall link in place, and neither may move the leader or
    // make it selectable.
    leader->HandleEvent(release);
    leader->HandleEvent(ended);
    EXPECT_EQ(leader->Position, place);
    EXPECT_EQ(leader->EntityFlags & EGL::CLeaderFightBehavior::kEntityFlagSelectable, 0u);
}

TEST_F(BattalionFightOnSampleDataTest, ABattalionGoesWithTheStructureItStoodOn) {
    // The three links lead to the same end. Every pass makes its own battalion, since the one
    // before is gone after its turn.
    for (uint32_t ended : {EGL::CLeaderFightBehavior::kEventWallLinkEnded,
                           EGL::CLeaderFightBehavior::kEventBuildingLinkEnded,
                           EGL::CLeaderFightBehavior::kEventTowerLinkEnded}) {
        const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
        ASSERT_NE(leaderId, 0u);
        Turns(2);
        // Collected before the event, because once the leader is gone its soldiers can no longer
        // be found through it.
        std::vector<uint32_t> members = Soldiers(leaderId);
        members.push_back(leaderId);
        // The link's end comes while the structure goes; the battalion is
        // removed at the end of the turn, not inside the call.
        EGL::CEntity* leader = Entity(leaderId);
        EGL::CEvent1Entity event(ended, 0);
        leader->HandleEvent(event);
        // The leader is already marked as removed here but still exists until the turn runs, which
        // is why the pointer may be used for the second call.
        EXPECT_TRUE(leader->IsRemoved()) << std::hex << ended;
        // A second end of the link reaches a leader that is already marked; it must be taken
        // without doing the removal over again.
        leader->HandleEvent(event);
        Turns(1);
        for (uint32_t id : members) EXPECT_EQ(Entity(id), nullptr) << std::hex << ended << " " << std::dec << id;
        ExpectNoDeadUnitLeft(members);
    }
}

TEST_F(BattalionFightOnSampleDataTest, ASoldierLeavingASiegeTowerEndsOnTheWallEvenWhenDroppedOnTheWay) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t segmentId = Make("B_WallSegment_ME", 4600.0f, 3400.0f);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(segmentId, 0u);
    Turns(3);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    ASSERT_EQ(soldiers.size(), 6u);
    // Being on the wall takes two links to the same segment: one for standing on it and one for
    // blocking it. With just one of them the change is incomplete. The soldier must exist when
    // this is called.
    const auto onWall = [segmentId](uint32_t id) {
        EGL::CEntity* soldier = Entity(id);
        return soldier->ObservesEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId) &&
               soldier->ObservesEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId);
    };

    // Off the tower, onto the segment, to its place there.
    EGL::CSoldierFightBehavior* walker = SoldierFight(soldiers[0]);
    // A fixed height of 700 puts the soldier up on a tower without one being built; the command
    // has to take this height away again on the wall.
    Entity(soldiers[0])->FixedHeight = 700.0f;
    walker->IsIndependent = true;
    walker->LeaveSiegeTower(segmentId);
    const EGL::CMilCommand* top = walker->CommandStack.GetTop();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetClassIdentifier(), EGL::CMilCommandSoldierLeaveSiegeTower::kClassId);
    int32_t turns = 0;
    // The limit keeps a soldier that does not arrive from hanging the test; the ASSERT after the
    // loop turns that into a failure.
    while (!onWall(soldiers[0]) && turns < 300) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 300);
    // Once on the wall the soldier takes its height from there again, and it is back under its
    // leader's orders.
    EXPECT_FLOAT_EQ(Entity(soldiers[0])->FixedHeight, EGL::CEntity::kFixedHeightUnset);
    EXPECT_FALSE(walker->IsIndependent);
    const EGL::CMilitaryFormation::SSlot* slot =
        LeaderFight(leaderId)->Formation.FindSlot(static_cast<int32_t>(soldiers[0]));
    ASSERT_NE(slot, nullptr);
    // On the segment the slot's offset is added as it is, without being turned by the leader's
    // orientation as on open ground.
    const EGL::C2DVector place = Entity(segmentId)->Position + slot->Offset;
    const auto leaving = [](const EGL::CSoldierFightBehavior* fight) {
        const EGL::CMilCommand* command = fight->CommandStack.GetTop();
        return command != nullptr && command->GetClassIdentifier() == EGL::CMilCommandSoldierLeaveSiegeTower::kClassId;
    };
    // The counter goes on from the first loop, so 600 limits both parts of the way together.
    while (leaving(walker) && turns < 600) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 600);
    // Arrived (the soldier's next command may have taken a step since).
    EXPECT_LT(Entity(soldiers[0])->Position.GetDistance(place), 60.0f);

    // Dropped before it left the tower: put onto the segment all the same.
    EGL::CSoldierFightBehavior* dropped = SoldierFight(soldiers[1]);
    Entity(soldiers[1])->FixedHeight = 700.0f;
    dropped->LeaveSiegeTower(segmentId);
    // One turn starts the command but is too short to reach the wall, which the next check
    // confirms; otherwise the drop would be tested too late.
    Turns(1);
    EXPECT_FALSE(onWall(soldiers[1]));
    // Following the leader displaces the command before it is done. Its end must still finish the
    // move, or the soldier would be left at the tower's height without a link to the segment.
    dropped->FollowLeader();
    Turns(1);
    EXPECT_TRUE(onWall(soldiers[1]));
    EXPECT_FLOAT_EQ(Entity(soldiers[1])->FixedHeight, EGL::CEntity::kFixedHeightUnset);

    // Without the segment the command ends at once.
    EGL::CSoldierFightBehavior* third = SoldierFight(soldiers[2]);
    // The leader's id is passed as the segment: the entity exists but is no wall segment, so the
    // command has nowhere to go.
    third->LeaveSiegeTower(leaderId);
    Turns(1);
    EXPECT_FALSE(leaving(third));
    EXPECT_FALSE(onWall(soldiers[2]));
}

TEST_F(BattalionFightOnSampleDataTest, OnAWallTheSoldiersTakeTheSegmentsPlacesTheMiddleOnesFirst) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t segmentId = Make("B_WallSegment_ME", 4600.0f, 3400.0f);
    ASSERT_NE(leaderId, 0u);
    auto* segment = EntityAs<EGL::CWallSegmentBase>(segmentId);
    ASSERT_NE(segment, nullptr);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    // Six places along the segment, 100 apart.
    segment->SoldierSlots.clear();
    // The places run from X 4350 to 4850, so their middle is 4600. The soldiers' offsets are
    // measured from there.
    for (int32_t i = 0; i < 6; ++i) segment->SoldierSlots.emplace_back(4350.0f + 100.0f * i, 3400.0f);
    segment->SoldierSlotsInUse = 3;  // left over from a battalion before
    const EGL::C2DVector centre = fight->BuildWallFormation(segmentId);
    EXPECT_NEAR(centre.X, 4600.0f, 0.01f);
    EXPECT_NEAR(centre.Y, 3400.0f, 0.01f);
    // On a wall the soldiers take their places without pathing and with orientation style 0.
    EXPECT_FALSE(fight->Formation.UsePathing);
    EXPECT_EQ(fight->Formation.OrientationStyle, 0);
    ASSERT_EQ(fight->Formation.Slots.size(), 6u);
    std::vector<float> offsets;
    // The priority falls with the distance from the middle: offsets of 50 to either side get 200,
    // those of 150 get 100 and the outermost at 250 get 0. Slots with a higher priority are filled
    // first, so a weakened battalion keeps the centre.
    for (const auto& slot : fight->Formation.Slots) {
        offsets.push_back(slot.Offset.X);
        EXPECT_FLOAT_EQ(slot.Offset.Y, 0.0f);
        // Half the box's diagonal (250) less the distance from the middle.
        EXPECT_EQ(slot.Priority, static_cast<int32_t>(250.0f - std::fabs(slot.Offset.X))) << slot.Offset.X;
    }
    EXPECT_EQ(offsets, (std::vector<float>{-250.0f, -150.0f, -50.0f, 50.0f, 150.0f, 250.0f}));
    // The count is set anew and not added to: with the 3 left over, adding would have given 9.
    EXPECT_EQ(segment->SoldierSlotsInUse, 6u);

    // A segment with fewer places than the formation has slots: the slots
    // beyond its places are the last to be filled.
    segment->SoldierSlots.resize(4);
    fight->BuildWallFormation(segmentId);
    int32_t unused = 0;
    // -1000 lies far below the 0 to 200 of the slots with a place, so these slots come last
    // whatever the others hold.
    for (const auto& slot : fight->Formation.Slots) unused += slot.Priority == -1000 ? 1 : 0;
    EXPECT_EQ(unused, 2);
    // Without the segment the leader stays where it is.
    EXPECT_EQ(fight->BuildWallFormation(leaderId), Entity(leaderId)->Position);
}

// Records the impact sounds posted.
class CImpactSounds final : public Tw::IPostEvent {
public:
    // Other events that arrive through the same service are passed over, so Sources holds the
    // impact sounds alone, in the order they were posted.
    void PostEvent(Tw::CEvent& event) override {
        if (const auto* impact = dynamic_cast<const EGL::CEventSoundImpact*>(&event)) Sources.push_back(impact->SourceClass);
    }
    std::vector<int32_t> Sources;
};

TEST_F(BattalionFightOnSampleDataTest, ALeaderSoundsInCombatAsItsSoldiersType) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t enemyId = Battalion("U_MilitarySword", 4400.0f, 4000.0f, 2);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(enemyId, 0u);
    // The sword's type sounds as projectile 3, the leader's own as 5; the
    // enemy leader's type takes impacts.
    auto* sword = const_cast<EGL::CEntityProps*>(Entity(Soldiers(leaderId).front())->GetTypeProps());
    // Type props are shared by the entities of a type, so both leaders see the values written
    // here. That is why the impact type set on them applies to the enemy leader, and why the old
    // values are put back.
    auto* leaderType = const_cast<EGL::CEntityProps*>(Entity(leaderId)->GetTypeProps());
    ASSERT_NE(sword, nullptr);
    ASSERT_NE(leaderType, nullptr);
    const uint32_t swordBefore = sword->SoundProjectileType;
    const uint32_t leaderBefore = leaderType->SoundProjectileType;
    const uint32_t impactBefore = leaderType->SoundImpactType;
    // Two different numbers show whose type was used: a recorded 3 is the soldiers', a 5 would be
    // the leader's own.
    sword->SoundProjectileType = 3;
    leaderType->SoundProjectileType = 5;
    leaderType->SoundImpactType = 2;
    CImpactSounds sounds;
    // The services are copied and set again with just the sound entry replaced, so the rest of the
    // logic keeps working with what it had.
    EGL::SEntityServices services = EGL::GetEntityServices();
    Tw::IPostEvent* before = services.Sound;
    services.Sound = &sounds;
    EGL::SetEntityServices(services);
    LeaderFight(leaderId)->PlayCombatSound(*Entity(enemyId));
    // Put back before the check, because the recorder lives on this test's stack and must not stay
    // registered once the test ends.
    services.Sound = before;
    EGL::SetEntityServices(services);
    sword->SoundProjectileType = swordBefore;
    leaderType->SoundProjectileType = leaderBefore;
    leaderType->SoundImpactType = impactBefore;
    // Comparing the whole list also makes sure that exactly one impact sound was posted.
    EXPECT_EQ(sounds.Sources, std::vector<int32_t>{3});
}

// Prepares battles between players 1 and 2. SetUpBattle must come first, since the Add helpers
// extend its member list and AddCrewAndKidnapper takes a soldier from its attackers. The ids
// collected in m_Members let a test compare the outcome of whole runs.
class BattalionBattleOnSampleDataTest : public BattalionFightOnSampleDataTest {
protected:
    // The base sets up the world first; the hostility is set in it afterwards, before any
    // battalion is made.
    void SetUp() override {
        BattalionFightOnSampleDataTest::SetUp();
        MakeHostile(1, 2);
    }
    // Swords against swords; with archers, a battalion of bows walks up
    // beside the enemy swords and shoots at the attackers.
    void SetUpBattle(bool withArchers = false) {
        // The tests rely on this order: index 0 is the attacker, 1 the attacked battalion and 2,
        // if present, the archers.
        m_Leaders = {Battalion("U_MilitarySword", 3000.0f, 4000.0f, 1),
                     Battalion("U_MilitarySword", 4600.0f, 4000.0f, 2, 3.1415927f)};
        if (withArchers) m_Leaders.push_back(Battalion("U_MilitaryBow", 6500.0f, 5000.0f, 2, 3.1415927f));
        for (uint32_t leader : m_Leaders) ASSERT_NE(leader, 0u);
        Turns(2);
        // Members are collected before the orders go out, so units that fall later stay in the
        // list and their absence becomes part of the outcome.
        m_Members = m_Leaders;
        for (uint32_t leader : m_Leaders) {
            for (uint32_t id : Soldiers(leader)) m_Members.push_back(id);
        }
        // Attack orders name the enemy's leader; which soldier is actually fought is decided when
        // the battle starts.
        EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0,
                                      static_cast<int32_t>(m_Leaders[1]));
        Entity(m_Leaders[0])->HandleEvent(order);
        if (withArchers) {
            EGL::CQueuedEventAttack shoot(EGL::CStationaryFightBehavior::kOrderAttack, 0,
                                          static_cast<int32_t>(m_Leaders[0]));
            Entity(m_Leaders[2])->HandleEvent(shoot);
        }
    }
    // Behind the attackers a battalion of bows of player 1 crews a catapult,
    // and one of the attacking swords kidnaps a spouse of player 2 from
    // beside the enemy.
    void AddCrewAndKidnapper() {
        const uint32_t crew = Battalion("U_MilitaryBow", 2400.0f, 3000.0f, 1);
        const uint32_t machine = Make("U_MilitaryCatapult", 2400.0f, 3600.0f, 1);
        m_Spouse = Make("U_Spouse", 5000.0f, 3300.0f, 2);
        ASSERT_NE(crew, 0u);
        ASSERT_NE(machine, 0u);
        ASSERT_NE(m_Spouse, 0u);
        Turns(2);
        Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, 0, 0);
        // Sent after the link is set, so the soldiers get their places from a leader already tied
        // to the machine.
        LeaderFight(crew)->SendFormationToSoldiers(false);
        // The last soldier of the attackers. It is in m_Members already, so it is not added again
        // below.
        m_Kidnapper = Soldiers(m_Leaders[0]).back();
        // The position is where the victim is to be taken: behind the attackers' start at X 3000,
        // so the kidnapper has to come back past the fight.
        EGL::CEventPositionAndEntity kidnap(EGL::CSoldierFightBehavior::kEventKidnap, EGL::C2DVector(1500.0f, 4000.0f),
                                            static_cast<int32_t>(m_Spouse));
        Entity(m_Kidnapper)->HandleEvent(kidnap);
        for (uint32_t id : Soldiers(crew)) m_Members.push_back(id);
        m_Members.push_back(crew);
        m_Members.push_back(machine);
        m_Members.push_back(m_Spouse);
    }
    // A battalion of swords of player 2 is ordered onto an outpost beside
    // the enemy and fights from there.
    void AddMountedSwords() {
        const uint32_t outpost = Make("B_Outpost_ME", 5600.0f, 3200.0f, 2);
        m_Mounted = Battalion("U_MilitarySword", 5600.0f, 2000.0f, 2);
        ASSERT_NE(outpost, 0u);
        ASSERT_NE(m_Mounted, 0u);
        Turns(2);
        // The battalion starts 1200 away from the outpost, so it has to walk there before it can
        // go up.
        EGL::CQueuedEventEntityID mount(EGL::CLeaderFightBehavior::kOrderMountBuilding, 0,
                                        static_cast<int32_t>(outpost));
        Entity(m_Mounted)->HandleEvent(mount);
        for (uint32_t id : Soldiers(m_Mounted)) m_Members.push_back(id);
        m_Members.push_back(m_Mounted);
    }
    // A thief of player 1 sneaks past the fight into a bakery of player 2
    // and steals its gold; a siege cart of player 2 is being assembled.
    void AddThiefAndCart() {
        m_Thief = Make("U_Thief", 3000.0f, 5600.0f, 1);
        m_Bakery = Make("B_Bakery", 6800.0f, 6600.0f, 2);
        const uint32_t cart = Make("U_CatapultCart", 6000.0f, 3000.0f, 2);
        ASSERT_NE(m_Thief, 0u);
        ASSERT_NE(m_Bakery, 0u);
        ASSERT_NE(cart, 0u);
        Turns(2);
        // The gold is set to a known 60, which the battle test uses to check that what is left and
        // what the thief carries add up.
        Entity(m_Bakery)->CastToBuilding()->SetEarnedGold(60);
        EGL::CEvent1Entity steal(EGL::CThiefBehavior::kEventSteal, static_cast<int32_t>(m_Bakery));
        Entity(m_Thief)->HandleEvent(steal);
        EGL::CEventValueInt assemble(0x200FF, 1);
        Entity(cart)->HandleEvent(assemble);
        // The bakery is left out of the members; the test looks at its gold and its link to the
        // thief directly.
        m_Members.push_back(m_Thief);
        m_Members.push_back(cart);
    }
    // Leader ids in the order attacker, attacked, archers; the last exists only when SetUpBattle
    // was asked for archers.
    std::vector<uint32_t> m_Leaders;
    // Ids, not pointers, because units die during a battle and a restore or reload replaces the
    // entities.
    std::vector<uint32_t> m_Members;
    uint32_t m_Thief = 0;
    uint32_t m_Bakery = 0;
    uint32_t m_Spouse = 0;
    uint32_t m_Kidnapper = 0;
    uint32_t m_Mounted = 0;
};

TEST_F(BattalionBattleOnSampleDataTest, TheSoldiersOfAnAttackingBattalionStrikeTheEnemySoldiers) {
    SetUpBattle();
    // Taken before the fight, since fallen soldiers drop out of what Soldiers returns and their
    // lost health would go unseen.
    const std::vector<uint32_t> enemies = Soldiers(m_Leaders[1]);
    int32_t enemyHealth = 0;
    for (uint32_t id : enemies) enemyHealth += Entity(id)->Health;
    int32_t turns = 0;
    EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leaders[0]);
    // The walk to the enemy takes an unknown number of turns, so the test waits for the battle
    // command to come on top, at most 400 turns.
    while (dynamic_cast<EGL::CMilCommandLeaderBattle*>(fight->CommandStack.GetTop()) == nullptr && turns < 400) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 400);
    // The leader fights one of the enemy's soldiers; its soldiers are sent
    // against the enemy battalion.
    const uint32_t target = fight->GetBattleTarget();
    EXPECT_TRUE(std::find(enemies.begin(), enemies.end(), target) != enemies.end()) << target;
    // The soldiers were told to fight.
    int32_t fighting = 0;
    for (uint32_t id : Soldiers(m_Leaders[0])) {
        const auto* battle = dynamic_cast<EGL::CMilCommandSoldierBattle*>(SoldierFight(id)->CommandStack.GetTop());
        // A soldier may still be on its way under another command and is passed over; the count
        // after the loop makes sure that at least one was fighting.
        if (battle == nullptr) continue;
        // The leader fights a single enemy soldier, while its soldiers are given the enemy leader
        // as target and so the battalion as a whole.
        EXPECT_EQ(static_cast<uint32_t>(battle->LeaderTargetID), m_Leaders[1]);
        ++fighting;
    }
    EXPECT_GT(fighting, 0);
    Turns(150);
    int32_t after = 0;
    for (uint32_t id : enemies) {
        // A soldier already removed adds nothing, and a health below zero counts as 0, so a heavy
        // last blow does not distort the sum.
        if (const EGL::CEntity* enemy = Entity(id)) after += std::max(enemy->Health, 0);
    }
    EXPECT_LT(after, enemyHealth);
}

TEST_F(BattalionBattleOnSampleDataTest, ALeaderAttackedByAnotherEnemyInReachSwitchesOnlyWhenAllowed) {
    SetUpBattle();
    EGL::CLeaderFightBehavior* fight = LeaderFight(m_Leaders[0]);
    int32_t turns = 0;
    while (dynamic_cast<EGL::CMilCommandLeaderBattle*>(fight->CommandStack.GetTop()) == nullptr && turns < 400) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 400);
    const uint32_t target = fight->GetBattleTarget();
    // A soldier of a third battalion beside the leader attacks it.
    EGL::CEntity* leader = Entity(m_Leaders[0]);
    // Made 150 from the leader while the battle is already running, so it cannot have been picked
    // as the first target.
    const uint32_t third = Battalion("U_MilitarySword", leader->Position.X, leader->Position.Y + 150.0f, 2);
    ASSERT_NE(third, 0u);
    const uint32_t attacker = Soldiers(third).front();
    // Put within the sword's reach of 250, so that distance does not keep the leader from
    // switching.
    Entity(attacker)->SetPosition(leader->Position + EGL::C2DVector(0.0f, 100.0f));
    Entity(attacker)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, m_Leaders[0], 0, 0);
    // Fetched again from the stack after the third battalion was made, to be sure the leader is
    // still in a battle.
    auto* battle = dynamic_cast<EGL::CMilCommandLeaderBattle*>(fight->CommandStack.GetTop());
    ASSERT_NE(battle, nullptr);
    fight->AllowedToSwitchTargetInBattle = false;
    // The command is run directly, without a turn, so nothing else in the world changes between
    // the two calls and the flag alone decides.
    EXPECT_EQ(battle->Execute(1000), 1000);
    EXPECT_NE(battle->State, EGL::CMilCommand::StateFinished);
    fight->AllowedToSwitchTargetInBattle = true;
    EXPECT_EQ(battle->Execute(1000), 1000);
    // Switching means that the current battle command finishes; it does not take over the new
    // target itself.
    EXPECT_EQ(battle->State, EGL::CMilCommand::StateFinished) << target;
}

TEST_F(BattalionBattleOnSampleDataTest, ALeaderBattleStepsOntoASoldierInReachAndEndsWhenItCannotFightOn) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t enemyId = Battalion("U_MilitarySword", 4000.0f, 6000.0f, 2);
    const uint32_t machine = Make("U_MilitaryCatapult", 2000.0f, 2000.0f, 1);
    const uint32_t guarded = Make("U_AmmunitionCart", 4000.0f, 3000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(enemyId, 0u);
    Turns(2);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    // Keeps the battle from ending because of another enemy, so each case below ends for its own
    // reason or not at all.
    fight->AllowedToSwitchTargetInBattle = false;
    EGL::CEntity* leader = Entity(leaderId);
    const uint32_t target = Soldiers(enemyId).front();
    const uint32_t soldier = Soldiers(leaderId).front();
    const EGL::C2DVector start(4000.0f, 4000.0f);
    struct SCase {
        const char* Name;
        float SoldierFromTarget;  // along the way from the target to the leader
        bool Guarding;            // a guarded cart 1000 away (guarding range 400)
        bool OnMachine;           // without crew
        bool GoesOn;
        // Goes with GoesOn in these cases: a leader that fights on is moved onto its soldier, one
        // that gives up stays at the start.
        bool StepsOntoSoldier;
    };
    // The sword reaches 250; a soldier counts within 0.8 of that (plus both
    // sizes).
    for (const SCase& c : {SCase{"soldier in reach", 190.0f, false, false, true, true},
                           SCase{"soldier out of reach", 600.0f, false, false, false, false},
                           SCase{"guarded cart too far", 190.0f, true, false, false, false},
                           SCase{"machine without crew", 190.0f, false, true, true, true}}) {
        SCOPED_TRACE(c.Name);
        // A case that goes on moves the leader, so all three positions are set again. The target
        // stands at Y 4900 and the leader 900 from it; a soldier 190 from the target is at 4710,
        // inside 0.8 times 250, which is 200. At 600 it is out of reach.
        leader->SetPosition(start);
        Entity(target)->SetPosition(EGL::C2DVector(4000.0f, 4900.0f));
        Entity(soldier)->SetPosition(EGL::C2DVector(4000.0f, 4900.0f - c.SoldierFromTarget));
        if (c.Guarding) leader->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, guarded, 0, 0);
        if (c.OnMachine) leader->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, 0, 0);
        // The catapult wants a crew of seven for the case.
        auto* machineProps = const_cast<EGL::CStationaryFightBehaviorProps*>(
            Entity(machine)->GetBehavior<EGL::CStationaryFightBehavior>()->GetStationaryProps());
        // The props belong to the type and outlast this case, so the old crew size is kept and put
        // back at the end of the pass.
        const int32_t crew = machineProps->OperatingSoldierCount;
        machineProps->OperatingSoldierCount = 7;
        auto* battle = new EGL::CMilCommandLeaderBattle(fight, target, 0, 0, false);
        fight->SetCommand(battle);
        battle->Start();
        EXPECT_EQ(battle->Execute(1000), 1000);
        // The return value is the same in every case, so the state is what tells whether the
        // battle goes on.
        EXPECT_EQ(battle->State != EGL::CMilCommand::StateFinished, c.GoesOn);
        EXPECT_EQ(leader->Position.IsNearlyEqual(Entity(soldier)->Position, 0.01f), c.StepsOntoSoldier);
        if (c.OnMachine) {
            // The crew is found missing a second time: the battle ends.
            EXPECT_EQ(battle->DetachTimeout, 1);
            battle->Execute(1000);
            EXPECT_EQ(battle->State, EGL::CMilCommand::StateFinished);
            leader->DetachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, false);
        }
        // Links are taken off again, or the guarded cart would also end the cases that follow.
        if (c.Guarding) leader->DetachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, guarded, false);
        machineProps->OperatingSoldierCount = crew;
    }
}

TEST_F(BattalionBattleOnSampleDataTest, TheBattleEndsTheSameOnEveryRunAndAfterASaveInTheMiddle) {
    SetUpBattle(true);
    // An ASSERT inside a helper returns from that helper only; this wrapper stops the test too, so
    // the long runs do not start from a half-built scene.
    ASSERT_NO_FATAL_FAILURE(AddCrewAndKidnapper());
    ASSERT_NO_FATAL_FAILURE(AddMountedSwords());
    ASSERT_NO_FATAL_FAILURE(AddThiefAndCart());
    // Taken after the orders have been given, so each run begins with the same battalions and the
    // same tasks under way.
    const std::string start = WriteSnapshot("battalions");
    ASSERT_FALSE(start.empty());
    Turns(kBattleTurns);
    // The reference for both later runs. It covers units by id, so it can be compared after a
    // restore has rebuilt the entities.
    const std::map<uint32_t, SUnitState> straight = Outcome(m_Members);
    // The swords went up onto the outpost (unless they fell).
    if (EGL::CEntity* mounted = Entity(m_Mounted)) EXPECT_TRUE(mounted->IsOnMountableBuilding());
    // The spouse was carried off, or dropped visible by a kidnapper struck on its way.
    const EGL::CEntity* spouse = Entity(m_Spouse);
    EXPECT_TRUE(spouse == nullptr || (spouse->IsVisible() && !EGL::GetEntityManager()->IsNotExecuted(m_Spouse)));
    // Which side wins is left open; what matters is that one of the two leaders is gone, meaning
    // its battalion was wiped out.
    EXPECT_TRUE(Entity(m_Leaders[0]) == nullptr || Entity(m_Leaders[1]) == nullptr)
        << Soldiers(m_Leaders[0]).size() << " against " << Soldiers(m_Leaders[1]).size();
    // The archers walked up to the fight (or fell in it).
    const EGL::CEntity* archers = Entity(m_Leaders[2]);
    // An archer leader that stayed within 500 of its start would not have followed its order to
    // attack.
    if (archers != nullptr) EXPECT_GT(archers->Position.GetDistance(EGL::C2DVector(6500.0f, 5000.0f)), 500.0f);
    // The thief got away with the bakery's gold (or fell with it); the
    // bakery is free of it.
    const uint32_t left = Entity(m_Bakery)->CastToBuilding()->GetEarnedGold();
    if (EGL::CEntity* thief = Entity(m_Thief)) {
        // No gold may appear or vanish in the theft: if the thief carries 20, the bakery must hold
        // 40.
        EXPECT_EQ(left + static_cast<uint32_t>(thief->GetBehavior<EGL::CThiefBehavior>()->GetGoldAmount()), 60u);
        EXPECT_LT(left, 60u);
    }
    EXPECT_EQ(EGL::CEntity::GetAttachedEntityOfType(Entity(m_Bakery)->ObserverEntities,
                                                    EGL::ATTACHMENT_THIEF_BLOCKING_BUILDING),
              0u);
    ExpectNoDeadUnitLeft(m_Members);

    // Goes back to the state before the battle. The same number of turns must then give the same
    // outcome, which would fail if the logic depended on anything the snapshot does not hold.
    Restore(start);
    Turns(kBattleTurns);
    EXPECT_EQ(Outcome(m_Members), straight);

    Restore(start);
    // Stops in the middle of the action, so commands, links and walks that have begun must survive
    // the save and load at 211 turns; the remaining 1789 complete the 2000.
    Turns(211);
    Reload();
    Turns(kBattleTurns - 211);
    EXPECT_EQ(Outcome(m_Members), straight);
    ExpectNoDeadUnitLeft(m_Members);
    std::filesystem::remove(start);
}

}  // namespace
}  // namespace GGlue::SampleData
