#pragma once
// GGlue::CTaskCategoryMgr: reads the task categories
// (Config\TaskCategories.xml) into the logic's task category props, one
// props object per task category ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Props/TaskCategoryProps.h"
#include "GGlue/Loading/SingleTableMgr.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kTaskCategoriesIDManagerKey = 0x32491EC5u;

extern const char* const g_TaskCategoriesFileName;  // "Config\TaskCategories.xml"

class ITaskCategoryMgr {
public:
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetTaskCategoryIDManager() const = 0;
    virtual EGL::CTaskCategoriesProps* GetTaskCategoriesProps() = 0;
    virtual void LoadTaskCategories(const Tw::CStr& path) = 0;
    virtual ~ITaskCategoryMgr() = default;
    // Writes the manager-wide block and every task category (with its number)
    // as a complete file; the file that was there is replaced only once the
    // new one is complete.
    virtual void SaveTaskCategories(const Tw::CStr& path) = 0;
};

struct STaskCategoriesTraits {
    static constexpr uint32_t kIDManagerKey = kTaskCategoriesIDManagerKey;
    static constexpr const char* kCollection = "TaskCategories";
    static constexpr const char* kElement = "Category";
    static std::vector<EGL::CTaskCategoryProps*>& Items(EGL::CTaskCategoriesProps& props) {
        return props.GetTaskCategories();
    }
    static Tw::CIDManager*& PublishedIDManager();
};

class CTaskCategoryMgr final
    : public TSingleTableMgr<ITaskCategoryMgr, EGL::CTaskCategoriesProps, EGL::CTaskCategoryProps, STaskCategoriesTraits> {
public:
    Tw::CIDManager* GetTaskCategoryIDManager() const override { return IDManager(); }
    EGL::CTaskCategoriesProps* GetTaskCategoriesProps() override { return &GetProps(); }
    // Missing task categories get default props (priority 0).
    void LoadTaskCategories(const Tw::CStr& path) override { Load(path); }
    void SaveTaskCategories(const Tw::CStr& path) override { Save(path); }
};

// Null when the allocation fails.
ITaskCategoryMgr* CreateTaskCategoryMgr();

Tw::CIDManager* GetTaskCategoryIDManager();

}  // namespace GGlue
