/*
 * Creates, hands out and deletes the one process-wide ID manager of entity categories. Creation
 * registers the built-in names first, then reads the file, then locks the manager and publishes
 * it. Until that last step a local owner holds it, so an exception frees it and the accessor stays
 * null.
 */
#include "EGameLogic/Props/EntityCategories.h"

#include <memory>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {

const char* const g_EntityCategoriesFileName = "Config\\EntityCategories.xml";

namespace {

// The position decides the ID: entry 12, "Worker", is category 13. Inserting or reordering names
// would shift the numbers of those behind.
const char* const kBuiltInNames[kBuiltInEntityCategoryCount] = {
    "Cathedrals",         "Marketplace",         "CityBuilding",         "OuterRimBuilding",
    "DoesntAffectCityHeight", "Headquarters",    "Outpost",              "Storehouse",
    "VillageStorehouse",  "Wall",                "CityWallGate",         "ProsperBuilding",
    "Worker",             "Range",               "HeavyWeapon",          "Hero",
    "Leader",             "Military",            "Soldier",              "Melee",
    "Thief",              "BanditsCamp",         "Spouse",               "SpecialBuilding",
    "Fence",              "AttackableSettler",   "GC_Food_Supplier",     "GC_Hygiene_Supplier",
    "GC_Luxury_Supplier", "GC_Medicine_Supplier", "GC_Weapon_Supplier",  "GC_Clothes_Supplier",
    "GC_Entertainment_Supplier",
};

Tw::CIDManager* g_EntityCategories = nullptr;

}  // namespace

const char* GetBuiltInEntityCategoryName(uint32_t number) {
    // Numbers start at 1, so 0 must be refused before 1 is subtracted.
    return number >= 1 && number <= kBuiltInEntityCategoryCount ? kBuiltInNames[number - 1] : nullptr;
}

void RegisterEntityCategoryNames(Tw::CIDManager* manager) {
    if (manager == nullptr) return;
    for (uint32_t number = 1; number <= kBuiltInEntityCategoryCount; ++number) {
        manager->RegisterID(kBuiltInNames[number - 1], number);
    }
}

Tw::CIDManager* CreateEntityCategoriesManager() {
    // Deletes the old manager, so pointers obtained from the accessor earlier are dangling from
    // here on.
    DestroyEntityCategoriesManager();
    auto manager = std::make_unique<Tw::CIDManager>(kEntityCategoriesIDManagerKey, "EntityCategories");
    RegisterEntityCategoryNames(manager.get());
    {
        // The inner scope destroys the reader before the manager is locked.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
            *Tw::GetFileSystemMgr(), g_EntityCategoriesFileName, false, false));
        manager->Serialize(reader.get(), "EntityCategories", "ID");
    }
    manager->Lock();
    g_EntityCategories = manager.release();
    return g_EntityCategories;
}

void DestroyEntityCategoriesManager() {
    // Deleting null does nothing, so a repeated call does no harm.
    delete g_EntityCategories;
    g_EntityCategories = nullptr;
}

Tw::CIDManager* GetEntityCategoriesManager() { return g_EntityCategories; }

}  // namespace EGL
