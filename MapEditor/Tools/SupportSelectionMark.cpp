/*
 * Holds the identifiers of the selected entities in an ordered set and hands them to the display's
 * selection list. Changing calls touch only the set and raise a changed flag;
 * UpdateSelectionDisplay later lowers the flag and sends the whole list, so many changes between
 * two calls cost one refresh. The flag starts raised, so the first update sends the list even when
 * it is empty.
 */
#include "MapEditor/Tools/SupportSelectionMark.h"

#include <iterator>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/Entity.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"

namespace {

class CDisplaySelection final : public ISelectionDisplay {
public:
    // A set render flag switches its pass off, but for the invisible
    // objects, which it switches on.
    bool DrawsObjects() const override {
        const ED::CRenderSettingsEx* settings = Settings();
        return settings == nullptr || !settings->IsFlagSet(ED::RenderFlagObjects);
    }
    bool DrawsInvisibleObjects() const override {
        const ED::CRenderSettingsEx* settings = Settings();
        return settings != nullptr && settings->IsFlagSet(ED::RenderFlagInvisibleObjects);
    }
    void ShowSelection(const std::vector<uint32_t>& ids) override {
        ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        ED::CSelectionList* list = logic != nullptr ? logic->SelectionLists[0].get() : nullptr;
        if (list == nullptr) return;
        list->Clear();
        for (const uint32_t id : ids) list->Add(id);
    }

private:
    static const ED::CRenderSettingsEx* Settings() {
        const ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
        return base != nullptr ? base->RenderSettings.get() : nullptr;
    }
};

}  // namespace

ISelectionDisplay& GetDisplaySelection() {
    static CDisplaySelection display;
    return display;
}

// The checks run from existence and type through drawing state to the category filter. A refused
// entity leaves both the set and the changed flag alone, so adding a selected one again causes no
// refresh.
bool CSupport_SelectionMark::Add(uint32_t id) {
    EGL::IEntitiesEditing* entities = EditedEntities();
    const EGL::CEntity* entity = entities != nullptr && id != 0 ? entities->GetEntity(id) : nullptr;
    if (entity == nullptr || !GetEntityTypeEditorData(entity->EntityType).ShowInTree) return false;
    if (!(entity->IsVisible() ? Display().DrawsObjects() : Display().DrawsInvisibleObjects())) return false;
    if (Contains(id) || !PassesCategoryFilter(id)) return false;
    m_Selected.insert(id);
    m_Changed = true;
    return true;
}

bool CSupport_SelectionMark::Remove(uint32_t id) {
    m_Changed = true;
    return m_Selected.erase(id) != 0;
}

void CSupport_SelectionMark::Clear() {
    m_Selected.clear();
    m_Changed = true;
}

uint32_t CSupport_SelectionMark::GetAt(uint32_t index) const {
    if (index >= m_Selected.size()) return 0;
    // Set iterators step one element at a time, so this walks from the start. To visit the whole
    // selection, CopySelectionTo does it in a single pass.
    return *std::next(m_Selected.begin(), static_cast<std::ptrdiff_t>(index));
}

bool CSupport_SelectionMark::PassesCategoryFilter(uint32_t id) const {
    // A filter of 0 answers before the entity is looked at.
    return m_CategoryFilter != 0 && IsEntityInAccessCategories(id, m_CategoryFilter);
}

void CSupport_SelectionMark::SetCategoryFilter(uint32_t mask) {
    m_CategoryFilter = mask;
    // The loop walks a copy because Remove erases from m_Selected, which would invalidate an
    // iterator standing on the erased element.
    const std::vector<uint32_t> selected(m_Selected.begin(), m_Selected.end());
    for (const uint32_t id : selected) {
        if (!PassesCategoryFilter(id)) Remove(id);
    }
}

uint32_t CSupport_SelectionMark::CopySelectionTo(std::vector<uint32_t>& ids) const {
    ids.assign(m_Selected.begin(), m_Selected.end());
    return static_cast<uint32_t>(ids.size());
}

void CSupport_SelectionMark::UpdateSelectionDisplay() {
    if (!m_Changed) return;
    m_Changed = false;
    Display().ShowSelection(std::vector<uint32_t>(m_Selected.begin(), m_Selected.end()));
}

CSupport_SelectionMark& GetSelectionMark() {
    static CSupport_SelectionMark mark;
    return mark;
}
