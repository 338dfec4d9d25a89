// What a settler carries in its hands: loads pushed below the current one
// come back in reverse order, a pop with nothing kept keeps the current
// load, any other hand than the two is an empty one, and the hands survive
// their stored form (which refuses an endless stack).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Settlers/SettlerGoodCarrying.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

constexpr uint32_t kCarryWood = 3;
constexpr uint32_t kCarryStone = 4;

TEST(SettlerGoodCarrying, HandsKeepTheirLoadsAsStacks) {
    CSettlerGoodCarrying carried;
    const uint32_t left = CSettlerGoodCarrying::kLeftHand;
    carried.GetHand(left).Current = CGoodAmount(kCarryWood, 2);
    carried.PushCarried(left);
    // The pushed load stays current too.
    EXPECT_EQ(carried.GetCarried(left).GoodType, kCarryWood);
    carried.GetHand(left).Current = CGoodAmount(kCarryStone, 5);
    EXPECT_EQ(carried.GetStackSize(left), 1u);
    EXPECT_EQ(carried.GetStackEntry(left, 0).Amount, 2u);
    EXPECT_EQ(carried.GetStackEntry(left, 1).GoodType, 0u);
    carried.PopCarried(left);
    EXPECT_EQ(carried.GetCarried(left).GoodType, kCarryWood);
    EXPECT_EQ(carried.GetStackSize(left), 0u);
    // Nothing kept: the current load stays.
    carried.PopCarried(left);
    EXPECT_EQ(carried.GetCarried(left).Amount, 2u);
    // The right hand is a hand of its own.
    EXPECT_EQ(carried.GetCarried(CSettlerGoodCarrying::kRightHand).GoodType, 0u);

    // A third hand holds nothing, whatever was put into it before.
    carried.GetHand(2).Current = CGoodAmount(kCarryStone, 9);
    EXPECT_EQ(carried.GetHand(2).Current.GoodType, 0u);
    EXPECT_TRUE(carried.GetHand(7).Stack.empty());
    carried.PushCarried(2);
    EXPECT_EQ(carried.GetStackSize(2), 0u);
    EXPECT_EQ(carried.GetStackEntry(2, 0).Amount, 0u);
}

TEST(SettlerGoodCarrying, HandsReadBackFromTheirStoredFormAndAnEndlessStackIsRefused) {
    // The goods are written by name.
    std::unique_ptr<Tw::CIDManager> goods;
    if (Tw::GetIDManagerByKey(kGoodsIDManagerKey) == nullptr) {
        goods = std::make_unique<Tw::CIDManager>(kGoodsIDManagerKey, "SettlerGoodCarryingTest");
    }
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    if (names->GetIDByName("G_Wood") == 0) names->RegisterID("G_Wood", kCarryWood);
    if (names->GetIDByName("G_Stone") == 0) names->RegisterID("G_Stone", kCarryStone);
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(CSettlerGoodCarrying::kClassId));
    EXPECT_NE(dynamic_cast<CSettlerGoodCarrying*>(made.get()), nullptr);
    CSettlerGoodCarrying carried;
    carried.Hands[1].Current = CGoodAmount(kCarryStone, 1);
    carried.PushCarried(1);
    carried.PushCarried(1);
    for (uint32_t mode : {0u, 1u}) {
        CSettlerGoodCarrying read;
        Testing::ReadSerialized(read, Testing::WriteSerialized(carried, mode));
        EXPECT_EQ(read.GetStackSize(1), 2u);
        EXPECT_EQ(read.GetCarried(1).GoodType, kCarryStone);
        EXPECT_EQ(read.GetStackSize(0), 0u);
    }
    carried.Hands[0].Stack.assign(SCarryingHand::kMaxStackedLoads + 1, CGoodAmount(kCarryWood, 1));
    const std::string endless = Testing::WriteSerialized(carried, 1);
    CSettlerGoodCarrying read;
    EXPECT_THROW(Testing::ReadSerialized(read, endless), Tw::CException);
}

}  // namespace
}  // namespace EGL
