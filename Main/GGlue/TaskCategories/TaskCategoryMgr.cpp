/*
 * Supplies the task category file name, the one slot that publishes the ID manager, and the free
 * functions that create a manager and read that slot.
 */
#include "GGlue/TaskCategories/TaskCategoryMgr.h"

#include <new>

namespace GGlue {

const char* const g_TaskCategoriesFileName = "Config\\TaskCategories.xml";

Tw::CIDManager*& STaskCategoriesTraits::PublishedIDManager() {
    static Tw::CIDManager* published = nullptr;
    return published;
}

ITaskCategoryMgr* CreateTaskCategoryMgr() { return new (std::nothrow) CTaskCategoryMgr(); }

Tw::CIDManager* GetTaskCategoryIDManager() { return STaskCategoriesTraits::PublishedIDManager(); }

}  // namespace GGlue
