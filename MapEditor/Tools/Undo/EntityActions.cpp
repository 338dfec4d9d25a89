#include "MapEditor/Tools/Undo/EntityActions.h"

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

void CActionEntity::DeleteEntity() {
    if (EGL::IEntitiesEditing* entities = EditedEntities()) entities->DeleteEntity(m_EntityID);
    ApplyEntityFootprint(m_Creator, false);
}

void CActionEntity::CreateEntity() {
    EGL::IEntitiesEditing* entities = EditedEntities();
    uint32_t newID = 0;
    if (entities != nullptr) {
        // Back under its old identifier when it can be.
        EGL::TReusedIDs<EGL::CEntityManager> reuse(EGL::GetEntityManager(), {m_EntityID});
        newID = entities->CreateEntity(m_Creator);
    }
    // Nothing stands: the entity's other actions keep its old ID.
    if (newID == 0) return;
    ApplyEntityFootprint(m_Creator, true);
    // Reaches this action too: it is in the history's lists by now.
    ReplaceEntityInHistory(m_EntityID, newID);
}
