// The sample broom maker on the running logic: he fetches wood from the
// storehouse into his workshop's in-stock and makes brooms into its
// out-stock; a small settlement with him resumes the same after a save and
// load halfway, and his workshop smokes (and its first UV-animated layer
// runs) while he works.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/WaterReservoir.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/ProcessorBehavior.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/VisualSlots/ParticleEffectSwitchBehavior.h"
#include "EGameLogic/VisualSlots/UVAnimBehavior.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_Wood("G_Wood");
EGL::CStaticGoodTypeID s_Broom("G_Broom");
EGL::CStaticGoodTypeID s_Water("G_Water");
EGL::CStaticGoodTypeID s_Carcass("G_Carcass");
EGL::CStaticGoodTypeID s_Soap("G_Soap");
EGL::CStaticTaskListID s_AtReservoir("TL_WORKER_FETCH_WATER_AT_RESERVOIR");
EGL::CStaticTaskListID s_HygieneAtReservoir("TL_HYGIENE_AT_RESERVOIR");
EGL::CStaticTaskListID s_AtWell("TL_WORKER_FETCH_WATER_AT_WELL");

class ProcessorsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The storehouse holding wood, the broom maker's workshop and the broom
    // maker at work there.
    void MakeSettlement() {
        m_Keep = MakeStoreHouseWith(1500.0f, 4500.0f, {EGL::CGoodAmount(s_Wood.GetID(), 3)});
        ASSERT_NE(m_Keep, 0u);
        StartProcessor("B_BroomMaker", "U_BroomMaker");
    }
    // The soap maker at work with a carcass at hand: he fetches only water.
    void MakeSoapMaker() {
        m_Workshop = Make("B_Soapmaker", 5200.0f, 4500.0f);
        ASSERT_NE(m_Workshop, 0u);
        EGL::CStockBehavior* in = EGL::GetInStockBehavior(*Entity(m_Workshop));
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(in->AddGood(EGL::CGoodAmount(s_Carcass.GetID(), 1), true, false, false));
        StartProcessor("B_Soapmaker", "U_Soapmaker");
    }
    // The workshop (made unless there is one) and its worker, at work.
    void StartProcessor(const char* workshop, const char* worker) {
        if (m_Workshop == 0) m_Workshop = Make(workshop, 5200.0f, 4500.0f);
        ASSERT_NE(m_Workshop, 0u);
        m_Maker = MakeWorkerOf(m_Workshop, worker, 5200.0f, 5600.0f);
        ASSERT_NE(m_Maker, 0u);
    }
    uint32_t Stored(uint32_t building, uint32_t good) {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(building));
        return stock != nullptr ? stock->GetStoredAmount(good) : 0;
    }
    static void Remove(const std::string& path) {
        std::error_code error;
        std::filesystem::remove(path, error);
    }

    uint32_t m_Keep = 0;
    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
};

}  // namespace

// Over 3,000 turns the broom maker brings wood from the storehouse and fills his
// out-stock with brooms; stored and read back halfway, the settlement ends
// in the same state, byte for byte.
TEST_F(ProcessorsOnSampleDataTest, TheBroomMakerFetchesWoodAndMakesBroomsAcrossASaveAndLoad) {
    MakeSettlement();
    Turns(20);
    const std::string start = WriteSnapshot("brooms-start");
    ASSERT_FALSE(start.empty());
    Turns(3000);
    const std::string straight = WriteSnapshot("brooms-straight");
    const uint32_t brooms = Stored(m_Workshop, s_Broom.GetID());
    const uint32_t wood = Stored(m_Keep, s_Wood.GetID());
    const uint32_t made = static_cast<uint32_t>(Entity(m_Maker)->GetBehavior<EGL::CProcessorBehavior>()->ProducedGoods);
    EXPECT_GE(brooms, 2u);
    EXPECT_EQ(made, brooms);
    EXPECT_LE(wood + brooms, 3u);
    Restore(start);
    Turns(1500);
    Reload();
    Turns(1500);
    const std::string resumed = WriteSnapshot("brooms-resumed");
    ASSERT_FALSE(straight.empty());
    ASSERT_FALSE(resumed.empty());
    EXPECT_TRUE(Tw::Testing::ReadFileBytes(straight) == Tw::Testing::ReadFileBytes(resumed)) << "the saved states differ";
    EXPECT_EQ(Stored(m_Workshop, s_Broom.GetID()), brooms);
    Remove(start);
    Remove(straight);
    Remove(resumed);
}

// A workshop's first effect (its chimney's smoke) and its first UV
// layer are switched on while its worker works and off between two works.
TEST_F(ProcessorsOnSampleDataTest, TheWorkshopsSmokeIsOnWhileTheBroomMakerWorks) {
    MakeSettlement();
    const auto* smoke = Entity(m_Workshop)->GetBehavior<EGL::CParticleEffectSwitchBehavior>();
    const auto* layers = Entity(m_Workshop)->GetBehavior<EGL::CUVAnimBehavior>();
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(smoke->Args.Mask, 0u);
    // Through two works: on while he works, off again after each.
    int switchedOn = 0, switchedOff = 0;
    uint32_t last = 0;
    for (int turn = 0; turn < 3000 && switchedOff < 2; ++turn) {
        Turns(1);
        const uint32_t mask = smoke->Args.Mask;
        EXPECT_EQ(mask & ~1u, 0u);
        EXPECT_EQ(layers->Args.Layers[0] != 0, mask != 0) << "the layer runs with the smoke, turn " << turn;
        EXPECT_EQ(layers->Args.Layers[1] | layers->Args.Layers[2] | layers->Args.Layers[3], 0);
        if (mask != last) ++(mask != 0 ? switchedOn : switchedOff);
        last = mask;
    }
    EXPECT_EQ(switchedOn, 2);
    EXPECT_EQ(switchedOff, 2);
    EXPECT_EQ(Stored(m_Workshop, s_Broom.GetID()), 2u) << "a broom for each work";
}

// A reservoir starts full when it is built and answers the hygiene need's
// question with its task list; read from a saved game it keeps the water it
// had instead of filling up again.
TEST_F(ProcessorsOnSampleDataTest, ANewReservoirStartsFullAndALoadedOneKeepsItsWater) {
    const uint32_t reservoir = Make("B_WaterReservoir", 4000.0f, 4000.0f);
    ASSERT_NE(reservoir, 0u);
    ASSERT_NE(EntityAs<EGL::CWaterReservoir>(reservoir), nullptr);
    EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(reservoir));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetMaxAmountOfGood(s_Water.GetID()), 20u);
    EXPECT_EQ(Stored(reservoir, s_Water.GetID()), 20u);
    EGL::CEventGetValueUnsigned query(EGL::CWaterReservoir::kEventHygieneTaskList);
    Entity(reservoir)->HandleEvent(query);
    EXPECT_EQ(query.Result, s_HygieneAtReservoir.GetID());
    ASSERT_NE(query.Result, 0u);

    ASSERT_TRUE(stock->RemoveGood(EGL::CGoodAmount(s_Water.GetID(), 7), false));
    Reload();
    ASSERT_NE(EntityAs<EGL::CWaterReservoir>(reservoir), nullptr);
    EXPECT_EQ(Stored(reservoir, s_Water.GetID()), 13u);
}

// The soap maker needs a carcass and water; with the carcass at hand he
// fetches the water from the reservoir, by the reservoir's own task list,
// and makes soap.
TEST_F(ProcessorsOnSampleDataTest, TheSoapMakerDrawsHisWaterAtTheReservoir) {
    const uint32_t reservoir = Make("B_WaterReservoir", 1500.0f, 4500.0f);
    ASSERT_NE(reservoir, 0u);
    MakeSoapMaker();
    const uint32_t workshop = m_Workshop;
    const uint32_t maker = m_Maker;

    bool drewAtReservoir = false;
    for (int32_t turn = 0; turn < 1500 && Stored(workshop, s_Soap.GetID()) == 0; ++turn) {
        Turns(1);
        const EGL::CTaskList* list = Entity(maker)->GetCurrentTaskList();
        drewAtReservoir |= list != nullptr && list->GetNumber() == s_AtReservoir.GetID();
    }
    EXPECT_TRUE(drewAtReservoir);
    EXPECT_EQ(Stored(reservoir, s_Water.GetID()), 19u);
    EXPECT_EQ(Stored(workshop, s_Soap.GetID()), 1u);
    EXPECT_EQ(EGL::GetInStockBehavior(*Entity(workshop))->GetStoredAmount(s_Carcass.GetID()), 0u);
}

// With the water at the marketplace, the soap maker draws it at the
// marketplace's well: he is given a place on its ring, enters the well
// there, takes the water, gives the place up and brings the water home.
TEST_F(ProcessorsOnSampleDataTest, TheSoapMakerDrawsHisWaterAtTheMarketplacesWell) {
    const uint32_t market = Make("B_Marketplace", 1500.0f, 4500.0f);
    ASSERT_NE(market, 0u);
    auto* well = EntityAs<EGL::CWell>(market);
    ASSERT_NE(well, nullptr);
    ASSERT_GT(well->GetRingPositionCount(), 0u);
    EGL::CStockBehavior* water = EGL::GetOutStockBehavior(*Entity(market));
    ASSERT_NE(water, nullptr);
    ASSERT_TRUE(water->AddGood(EGL::CGoodAmount(s_Water.GetID(), 3), true, false, false));
    MakeSoapMaker();
    const uint32_t workshop = m_Workshop;
    const uint32_t maker = m_Maker;
    EGL::CProcessorBehavior* soapMaker = Entity(maker)->GetBehavior<EGL::CProcessorBehavior>();

    bool drewAtWell = false;
    bool heldAPlace = false;
    float drawnAt = -1.0f;  // the distance from the well where the water came into his hand
    for (int32_t turn = 0; turn < 1500 && Stored(workshop, s_Soap.GetID()) == 0; ++turn) {
        Turns(1);
        EGL::CEntity* settler = Entity(maker);
        ASSERT_NE(settler, nullptr);
        const EGL::CTaskList* list = settler->GetCurrentTaskList();
        drewAtWell |= list != nullptr && list->GetNumber() == s_AtWell.GetID();
        heldAPlace |= settler->ObservesEntity(EGL::ATTACHMENT_POSITION_AT_WELL, market);
        const bool carrying = soapMaker->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).GoodType == s_Water.GetID();
        if (carrying && drawnAt < 0.0f) drawnAt = settler->Position.GetDistance(Entity(market)->Position);
    }
    EXPECT_TRUE(drewAtWell);
    EXPECT_TRUE(heldAPlace);
    // He drew at the ring, not at the building's door.
    EXPECT_NEAR(drawnAt, well->GetRadius(), 50.0f);
    EXPECT_EQ(Stored(market, s_Water.GetID()), 2u);
    EXPECT_EQ(Stored(workshop, s_Soap.GetID()), 1u);
    // The place is free again.
    EXPECT_EQ(Entity(maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_POSITION_AT_WELL), 0u);
}

}  // namespace GGlue::SampleData
