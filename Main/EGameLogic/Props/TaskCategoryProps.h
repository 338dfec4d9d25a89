#pragma once
// Task categories (Config\TaskCategories.xml): the priority of each category
// of task lists.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CTaskCategoryProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xBA5056A5u;

    int32_t Priority = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: Priority, required.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

// All task categories by ID; the props objects belong to the task category
// manager.  No serialized members.
class CTaskCategoriesProps {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetIDManager() const { return m_IDManager; }
    void SetIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props of a category; a shared default (priority 0) for an ID
    // beyond the list.
    const CTaskCategoryProps& GetTaskCategoryProps(uint32_t category) const;
    std::vector<CTaskCategoryProps*>& GetTaskCategories() { return m_TaskCategories; }
    const std::vector<CTaskCategoryProps*>& GetTaskCategories() const { return m_TaskCategories; }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CTaskCategoryProps*> m_TaskCategories;
};

}  // namespace EGL
