/*
 * Writes small festival files into a test data folder, loads them through the props manager and
 * checks what the props then answer. The fixture registers goods and entity types in a fixed
 * order, so the tests can compare against plain ID numbers. The cases cover defaults, level
 * lookups that fall back to the last entry, repeated loads, a round trip through the XML writer,
 * and the errors for unknown names and missing files. Names in a file become IDs while it is read,
 * so the ID managers must exist before a load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "EGameLogic/Props/Festivals.h"
#include "GGlue/Festivals/FestivalsPropsMgr.h"
#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

class FestivalsTest : public ::testing::Test {
protected:
    // IDs count up from 1 in order of registration: G_Gold is good 1 and G_Bread good 2, while
    // U_Bride is entity type 1 and D_Table entity type 2. The numbers expected below depend on
    // this order.
    void SetUp() override {
        m_Goods->RegisterID("G_Gold");
        m_Goods->RegisterID("G_Bread");
        m_EntityTypes->RegisterID("U_Bride");
        m_EntityTypes->RegisterID("D_Table");
    }

    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_Goods = MakeIDManager(EGL::kGoodsIDManagerKey);
    std::unique_ptr<Tw::CIDManager> m_EntityTypes = MakeIDManager(0x68D5322Du);
    std::unique_ptr<Tw::CIDManager> m_EffectTypes = MakeIDManager(0x94849E7Du);
    // Declared last, so it is destroyed before the ID managers that its loads use.
    std::unique_ptr<IFestivalsPropsMgr> m_Manager{CreateFestivalsPropsMgr()};
};

TEST_F(FestivalsTest, DefaultsBeforeAndWithoutFestivals) {
    // The reference is taken before the load and still used after it, which works because the
    // manager fills the same props object each time.
    const EGL::CFestivalsProperties& all = *m_Manager->GetFestivalsProps();
    EXPECT_EQ(all.FestivalIntervalInMonths, 12u);
    EXPECT_FLOAT_EQ(all.MinimalBachloretteDistance, 300.0f);
    EXPECT_EQ(all.MinNumberOfSpectatorsPerEntertainer, 4u);
    EXPECT_EQ(all.MaxNumberOfSpectatorsPerEntertainer, 6u);
    EXPECT_FLOAT_EQ(all.DancingCoupleKeepOutRange, 150.0f);
    EXPECT_FLOAT_EQ(all.FestivalRadius, 1000.0f);
    EXPECT_FLOAT_EQ(all.FestivalAlmostOverFactor, 0.9f);

    // A file without "Festivals" keeps the defaults it does not name.
    m_Data.WriteXml("Config\\Festivals.xml", "<root><FestivalRadius>1500</FestivalRadius></root>");
    m_Manager->LoadFestivals(g_FestivalsFileName);
    EXPECT_EQ(all.GetFestivalCount(), 0u);
    // The one value the file names has changed from 1000 to 1500, while the range below still has
    // its default.
    EXPECT_FLOAT_EQ(all.FestivalRadius, 1500.0f);
    EXPECT_FLOAT_EQ(all.TableKeepOutRange, 300.0f);
    EXPECT_EQ(all.GoldPerCitySettler, 0);

    // Any index answers the shared default festival.
    const EGL::CFestivalProperties& festival = all.GetFestival(0);
    // Compares addresses, not values: with no festivals read, indexes 0 and 7 must both give the
    // very same object.
    EXPECT_EQ(&festival, &all.GetFestival(7));
    EXPECT_FLOAT_EQ(festival.BachloretteToBachlorRatio, 1.0f);
    EXPECT_FLOAT_EQ(festival.TurnBachloretteIntoSpouseProbability, 0.5f);
    EXPECT_EQ(festival.DurationInSeconds, 120u);
    EXPECT_FALSE(festival.IgnoresFestivalInterval);
    EXPECT_TRUE(festival.CostDependsOnCitySettlers);
    // With no limits listed, each level asked for gets 10.
    EXPECT_EQ(festival.GetParticipantLimit(0), 10u);
    EXPECT_EQ(festival.GetParticipantLimit(3), 10u);
    EXPECT_TRUE(festival.GetCostsForUpgradeLevel(2).IsEmpty());
}

TEST_F(FestivalsTest, FestivalsAreReadWithLevelValuesThatFallToTheLastEntry) {
    // The second Table and the second Festival are left empty on purpose: an empty element still
    // counts as an entry, but its members keep their defaults. The costs list has one good for
    // level 0 and two for level 1, so the levels can be told apart by count.
    m_Data.WriteXml(
        "Config\\Festivals.xml",
        "<root><GoldPerCitySettler>-2</GoldPerCitySettler><Festivals><Festival>"
        "<DurationInSeconds>90</DurationInSeconds><IgnoresFestivalInterval>true</IgnoresFestivalInterval>"
        "<Bachlorettes><Bachlorette><EntityType>U_Bride</EntityType><Probability>0.75</Probability></Bachlorette>"
        "</Bachlorettes>"
        "<Tables><Table><EntityType>D_Table</EntityType><EffectOnCreation>E_Smoke</EffectOnCreation><OfferedGoods>"
        "<GoodAmount><GoodType>G_Bread</GoodType><Amount>4</Amount></GoodAmount></OfferedGoods></Table>"
        "<Table/></Tables>"
        "<Effects><Effect><EffectType>E_Confetti</EffectType><Offset>3</Offset></Effect></Effects>"
        "<Decors><Decor><EntityType>D_Table</EntityType><Orientation>1.5</Orientation>"
        "<Position><X>100</X><Y>-50</Y></Position></Decor></Decors>"
        "<ParticipantLimits><ParticipantLimit>8</ParticipantLimit><ParticipantLimit>12</ParticipantLimit>"
        "</ParticipantLimits>"
        "<Costs><Cost><GoodAmount><GoodType>G_Gold</GoodType><Amount>100</Amount></GoodAmount></Cost>"
        "<Cost><GoodAmount><GoodType>G_Gold</GoodType><Amount>200</Amount></GoodAmount>"
        "<GoodAmount><GoodType>G_Bread</GoodType><Amount>5</Amount></GoodAmount></Cost></Costs>"
        "</Festival><Festival/></Festivals></root>");
    m_Manager->LoadFestivals(g_FestivalsFileName);
    const EGL::CFestivalsProperties& all = *m_Manager->GetFestivalsProps();
    // A negative amount must survive, so the member has to stay signed.
    EXPECT_EQ(all.GoldPerCitySettler, -2);
    ASSERT_EQ(all.GetFestivalCount(), 2u);

    const EGL::CFestivalProperties& festival = all.GetFestival(0);
    EXPECT_EQ(festival.DurationInSeconds, 90u);
    EXPECT_TRUE(festival.IgnoresFestivalInterval);
    EXPECT_EQ(festival.GetBachlorette(0).EntityType, 1u);
    EXPECT_FLOAT_EQ(festival.GetBachlorette(0).Probability, 0.75f);
    ASSERT_EQ(festival.Tables.size(), 2u);
    EXPECT_EQ(festival.GetTable(0).EntityType, 2u);
    // The fixture registers no effect types, so the expected ID is looked up after the load
    // instead of being written as a number.
    EXPECT_EQ(festival.GetTable(0).EffectOnCreation, m_EffectTypes->GetIDByName("E_Smoke"));
    // Good 2 is G_Bread and 4 is the amount from the file.
    EXPECT_EQ(festival.GetTable(0).OfferedGoods.GetAt(0), EGL::CGoodAmount(2, 4));
    EXPECT_TRUE(festival.GetTable(1).OfferedGoods.IsEmpty());
    // Beyond the two tables: the shared default table.
    EXPECT_EQ(&festival.GetTable(3), &festival.GetTable(2));
    EXPECT_TRUE(festival.GetTable(3).OfferedGoods.IsEmpty());
    EXPECT_EQ(festival.GetTable(3).EntityType, 0u);
    EXPECT_EQ(festival.GetEffect(0).Offset, 3u);
    EXPECT_EQ(festival.GetEffect(0).EffectType, m_EffectTypes->GetIDByName("E_Confetti"));
    EXPECT_FLOAT_EQ(festival.GetDecor(0).Orientation, 1.5f);
    EXPECT_EQ(festival.GetDecor(0).Position, EGL::C2DVector(100.0f, -50.0f));
    // Only one decor was read, so index 1 answers with a default whose entity type is 0.
    EXPECT_EQ(festival.GetDecor(1).EntityType, 0u);

    EXPECT_EQ(festival.GetParticipantLimit(0), 8u);
    EXPECT_EQ(festival.GetParticipantLimit(1), 12u);
    // The file lists the limits 8 and 12. Levels 0 and 1 take their own entry, and level 5 lies
    // past the end, so it takes the last one, 12.
    EXPECT_EQ(festival.GetParticipantLimit(5), 12u);
    EXPECT_EQ(festival.GetCostsForUpgradeLevel(0).GetAt(0).Amount, 100u);
    EXPECT_EQ(festival.GetCostsForUpgradeLevel(1).GetCount(), 2u);
    // The same address shows that level 5 is answered with the entry of level 1 itself, not with
    // an equal copy.
    EXPECT_EQ(&festival.GetCostsForUpgradeLevel(5), &festival.GetCostsForUpgradeLevel(1));
    // The empty second festival has no limits of its own and does not inherit those of the first,
    // so it answers 10.
    EXPECT_EQ(all.GetFestival(1).GetParticipantLimit(0), 10u);

    // Reading again replaces the lists instead of adding to them.
    m_Manager->LoadFestivals(g_FestivalsFileName);
    // Appending would have given 4 festivals here, and 4 tables below.
    EXPECT_EQ(all.GetFestivalCount(), 2u);
    EXPECT_EQ(all.GetFestival(0).Tables.size(), 2u);
}

TEST_F(FestivalsTest, WrittenFestivalsReadBackTheSame) {
    EGL::CFestivalsProperties written;
    // Differs from the default of 12, so the check after reading cannot pass on an untouched
    // default.
    written.FestivalIntervalInMonths = 6;
    EGL::CFestivalProperties festival;
    festival.ParticipantLimits = {3, 4};
    festival.Costs.resize(1);
    // Goods 1 and 2 are the fixture's G_Gold and G_Bread. The writer and the reader share these ID
    // managers, so the numbers must come back unchanged.
    festival.Costs[0].Amounts.push_back(EGL::CGoodAmount(1, 50));
    festival.Tables.resize(1);
    festival.Tables[0].OfferedGoods.Amounts.push_back(EGL::CGoodAmount(2, 7));
    festival.Decors.resize(1);
    festival.Decors[0].Position = EGL::C2DVector(5.0f, 6.0f);
    written.Festivals.push_back(festival);
    // The folder is made by hand because this test writes straight to disk instead of going
    // through WriteXml.
    std::filesystem::create_directories(m_Data.DiskPath("config"));
    SaveXmlFile(m_Data.DiskPath("config/festivals.xml").c_str(), [&](Tw::ISerializer& writer) {
        // The block has to be called "root", since that is the block LoadFestivals reads the
        // object from.
        writer.BeginOfBlock("root", 1, 1, 0);
        written.Serialize(&writer, 1);
        writer.EndOfBlock();
    });

    // Loads by the usual name, with capitals and a backslash, although the file was written under
    // a lower-case path with a slash.
    m_Manager->LoadFestivals(g_FestivalsFileName);
    const EGL::CFestivalsProperties& read = *m_Manager->GetFestivalsProps();
    EXPECT_EQ(read.FestivalIntervalInMonths, 6u);
    ASSERT_EQ(read.GetFestivalCount(), 1u);
    EXPECT_EQ(read.GetFestival(0).ParticipantLimits, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(read.GetFestival(0).GetCostsForUpgradeLevel(0).GetAt(0), EGL::CGoodAmount(1, 50));
    EXPECT_EQ(read.GetFestival(0).GetTable(0).OfferedGoods.GetAt(0), EGL::CGoodAmount(2, 7));
    EXPECT_EQ(read.GetFestival(0).GetDecor(0).Position, EGL::C2DVector(5.0f, 6.0f));
}

TEST_F(FestivalsTest, LockedEntityTypesRefuseUnknownGuestTypes) {
    // While unlocked, a manager takes in new names as they are read. Once it is locked, a name
    // such as U_Stranger has to be an error.
    m_EntityTypes->Lock();
    m_Data.WriteXml("Config\\Festivals.xml",
                    "<root><Festivals><Festival><Bachlorettes><Bachlorette><EntityType>U_Stranger</EntityType>"
                    "</Bachlorette></Bachlorettes></Festival></Festivals></root>");
    // Looks for part of the message only, so the text around it may change.
    EXPECT_NE(MessageOf([&] { m_Manager->LoadFestivals(g_FestivalsFileName); }).find("Unknown name \"U_Stranger\" for EntityType"),
              std::string::npos);
    m_Data.Write("Config\\Festivals.xml", "");
    // Checks only that the load throws, not what the message says.
    EXPECT_NE(MessageOf([&] { m_Manager->LoadFestivals("Config\\Missing.xml"); }), "<no exception>");
}

}  // namespace
