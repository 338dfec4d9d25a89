#pragma once
// Entity categories: the ID manager "EntityCategories" (key 0x6C908ECD)
// with 33 built-in categories of fixed numbers, further names from
// "Config\EntityCategories.xml", locked once the file is read.

#include <cstdint>

namespace Tw {
class CIDManager;
}

namespace EGL {

constexpr uint32_t kEntityCategoriesIDManagerKey = 0x6C908ECDu;
constexpr uint32_t kBuiltInEntityCategoryCount = 33;
extern const char* const g_EntityCategoriesFileName;  // "Config\EntityCategories.xml"

// The built-in name of category number (1 to 33), or null.
const char* GetBuiltInEntityCategoryName(uint32_t number);

// Registers the 33 built-in names with their numbers, 1 to 33 in order; does
// nothing without a manager.
void RegisterEntityCategoryNames(Tw::CIDManager* manager);

// Creates the manager, registers the built-ins, reads the file's collection
// "EntityCategories" of "ID" items through the file-system manager, locks the
// manager and keeps it in the process-wide accessor.  A previous manager of
// the accessor is deleted first.  Throws on a missing or malformed file or an
// ID conflict (the accessor is then left empty).
Tw::CIDManager* CreateEntityCategoriesManager();
// Deletes the manager of the accessor and clears it.
void DestroyEntityCategoriesManager();
Tw::CIDManager* GetEntityCategoriesManager();

}  // namespace EGL
