// A small settlement of the sample data living with its needs: the broom
// maker's framework checks his needs, and the sample providers meet them
// (the pharmacy cures his illness, the bakery feeds him, the theatre
// entertains him).  The theatre plays again whenever it can, its good
// refilled as its players would make it.

#include <gtest/gtest.h>

#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBuildingInhabitantAspect;

EGL::CStaticGoodTypeID s_SettlementBread("G_Bread");
EGL::CStaticGoodTypeID s_SettlementMedicine("G_Medicine");
EGL::CStaticGoodTypeID s_SettlementPlay("G_Play");
EGL::CStaticTaskListID s_FrameworkWithNeeds("TL_WORKER_FRAMEWORK_WITH_NEEDS");
EGL::CStaticTaskListID s_NeedMedicine("TL_NEED_MEDICINE");
EGL::CStaticTaskListID s_NeedNutrition("TL_NEED_NUTRITION");
EGL::CStaticTaskListID s_NeedEntertainment("TL_NEED_ENTERTAINMENT");

class NeedsSettlementTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        m_Workshop = Make("B_BroomMaker", 5200.0f, 4500.0f);
        m_Maker = Make("U_BroomMaker", 5200.0f, 5600.0f);
        m_Store = Stocked("B_StoreHouse", 1500.0f, 4500.0f, {s_SettlementBread.GetID(), s_SettlementMedicine.GetID()}, 1);
        m_Bakery = Stocked("B_Bakery", 5200.0f, 7600.0f, {s_SettlementBread.GetID()}, 3);
        m_Pharmacy = Stocked("B_Pharmacy", 8000.0f, 4500.0f, {s_SettlementMedicine.GetID()}, 3);
        m_Theatre = Make("B_Theatre", 2500.0f, 7600.0f);
        ASSERT_NE(m_Workshop, 0u);
        ASSERT_NE(m_Maker, 0u);
        ASSERT_NE(m_Theatre, 0u);
        EntityAs<EGL::CBuilding>(m_Workshop)->AddWorker(*Entity(m_Maker));
        CBuildingInhabitantAspect& inhabitants = Inhabitants();
        for (const int32_t need : {CBuildingInhabitantAspect::NeedNutrition, CBuildingInhabitantAspect::NeedEntertainment}) {
            inhabitants.SetNeedActive(need, true);
            inhabitants.SetNeedAttentionThreshold(need, 0.6f);
            inhabitants.SetNeedCriticalThreshold(need, 0.2f);
            inhabitants.SetNeedState(need, 0.3f);
        }
        // Ill, as the illness roll leaves a building.
        inhabitants.SetNeedActive(CBuildingInhabitantAspect::NeedMedicine, true);
        inhabitants.SetNeedState(CBuildingInhabitantAspect::NeedMedicine, 0.0f);
    }
    uint32_t Stocked(const char* type, float x, float y, std::initializer_list<uint32_t> goods, uint32_t amount) {
        const uint32_t id = Make(type, x, y);
        EXPECT_NE(id, 0u) << type;
        EGL::CStockBehavior* stock = id != 0 ? EGL::GetOutStockBehavior(*Entity(id)) : nullptr;
        EXPECT_NE(stock, nullptr) << type;
        for (const uint32_t good : goods) {
            if (stock != nullptr) EXPECT_TRUE(stock->AddGood(EGL::CGoodAmount(good, amount), true, true, false));
        }
        return id;
    }
    CBuildingInhabitantAspect& Inhabitants() { return *EntityAs<EGL::CBuilding>(m_Workshop)->GetInhabitantAspect(); }
    uint32_t Stored(uint32_t building, uint32_t good) {
        return EGL::GetOutStockBehavior(*Entity(building))->GetStoredAmount(good);
    }
    uint32_t CurrentList() {
        const EGL::CTaskList* list = Entity(m_Maker)->GetCurrentTaskList();
        return list != nullptr ? list->GetNumber() : 0;
    }
    // The theatre's players make its good again and play whenever they can.
    void PlayWhenever() {
        auto* theatre = Entity(m_Theatre)->GetBehavior<EGL::CTheatreBehavior>();
        ASSERT_NE(theatre, nullptr);
        if (theatre->IsPlaying() || theatre->NextLeaveTurn >= 0) return;
        EGL::CStockBehavior& stock = *EGL::GetOutStockBehavior(*Entity(m_Theatre));
        const uint32_t good = s_SettlementPlay.GetID();
        const uint32_t missing = stock.GetMaxAmountOfGood(good) - stock.GetStoredAmount(good);
        if (missing != 0) stock.AddGood(EGL::CGoodAmount(good, missing), true, false, false);
        theatre->StartPlayIfPossible();
    }
    // Runs the settlement, noting which need lists the broom maker ran.
    void Live(int32_t turns) {
        for (int32_t turn = 0; turn < turns; ++turn) {
            PlayWhenever();
            Turns(1);
            const uint32_t list = CurrentList();
            m_RanMedicine = m_RanMedicine || list == s_NeedMedicine.GetID();
            m_RanNutrition = m_RanNutrition || list == s_NeedNutrition.GetID();
            m_RanEntertainment = m_RanEntertainment || list == s_NeedEntertainment.GetID();
            m_Watched = m_Watched || Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_THEATRE_SPECTATOR) == m_Theatre;
        }
    }

    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
    uint32_t m_Store = 0;
    uint32_t m_Bakery = 0;
    uint32_t m_Pharmacy = 0;
    uint32_t m_Theatre = 0;
    bool m_RanMedicine = false;
    bool m_RanNutrition = false;
    bool m_RanEntertainment = false;
    bool m_Watched = false;
};

}  // namespace

// Ill, hungry and bored, the broom maker checks his needs from his
// framework: the illness first (the pharmacy's medicine heals him), then
// food at the bakery, then a seat in the theatre; saved and read back in
// the middle, he goes on.  In the end every need is met, each provider
// gave one unit, and he is back at his work, neither idle for a need nor
// left in the theatre.
TEST_F(NeedsSettlementTest, TheBroomMakersNeedsAreMetByTheSampleProviders) {
    const uint32_t gold = EntityAs<EGL::CBuilding>(m_Theatre)->GetEarnedGold();
    ASSERT_TRUE(Entity(m_Maker)->SetTaskList(s_FrameworkWithNeeds.GetID(), true, true));
    Live(1500);
    Reload();
    ASSERT_NE(Entity(m_Maker), nullptr);
    Live(2500);

    EXPECT_TRUE(m_RanMedicine);
    EXPECT_TRUE(m_RanNutrition);
    EXPECT_TRUE(m_RanEntertainment);
    EXPECT_TRUE(m_Watched);
    CBuildingInhabitantAspect& inhabitants = Inhabitants();
    EXPECT_FALSE(inhabitants.IsNeedCritical(CBuildingInhabitantAspect::NeedMedicine));
    EXPECT_FALSE(inhabitants.IsNeedAttention(CBuildingInhabitantAspect::NeedNutrition));
    EXPECT_FALSE(inhabitants.IsNeedAttention(CBuildingInhabitantAspect::NeedEntertainment));
    EXPECT_EQ(Stored(m_Pharmacy, s_SettlementMedicine.GetID()), 2u);
    EXPECT_EQ(Stored(m_Bakery, s_SettlementBread.GetID()), 2u);
    EXPECT_GT(EntityAs<EGL::CBuilding>(m_Theatre)->GetEarnedGold(), gold);
    EXPECT_EQ(Entity(m_Maker)->Health, Entity(m_Maker)->GetMaxHealth());
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_THEATRE_SPECTATOR), 0u);
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_PROVIDER), 0u);
    const uint32_t list = CurrentList();
    EXPECT_NE(list, 0u);
    EXPECT_NE(list, s_NeedMedicine.GetID());
    EXPECT_NE(list, s_NeedNutrition.GetID());
    EXPECT_NE(list, s_NeedEntertainment.GetID());
}

}  // namespace GGlue::SampleData
