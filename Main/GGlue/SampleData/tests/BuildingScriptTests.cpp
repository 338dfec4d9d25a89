// The "Logic" functions over single buildings on a running logic over the
// sample data: identity, key buildings, the player's buildings, workers,
// knock-down, alarms, construction sites and the optional huntables (a fake
// stands in for the gatherer building's behavior).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Runs the script functions on single buildings against a live logic and compares the text each
// one answers. A test makes entities, splices their ids into "Logic." expressions and hands them
// to ExpectCases as rows of expression, expected text and an optional true, which stands on the
// rows given a bad argument or a refused request. Rows share one logic and can change it, so their
// order matters. Where a script call can't bring about a state, or would take turns to, the tests
// write the building's fields directly and then ask the script what it sees.
class BuildingScriptTest : public CScriptFunctionsTest {
protected:
    // Decimal text of an id, used both to build the script expression and as the expected answer,
    // so the two are compared in the same form.
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // The id must name a live building, since the cast result is dereferenced without a null
    // check. The tests keep the reference only while the building stays on the same logic, with no
    // reload in between.
    static EGL::CBuilding& Building(uint32_t id) { return *EntityAs<EGL::CBuilding>(id); }
};

TEST_F(BuildingScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The flag can't be worked out from whether a function changes something: SetRepairAlarm and
    // DEBUG_SetStoppedState are listed with true, BuildingSetFireAlarm and
    // BuildingSetAutoRepairDisable with false. A new function needs its own row here with the flag
    // it is registered with.
    ExpectStates({{"CreateConstructionSite", false},
                  {"IsBuildingActive", true},
                  {"IsBuildingStoppable", true},
                  {"IsBuildingStopped", true},
                  {"DEBUG_SetStoppedState", true},
                  {"IsConstructionComplete", true},
                  {"Building_HasEverBeenFullyConstructed", true},
                  {"IsBuilding", true},
                  {"IsWall", true},
                  {"GetMaxNumWorkersInBuilding", true},
                  {"GetWorkerTypeByBuilding", true},
                  {"GetWorkersForBuilding", true},
                  {"GetWorkersAndSpousesForBuilding", true},
                  {"BuildingDoWorkersStrike", true},
                  {"GetHeadquarters", true},
                  {"GetStoreHouse", true},
                  {"GetCathedral", true},
                  {"GetMarketplace", true},
                  {"GetBuildingsByPlayer", true},
                  {"GetBuildingApproachPosition", true},
                  {"GetFoundationTop", true},
                  {"SpawnEntityInBuilding", false},
                  {"SetBuildingSubAnim", false},
                  {"CheckBuildingPlacement", false},
                  {"ActivateBuildingPlacementChecks", false},
                  {"DeactivateBuildingPlacementChecks", false},
                  {"CanBeKnockedDown", true},
                  {"CanBuildingBeSelectedForKnockDown", true},
                  {"CanCancelKnockDownBuilding", true},
                  {"IsBuildingBeingKnockedDown", true},
                  {"IsFireAlarmActiveAtBuilding", true},
                  {"IsRepairAlarmActiveAtBuilding", true},
                  {"CanFireAlarmBeActivated", true},
                  {"CanRepairAlarmBeActivated", true},
                  {"BuildingSetFireAlarm", false},
                  {"SetRepairAlarm", true},
                  {"IsBurning", true},
                  {"GetFireSize", true},
                  {"BuildingIsAutoRepairDisabled", true},
                  {"BuildingSetAutoRepairDisable", false},
                  {"IsInMourning", true},
                  {"IsAutoFillActive", true},
                  {"IsReplaceableBuilding", true},
                  {"IsBuildingCurrentlyReplaced", true},
                  {"SetOptionalHuntableState", false},
                  {"GetOptionalHuntableState", true},
                  {"GetOptionalHuntableCategory", true}});
}

// A wall segment is a wall and not a building for IsBuilding, although GetBuildingsByPlayer can
// list walls on request. The settler serves as the live entity of the wrong kind.
TEST_F(BuildingScriptTest, BuildingsWallsAndOtherEntitiesAreToldApart) {
    const std::string w = Id(Make("B_Woodcutter", 3000, 3000));
    const std::string wall = Id(Make("B_WallSegment_ME", 6000, 6000));
    const std::string settler = Id(Make("U_Woodcutter", 2000, 2000));
    // Id 0 is a quiet "0" for IsBuilding, while 99999 and a string give the same "0" as bad
    // arguments. What a refused call answers differs by function: IsBuilding gives "0",
    // CanBeKnockedDown "false", IsBuildingActive nothing at all. The two equal
    // DEBUG_SetStoppedState rows depend on order: the first changes the state and answers true,
    // the second finds it already set and answers false, and IsBuildingStopped then still sees
    // true.
    ExpectCases({
        {"Logic.IsBuilding(" + w + ")", "1"},
        {"Logic.IsBuilding(" + wall + ")", "0"},
        {"Logic.IsWall(" + wall + ")", "true"},
        {"Logic.IsWall(" + w + ")", "false"},
        {"Logic.IsBuilding(" + settler + ")", "0"},
        {"Logic.IsBuilding(0)", "0"},
        {"Logic.IsBuilding(99999)", "0", true},
        {"Logic.IsBuilding('x')", "0", true},
        {"Logic.IsBuildingActive(" + w + ")", "1"},
        {"Logic.IsBuildingActive(" + settler + ")", "", true},
        {"Logic.IsConstructionComplete(" + w + ")", "1"},
        {"Logic.IsConstructionComplete(nil)", "", true},
        {"Logic.GetMaxNumWorkersInBuilding(" + w + ")", "1"},
        {"Logic.GetWorkerTypeByBuilding(" + w + ")", Number(TypeOf("U_Woodcutter"))},
        {"Logic.GetWorkerTypeByBuilding(" + settler + ")", "0", true},
        {"Logic.CanBeKnockedDown(" + settler + ")", "false", true},
        {"Logic.IsBurning(" + w + ")", "false"},
        {"Logic.GetFireSize(" + w + ")", "0"},
        {"Logic.DEBUG_SetStoppedState(" + w + ", true)", "true"},
        {"Logic.DEBUG_SetStoppedState(" + w + ", true)", "false"},
        {"Logic.IsBuildingStopped(" + w + ")", "true"},
        {"Logic.BuildingSetAutoRepairDisable(" + w + ", true)", ""},
        {"Logic.BuildingIsAutoRepairDisabled(" + w + ")", "true"},
        {"Logic.BuildingIsAutoRepairDisabled(" + settler + ")", "", true},
        {"Logic.IsInMourning(" + w + ")", "false"},
        {"Logic.BuildingDoWorkersStrike(" + w + ")", "false"},
        {"Logic.BuildingDoWorkersStrike(-1)", "", true},
    });
}

TEST_F(BuildingScriptTest, KeyBuildingsAndThePlayersBuildingsAreFound) {
    const uint32_t castle = Make("B_Castle", 3000, 3000);
    const uint32_t storehouse = Make("B_StoreHouse", 6000, 3000);
    const uint32_t wall = Make("B_WallSegment_ME", 6000, 6000);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000);
    ASSERT_NE(castle, 0u);
    // Without this, a settler that was not made would have id 0, and the search at the end would
    // look for the text "0" instead of an entity.
    ASSERT_NE(settler, 0u);
    // A valid player without the building gets a plain "0", as player 2 does for the headquarters;
    // players 0 and 9 get it as bad arguments. The list without walls holds the castle and then
    // the storehouse, the order in which they were made.
    ExpectCases({
        {"Logic.GetHeadquarters(1)", Id(castle)},
        {"Logic.GetStoreHouse(1)", Id(storehouse)},
        {"Logic.GetMarketplace(1)", "0"},
        {"Logic.GetCathedral(1)", "0"},
        {"Logic.GetHeadquarters(2)", "0"},
        {"Logic.GetHeadquarters(9)", "0", true},
        {"Logic.GetMarketplace(0)", "0", true},
        {"Logic.GetBuildingsByPlayer(1, false)", Id(castle) + "," + Id(storehouse)},
        {"Logic.GetBuildingsByPlayer(0, true)", "", true},
        {"Logic.GetBuildingsByPlayer({}, true)", "", true},
    });
    // Walls only when asked for; settlers never.
    const std::string all = Eval("Logic.GetBuildingsByPlayer(1, true)");
    // The list is searched for the id rather than compared whole, so this part does not depend on
    // where the wall stands among the other buildings.
    EXPECT_NE(all.find(Id(wall)), std::string::npos) << all;
    EXPECT_EQ(all.find(Id(settler)), std::string::npos) << all;
}

// The list comes back as separate return values, one per building, and is cut at 230 of them
// without the call failing.
TEST_F(BuildingScriptTest, ThePlayersBuildingsStopAt230) {
    // A grid of 30 columns and 10 rows, 300 apart: i / 30 is an integer division, so building 31
    // stands at (800, 800) and the last, 299, at (9200, 3200). Each one is checked, as a building
    // that could not be made would shrink the surplus over the limit.
    for (int i = 0; i < 300; ++i) ASSERT_NE(Make("B_Woodcutter", 500.0f + 300.0f * (i % 30), 500.0f + 300.0f * (i / 30)), 0u);
    // select('#', ...) counts the returned values inside the script, so the count doesn't rest on
    // splitting a long text of ids.
    Run("g_Count = select('#', Logic.GetBuildingsByPlayer(1, true))");
    EXPECT_EQ(Eval("g_Count"), "230");
}

TEST_F(BuildingScriptTest, WorkersAreListedOnceAndCutToTheLimit) {
    const uint32_t woodcutter = Make("B_Woodcutter", 3000, 3000);
    const uint32_t first = Make("U_Woodcutter", 2000, 2000);
    const uint32_t second = Make("U_Woodcutter", 2200, 2000);
    EGL::CEntity* one = Entity(first);
    EGL::CEntity* two = Entity(second);
    // The first is worker and builder at once; the second one too many.
    one->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, woodcutter, 0, 0);
    // The same settler is now attached to the same building in two ways. A list that simply joined
    // the attachments would name him twice; the rows below expect him once, and a 0 in the place
    // of the spouse he does not have.
    one->AttachEntity(EGL::ATTACHMENT_WORKER_CONSTRUCTION_SITE, woodcutter, 0, 0);
    const std::string w = Id(woodcutter);
    ExpectCases({
        {"Logic.GetWorkersForBuilding(" + w + ")", Id(first)},
        {"Logic.GetWorkersAndSpousesForBuilding(" + w + ")", Id(first) + ",0"},
        {"Logic.IsBuildingStoppable(" + w + ")", "true"},
        {"Logic.GetWorkersForBuilding(" + Id(first) + ")", "", true},
        {"Logic.GetWorkersForBuilding('nobody')", "", true},
    });
    // The building now has two different people, but a woodcutter's hut takes one worker, so one
    // id must drop out. The one kept is the lower id, whatever the kind of attachment, which is
    // why the expected value is the minimum and not simply the first settler.
    two->AttachEntity(EGL::ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, woodcutter, 0, 0);
    EXPECT_EQ(Eval("Logic.GetWorkersForBuilding(" + w + ")"), Id(std::min(first, second)));
}

// Switching an alarm to the state it already has must have no effect, and a start needs its cause:
// damage for the repair alarm, fire for the fire alarm. The player's list of alarm buildings shows
// whether a start really ran.
TEST_F(BuildingScriptTest, AlarmsSwitchOnlyWhenTheyChange) {
    const uint32_t woodcutter = Make("B_Woodcutter", 3000, 3000);
    EGL::CBuilding& building = Building(woodcutter);
    EGL::CPlayerStatus* status = building.GetPlayerStatus();
    ASSERT_NE(status, nullptr);
    const std::string w = Id(woodcutter);
    // Unharmed: no repair alarm can start.
    ExpectCases({{"Logic.CanRepairAlarmBeActivated(" + w + ")", "false"},
                 {"Logic.SetRepairAlarm(" + w + ", true)", ""},
                 {"Logic.IsRepairAlarmActiveAtBuilding(" + w + ")", "false"},
                 {"Logic.CanFireAlarmBeActivated(" + w + ")", "false"}});
    // Set as active without its player's list: a second start would list it.
    building.RepairAlarmActive = true;
    // The flag was set by hand, so the building is active but unlisted. Asking for the alarm again
    // must stop at the flag: the building stays off the list and the flag stays true.
    ExpectCases({{"Logic.SetRepairAlarm(" + w + ", true)", ""}});
    EXPECT_FALSE(status->HasAlarmBuilding(static_cast<int32_t>(woodcutter)));
    EXPECT_TRUE(building.RepairAlarmActive);
    // False on an inactive fire alarm does nothing; on the active repair
    // alarm it stops it.
    ExpectCases({{"Logic.BuildingSetFireAlarm(" + w + ", false)", ""},
                 {"Logic.IsFireAlarmActiveAtBuilding(" + w + ")", "false"},
                 {"Logic.SetRepairAlarm(" + w + ", false)", ""},
                 {"Logic.IsRepairAlarmActiveAtBuilding(" + w + ")", "false"},
                 {"Logic.SetRepairAlarm(0, true)", "", true}});
    // A burning building can raise its fire alarm once.
    building.FireSize = 2.0f;
    // The rows follow one start through: activation is possible while the building burns, the call
    // raises the alarm, and once it is active a further activation is no longer possible, though
    // the fire is still there.
    ExpectCases({{"Logic.IsBurning(" + w + ")", "true"},
                 {"Logic.CanFireAlarmBeActivated(" + w + ")", "true"},
                 {"Logic.BuildingSetFireAlarm(" + w + ", true)", ""},
                 {"Logic.IsFireAlarmActiveAtBuilding(" + w + ")", "true"},
                 {"Logic.CanFireAlarmBeActivated(" + w + ")", "false"}});
    // This start came through the script, so unlike the flag set by hand above it has put the
    // building on its player's list.
    EXPECT_TRUE(status->HasAlarmBuilding(static_cast<int32_t>(woodcutter)));
}

TEST_F(BuildingScriptTest, KnockDownAnswersFollowTheBuilding) {
    const uint32_t woodcutter = Make("B_Woodcutter", 3000, 3000);
    EGL::CBuilding& building = Building(woodcutter);
    const std::string w = Id(woodcutter);
    // Whether the type allows knock-down comes from the sample data, so the expected answers are
    // taken from it instead of being fixed to true or false.
    const bool byType = building.CanBeKnockedDownByType();
    ExpectCases({{"Logic.CanBuildingBeSelectedForKnockDown(" + w + ")", byType ? "true" : "false"},
                 {"Logic.IsBuildingBeingKnockedDown(" + w + ")", "false"},
                 {"Logic.CanCancelKnockDownBuilding(" + w + ")", "false"}});
    // Set directly, so the building waits for its knock-down without a turn having run. It then
    // also counts as stopped, although nobody stopped it.
    building.WaitingForKnockDown = true;
    ExpectCases({{"Logic.IsBuildingBeingKnockedDown(" + w + ")", "true"},
                 {"Logic.IsBuildingStopped(" + w + ")", "true"},
                 {"Logic.CanCancelKnockDownBuilding(" + w + ")", byType ? "true" : "false"}});
    // A half-built building can't have its knock-down cancelled, whatever its type allows and even
    // though it is still waiting.
    building.ConstructionProgress = 0.5f;
    ExpectCases({{"Logic.CanCancelKnockDownBuilding(" + w + ")", "false"}});
}

TEST_F(BuildingScriptTest, ConstructionSitesTakeTheirAngleInDegrees) {
    Make("B_Castle", 3000, 3000);
    // Player 1 owns the whole map.
    EGL::CTerritoryManager& territories = *Logic().GetTerritories();
    // The sites below are asked for by player 1, so the territory is created for that player and
    // then written to each cell of the map before it is recomputed.
    const uint32_t territory = territories.CreateTerritory(1, "Land", 0xFF00FF00u);
    for (int32_t y = 0; y < kMapSide; ++y) {
        for (int32_t x = 0; x < kMapSide; ++x) territories.SetTerritoryIDAt(territory, x, y);
    }
    territories.RecomputeTerritory(territory, true);
    const std::string site = Eval("Logic.CreateConstructionSite(6000, 6000, 90, Entities.B_Woodcutter, 1)");
    ASSERT_FALSE(site.empty());
    // The empty check must come first, because an empty text has no character that isn't a digit
    // and would pass here. Together they make sure std::stoul gets a plain number; it throws when
    // there is nothing to convert.
    ASSERT_EQ(site.find_first_not_of("0123456789"), std::string::npos) << site;
    // The building the site holds stands at the angle converted in floats.
    const EGL::CEntity* made = Entity(static_cast<uint32_t>(std::stoul(site)));
    ASSERT_NE(made, nullptr);
    // The returned id may belong to an entity that is not a building itself. The cast is then null
    // and the entity's own orientation is used.
    EGL::CBuilding* building = EntityAs<EGL::CBuilding>(made->GetID());
    const float orientation = building != nullptr ? building->Orientation : made->Orientation;
    // 90 degrees is 90 * pi / 180, about 1.5707964. The comparison is exact, so a conversion that
    // rounds differently in the last bit fails here.
    EXPECT_EQ(orientation, 1.5707964f);
    // 0/0 is NaN in the script, which makes both x < 0 and x > limit false, so a range check built
    // on those two alone would let it pass. The other rows each spoil one argument: a negative
    // position, a settler's type, player 0 and type 0.
    ExpectCases({
        {"Logic.CreateConstructionSite(-5, 6000, 0, Entities.B_Woodcutter, 1)", "", true},
        {"Logic.CreateConstructionSite(6000, 6000, 0/0, Entities.B_Woodcutter, 1)", "", true},
        {"Logic.CreateConstructionSite(9000, 9000, 0, Entities.U_Woodcutter, 1)", "", true},
        {"Logic.CreateConstructionSite(9000, 9000, 0, Entities.B_Woodcutter, 0)", "", true},
        {"Logic.CreateConstructionSite(9000, 9000, 0, 0, 1)", "", true},
        // On the one just placed.
        {"Logic.CreateConstructionSite(6000, 6000, 0, Entities.B_Woodcutter, 1)", "", true},
    });
}

// Each kind has its own flag: switching kind 1 on leaves kind 2 off, and the kinds 0 and 3 just
// outside the range are refused. A building without huntables has category 0 as a normal answer,
// while a settler or nil is a bad argument.
TEST_F(BuildingScriptTest, OptionalHuntablesTakeKindsOneAndTwo) {
    const uint32_t hunter = Make("B_HuntersHut", 3000, 3000);
    const uint32_t woodcutter = Make("B_Woodcutter", 6000, 6000);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000);
    const std::string h = Id(hunter);
    ExpectCases({
        {"Logic.GetOptionalHuntableState(" + h + ", 1)", "false"},
        {"Logic.GetOptionalHuntableState(" + h + ", 2)", "false"},
        {"Logic.SetOptionalHuntableState(" + h + ", 1, true)", ""},
        {"Logic.GetOptionalHuntableState(" + h + ", 1)", "true"},
        {"Logic.GetOptionalHuntableState(" + h + ", 2)", "false"},
        {"Logic.GetOptionalHuntableState(" + h + ", 3)", "", true},
        {"Logic.SetOptionalHuntableState(" + h + ", 0, true)", "", true},
        {"Logic.GetOptionalHuntableCategory(" + h + ", 1)", Eval("EntityCategories.Animal")},
        {"Logic.GetOptionalHuntableCategory(" + h + ", 2)", "0"},
        {"Logic.GetOptionalHuntableCategory(" + Id(woodcutter) + ", 1)", "0"},
        {"Logic.GetOptionalHuntableState(" + Id(settler) + ", 1)", "", true},
        {"Logic.GetOptionalHuntableState(nil, 1)", "", true},
    });
    // The flags are the building's own and are saved with it.
    Reload();
    // The question goes by id, which still names the same building after the load; an entity
    // pointer taken before it could not be relied on.
    EXPECT_EQ(Eval("Logic.GetOptionalHuntableState(" + h + ", 1)"), "true");
}

TEST_F(BuildingScriptTest, BehaviorQuestionsAnswerFromTheirBehaviors) {
    const uint32_t woodcutter = Make("B_Woodcutter", 3000, 3000);
    // The recorder takes part in the building's events for these three ids. The test keeps the
    // pointer so that it can change the answers and read the events later, and leaves the object
    // itself to the entity.
    auto* recorder = new CEventRecorder({0x16015, 0x2007B, 0x20006});
    Entity(woodcutter)->AddBehavior(recorder);
    const std::string w = Id(woodcutter);
    ExpectCases({{"Logic.IsAutoFillActive(" + w + ")", "0"},
                 {"Logic.IsReplaceableBuilding(" + w + ")", "false"},
                 {"Logic.IsAutoFillActive(0)", "0", true},
                 {"Logic.IsReplaceableBuilding(0)", "", true}});
    // With no answers set, the same two questions gave "0" and "false". Only the recorder's
    // answers change here, so the new results must come from the behaviors and not from the
    // building.
    recorder->Answers = {{0x16015, 1}, {0x2007B, 1}};
    ExpectCases({{"Logic.IsAutoFillActive(" + w + ")", "1"}, {"Logic.IsReplaceableBuilding(" + w + ")", "true"}});
    // The questions above were events too. Clearing them leaves just what the sub-animation calls
    // send.
    recorder->Events.clear();
    ExpectCases({{"Logic.SetBuildingSubAnim(" + w + ", 2, 'no_such_animation')", ""},
                 {"Logic.SetBuildingSubAnim(0, 2, 'x')", "", true}});
    // One event and no more: an unknown animation name still reaches the building, while the call
    // on entity 0 sends it nothing.
    EXPECT_EQ(recorder->Joined(), "20006");
}

}  // namespace
}  // namespace GGlue::SampleData
