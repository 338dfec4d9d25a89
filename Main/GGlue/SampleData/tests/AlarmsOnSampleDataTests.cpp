// Alarm work on the running logic over the sample data: which burning or
// damaged building a settler answers (the answer limits from the sample's
// logic configuration, the alarm radius and the outposts that are answered
// at any distance), and a baker putting out his burning bakery with water
// from the storehouse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

EGL::CStaticGoodTypeID s_Water("G_Water");
EGL::CStaticGoodTypeID s_Wood("G_Wood");

class AlarmsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The storehouse with water and wood, the broom maker's workshop and the
    // broom maker at work there.
    void MakeSettlement() {
        m_Keep = MakeStoreHouseWith(1500.0f, 1500.0f, {EGL::CGoodAmount(s_Water.GetID(), 5),
                                                       EGL::CGoodAmount(s_Wood.GetID(), 5)});
        ASSERT_NE(m_Keep, 0u);
        m_Workshop = Make("B_BroomMaker", 2000.0f, 4500.0f);
        m_Maker = MakeWorkerOf(m_Workshop, "U_BroomMaker", 2000.0f, 5600.0f);
        ASSERT_NE(m_Maker, 0u);
        m_Civil = Entity(m_Maker)->GetBehavior<EGL::CCivilUnitBehavior>();
    }
    // Sets the building on fire so that its fire has the size: the sample
    // buildings burn 10 below the fire they are set on.
    static void Burn(EGL::CBuilding& building, float size) {
        EGL::CEventSetOnFire fire(EGL::EVENT_SET_ON_FIRE, size + 10.0f, 0.0f);
        building.HandleEvent(fire);
    }
    uint32_t StoredWater() {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(m_Keep));
        return stock != nullptr ? stock->GetStoredAmount(s_Water.GetID()) : 0;
    }

    uint32_t m_Keep = 0;
    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
    EGL::CCivilUnitBehavior* m_Civil = nullptr;
};

}  // namespace

// The sample gives -20 fire a water and 50 health a unit of repair
// material, and 3,000 as both radii; the workshop stands at (2000, 4500).
TEST_F(AlarmsOnSampleDataTest, TheAnswerLimitsTheRadiusAndTheOutposts) {
    MakeSettlement();
    struct SCase {
        const char* Name;
        const char* Type;
        float X;
        float Fire;      // 0: a repair alarm
        int32_t Damage;  // health missing for a repair alarm
        uint32_t Answering;
        bool Taken;
    };
    const SCase cases[] = {
        {"fire 50 takes a second settler", "B_Bakery", 4500.0f, 50.0f, 0, 1, true},
        {"fire 50 takes no third", "B_Bakery", 4500.0f, 50.0f, 0, 2, false},
        {"fire 10 takes one settler", "B_Bakery", 4500.0f, 10.0f, 0, 1, false},
        {"repair 120 by 50 takes a third settler", "B_Bakery", 4500.0f, 0.0f, 120, 2, true},
        {"repair 120 by 50 takes no fourth", "B_Bakery", 4500.0f, 0.0f, 120, 3, false},
        {"a bakery beyond the fire radius", "B_Bakery", 7800.0f, 50.0f, 0, 0, false},
        {"an outpost beyond the fire radius", "B_Outpost_ME", 7800.0f, 50.0f, 0, 0, true},
        {"an outpost beyond the repair radius", "B_Outpost_ME", 7800.0f, 0.0f, 120, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t id = Make(c.Type, c.X, 4500.0f);
        auto* alarm = EntityAs<EGL::CBuilding>(id);
        ASSERT_NE(alarm, nullptr);
        if (c.Fire > 0.0f) {
            Burn(*alarm, c.Fire);
            ASSERT_FLOAT_EQ(alarm->GetFireSize(), c.Fire);
            alarm->StartAlarm(EGL::CCivilUnitBehavior::kAlarmFire);
        } else {
            alarm->Health -= c.Damage;
            alarm->StartAlarm(EGL::CCivilUnitBehavior::kAlarmRepair);
        }
        ASSERT_TRUE(alarm->GetPlayerStatus()->HasAlarmBuilding(static_cast<int32_t>(id)));
        for (uint32_t i = 0; i < c.Answering; ++i) {
            const uint32_t other = Make("U_BroomMaker", 3000.0f, 6000.0f);
            ASSERT_NE(other, 0u);
            Entity(other)->AttachEntity(EGL::ATTACHMENT_WORKER_BUILDING_ALARM, id, 0, 0);
        }
        EGL::CCivilUnitBehavior::SAlarmWork work;
        ASSERT_TRUE(m_Civil->FindAlarmWork(0, work));
        EXPECT_EQ(work.BuildingID, c.Taken ? id : 0u);
        if (c.Taken) {
            EXPECT_EQ(work.Kind, c.Fire > 0.0f ? EGL::CCivilUnitBehavior::kAlarmFire
                                                : EGL::CCivilUnitBehavior::kAlarmRepair);
        }
        alarm->GetPlayerStatus()->RemoveAlarmBuilding(static_cast<int32_t>(id));
        alarm->Delete(false);
    }
}

// The bakery burns: its baker fetches water at the storehouse, walking
// there and back, and throws it on the fire until the fire is out.  The
// bakery still stands, the storehouse gave exactly the two waters a fire of
// 30 takes at -20 each (none came back after the fire went out) and nobody
// answers the alarm any more.
TEST_F(AlarmsOnSampleDataTest, TheBakerPutsOutHisBakeryWithWaterFetchedAtTheStorehouse) {
    MakeSettlement();
    const uint32_t bakeryId = Make("B_Bakery", 4500.0f, 4500.0f);
    auto* bakery = EntityAs<EGL::CBuilding>(bakeryId);
    ASSERT_NE(bakery, nullptr);
    Turns(5);
    Burn(*bakery, 30.0f);
    bakery->StartAlarm(EGL::CCivilUnitBehavior::kAlarmFire);
    ASSERT_TRUE(bakery->IsAlarmActive(EGL::CCivilUnitBehavior::kAlarmFire));
    Turns(1);
    const uint32_t baker = static_cast<uint32_t>(bakery->ObserverEntities.GetLast(EGL::ATTACHMENT_WORKER_BUILDING_ALARM));
    ASSERT_NE(Entity(baker), nullptr);
    EXPECT_EQ(Entity(baker)->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_WORKPLACE), bakeryId);
    EXPECT_EQ(Entity(baker)->GetBehavior<EGL::CCivilUnitBehavior>()->ResourceProviderEntityID, m_Keep);
    const EGL::C2DVector keep = Entity(m_Keep)->Position;
    float nearest = Entity(baker)->Position.GetDistance(keep);
    int32_t turns = 0;
    while (bakery->GetFireSize() > 0.0f && turns < 3000) {
        // The first water leaves the storehouse only when he is there.
        if (StoredWater() == 5u) nearest = std::min(nearest, Entity(baker)->Position.GetDistance(keep));
        Turns(1);
        ++turns;
        bakery = EntityAs<EGL::CBuilding>(bakeryId);
        ASSERT_NE(bakery, nullptr) << "burned down after " << turns << " turns";
    }
    EXPECT_LT(nearest, 800.0f);
    EXPECT_EQ(bakery->GetFireSize(), 0.0f);
    EXPECT_FALSE(bakery->IsAlarmActive(EGL::CCivilUnitBehavior::kAlarmFire));
    EXPECT_GT(bakery->Health, 0);
    Turns(20);
    EXPECT_EQ(StoredWater(), 3u);
    EXPECT_EQ(bakery->ObserverEntities.Count(EGL::ATTACHMENT_WORKER_BUILDING_ALARM), 0u);
}

}  // namespace GGlue::SampleData
