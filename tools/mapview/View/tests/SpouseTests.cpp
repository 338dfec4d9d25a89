// A worker's wife in the sample bakery on the running logic and display:
// when she asks the bakery for a place (what her task at the workplace
// sends), the logic gives her the first floor's spouse node (900) and the
// display shows her there, placed by the house; when she leaves the place
// she is placed by her own logic position again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "EDisplay/Services/Behaviours/SpouseAnimBehavior.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "View/tests/LiveSession.h"
#include "View/tests/PictureProbes.h"

namespace {

TEST(MapViewSpouse, TheBakeryShowsAWifeAtItsSpouseNodeWhileSheHasThePlace) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapViewTest::CLiveSession live;
    ASSERT_TRUE(live.Open(1600.0f, 1600.0f)) << live.Error.File << ": " << live.Error.Reason;
    const uint32_t bakery = live.Make("B_Bakery", 1600.0f, 1600.0f);
    const uint32_t wife = live.Make("U_Spouse", 1950.0f, 1250.0f);
    ASSERT_NE(bakery, 0u);
    ASSERT_NE(wife, 0u);
    EGL::CEntity* house = EGL::GetEntityManager()->LookupEntityByID(bakery);
    ASSERT_NE(house, nullptr);
    const auto* places = house->GetBehavior<EGL::CBuildingSpouseAnimsBehavior>();
    ASSERT_NE(places, nullptr);
    const auto turns = [&](int count) { ASSERT_TRUE(live.Turns(count)); };
    turns(2);
    auto* display = MapViewTest::CLiveSession::Shown<ED::CCityBuilding>(bakery);
    ASSERT_NE(display, nullptr);
    auto* spouses = MapViewTest::FindBehaviour<ED::CBuildingBehaviorSpouseAnim>(display);
    ASSERT_NE(spouses, nullptr);
    auto* her = MapViewTest::CLiveSession::Shown<ED::CEntity>(wife);
    ASSERT_TRUE(her != nullptr && her->GetMainClump() != nullptr);
    // Where her model stands in the world.
    const auto herPosition = [her] { return her->GetMainClump()->GetFrame()->GetLTM()->pos; };
    // Her own position, from the logic.
    const auto own = [wife] { return EGL::GetEntityManager()->LookupEntityByID(wife)->Position; };
    const Platform::Kit::Vec3 away = herPosition();
    EXPECT_NEAR(away.x, own().X, 1.0f);
    EXPECT_NEAR(away.y, own().Y, 1.0f);

    // She asks for a place at node 900: the first floor's.
    EGL::CEventSpouseAnim ask(EGL::CBuildingSpouseAnimsBehavior::kEventSpouseAnim, 0, 900, static_cast<int32_t>(wife), 0,
                              true);
    house->HandleEvent(ask);
    EXPECT_EQ(places->SlotArgs.SpouseID, wife);
    EXPECT_EQ(places->SlotArgs.NodeID, 900);
    EXPECT_EQ(places->SlotArgs.PlaceIndex, 0);
    turns(3);
    ASSERT_FALSE(spouses->GetPlaces().empty());
    const ED::CBuildingBehaviorSpouseAnim::SPlace& place = spouses->GetPlaces()[0];
    EXPECT_EQ(place.SpouseID, wife);
    ASSERT_NE(place.Node, nullptr);
    EXPECT_EQ(place.Node->GetHAnimNodeID(), 900);
    EXPECT_EQ(place.Floor, display->GetFloorClump(0));
    const Platform::Kit::Vec3 node = place.Node->GetLTM()->pos;
    const Platform::Kit::Vec3 shown = herPosition();
    EXPECT_NEAR(shown.x, node.x, 1.0f);
    EXPECT_NEAR(shown.y, node.y, 1.0f);
    // The node stands before the house's front, left of its middle.
    EXPECT_LT(shown.x, 1600.0f);
    EXPECT_LT(shown.y, 1600.0f - 100.0f);
    EXPECT_GT(std::hypot(shown.x - own().X, shown.y - own().Y), 300.0f);

    // She leaves the place: her own position again.
    EGL::CEventSpouseAnim leave(EGL::CBuildingSpouseAnimsBehavior::kEventSpouseAnim, 0, 0, static_cast<int32_t>(wife), 0,
                                true);
    house->HandleEvent(leave);
    turns(2);
    EXPECT_EQ(spouses->GetPlaces()[0].SpouseID, 0u);
    EXPECT_NEAR(herPosition().x, own().X, 1.0f);
    EXPECT_NEAR(herPosition().y, own().Y, 1.0f);
}

}  // namespace
