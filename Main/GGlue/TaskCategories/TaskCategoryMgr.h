#pragma once
// GGlue::CTaskCategoryMgr: reads the task categories
// (Config\TaskCategories.xml) into the logic's task category props, one
// props object per task category ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Props/TaskCategoryProps.h"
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

class CTaskCategoryMgr final : public ITaskCategoryMgr {
public:
    // Creates the task category ID manager (key 0x32491EC5) and publishes it.
    CTaskCategoryMgr();
    CTaskCategoryMgr(const CTaskCategoryMgr&) = delete;
    CTaskCategoryMgr& operator=(const CTaskCategoryMgr&) = delete;
    ~CTaskCategoryMgr() override;

    void Delete() override { delete this; }
    Tw::CIDManager* GetTaskCategoryIDManager() const override { return m_IDManager.get(); }
    EGL::CTaskCategoriesProps* GetTaskCategoriesProps() override { return &m_Props; }
    // Reads the collection "TaskCategories" of "Category" elements (each
    // with a required Logic block); every ID without data gets default props
    // (priority 0).
    void LoadTaskCategories(const Tw::CStr& path) override;
    void SaveTaskCategories(const Tw::CStr& path) override;

    // The manager's member table: Logic, optional.
    void SerializeMembers(Tw::ISerializer& serializer);

private:
    std::unique_ptr<Tw::CIDManager> m_IDManager;
    EGL::CTaskCategoriesProps m_Props;
    std::vector<std::unique_ptr<EGL::CTaskCategoryProps>> m_Reading;
};

// Null when the allocation fails.
ITaskCategoryMgr* CreateTaskCategoryMgr();

Tw::CIDManager* GetTaskCategoryIDManager();

}  // namespace GGlue
