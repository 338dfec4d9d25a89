// The sample cistern and the bath attendant's carts on the running logic
// with the add-on's data: the cistern fills to the capacity of its ground,
// refills second by second after it was emptied and goes on the same after
// a save and load; the attendant's push cart changes its look and its
// walking speed and stays on through a save and load; a small settlement
// resumes the same after a save and load.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Civil/GrowFoodBehavior.h"
#include "EGameLogic/Civil/OutStockBehaviorDoodad.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

class CivilOnSampleDataTest : public CSampleLogicWorld {
protected:
    bool WithAddOn() const override { return true; }
};

TEST_F(CivilOnSampleDataTest, TheCisternFillsAndRefillsAcrossASaveAndLoad) {
    const EGL::CLogicConstantsEx1* addOn = EGL::GetLogicConstantsEx1();
    ASSERT_NE(addOn, nullptr);
    const uint32_t id = Make("B_Cistern", 3050.0f, 3050.0f);
    ASSERT_NE(id, 0u);
    auto* well = Entity(id)->GetBehavior<EGL::CWellBehavior>();
    ASSERT_NE(well, nullptr);
    const uint32_t capacity = well->GetMaxWater();
    EXPECT_TRUE(capacity == addOn->WellFertileGroundMaxAmount || capacity == addOn->WellNonFertileGroundMaxAmount)
        << capacity;
    EXPECT_EQ(well->GetAvailableWater(), capacity);

    // Emptied, it refills a little every second.
    well->SetWater(0);
    Turns(200);
    well = Entity(id)->GetBehavior<EGL::CWellBehavior>();
    const uint32_t before = well->GetAvailableWater();
    const float fraction = well->Water;
    EXPECT_GT(before, 0u);
    EXPECT_LT(before, capacity);

    Reload();
    well = BehaviorOf<EGL::CWellBehavior>(id);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->GetAvailableWater(), before);
    EXPECT_FLOAT_EQ(well->Water, fraction);
    EXPECT_TRUE(well->Extra1WellHasSetCapacity);
    EXPECT_EQ(well->GetMaxWater(), capacity);
    Turns(200);
    EXPECT_GT(well->GetAvailableWater(), before);
}

TEST_F(CivilOnSampleDataTest, TheAttendantsPushCartChangesLookAndSpeed) {
    const uint32_t id = Make("U_BathAttendant", 3050.0f, 3050.0f);
    ASSERT_NE(id, 0u);
    EGL::CEntity* attendant = Entity(id);
    auto* cart = attendant->GetBehavior<EGL::CWorkerVariableCartBehavior>();
    ASSERT_NE(cart, nullptr);
    ASSERT_EQ(cart->GetCartCount(), 2u);
    EGL::CTaskArgs push(EGL::TASK_ACTIVATE_PUSHCART, false);
    attendant->HandleTask(push);
    const uint32_t cartModel = Tw::GetIDManagerByKey(EGL::kModelsIDManagerKey)->GetIDByName("U_GoldCart");
    EXPECT_NE(cartModel, 0u);
    EXPECT_EQ(attendant->SlaveModelID, cartModel);
    auto* movement = attendant->GetBehavior<EGL::CSettlerMovement>();
    ASSERT_NE(movement, nullptr);
    EXPECT_FLOAT_EQ(movement->CartSpeed, 200.0f);
    EXPECT_TRUE(movement->CartNotBackpackActive);

    Reload();
    attendant = Entity(id);
    ASSERT_NE(attendant, nullptr);
    cart = attendant->GetBehavior<EGL::CWorkerVariableCartBehavior>();
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->ActiveCartIndex, 0);
    EGL::CTaskArgs off(EGL::TASK_DEACTIVATE_CART, false);
    attendant->HandleTask(off);
    EXPECT_EQ(attendant->SlaveModelID, 0u);
    EXPECT_FLOAT_EQ(attendant->GetBehavior<EGL::CSettlerMovement>()->CartSpeed, 0.0f);
}

// A logic that wrote a snapshot and goes on and a logic read back from that
// snapshot stay the same: a tavern with its barkeeper beside a storehouse on
// a new map, whose neutral territory the reading logic must take as written.
TEST_F(CivilOnSampleDataTest, ALogicReadFromASnapshotGoesOnLikeTheOneThatWroteIt) {
    ASSERT_NE(Make("B_StoreHouse", 1500.0f, 4500.0f), 0u);
    ASSERT_NE(Make("B_Tavern", 2400.0f, 4500.0f), 0u);
    ASSERT_NE(Make("U_Barkeeper", 3300.0f, 4500.0f), 0u);
    Turns(20);
    const std::string start = WriteSnapshot("tavern-start");
    ASSERT_FALSE(start.empty());
    Turns(400);
    const std::string written = WriteSnapshot("tavern-writer");
    Restore(start);
    Turns(400);
    const std::string read = WriteSnapshot("tavern-reader");
    ExpectSameSnapshots(written, read);
    RemoveSnapshots({start, written, read});
}

// A small settlement (storehouse, marketplace, cisterns, houses with their
// workers, a grain field) runs 2,000 turns: saved and loaded halfway it ends
// in the same state, byte for byte, as without the break, its emptied
// cistern filled again and its field grew grain.
TEST_F(CivilOnSampleDataTest, ASettlementResumesTheSameAfterASaveAndLoad) {
    const char* const types[] = {"B_StoreHouse", "B_Marketplace", "B_Cistern", "B_Cistern", "B_Baths", "B_Tavern",
                                 "U_BathAttendant", "U_BathAttendant", "U_Barkeeper", "U_Woodcutter"};
    uint32_t made = 0;
    uint32_t cistern = 0;
    float x = 1500.0f;
    for (const char* type : types) {
        const uint32_t id = Make(type, x, 4500.0f);
        if (id != 0) ++made;
        if (cistern == 0 && std::string(type) == "B_Cistern") cistern = id;
        x += 900.0f;
    }
    ASSERT_GE(made, 8u);
    ASSERT_NE(cistern, 0u);
    // A grain field on fertile ground beside it grows into its out-stock.
    const uint32_t field = Make("B_GrainField_ME", 1500.0f, 6500.0f);
    ASSERT_NE(field, 0u);
    Entity(cistern)->GetBehavior<EGL::CWellBehavior>()->SetWater(0);
    Turns(20);
    const std::string start = WriteSnapshot("civil-start");
    ASSERT_FALSE(start.empty());

    // Straight on from the original logic; then from its snapshot, stored
    // and read back halfway.
    Turns(2000);
    const std::string straight = WriteSnapshot("civil-straight");
    const uint32_t water = Entity(cistern)->GetBehavior<EGL::CWellBehavior>()->GetAvailableWater();
    const auto* grain = Entity(field)->GetBehavior<EGL::CGrowFoodBehavior>();
    ASSERT_NE(grain, nullptr);
    EXPECT_TRUE(grain->IsGrowing());
    EXPECT_GT(grain->GetFillLevel(), 0.0f);
    EXPECT_GE(EGL::GetOutStockBehavior(*Entity(field))->GetStoredAmount(grain->GetGrowGoodType()), 1u);
    Restore(start);
    Turns(1000);
    Reload();
    Turns(1000);
    const std::string resumed = WriteSnapshot("civil-resumed");
    EXPECT_GT(water, 0u);
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

// The sample stone mine shows what is left of it through the out-stock
// slot, as a stock of one entry against its capacity.
TEST_F(CivilOnSampleDataTest, TheStoneMineShowsItsAmountThroughTheOutStockSlot) {
    const uint32_t id = Make("R_StoneMine", 6000.0f, 6000.0f, 0);
    auto* mine = EntityAs<EGL::CResourceDoodad>(id);
    ASSERT_NE(mine, nullptr);
    auto* doodad = mine->GetBehavior<EGL::COutStockBehaviorDoodad>();
    ASSERT_NE(doodad, nullptr);
    auto* slot = dynamic_cast<EGL::COutStockSlot*>(mine->GetTypeSlotValue(static_cast<uint32_t>(doodad->SlotIndex)));
    ASSERT_NE(slot, nullptr);
    mine->SetAmount(mine->Capacity - 1);
    EGL::SSlotArgsOutStock args;
    slot->CopyArgs(args);
    ASSERT_NE(args.Stock, nullptr);
    ASSERT_EQ(args.Stock->size(), 1u);
    EXPECT_EQ((*args.Stock)[0].Amount, mine->Capacity - 1);
    EXPECT_EQ(args.MaxAmountOnStock, mine->Capacity);
}

}  // namespace
}  // namespace GGlue::SampleData
