/*
 * Checks how named static ids turn into numbers: an entry joins the list of its kind when
 * constructed, and ResolveAll walks that list against a manager set through SetIDManager or found
 * under the kind's key. Looked-up kinds read the manager's number, while fixed kinds enter their
 * own. The lists and the global ids in them outlive single tests, so a test that sets a manager
 * pointer clears it again. The last tests cover the logic constants, which take ids from such
 * managers and values from an XML file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using Tw::CIDManager;

TEST(StaticID, LookedUpNamesReadTheirNumberOrZero) {
    // Construction alone gives no number: both entries read 0 until a ResolveAll finds a manager
    // that knows their name.
    EGL::CStaticEntityTypeID knight("U_Knight");
    EGL::CStaticEntityTypeID missing("U_NotInTheData");
    EXPECT_EQ(knight.GetID(), 0u);
    EXPECT_EQ(std::string(knight.GetName().c_str()), "U_Knight");

    EGL::CStaticEntityTypeID::SetIDManager(nullptr);
    EGL::CStaticEntityTypeID::GetList().ResolveAll();
    EXPECT_EQ(knight.GetID(), 0u);  // no manager yet

    CIDManager types;
    // Names registered without a number are counted from 1, so U_Settler gets 1 and U_Knight 2,
    // which leaves 0 to mean unresolved.
    types.RegisterID("U_Settler");
    types.RegisterID("U_Knight");
    EGL::CStaticEntityTypeID::SetIDManager(&types);
    EGL::CStaticEntityTypeID::GetList().ResolveAll();
    EXPECT_EQ(knight.GetID(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(knight), 2u);
    EXPECT_EQ(missing.GetID(), 0u);
    // The pointer is shared by the whole kind and types dies with this test, so a later ResolveAll
    // would otherwise use a destroyed manager.
    EGL::CStaticEntityTypeID::SetIDManager(nullptr);
}

TEST(StaticID, EntriesResolveInReverseOrderAndLeaveTheirListWhenDestroyed) {
    CIDManager tasks;
    EGL::CStaticTaskListID::SetIDManager(&tasks);
    EGL::CStaticTaskListID first("TL_FIRST");
    {
        EGL::CStaticTaskListID second("TL_SECOND");
        // A new entry goes in front of the old head and points to it, so the walk runs from the
        // latest constructed to the earliest.
        EXPECT_EQ(EGL::CStaticTaskListID::GetList().GetHead(), &second);
        EXPECT_EQ(second.GetNext(), &first);
    }
    // The destructor of second has put first back at the head; without that the walk below would
    // follow a pointer to a dead stack object.
    EXPECT_EQ(EGL::CStaticTaskListID::GetList().GetHead(), &first);
    tasks.RegisterID("TL_FIRST");
    EGL::CStaticTaskListID::GetList().ResolveAll();  // the destroyed entry is not visited
    EXPECT_EQ(first.GetID(), 1u);
    EGL::CStaticTaskListID::SetIDManager(nullptr);
}

TEST(StaticID, KeyedLookupsNeedTheirManager) {
    EGL::CStaticClimateZoneID::GetList().ResolveAll();
    // The global id is shared by all tests in the process, so this holds only while no earlier
    // test has resolved the list against a manager that knows "Generic".
    EXPECT_EQ(EGL::CLIMATE_ZONE_GENERIC.GetID(), 0u);
    {
        // A manager constructed with a key can be found under it for as long as it lives, so no
        // SetIDManager is needed and the end of the scope takes it away again.
        CIDManager zones(EGL::CStaticClimateZoneID::kIDManagerKey);
        zones.RegisterID("Asia");
        zones.RegisterID("Generic");
        EGL::CStaticClimateZoneID::GetList().ResolveAll();
        EXPECT_EQ(EGL::CLIMATE_ZONE_GENERIC.GetID(), 2u);
    }
    // Without a manager under the key nothing changes.
    EGL::CStaticClimateZoneID::GetList().ResolveAll();
    // The 2 from the scope above is kept: a ResolveAll that finds no manager does not reset
    // numbers to 0.
    EXPECT_EQ(EGL::CLIMATE_ZONE_GENERIC.GetID(), 2u);
}

TEST(StaticID, FixedLootTypesRegisterTheirNumbersAndNoneTakesTheNextFree) {
    CIDManager loot(EGL::CStaticLootID::kIDManagerKey);
    EGL::CStaticLootID::GetList().ResolveAll();
    EXPECT_EQ(loot.GetIDByName("InfoCastle"), 1u);
    EXPECT_EQ(loot.GetIDByName("InfoCathedral"), 2u);
    EXPECT_EQ(loot.GetIDByName("Trigger"), 3u);
    EXPECT_EQ(loot.GetIDByName("Gold"), 4u);
    // None carries 0, which cannot be registered as a number, so the manager gives it 5, one past
    // the highest fixed number 4.
    EXPECT_EQ(loot.GetIDByName("None"), 5u);
    EXPECT_EQ(EGL::LOOT_NONE.GetID(), 0u);  // the static keeps meaning "no loot"
    EXPECT_EQ(EGL::LOOT_GOLD.GetID(), 4u);

    // Resolving again is harmless.
    EXPECT_NO_THROW(EGL::CStaticLootID::GetList().ResolveAll());
    EXPECT_EQ(loot.GetIDByName("None"), 5u);
    // Still five names after two passes: the second one neither adds None again nor moves it to 6.
    EXPECT_EQ(loot.GetNameCount(), 5u);
}

TEST(StaticID, FormationListsAndArmorClasses) {
    CIDManager types(EGL::CStaticFormationTypeID::kIDManagerKey);
    CIDManager styles(EGL::CStaticFormationOrientationStyleID::kIDManagerKey);
    EGL::CStaticFormationTypeID::GetList().ResolveAll();
    EGL::CStaticFormationOrientationStyleID::GetList().ResolveAll();
    EXPECT_EQ(types.GetIDByName("__Dynamic__"), 1u);
    EXPECT_EQ(types.GetIDByName("__Null__"), 2u);
    // As with the loot types, the manager lists the null type under 2 while the global id goes on
    // reading 0.
    EXPECT_EQ(EGL::FORMATION_TYPE_NULL.GetID(), 0u);
    EXPECT_EQ(styles.GetIDByName("OrientationSlot"), 1u);
    EXPECT_EQ(styles.GetIDByName("OrientationFree"), 2u);

    // The caller owns the returned manager. Its names are already in it, with no ResolveAll call
    // here.
    std::unique_ptr<CIDManager> armor(EGL::CreateArmorClassIDManager());
    ASSERT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(EGL::kArmorClassIDManagerKey)), armor.get());
    const char* const names[] = {"ArmorClassNone", "ArmorClassJerkin", "ArmorClassLeather", "ArmorClassIron",
                                 "ArmorClassFortification", "ArmorClassHero", "ArmorClassFur"};
    // The array is in number order and starts at 1, so "ArmorClassHero" at index 5 must have
    // number 6.
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(armor->GetIDByName(names[i]), i + 1) << names[i];
    EXPECT_EQ(EGL::ARMOR_CLASS_HERO.GetID(), 6u);

    std::unique_ptr<CIDManager> empty(EGL::CreateEmptyStaticIDListManager());
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(EGL::kEmptyStaticIDListManagerKey)), empty.get());
    EXPECT_EQ(empty->GetNameCount(), 0u);
}

TEST(StaticID, FixedIDsFailOnConflictsAndLockedManagers) {
    {
        CIDManager abilities(EGL::CStaticHeroAbilityID::kIDManagerKey, "HeroAbility");
        // The local entry joins the global list only for this scope, and it gives ResolveAll a
        // name that the locked manager does not hold yet.
        EGL::CStaticHeroAbilityID ability("AbilityTest", 3);
        abilities.Lock();
        EXPECT_THROW(EGL::CStaticHeroAbilityID::GetList().ResolveAll(), Tw::CIDManagerLockedException);
    }
    {
        CIDManager needs(EGL::CStaticNeedID::kIDManagerKey);
        needs.RegisterID("Other", 2);
        // Number 2 already belongs to "Other", so entering "NeedTest" under it has to throw. The
        // entry is declared after the manager and is therefore destroyed first, which takes it off
        // the list before later tests run.
        EGL::CStaticNeedID need("NeedTest", 2);
        EXPECT_THROW(EGL::CStaticNeedID::GetList().ResolveAll(), Tw::CInvalidIDException);
    }
}

// Every attachment type enters its fixed number; the second registration of
// 133 changes nothing, and the numbers without a type stay free.
TEST(StaticID, AttachmentTypesRegisterTheirFixedNumbers) {
    CIDManager attachments(EGL::CStaticAttachmentTypeID::kIDManagerKey);
    EGL::CStaticAttachmentTypeID::GetList().ResolveAll();
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_LEADER_SOLDIER"), 12u);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_GATHERER_RESOURCE_DOODAD"), 1u);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_BACHLORETTE_AT_FESTIVAL"), 66u);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER"), 133u);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_GEOLOGIST_OBJECT"), 159u);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_BUILDING_CRUSHEFFECT"), 0x10001u);
    EXPECT_STREQ(attachments.GetName(0x20001).c_str(), "ATTACHMENT_FIRE_BURNING_ENTITY");
    EXPECT_STREQ(attachments.GetName(0x20003).c_str(), "ATTACHMENT_ENTTIY_UNDER_BEE_ATTACK");
    EXPECT_EQ(attachments.GetNameCount(), EGL::kAttachmentTypeCount);
    // Gaps inside the range, the number after the last low one (159) and the one after 0x10001
    // must all be unused, so a type added by mistake shows up here.
    for (uint32_t free : {64u, 76u, 87u, 88u, 90u, 91u, 92u, 93u, 134u, 160u, 0x10002u}) {
        EXPECT_FALSE(attachments.IsValidID(free)) << free;
    }
    // The numbers code uses are those of the manager.
    EXPECT_EQ(EGL::ATTACHMENT_LEADER_SOLDIER, 12);
    EXPECT_EQ(EGL::ATTACHMENT_ENTTIY_IS_BEE_ATTACK_TARGET, 0x20002);
    EXPECT_EQ(attachments.GetIDByName("ATTACHMENT_SETTLER_BUILDING_TO_LEAVE"),
              static_cast<uint32_t>(EGL::ATTACHMENT_SETTLER_BUILDING_TO_LEAVE));
    // A name that is already registered under the same number is accepted, so a repeated pass
    // neither throws nor changes the count.
    EXPECT_NO_THROW(EGL::CStaticAttachmentTypeID::GetList().ResolveAll());
    EXPECT_EQ(attachments.GetNameCount(), EGL::kAttachmentTypeCount);
}

// ---------------------------------------------------------------------------
// Logic constants

class LogicConstantsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test reads constants
    // without the mounted folder.
    void SetUp() override { ASSERT_TRUE(m_Files.MountDirectory(m_Disk.Path().c_str(), false, {})); }

    // Declared before m_Files so that it is destroyed after it: the folder must outlast the file
    // system that mounts it.
    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
};

TEST_F(LogicConstantsTest, DefaultsWithoutFileAndNamesLookedUpWithoutRegistering) {
    CIDManager types(EGL::kEntityTypesIDManagerKey);
    types.RegisterID("U_Geologist");
    types.RegisterID("B_Cistern");
    CIDManager zones(EGL::CStaticClimateZoneID::kIDManagerKey);
    zones.RegisterID("Generic");
    zones.RegisterID("Asia");

    EGL::CLogicConstantsEx1 constants;
    constants.InitLogicConstants(m_Files);
    EXPECT_EQ(constants.GeologistEntityType, 1u);
    EXPECT_EQ(constants.CisternEntityType, 2u);
    // The type manager exists but lacks the knight's name, which reads as 0 just like a missing
    // manager does.
    EXPECT_EQ(constants.KnightEntityType, 0u);
    EXPECT_EQ(constants.GeologistWorkTaskList, 0u);  // no task-list manager
    EXPECT_EQ(constants.ClimateZone, 2u);
    EXPECT_EQ(types.GetNameCount(), 2u);
    EXPECT_TRUE(constants.NewWaterConsumptionSemantics);
    EXPECT_FLOAT_EQ(constants.GeologistRefillMineMin, 0.7f);
    EXPECT_FLOAT_EQ(constants.GeologistRefillMineMax, 1.0f);
    EXPECT_EQ(constants.GeologistRefillMineBaseCost, 500u);
    EXPECT_EQ(constants.GeologistRefillWellCost, 200u);
    EXPECT_EQ(constants.WellFertileGroundMaxAmount, 100u);
    EXPECT_EQ(constants.WellNonFertileGroundMaxAmount, 50u);
    EXPECT_FLOAT_EQ(constants.DeredoDadezEvidevar, 1.3f);
}

TEST_F(LogicConstantsTest, FileValuesAreReadAndTheRefillBoundsClamped) {
    struct Case {
        const char* min;
        const char* max;
        float expectedMin;
        float expectedMax;
    };
    // The expected values fit a maximum limited to 0..1 first and a minimum then limited to
    // 0..maximum. "1.4" with "0.5" gives 0.5 and 0.5, and "-0.5" with "2" gives 0 and 1. A bound
    // that is not a number becomes 0, so "0.3" with "-nan" pulls the minimum down to 0 too.
    const Case cases[] = {
        {"1.4", "0.5", 0.5f, 0.5f},
        {"-0.5", "2", 0.0f, 1.0f},
        {"0.2", "0.3", 0.2f, 0.3f},
        {"0.9", "0.4", 0.4f, 0.4f},
        {"nan", "nan", 0.0f, 0.0f},
        {"0.3", "-nan", 0.0f, 0.0f},
        {"nan", "0.8", 0.0f, 0.8f},
    };
    for (const Case& c : cases) {
        m_Disk.Write("config/logicex1.xml",
                     std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Logic>\n") +
                         "<GeologistRefillMineMin>" + c.min + "</GeologistRefillMineMin>\n" +
                         "<GeologistRefillMineMax>" + c.max + "</GeologistRefillMineMax>\n" +
                         "<GeologistRefillWellCost>250</GeologistRefillWellCost>\n" +
                         "<NewWaterConsumptionSemantics>false</NewWaterConsumptionSemantics>\n</Logic>\n");
        // A new object for each case, so that no value read in the round before can hide a failed
        // read.
        EGL::CLogicConstantsEx1 constants;
        constants.InitLogicConstants(m_Files);
        EXPECT_FLOAT_EQ(constants.GeologistRefillMineMin, c.expectedMin) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(constants.GeologistRefillMineMax, c.expectedMax) << c.min << " " << c.max;
        EXPECT_EQ(constants.GeologistRefillWellCost, 250u);
        // This element is missing from the file, so the default must survive next to values that
        // were read.
        EXPECT_EQ(constants.GeologistRefillMineBaseCost, 500u);
        EXPECT_FALSE(constants.NewWaterConsumptionSemantics);
    }
}

TEST(LogicConstants, ProcessWideObject) {
    EXPECT_EQ(EGL::GetLogicConstantsEx1(), nullptr);
    EGL::CLogicConstantsEx1* constants = EGL::CreateLogicConstantsEx1();
    EXPECT_EQ(EGL::GetLogicConstantsEx1(), constants);
    EXPECT_EQ(constants->GeologistRefillWellCost, 200u);
    EGL::DestroyLogicConstantsEx1();
    // Destroying also clears the global pointer; the local constants pointer is dangling from here
    // on.
    EXPECT_EQ(EGL::GetLogicConstantsEx1(), nullptr);
}

}  // namespace
