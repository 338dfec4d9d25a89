// The baths' water wheel on the running logic and display: the logic's
// record of the baths' parts turns the wheel (node 600 of its yard, whose
// hierarchy is the house's, by "B_Baths_Pump600", whose last three
// characters name the node) when
// the wheel is started the way the bath attendant's work starts it, about
// its hub, and holds it where it stands when the work stops it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "EDisplay/Services/Behaviours/BuildingAnimationBehavior.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/VisualSlots/BehaviorMultiSubAnims.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/IDManager/IDManager.h"
#include "View/tests/LiveSession.h"
#include "View/tests/PictureProbes.h"

namespace {

TEST(MapViewWaterWheel, TheBathsWheelTurnsWhileItsPartRunsAndStandsWhenItStops) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapViewTest::CLiveSession live;
    ASSERT_TRUE(live.Open(1600.0f, 1600.0f)) << live.Error.File << ": " << live.Error.Reason;
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimationsKey);
    ASSERT_NE(animations, nullptr);
    const uint32_t wheelAnimation = animations->GetIDByName("B_Baths_Pump600");
    ASSERT_NE(wheelAnimation, 0u);
    const uint32_t bathsId = live.Make("B_Baths", 1600.0f, 1600.0f);
    EGL::CEntity* baths = EGL::GetEntityManager()->LookupEntityByID(bathsId);
    ASSERT_NE(baths, nullptr);
    const auto turns = [&](int count) { ASSERT_TRUE(live.Turns(count)); };
    turns(2);
    auto* house = MapViewTest::CLiveSession::Shown<ED::CCityBuilding>(bathsId);
    ASSERT_NE(house, nullptr);
    auto* parts = MapViewTest::FindBehaviour<ED::CDisplayBehaviorBuildingAnimation>(house);
    ASSERT_NE(parts, nullptr);
    Platform::Kit::Frame* wheel = ED::FindNodeFrame(house->GetYardClump(), 600);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(parts->GetSubHierarchy(0), nullptr);
    const Platform::Kit::Matrix still = *wheel->GetLTM();

    // Started as the attendant's work starts it.
    const auto send = [&](uint32_t animation) {
        EGL::CEventSubAnim part(EGL::CBehaviorMultiSubAnims::kEventSubAnim, animation, 0, false, true);
        baths->HandleEvent(part);
    };
    send(wheelAnimation);
    turns(1);
    ASSERT_NE(parts->GetSubHierarchy(0), nullptr);
    EXPECT_EQ(parts->GetSubNode(0), 600);
    EXPECT_EQ(parts->GetSubHierarchy(0)->NumNodes(), 1);
    EXPECT_EQ(parts->GetStored(0).Animation.Animation, wheelAnimation);
    // Over the next half second its boards turn about the hub (about the
    // house's x axis: "up" leaves the x axis alone), the hub stays.
    const auto turning = [&](const char* when) {
        float turned = 0.0f;
        for (int i = 0; i < 5; ++i) {
            turns(1);
            const Platform::Kit::Matrix& now = *wheel->GetLTM();
            EXPECT_NEAR(now.pos.x, still.pos.x, 0.5f) << when;
            EXPECT_NEAR(now.pos.y, still.pos.y, 0.5f) << when;
            EXPECT_NEAR(now.pos.z, still.pos.z, 0.5f) << when;
            EXPECT_NEAR(now.right.x, 1.0f, 1e-3f) << when;
            const float cosine = now.up.y * still.up.y + now.up.z * still.up.z;
            turned = std::fmax(turned, std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))));
        }
        EXPECT_GT(turned, 0.5f) << when << ": the wheel turns (a quarter round in half a second)";
    };
    turning("started");

    // The house a floor higher: its models are made anew, and the wheel,
    // still in the yard, turns on.
    auto* upgradable = EGL::CastEntityToUpgradableBuilding(baths);
    ASSERT_NE(upgradable, nullptr);
    upgradable->SetUpgradeLevel(1);
    turns(2);
    ASSERT_NE(house->GetFloorClump(1), nullptr);
    wheel = ED::FindNodeFrame(house->GetYardClump(), 600);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(parts->GetSubHierarchy(0), nullptr);
    turning("a floor higher");

    // Stopped: it stands where it is.
    send(0);
    turns(1);
    const Platform::Kit::Matrix stopped = *wheel->GetLTM();
    EXPECT_EQ(parts->GetStored(0).Active, 0);
    turns(3);
    EXPECT_NEAR(wheel->GetLTM()->up.y, stopped.up.y, 1e-5f);
    EXPECT_NEAR(wheel->GetLTM()->up.z, stopped.up.z, 1e-5f);
}

}  // namespace
