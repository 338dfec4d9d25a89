// A small settlement of the sample data living with its needs: the broom
// maker's framework checks his needs, each round of his work makes him
// hungrier and more bored, and the sample providers meet them (the pharmacy
// cures his illness, the bakery feeds him, the theatre entertains him).
// The theatre plays again whenever it can, its good refilled as its
// players would make it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
EGL::CStaticGoodTypeID s_SettlementBroom("G_Broom");
EGL::CStaticGoodTypeID s_SettlementWood("G_Wood");
EGL::CStaticTaskListID s_FrameworkWithNeeds("TL_WORKER_FRAMEWORK_WITH_NEEDS");
EGL::CStaticTaskListID s_NeedMedicine("TL_NEED_MEDICINE");
EGL::CStaticTaskListID s_NeedNutrition("TL_NEED_NUTRITION");
EGL::CStaticTaskListID s_NeedEntertainment("TL_NEED_ENTERTAINMENT");

class NeedsSettlementTest : public CSampleLogicWorld {
protected:
    // He wants food and entertainment once a few rounds of work have taken
    // them below these, and is critical at 0.2.
    static constexpr float kNutritionAttention = 0.97f;
    static constexpr float kEntertainmentAttention = 0.98f;

    void SetUp() override {
        CSampleLogicWorld::SetUp();
        m_Workshop = Make("B_BroomMaker", 5200.0f, 4500.0f);
        m_Maker = Make("U_BroomMaker", 5200.0f, 5600.0f);
        m_Store = Stocked("B_StoreHouse", 1500.0f, 4500.0f,
                          {s_SettlementBread.GetID(), s_SettlementMedicine.GetID()}, 1);
        // Wood for his brooms.
        ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(m_Store))
                        ->AddGood(EGL::CGoodAmount(s_SettlementWood.GetID(), kWood), true, true, false));
        m_Bakery = Stocked("B_Bakery", 5200.0f, 7600.0f, {s_SettlementBread.GetID()}, kBread);
        m_Pharmacy = Stocked("B_Pharmacy", 8000.0f, 4500.0f, {s_SettlementMedicine.GetID()}, 3);
        m_Theatre = Make("B_Theatre", 2500.0f, 7600.0f);
        ASSERT_NE(m_Workshop, 0u);
        ASSERT_NE(m_Maker, 0u);
        ASSERT_NE(m_Theatre, 0u);
        EntityAs<EGL::CBuilding>(m_Workshop)->AddWorker(*Entity(m_Maker));
        CBuildingInhabitantAspect& inhabitants = Inhabitants();
        const std::pair<int32_t, float> needs[] = {
            {CBuildingInhabitantAspect::NeedNutrition, kNutritionAttention},
            {CBuildingInhabitantAspect::NeedEntertainment, kEntertainmentAttention}};
        for (const auto& [need, attention] : needs) {
            inhabitants.SetNeedActive(need, true);
            inhabitants.SetNeedAttentionThreshold(need, attention);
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

    // What the broom maker does in one turn, as far as his needs go.
    struct SMoment {
        uint32_t List = 0;
        int32_t X = 0;
        int32_t Y = 0;
        float Nutrition = 0.0f;
        float Entertainment = 0.0f;
        uint32_t Bread = 0;
        int32_t Health = 0;
        bool Watching = false;
        bool operator==(const SMoment&) const = default;
    };
    // One run of the settlement: what happened, turn by turn.
    struct SRun {
        bool RanMedicine = false;
        bool RanNutrition = false;
        bool RanEntertainment = false;
        int32_t Meals = 0;
        int32_t Plays = 0;
        int32_t LongestWant = 0;         // turns a need waited below its attention
        int32_t LongestWatch = 0;        // turns in one visit to the theatre
        bool CriticalAfterCure = false;  // a need critical once he was well
        std::vector<SMoment> Moments;
    };
    SMoment Now() {
        EGL::CEntity& maker = *Entity(m_Maker);
        CBuildingInhabitantAspect& inhabitants = Inhabitants();
        SMoment moment;
        moment.List = CurrentList();
        moment.X = static_cast<int32_t>(maker.Position.X);
        moment.Y = static_cast<int32_t>(maker.Position.Y);
        moment.Nutrition = inhabitants.GetNeedState(CBuildingInhabitantAspect::NeedNutrition);
        moment.Entertainment = inhabitants.GetNeedState(CBuildingInhabitantAspect::NeedEntertainment);
        moment.Bread = Stored(m_Bakery, s_SettlementBread.GetID());
        moment.Health = maker.Health;
        moment.Watching = maker.GetAttachedEntityOfType(EGL::ATTACHMENT_THEATRE_SPECTATOR) == m_Theatre;
        return moment;
    }
    // Runs the settlement, noting what the broom maker did.
    void Live(int32_t turns, SRun& run) {
        SMoment last = run.Moments.empty() ? Now() : run.Moments.back();
        int32_t want = 0;
        int32_t watch = 0;
        for (int32_t turn = 0; turn < turns; ++turn) {
            PlayWhenever();
            Turns(1);
            const SMoment moment = Now();
            run.RanMedicine = run.RanMedicine || moment.List == s_NeedMedicine.GetID();
            run.RanNutrition = run.RanNutrition || moment.List == s_NeedNutrition.GetID();
            run.RanEntertainment = run.RanEntertainment || moment.List == s_NeedEntertainment.GetID();
            if (moment.Bread < last.Bread) ++run.Meals;
            if (moment.Watching && !last.Watching) ++run.Plays;
            // Once each need has been met, none waits long for the next time.
            const bool wanting = run.Meals > 0 && run.Plays > 0 &&
                                 (moment.Nutrition < kNutritionAttention ||
                                  moment.Entertainment < kEntertainmentAttention);
            want = wanting ? want + 1 : 0;
            run.LongestWant = std::max(run.LongestWant, want);
            watch = moment.Watching ? watch + 1 : 0;
            run.LongestWatch = std::max(run.LongestWatch, watch);
            if (run.RanMedicine && !Inhabitants().IsNeedCritical(CBuildingInhabitantAspect::NeedMedicine)) {
                run.CriticalAfterCure = run.CriticalAfterCure ||
                                        Inhabitants().IsNeedCritical(CBuildingInhabitantAspect::NeedNutrition) ||
                                        Inhabitants().IsNeedCritical(CBuildingInhabitantAspect::NeedEntertainment);
            }
            run.Moments.push_back(moment);
            last = moment;
        }
    }

    static constexpr uint32_t kBread = 8;
    static constexpr uint32_t kWood = 3;
    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
    uint32_t m_Store = 0;
    uint32_t m_Bakery = 0;
    uint32_t m_Pharmacy = 0;
    uint32_t m_Theatre = 0;
};

}  // namespace

// Ill, hungry and bored, the broom maker checks his needs from his
// framework: the illness first (the pharmacy's medicine heals him), then
// food at the bakery, then a seat in the theatre; his work makes him hungry
// and bored again, and he eats and watches again.  Stored and read back in
// the middle, the settlement goes on turn by turn as it does without the
// break and ends in the same state.  Every need is met over and over, each
// meal is a bread from the bakery and each play earns the theatre gold,
// and nobody is left standing: no need waits long, none is critical once
// he is cured, he makes brooms between his needs and each play lets him
// out again.
TEST_F(NeedsSettlementTest, TheBroomMakersNeedsAreMetByTheSampleProvidersAndResumeTheSame) {
    ASSERT_TRUE(Entity(m_Maker)->SetTaskList(s_FrameworkWithNeeds.GetID(), true, true));
    const uint32_t gold = EntityAs<EGL::CBuilding>(m_Theatre)->GetEarnedGold();
    const std::string start = WriteSnapshot("needs-start");
    ASSERT_FALSE(start.empty());
    constexpr int32_t kBefore = 1500;
    constexpr int32_t kAfter = 2500;

    SRun straight;
    Live(kBefore + kAfter, straight);
    const std::string straightState = WriteSnapshot("needs-straight");
    Restore(start);
    SRun resumed;
    Live(kBefore, resumed);
    Reload();
    ASSERT_NE(Entity(m_Maker), nullptr);
    Live(kAfter, resumed);
    const std::string resumedState = WriteSnapshot("needs-resumed");
    ExpectSameSnapshots(straightState, resumedState);
    RemoveSnapshots({start, straightState, resumedState});
    ASSERT_EQ(resumed.Moments.size(), straight.Moments.size());
    for (size_t turn = kBefore; turn < straight.Moments.size(); ++turn) {
        ASSERT_TRUE(resumed.Moments[turn] == straight.Moments[turn]) << "the runs part in turn " << turn;
    }

    EXPECT_TRUE(resumed.RanMedicine);
    EXPECT_TRUE(resumed.RanNutrition);
    EXPECT_TRUE(resumed.RanEntertainment);
    EXPECT_GE(resumed.Meals, 3);
    EXPECT_GE(resumed.Plays, 3);
    EXPECT_EQ(Stored(m_Bakery, s_SettlementBread.GetID()), kBread - static_cast<uint32_t>(resumed.Meals));
    EXPECT_EQ(Stored(m_Pharmacy, s_SettlementMedicine.GetID()), 2u);
    EXPECT_GT(EntityAs<EGL::CBuilding>(m_Theatre)->GetEarnedGold(), gold);
    EXPECT_FALSE(resumed.CriticalAfterCure);
    EXPECT_LT(resumed.LongestWant, 600);
    // He works between his needs: the storehouse's wood became brooms.
    EXPECT_LT(Stored(m_Store, s_SettlementWood.GetID()), kWood);
    EXPECT_GT(Stored(m_Workshop, s_SettlementBroom.GetID()), 0u);
    EXPECT_FALSE(Inhabitants().IsNeedCritical(CBuildingInhabitantAspect::NeedMedicine));
    EXPECT_EQ(Entity(m_Maker)->Health, Entity(m_Maker)->GetMaxHealth());
    // Each play let him out again soon after it ended.
    EXPECT_LT(resumed.LongestWatch, 600);
}

}  // namespace GGlue::SampleData
