/*
 * Checks how the AI core answers notifications about units that man war machines, mount walls or
 * buildings, or enter a city. One long test hands a single sword battalion through the
 * notifications in turn and inspects the goal its unit record holds after each. The steps build on
 * one another, because each starts from the goal, army and attachment the earlier ones left
 * behind. A second battalion, whose record is removed, runs through the same calls at the end to
 * show that they ignore it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AI/Core/tests/AICoreWorld.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"

namespace siege_notification_tests {

using namespace EAI;
using EGL::C2DVector;

// --- notifications
// ------------------------------------------------------------------------

class SiegeNotificationTest : public Testing::CAICoreWorld {
protected:
    // Looks the battalion type up by name and falls back to type 0 when the entity type table is
    // absent. The test asserts that the returned leader ID is not 0 before it relies on it.
    uint32_t Leader(float x, float y, int32_t player) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
        const uint32_t sword = types != nullptr ? types->GetIDByName("U_MilitarySword") : 0;
        return Logic().CreateBattalion(sword, C2DVector(x, y), 0.0f, player, 6, false);
    }
};

TEST_F(SiegeNotificationTest, WarMachinesWallsBuildingsAndCitiesGiveTheUnitItsGoal) {
    const uint32_t leader = Leader(2500.0f, 2500.0f, 3);
    const uint32_t stranger = Leader(2800.0f, 2500.0f, 3);
    const uint32_t catapult = Make("U_MilitaryCatapult", 2600.0f, 2500.0f, 3);
    const uint32_t segment = Make("B_WallSegment_ME", 4500.0f, 6000.0f, 3);
    const uint32_t tower = Make("B_WatchTower_ME", 6000.0f, 3000.0f, 3);
    ASSERT_NE(leader, 0u);
    ASSERT_NE(catapult, 0u);
    ASSERT_NE(segment, 0u);
    ASSERT_NE(tower, 0u);
    CAIPlayer& ai = ActivePlayer(3);
    CMilitaryForces& forces = ai.General.GetForces();
    CMilitaryUnitManager& units = forces.GetUnitManager();
    CMilitaryUnitInfo* crew = units.GetUnit(static_cast<int32_t>(leader));
    ASSERT_NE(crew, nullptr);
    const int32_t army = forces.GetFreeArmyIndex();
    ASSERT_TRUE(forces.MarkArmy(army, true));
    // The crew needs an army of its own here, so that the later comparison of the catapult's army
    // shows it was taken over from the crew.
    ASSERT_TRUE(units.SetArmy(static_cast<int32_t>(leader), army));
    // With the catapult's record gone, finding one after the notification proves that the
    // notification created it.
    units.RemoveUnit(static_cast<int32_t>(catapult));
    units.RemoveUnit(static_cast<int32_t>(stranger));

    // Crewing a war machine: the machine joins the crew's army and the crew
    // gets the catapult goal once.
    Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, catapult, 0, 0);
    // The call names only the crew and the player, so the attachment to the catapult has to be in
    // place first.
    Core().OnUnitAttachedToWarMachine(leader, 3);
    ASSERT_NE(units.GetUnit(static_cast<int32_t>(catapult)), nullptr);
    EXPECT_EQ(units.GetUnit(static_cast<int32_t>(catapult))->GetArmyID(), army);
    auto* operate = dynamic_cast<CGoalUnitOperateCatapult*>(crew->GetGoal());
    ASSERT_NE(operate, nullptr);
    EXPECT_EQ(operate->GetCatapultID(), catapult);
    Core().OnUnitAttachedToWarMachine(leader, 3);
    // Comparing pointers shows that the repeated notification kept the very same goal object
    // instead of setting an equal new one.
    EXPECT_EQ(crew->GetGoal(), operate);

    // Ordered onto a wall or into a building.
    Core().OnUnitMountingWall(segment, leader);
    auto* onWall = dynamic_cast<CGoalUnitMountBuilding*>(crew->GetGoal());
    ASSERT_NE(onWall, nullptr);
    EXPECT_EQ(onWall->GetBuildingID(), static_cast<int32_t>(segment));
    // Sets the more specific wall goal by hand, since the notification above was only checked for
    // a mount-building goal.
    crew->SetGoal(std::make_unique<CGoalUnitMountWall>(3, leader, static_cast<int32_t>(segment)));
    const CGoal* wallGoal = crew->GetGoal();
    Core().OnUnitMountingWall(segment, leader);
    EXPECT_EQ(crew->GetGoal(), wallGoal) << "a wall goal for this segment stays";
    Core().OnUnitMountingBuilding(tower, leader);
    auto* inside = dynamic_cast<CGoalUnitMountBuilding*>(crew->GetGoal());
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetBuildingID(), static_cast<int32_t>(tower));
    Core().OnUnitMountingBuilding(tower, leader);
    EXPECT_EQ(crew->GetGoal(), inside);

    // Into a city: visible again with an invasion goal (which fails at once
    // here: no enemy gate near).
    crew->SetVisible(false);
    // The crew was hidden just before, so the visibility check below depends on this call showing
    // it again.
    Core().OnUnitEnteredCity(leader);
    EXPECT_TRUE(crew->IsVisible());
    const auto* invasion = dynamic_cast<const CGoalUnitInvadeCity*>(crew->GetGoal());
    ASSERT_NE(invasion, nullptr);
    EXPECT_EQ(invasion->GetGoalStatus(), GOAL_STATUS_FAILED);

    // Units without a record change nothing.
    for (const std::function<void()>& notify :
         std::vector<std::function<void()>>{[&] { Core().OnUnitEnteredCity(stranger); },
                                            [&] { Core().OnUnitMountingWall(segment, stranger); },
                                            [&] { Core().OnUnitMountingBuilding(tower, stranger); },
                                            [&] { Core().OnUnitAttachedToWarMachine(stranger, 3); }}) {
        // The lookup is repeated after each call, so a notification that created a record, as the
        // catapult's did, would fail here.
        notify();
        EXPECT_EQ(units.GetUnit(static_cast<int32_t>(stranger)), nullptr);
    }
}

}  // namespace siege_notification_tests
