/*
 * Builds display entities from class ids and answers questions about an entity type's models, tree
 * and colour set from its display props. CreateDisplayEntity goes through the class factory, while
 * the queries look the type up in the props table and GetDisplayModel asks the context's GetModel
 * callback. Both halves rest on the single m_Context, and created entities are given its address,
 * so the factory has to outlive them.
 */
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"

#include <set>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

std::unique_ptr<IVisibleDisplayEntity> CDisplayEntityFactory::CreateDisplayEntity(uint32_t displayClass,
                                                                                  EGL::IEntityDisplay& entity) {
    Tw::IObject* object = displayClass != 0 ? Tw::GetClassFactory()->CreateObject(displayClass) : nullptr;
    auto* display = dynamic_cast<CEntity*>(object);
    if (display == nullptr) {
        // An object of another class fails the cast and is freed here; delete accepts null when
        // nothing was made.
        delete object;
        return nullptr;
    }
    std::unique_ptr<IVisibleDisplayEntity> owned(display);
    // Context and logic entity go in first because creating the model reads both.
    display->SetContext(&m_Context);
    display->AttachToEntity(&entity);
    uint32_t modelOverride = 0;
    display->CreateBehaviours(modelOverride);
    display->CreateModel(modelOverride);
    display->InitBehaviours();
    return owned;
}

bool CDisplayEntityFactory::GetTypeDisplay(uint32_t type, SEntityTypeDisplay& out) const {
    const CEntityProps* props = m_Context.EntitiesProps != nullptr ? m_Context.EntitiesProps->GetProps(type) : nullptr;
    if (props == nullptr || props->Class == 0) return false;
    out.DisplayClass = props->Class;
    std::set<uint32_t> models;
    // The set sorts the ids and drops repeats, so 7, 3, 7 comes out as 3, 7.
    props->CollectModelIDs(models);
    out.Models.assign(models.begin(), models.end());
    return true;
}

bool CDisplayEntityFactory::GetTypeTree(uint32_t type, uint32_t& model, uint32_t& colorSet) const {
    const CEntityProps* props = m_Context.EntitiesProps != nullptr ? m_Context.EntitiesProps->GetProps(type) : nullptr;
    if (props == nullptr || props->SpeedTree == 0) return false;
    model = props->SpeedTree;
    colorSet = props->SeasonColorSet;
    return true;
}

uint32_t CDisplayEntityFactory::GetTypeCount() const {
    return m_Context.EntitiesProps != nullptr ? m_Context.EntitiesProps->GetCount() : 0;
}

CLoadedModel* CDisplayEntityFactory::GetTypeModel(uint32_t type, uint32_t& colorSet) const {
    const CEntityProps* props = m_Context.EntitiesProps != nullptr ? m_Context.EntitiesProps->GetProps(type) : nullptr;
    if (props == nullptr || props->Model == 0) return nullptr;
    // Filled before the model is fetched, so the caller may get a colour set together with a null
    // model.
    colorSet = props->SeasonColorSet;
    return GetDisplayModel(props->Model);
}

CLoadedModel* CDisplayEntityFactory::GetDisplayModel(uint32_t model) const {
    return model != 0 && m_Context.GetModel ? m_Context.GetModel(model) : nullptr;
}

}  // namespace ED
