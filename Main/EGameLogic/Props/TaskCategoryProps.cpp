/*
 * Serializes a task category's priority and looks up categories by ID, falling back to a shared
 * default so that callers always get a usable reference.
 */
#include "EGameLogic/Props/TaskCategoryProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(CTaskCategoryProps, CTaskCategoryProps::kClassId);

Tw::CMemberTable& TaskCategoryTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTaskCategoryProps, Priority), "Priority", 0);
    });
    return table;
}

// The table has no entries because the category list is filled through GetTaskCategories, not by
// serialization.
Tw::CMemberTable& TaskCategoriesTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CTaskCategoryProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TaskCategoryTable().Serialize(serializer, this);
}

void CTaskCategoriesProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TaskCategoriesTable().Serialize(serializer, this);
}

const CTaskCategoryProps& CTaskCategoriesProps::GetTaskCategoryProps(uint32_t category) const {
    static const CTaskCategoryProps s_Default;
    // The list holds pointers, so a slot within range can still be null; both that and an ID past
    // the end yield the default.
    if (category < m_TaskCategories.size() && m_TaskCategories[category] != nullptr) {
        return *m_TaskCategories[category];
    }
    return s_Default;
}

}  // namespace EGL
