// The "Logic" functions over walls, gates, defenders and weapon slots on a
// running logic over the sample data: the medieval wall's turrets, segments
// and gate, and buildings carrying weapon slots (a fake stands in for the
// slot behavior, answering the slot queries as the real one does).

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks the script queries about walls and weapon slots by building the situation in C++ and
// reading it back through Lua. Walls are linked by writing ids into turrets and segments, units
// are tied to a segment by attachments, and weapon slots come from a fake behavior added to an
// ordinary building. The tests keep pointers to the gate and the fake, change them between tables
// and ask again, so the order of the steps matters.
class WallScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
};

// Only the debug call that forces a gate's view of its enemies has false; the others are queries.
TEST_F(WallScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"IsWallSegment", true},          {"IsGate", true},
                  {"IsGateOpen", true},             {"IsGateInAutomaticMode", true},
                  {"DEBUG_ForceGateToThinkEnemiesAreNear", false},
                  {"GetSegmentIDsFromTurret", true}, {"GetTurretIDsFromSegment", true},
                  {"IsWallMountedByBattalion", true}, {"IsWallDefendedByBattalion", true},
                  {"GetMaxDefenders", true},        {"GetDefendersSlotsAvailable", true},
                  {"HasWeaponSlot", true},          {"ValidateWeaponSlotIdx", true},
                  {"GetAutomaticWeapon", true},     {"HasSlotAutomaticWeapon", true},
                  {"IsWeaponCurrentlyDelivered", true}, {"GetWeaponSlotCount", true},
                  {"GetAutomaticWeaponList", true}, {"HasAutomaticWeapon", true},
                  {"GetWeaponTypeList", true},      {"GetTrap", true}});
}

TEST_F(WallScriptTest, TurretsSegmentsGatesAndTheirDefenders) {
    const uint32_t turretId = Make("B_WallTurret_ME", 3000, 3000);
    const uint32_t otherTurretId = Make("B_WallTurret_ME", 6000, 3000);
    const uint32_t segmentId = Make("B_WallSegment_ME", 4500, 3000);
    const uint32_t gateId = Make("B_WallGate_ME", 3000, 5000);
    auto* turret = EntityAs<EGL::CWallTurret>(turretId);
    auto* segment = EntityAs<EGL::CWallSegmentBase>(segmentId);
    auto* gate = EntityAs<EGL::CWallGate>(gateId);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(segment, nullptr);
    ASSERT_NE(gate, nullptr);
    // Segment and turret hold separate lists of each other, and both are written by hand. The
    // second turret is named by the segment, but its own list stays empty, so asking it for
    // segments gives nothing.
    segment->FirstTurret = turretId;
    segment->SecondTurret = otherTurretId;
    // The list is told as stored: the bare 77 comes back behind the segment and the gate.
    turret->Segments = {static_cast<int32_t>(segmentId), static_cast<int32_t>(gateId), 77};
    const std::string t = Id(turretId);
    const std::string s = Id(segmentId);
    const std::string g = Id(gateId);
    const std::string bakery = Id(Make("B_Bakery", 9000, 9000));
    // A gate counts as a wall segment, but a segment is not a gate. Asking the wrong kind of
    // entity, such as a segment for its segments, gives an empty answer or false without the mark
    // that unknown ids and names carry.
    ExpectCases({
        {"Logic.IsWallSegment(" + s + ")", "true"},
        {"Logic.IsWallSegment(" + g + ")", "true"},
        {"Logic.IsWallSegment(" + t + ")", "false"},
        {"Logic.IsWallSegment(99999)", "false", true},
        {"Logic.IsGate(" + g + ")", "true"},
        {"Logic.IsGate(" + s + ")", "false"},
        {"Logic.GetSegmentIDsFromTurret(" + t + ")", s + "," + g + ",77"},
        {"Logic.GetSegmentIDsFromTurret(" + Id(otherTurretId) + ")", ""},
        {"Logic.GetSegmentIDsFromTurret(" + s + ")", ""},
        {"Logic.GetTurretIDsFromSegment(" + s + ")", t + "," + Id(otherTurretId)},
        {"Logic.GetTurretIDsFromSegment(" + t + ")", ""},
        {"Logic.GetTurretIDsFromSegment('x')", "", true},
        {"Logic.IsGateOpen(" + s + ")", "false"},
        {"Logic.IsGateOpen('nobody')", "false", true},
    });
    // In automatic mode, with no enemies forced near it yet, the gate tells that it is open.
    gate->GateState = EGL::CWallGate::GateAutomatic;
    ExpectCases({{"Logic.IsGateOpen(" + g + ")", "true"}, {"Logic.IsGateInAutomaticMode(" + g + ")", "true"}});
    gate->GateState = EGL::CWallGate::GateClosed;
    ExpectCases({
        {"Logic.IsGateOpen(" + g + ")", "false"},
        {"Logic.IsGateInAutomaticMode(" + g + ")", "false"},
        {"Logic.DEBUG_ForceGateToThinkEnemiesAreNear(" + g + ", true)", ""},
        {"Logic.DEBUG_ForceGateToThinkEnemiesAreNear(" + s + ", true)", ""},
    });
    // The script call returns nothing, so its effect is read from the gate's field. The same call
    // on the plain segment is accepted without the mark.
    EXPECT_TRUE(gate->DbgForcedHasEnemiesNear);

    // The unit on the segment goes before the one blocking it.
    const uint32_t blocker = Make("U_MilitarySword", 4500, 3500);
    const uint32_t standing = Make("U_MilitarySword", 4600, 3500);
    // Both units stand near the segment but are not attached to it, and nearness alone makes
    // neither query name them.
    ExpectCases({{"Logic.IsWallMountedByBattalion(" + s + ")", ""}, {"Logic.IsWallDefendedByBattalion(" + s + ")", ""}});
    Entity(blocker)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segmentId, 0, 0);
    ExpectCases({{"Logic.IsWallMountedByBattalion(" + s + ")", Id(blocker)},
                 {"Logic.IsWallDefendedByBattalion(" + s + ")", Id(blocker)}});
    // Now both units are attached, and the two queries part: the mounted one keeps naming the
    // blocker, the defended one changes to the unit on the segment.
    Entity(standing)->AttachEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, segmentId, 0, 0);
    ExpectCases({
        {"Logic.IsWallMountedByBattalion(" + s + ")", Id(blocker)},
        {"Logic.IsWallDefendedByBattalion(" + s + ")", Id(standing)},
        {"Logic.IsWallMountedByBattalion(" + bakery + ")", ""},
        // Nobody answers the defender queries of a bakery: their start values.
        {"Logic.GetMaxDefenders(" + bakery + ")", "0"},
        {"Logic.GetDefendersSlotsAvailable(" + bakery + ")", "0"},
        {"Logic.GetMaxDefenders(99999)", "", true},
    });
}

TEST_F(WallScriptTest, WeaponSlotsAreValidatedBeforeTheyAreRead) {
    const uint32_t buildingId = Make("B_Bakery", 3000, 3000);
    const uint32_t weapon = Make("U_MilitaryTrap", 9000, 9000);
    const uint32_t ballista = TypeOf("U_MilitaryBallista");
    // Slot 0 is empty and slot 1 holds the weapon; the second list gives the types that may go
    // into a slot. The pointer is kept because the fake is changed again after the entity has
    // received it.
    auto* slots = new CFakeWeaponSlots({0, weapon}, {ballista, TypeOf("U_MilitaryTrap")});
    slots->DeliveredSlot = 0;
    Entity(buildingId)->AddBehavior(slots);
    const std::string b = Id(buildingId);
    const std::string plain = Id(Make("B_Woodcutter", 6000, 3000));
    // Two slots make 0 and 1 the valid indices; for 2 the check says false and the readers answer
    // nothing. Slot 0 shows that delivery and possession are separate: its weapon is being
    // delivered, yet it has none. The list of weapons leaves the empty slot out.
    ExpectCases({
        {"Logic.HasWeaponSlot(" + b + ")", "true"},
        {"Logic.HasWeaponSlot(" + plain + ")", "false"},
        {"Logic.HasWeaponSlot(99999)", "", true},
        {"Logic.GetWeaponSlotCount(" + b + ")", "2"},
        {"Logic.GetWeaponSlotCount(" + plain + ")", "0"},
        {"Logic.ValidateWeaponSlotIdx(" + b + ", 1)", "true"},
        {"Logic.ValidateWeaponSlotIdx(" + b + ", 2)", "false"},
        {"Logic.ValidateWeaponSlotIdx(" + b + ", -1)", "false"},
        // An entity not in use: false here, nothing from the readers.
        {"Logic.ValidateWeaponSlotIdx(99999, 0)", "false", true},
        {"Logic.GetAutomaticWeapon(99999, 0)", "", true},
        {"Logic.GetAutomaticWeapon(" + b + ", 1)", Id(weapon)},
        {"Logic.GetAutomaticWeapon(" + b + ", 0)", "0"},
        {"Logic.GetAutomaticWeapon(" + b + ", 2)", ""},
        {"Logic.GetAutomaticWeapon(" + b + ", 'x')", "", true},
        {"Logic.HasSlotAutomaticWeapon(" + b + ", 0)", "false"},
        {"Logic.HasSlotAutomaticWeapon(" + b + ", 1)", "true"},
        {"Logic.HasSlotAutomaticWeapon(" + plain + ", 0)", ""},
        {"Logic.IsWeaponCurrentlyDelivered(" + b + ", 0)", "true"},
        {"Logic.IsWeaponCurrentlyDelivered(" + b + ", 1)", "false"},
        {"Logic.GetAutomaticWeaponList(" + b + ")", Id(weapon)},
        {"Logic.GetAutomaticWeaponList(" + plain + ")", ""},
        {"Logic.HasAutomaticWeapon(" + b + ")", "true"},
        {"Logic.HasAutomaticWeapon(" + plain + ")", ""},
        {"Logic.GetWeaponTypeList(" + b + ", 0)", Number(ballista) + "," + Number(TypeOf("U_MilitaryTrap"))},
        {"Logic.GetWeaponTypeList(" + b + ", 2)", ""},
        {"Logic.GetWeaponTypeList(" + b + ", -1)", ""},
        {"Logic.GetWeaponTypeList(" + plain + ", 0)", ""},
    });
    // With both slots emptied HasAutomaticWeapon answers false, unlike the empty answer of the
    // woodcutter, which has no slots at all.
    slots->Weapons = {0, 0};
    ExpectCases({{"Logic.HasAutomaticWeapon(" + b + ")", "false"}, {"Logic.GetAutomaticWeaponList(" + b + ")", ""}});
}

TEST_F(WallScriptTest, TheTrapIsTheFirstTrapSlotsWeaponWhenItIsATrap) {
    const uint32_t buildingId = Make("B_Bakery", 3000, 3000);
    const uint32_t trap = Make("U_MilitaryTrap", 9000, 9000);
    const uint32_t notTrap = Make("U_MilitarySword", 9500, 9000);
    // The fake answer true is what marks this entity as a trap; the sword unit gets no such
    // behavior.
    Entity(trap)->AddBehavior(new CFakeBoolAnswer(0x200DF, true));
    auto* slots = new CFakeWeaponSlots({trap}, {}, 0x7983E665u);
    Entity(buildingId)->AddBehavior(slots);
    const std::string b = Id(buildingId);
    ExpectCases({
        {"Logic.GetTrap(" + b + ")", Id(trap)},
        {"Logic.GetTrap(" + Id(Make("B_Woodcutter", 6000, 3000)) + ")", "0"},
        {"Logic.GetTrap('nobody')", "", true},
    });
    // The slot is still filled, but with a unit that is no trap, so the answer is 0, the same as
    // for a building without slots.
    slots->Weapons = {notTrap};
    ExpectCases({{"Logic.GetTrap(" + b + ")", "0"}});
}

}  // namespace
}  // namespace GGlue::SampleData
