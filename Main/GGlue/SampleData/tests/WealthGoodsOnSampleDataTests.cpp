// The sample banner maker on the running logic: he takes a finished banner
// from his workshop, carries it to the nearest house of his player that
// wants one, installs it over the type's waiting time and the house's
// wealth-good amount of banners grows by the banner's value; a house takes
// one maker at a time.  The waiting time's stored form reads back the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/SlotBuildingWealth.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/WealthGoodMakerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBuildingInhabitantAspect;
using EGL::CWealthGoodMakerBehavior;
using EGL::CWealthGoodMakerBehaviorProperties;

EGL::CStaticGoodTypeID s_Banner("G_Banner");

// The props written in the form and read back.
std::string WriteMakerProps(CWealthGoodMakerBehaviorProperties& props, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        props.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

CWealthGoodMakerBehaviorProperties ReadMakerProps(const std::string& text) {
    Tw::CMemoryStream stream;
    stream.Write(text.data(), static_cast<uint32_t>(text.size()));
    stream.SetPosition(0);
    CWealthGoodMakerBehaviorProperties props;
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    props.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    return props;
}

class WealthGoodsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The banner workshop holding banners, its maker at work, and a bakery
    // of the player whose inhabitants want wealth.
    void MakeSettlement(uint32_t banners) {
        m_Workshop = Make("B_BannerMaker", 5200.0f, 4500.0f);
        m_Maker = Make("U_BannerMaker", 5200.0f, 5600.0f);
        m_House = Make("B_Bakery", 2500.0f, 4500.0f);
        m_Baker = Make("U_Baker", 2500.0f, 5600.0f);
        ASSERT_NE(m_Workshop, 0u);
        ASSERT_NE(m_Maker, 0u);
        ASSERT_NE(m_House, 0u);
        ASSERT_NE(m_Baker, 0u);
        EntityAs<EGL::CBuilding>(m_House)->AddWorker(*Entity(m_Baker));
        ASSERT_NE(House(), nullptr);
        House()->SetNeedActive(CBuildingInhabitantAspect::NeedWealth, true);
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(m_Workshop));
        ASSERT_NE(stock, nullptr);
        if (banners != 0) ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(s_Banner.GetID(), banners), true, false, false));
        EntityAs<EGL::CBuilding>(m_Workshop)->AddWorker(*Entity(m_Maker));
        ASSERT_NE(Maker(), nullptr);
        Maker()->ReturnToFramework();
    }
    CWealthGoodMakerBehavior* Maker() { return Entity(m_Maker)->GetBehavior<CWealthGoodMakerBehavior>(); }
    CBuildingInhabitantAspect* House(uint32_t house = 0) {
        return EntityAs<EGL::CBuilding>(house != 0 ? house : m_House)->GetInhabitantAspect();
    }
    // The house the maker is taking a wealth good to (0: none).
    uint32_t Target() { return Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING); }
    bool Inside() { return Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0; }
    uint32_t Banners() { return EGL::GetOutStockBehavior(*Entity(m_Workshop))->GetStoredAmount(s_Banner.GetID()); }
    static float BannerValue() { return EGL::GetLogicPointers().GoodsProps->GetGoodProps(s_Banner.GetID()).Value; }

    uint32_t m_Workshop = 0;
    uint32_t m_Maker = 0;
    uint32_t m_House = 0;
    uint32_t m_Baker = 0;
};

}  // namespace

// The waiting time stands in the file in milliseconds and is kept in turns:
// the sample banner maker's 2500 are 25 turns, 5 are none, a file without it
// keeps 20.  Written, a time of turns reads back as the same turns (whole
// seconds, as it was once written, would turn 25 into 20 and 7 into 0).
TEST_F(WealthGoodsOnSampleDataTest, TheInstallationTimeReadsAsTurnsAndReadsBackTheSame) {
    MakeSettlement(0);
    const auto* sample = dynamic_cast<const CWealthGoodMakerBehaviorProperties*>(Maker()->GetProps());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->InstallationWaitTime, 25);
    EXPECT_NE(sample->InstallWealthGoodTL, 0u);
    EXPECT_NE(sample->ReturnWealthGoodTL, 0u);

    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                             "<FrameworkTaskList>TL_WORKER_FRAMEWORK</FrameworkTaskList>\n";
    const std::pair<const char*, int32_t> stored[] = {
        {"<InstallationWaitTime>2500</InstallationWaitTime>", 25},
        {"<InstallationWaitTime>5</InstallationWaitTime>", 0},
        {"<InstallationWaitTime>-300</InstallationWaitTime>", 0},
        {"", 20},
    };
    for (const auto& [member, turns] : stored) {
        EXPECT_EQ(ReadMakerProps(head + member + "\n</root>\n").InstallationWaitTime, turns) << member;
    }
    for (const int32_t turns : {25, 7, 0, 1, 20}) {
        CWealthGoodMakerBehaviorProperties props;
        props.InstallationWaitTime = turns;
        const std::string xml = WriteMakerProps(props, Tw::SerializationModeXml);
        EXPECT_NE(xml.find("<InstallationWaitTime>" + std::to_string(turns * 100) + "</InstallationWaitTime>"),
                  std::string::npos)
            << xml;
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            EXPECT_EQ(ReadMakerProps(WriteMakerProps(props, mode)).InstallationWaitTime, turns) << "mode " << mode;
        }
    }
}

// The banner goes to the bakery and stays there: its wealth-good amount of
// banners rises by the banner's value after the waiting time, and the
// maker lets go of the house.
TEST_F(WealthGoodsOnSampleDataTest, TheBannerMakerInstallsABannerInTheNearestHouse) {
    MakeSettlement(1);
    ASSERT_FALSE(House()->HasWealthGood(s_Banner.GetID()));
    EXPECT_TRUE(Maker()->IsEligible(Entity(m_House)));
    EXPECT_EQ(Maker()->FindBuilding(), m_House);
    int32_t began = -1;
    int32_t done = -1;
    for (int32_t turn = 0; turn < 2000 && done < 0; ++turn) {
        Turns(1);
        const uint32_t at = Entity(m_Maker)->GetAttachedEntityOfType(
            EGL::ATTACHMENT_WEALTH_GOOD_MAKER_INSTALLING_WEALTH_GOOD);
        if (at == m_House && began < 0) began = EGL::GetLogicTurn();
        if (House()->HasWealthGood(s_Banner.GetID())) done = EGL::GetLogicTurn();
    }
    ASSERT_GE(began, 0);
    ASSERT_GE(done, 0);
    // The sample's 25 turns of installing, done in the turn after them.
    EXPECT_EQ(done - began, 26);
    // The banner's value, up to the share one wealth good holds of the need
    // (less the decay of the second that may have passed since).
    const float share = 1.0f / static_cast<float>(EGL::GetLogicPropertiesOrDefaults().GetWealthGoodTypes().size());
    const float decay = EGL::GetLogicPropertiesOrDefaults().GetWealthGoodDecayPerSecond();
    EXPECT_NEAR(House()->GetWealthGoodState(s_Banner.GetID()), std::min(BannerValue(), share) - decay / 2.0f,
                decay / 2.0f + 1e-5f);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(m_Workshop))->GetStoredAmount(s_Banner.GetID()), 0u);
    EXPECT_EQ(Entity(m_Maker)->GetAttachedEntityOfType(EGL::ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING), 0u);
    EXPECT_EQ(Maker()->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount, 0u);
    // A house that holds a banner wants no second one.
    EXPECT_FALSE(Maker()->IsEligible(Entity(m_House)));
}

// A house a maker is on his way to is no target for a second maker; a
// burning or damaged house is none for anybody.
TEST_F(WealthGoodsOnSampleDataTest, AHouseTakesOneMakerAtATimeAndOnlyWhole) {
    MakeSettlement(0);
    const uint32_t other = Make("U_BannerMaker", 5400.0f, 5600.0f);
    ASSERT_NE(other, 0u);
    CWealthGoodMakerBehavior* second = Entity(other)->GetBehavior<CWealthGoodMakerBehavior>();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsEligible(Entity(m_House)));
    Entity(m_Maker)->AttachEntity(EGL::ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING, m_House, 0, 0);
    EXPECT_TRUE(Maker()->IsEligible(Entity(m_House)));
    EXPECT_FALSE(second->IsEligible(Entity(m_House)));
    Entity(m_Maker)->DetachEntity(EGL::ATTACHMENT_WEALTH_GOOD_MAKER_BUILDING, m_House, false);
    EGL::CBuilding* house = EntityAs<EGL::CBuilding>(m_House);
    house->FireSize = 5.0f;
    EXPECT_FALSE(second->IsEligible(house));
    house->FireSize = 0.0f;
    house->Health -= 1;
    EXPECT_FALSE(second->IsEligible(house));
    house->Health += 1;
    House()->SetNeedActive(CBuildingInhabitantAspect::NeedWealth, false);
    EXPECT_FALSE(second->IsEligible(house));
}

// A house that catches fire while the banner is on its way is dropped
// within the second: the maker takes the banner to another house that
// wants one, or, with none left, carries it back into his workshop; still
// in the workshop, he puts it back at once.  No banner is lost.
TEST_F(WealthGoodsOnSampleDataTest, AHouseOnFireIsDroppedForAnotherOrTheBannerGoesBack) {
    struct SCase {
        const char* name;
        bool another;  // a second house wants a banner
        bool inside;   // the fire starts while he is still in his workshop
    };
    const SCase cases[] = {{"another house", true, false}, {"no other house", false, false},
                           {"still in the workshop", false, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeSettlement(1);
        const uint32_t spare = c.another ? Make("B_Bakery", 8000.0f, 4500.0f) : 0;
        if (c.another) {
            ASSERT_NE(spare, 0u);
            EntityAs<EGL::CBuilding>(spare)->GetInhabitantAspect()->SetNeedActive(
                CBuildingInhabitantAspect::NeedWealth, true);
        }
        for (int32_t turn = 0; turn < 400 && (Target() != m_House || Inside() != c.inside); ++turn) Turns(1);
        ASSERT_EQ(Target(), m_House);
        ASSERT_EQ(Inside(), c.inside);
        ASSERT_EQ(Maker()->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).GoodType, s_Banner.GetID());
        EntityAs<EGL::CBuilding>(m_House)->FireSize = 5.0f;
        Turns(10);
        EXPECT_NE(Target(), m_House);
        for (int32_t turn = 0; turn < 2000; ++turn) {
            if (c.another ? House(spare)->HasWealthGood(s_Banner.GetID()) : Banners() == 1) break;
            Turns(1);
        }
        EXPECT_FALSE(House()->HasWealthGood(s_Banner.GetID()));
        EXPECT_EQ(c.another && House(spare)->HasWealthGood(s_Banner.GetID()), c.another);
        EXPECT_EQ(Banners(), c.another ? 0u : 1u);
        EXPECT_EQ(Maker()->GetCarriedGood(EGL::CCivilUnitBehavior::kRightHand).Amount, 0u);
    }
}

// The bakery shows the wealth goods it holds in its four slots, each in the
// good's own (the candle's 1, the banner's 2, the jewels' 3), renewed every
// second; a good whose slot is not one of the four lights none.
TEST_F(WealthGoodsOnSampleDataTest, TheHousesSlotsShowTheWealthGoodsItHolds) {
    MakeSettlement(0);
    auto* slots = Entity(m_House)->GetBehavior<EGL::CSlotBuildingWealth>();
    ASSERT_NE(slots, nullptr);
    const auto lit = [&] {
        EGL::SSlotArgsBuildingWealth args;
        slots->CopyArgs(args);
        return std::vector<bool>(std::begin(args.Slots), std::end(args.Slots));
    };
    const std::vector<uint32_t>& goods = EGL::GetLogicPropertiesOrDefaults().GetWealthGoodTypes();
    ASSERT_EQ(goods.size(), 3u);
    const std::vector<std::vector<bool>> shown = {
        {true, false, false, false}, {false, true, false, false}, {false, false, true, false}};
    for (size_t i = 0; i < goods.size(); ++i) {
        for (const uint32_t good : goods) House()->SetWealthGoodState(good, good == goods[i] ? 0.3f : 0.0f);
        Turns(10);
        EXPECT_EQ(lit(), shown[i]) << i;
    }
    EGL::CGoodProps& jewels = const_cast<EGL::CGoodProps&>(EGL::GetLogicPointers().GoodsProps->GetGoodProps(goods[2]));
    const uint32_t slot = jewels.WealthSlot;
    for (const uint32_t outside : {0u, 5u}) {
        jewels.WealthSlot = outside;
        Turns(10);
        EXPECT_EQ(lit(), std::vector<bool>(4, false)) << outside;
    }
    jewels.WealthSlot = slot;
    Turns(10);
    EXPECT_EQ(lit(), shown[2]);
}

}  // namespace GGlue::SampleData
