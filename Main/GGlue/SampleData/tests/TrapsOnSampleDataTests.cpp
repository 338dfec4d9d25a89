// The sample rockfall trap on the running logic: the trap building's one
// slot, the trap turned to the building's side and guarding the point in
// front of it, arming and disarming, and the trap sprung (the rocks fall,
// the trap goes and its slot is free again).

#include <gtest/gtest.h>

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/TrapBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CTrapBehavior;
using EGL::CWeaponSlotBehavior;

class TrapsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // A trap building of player 1 turned by the angle, with its trap.
    uint32_t TrapBuilding(float degrees, uint32_t& trap) {
        EGL::CEntityCreator creator;
        creator.EntityType = TypeOf("B_RockfallTrap_ME");
        creator.Position = EGL::C2DVector(4000.0f, 4000.0f);
        creator.Orientation = degrees * 3.14159265f / 180.0f;
        creator.PlayerID = 1;
        const uint32_t building = Logic().CreateEntity(creator, true);
        EGL::CEventWeaponSlotGetInt query(CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON, 0);
        if (EGL::CEntity* entity = Entity(building)) entity->HandleEvent(query);
        trap = static_cast<uint32_t>(query.Value);
        return building;
    }
    static bool Ask(uint32_t entity, uint32_t eventId) {
        EGL::CEventGetValueBool query(eventId);
        Entity(entity)->HandleEvent(query);
        return query.Result;
    }
    static void Tell(uint32_t entity, uint32_t eventId) {
        Tw::CEvent event(eventId);
        Entity(entity)->HandleEvent(event);
    }
    // The difference of two angles, folded into -pi..pi.
    static float AngleBetween(float a, float b) {
        return std::remainder(a - b, 6.2831853f);
    }
};

// One slot, whatever the props list; the trap in it is turned a quarter
// to the right of its building and guards the point 600 in front of it in
// the building's frame.
TEST_F(TrapsOnSampleDataTest, TheTrapBuildingHasOneSlotAndItsTrapFacesTheBuildingsSide) {
    struct SCase {
        float Degrees;
        float Facing;  // radians
    };
    for (const SCase& c : {SCase{180.0f, 1.5707963f}, SCase{0.0f, -1.5707963f}, SCase{90.0f, 0.0f}}) {
        SCOPED_TRACE(c.Degrees);
        uint32_t trap = 0;
        const uint32_t building = TrapBuilding(c.Degrees, trap);
        ASSERT_NE(Entity(building), nullptr);
        ASSERT_NE(Entity(trap), nullptr);
        EXPECT_EQ(Entity(trap)->EntityType, TypeOf("U_MilitaryTrap"));
        EXPECT_NEAR(AngleBetween(Entity(trap)->Orientation, c.Facing), 0.0f, 1e-3f);
        auto* slots = Entity(building)->GetBehavior<EGL::IWeaponSlotBehavior>();
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(slots->GetSlotCount(), 1);
        EGL::CEventWeaponSlotGetBool second(CWeaponSlotBehavior::EVENT_IS_VALID_SLOT, 1);
        Entity(building)->HandleEvent(second);
        EXPECT_FALSE(second.Value);

        EGL::CEventGetPosition target(CTrapBehavior::EVENT_GET_TARGET_POSITION);
        Entity(trap)->HandleEvent(target);
        const float turn = Entity(building)->Orientation;
        const EGL::C2DVector expected = Entity(trap)->Position + EGL::C2DVector(600.0f * std::sin(turn), -600.0f * std::cos(turn));
        EXPECT_NEAR(target.Position.X, expected.X, 0.5f);
        EXPECT_NEAR(target.Position.Y, expected.Y, 0.5f);
        EXPECT_TRUE(Ask(trap, CTrapBehavior::EVENT_IS_TRAP));
        Entity(building)->Delete(false);
        Turns(1);
        EXPECT_EQ(Entity(trap), nullptr);
    }
}

// The sample trap starts armed; disarming and arming switch it, and the
// mode survives a save and load.
TEST_F(TrapsOnSampleDataTest, ATrapIsArmedAndDisarmedByItsEvents) {
    uint32_t trap = 0;
    TrapBuilding(0.0f, trap);
    ASSERT_NE(Entity(trap), nullptr);
    Turns(1);
    EXPECT_TRUE(Ask(trap, CTrapBehavior::EVENT_IS_ARMED));
    Tell(trap, CTrapBehavior::EVENT_DISARM);
    EXPECT_FALSE(Ask(trap, CTrapBehavior::EVENT_IS_ARMED));
    Reload();
    EXPECT_FALSE(Ask(trap, CTrapBehavior::EVENT_IS_ARMED));
    Tell(trap, CTrapBehavior::EVENT_ARM);
    EXPECT_TRUE(Ask(trap, CTrapBehavior::EVENT_IS_ARMED));
}

// Fired, the trap lets the rocks fall at its building and goes, freeing
// the slot; a trap standing in no building goes without any effect.
TEST_F(TrapsOnSampleDataTest, AFiredTrapLeavesItsEffectAndAFreeSlot) {
    uint32_t trap = 0;
    const uint32_t building = TrapBuilding(0.0f, trap);
    ASSERT_NE(Entity(trap), nullptr);
    const int before = LiveEffects("FXCrushBuildingFloor");
    Tell(trap, CTrapBehavior::EVENT_FIRE);
    Turns(1);
    EXPECT_EQ(Entity(trap), nullptr);
    EXPECT_EQ(LiveEffects("FXCrushBuildingFloor"), before + 1);
    EGL::CEventWeaponSlotGetInt slot(CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON, 0);
    Entity(building)->HandleEvent(slot);
    EXPECT_EQ(slot.Value, 0);
    ExpectNoDeadUnitLeft({trap});

    const uint32_t loose = Make("U_MilitaryTrap", 7000.0f, 7000.0f, 1);
    ASSERT_NE(Entity(loose), nullptr);
    Tell(loose, CTrapBehavior::EVENT_FIRE);
    Turns(1);
    EXPECT_EQ(Entity(loose), nullptr);
    EXPECT_EQ(LiveEffects("FXCrushBuildingFloor"), before + 1);
}

}  // namespace
}  // namespace GGlue::SampleData
