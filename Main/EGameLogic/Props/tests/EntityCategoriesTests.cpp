/*
 * Checks how the entity category manager is built from a fixed table of 33 names plus the entries
 * of Config/EntityCategories.xml. The fixture mounts a temporary folder as the file system, tests
 * write the file into it, and CreateEntityCategoriesManager then reads it and publishes one shared
 * manager. The tests follow its numbering, its lock and the messages of failed loads. Because that
 * manager is global, it is destroyed after each fixture test; the last test works on a local
 * manager instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

class EntityCategoriesTest : public ::testing::Test {
protected:
    // Mounted before any file is written, so files written later must still be found. A failed
    // mount ends the test before its body runs.
    void SetUp() override { ASSERT_TRUE(m_Files.MountDirectory(m_Disk.Path().c_str(), false, {})); }
    void TearDown() override { EGL::DestroyEntityCategoriesManager(); }

    // The items are pasted in unchecked, which lets a test pass broken XML on to the parser.
    void WriteFile(const std::string& items) {
        m_Disk.Write("Config/EntityCategories.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<EntityCategories>\n" + items +
                         "</EntityCategories>\n");
    }

    Tw::Testing::CTempFolder m_Disk;
    Tw::CFileSystemMgr m_Files;
};

TEST_F(EntityCategoriesTest, BuiltInsKeepTheirNumbersAndRepeatingThemIsHarmless) {
    // Thief is already number 21 and Cathedrals number 1, so neither entry adds a name and the
    // count stays 33.
    WriteFile("<ID>Thief</ID>\n<ID Value=\"1\">Cathedrals</ID>\n");
    Tw::CIDManager* manager = EGL::CreateEntityCategoriesManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(EGL::GetEntityCategoriesManager(), manager);
    EXPECT_EQ(Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(EGL::kEntityCategoriesIDManagerKey)), manager);
    EXPECT_EQ(std::string(manager->GetManagerName().c_str()), "EntityCategories");
    EXPECT_TRUE(manager->IsLocked());
    EXPECT_EQ(manager->GetNameCount(), 33u);

    const char* const table[] = {
        "Cathedrals", "Marketplace", "CityBuilding", "OuterRimBuilding", "DoesntAffectCityHeight", "Headquarters",
        "Outpost", "Storehouse", "VillageStorehouse", "Wall", "CityWallGate", "ProsperBuilding", "Worker", "Range",
        "HeavyWeapon", "Hero", "Leader", "Military", "Soldier", "Melee", "Thief", "BanditsCamp", "Spouse",
        "SpecialBuilding", "Fence", "AttackableSettler", "GC_Food_Supplier", "GC_Hygiene_Supplier",
        "GC_Luxury_Supplier", "GC_Medicine_Supplier", "GC_Weapon_Supplier", "GC_Clothes_Supplier",
        "GC_Entertainment_Supplier"};
    // IDs start at 1, so table index 0 is ID 1 and index 32 is ID 33; 0 and 34 lie just outside.
    for (uint32_t i = 0; i < 33; ++i) {
        EXPECT_EQ(manager->GetIDByName(table[i]), i + 1) << table[i];
        EXPECT_STREQ(EGL::GetBuiltInEntityCategoryName(i + 1), table[i]);
    }
    EXPECT_EQ(EGL::GetBuiltInEntityCategoryName(0), nullptr);
    EXPECT_EQ(EGL::GetBuiltInEntityCategoryName(34), nullptr);
}

TEST_F(EntityCategoriesTest, NewNamesFollowAndTheLockRefusesMore) {
    // Names without a value continue after the last built-in: 34, then 35. An explicit value may
    // leave a gap.
    WriteFile("<ID>Tree</ID>\n<ID>Animal</ID>\n<ID Value=\"60\">Ornament</ID>\n");
    Tw::CIDManager* manager = EGL::CreateEntityCategoriesManager();
    EXPECT_EQ(manager->GetIDByName("Tree"), 34u);
    EXPECT_EQ(manager->GetIDByName("Animal"), 35u);
    EXPECT_EQ(manager->GetIDByName("Ornament"), 60u);
    EXPECT_EQ(manager->RegisterID("Tree"), 34u);  // known names are still answered
    const std::string message = Tw::Testing::MessageOf([&] { manager->RegisterID("Fish"); });
    EXPECT_NE(message.find("EntityCategories"), std::string::npos) << message;
    EXPECT_THROW(manager->RegisterID("Fish"), Tw::CIDManagerLockedException);

    EGL::CStaticEntityCategoryID animal("Animal");
    EGL::CStaticEntityCategoryID unknown("NotACategory");
    // Resolving looks both names up; the unknown one ends as 0 and does not throw, unlike
    // RegisterID on the locked manager.
    EGL::CStaticEntityCategoryID::GetList().ResolveAll();
    EXPECT_EQ(animal.GetID(), 35u);
    EXPECT_EQ(unknown.GetID(), 0u);
}

TEST_F(EntityCategoriesTest, FileErrorsLeaveNoManager) {
    struct Case {
        const char* items;  // null: no file
        const char* part;   // expected in the message
    };
    // Thief is 21, not 5, and 3 already belongs to CityBuilding.
    const Case cases[] = {
        {nullptr, "not found"},
        {"<ID Value=\"5\">Thief</ID>\n", "Thief"},    // a built-in with another number
        {"<ID Value=\"3\">NewOne</ID>\n", "NewOne"},  // a number that is taken
        {"<ID>Broken</ID\n", "EntityCategories"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, otherwise the case without a file would find an old
        // one.
        std::filesystem::remove_all(m_Disk / "Config");
        if (c.items != nullptr) WriteFile(c.items);
        const std::string message = Tw::Testing::MessageOf([] { EGL::CreateEntityCategoriesManager(); });
        EXPECT_NE(message.find(c.part), std::string::npos) << message;
        EXPECT_EQ(EGL::GetEntityCategoriesManager(), nullptr);
    }
}

// A null manager is tolerated. Registering the names does not lock the manager; the lock seen
// above comes with CreateEntityCategoriesManager.
TEST(EntityCategories, RegisterNamesWithoutAManagerDoesNothing) {
    EGL::RegisterEntityCategoryNames(nullptr);
    Tw::CIDManager manager;
    EGL::RegisterEntityCategoryNames(&manager);
    EXPECT_EQ(manager.GetIDByName("GC_Entertainment_Supplier"), 33u);
    EXPECT_FALSE(manager.IsLocked());
}

}  // namespace
