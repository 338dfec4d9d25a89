#include "MapEditor/Tools/Undo/EntityActions.h"

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

void CActionEntity::DeleteEntity() {
    if (EGL::IEntitiesEditing* entities = EditedEntities()) entities->DeleteEntity(m_EntityID);
    ApplyEntityFootprint(m_Creator, false);
}

void CActionEntity::CreateEntity() {
    EGL::IEntitiesEditing* entities = EditedEntities();
    const uint32_t newID = entities != nullptr ? entities->CreateEntity(m_Creator) : 0;
    // Nothing stands: the entity's other actions keep its old ID.
    if (newID == 0) return;
    ApplyEntityFootprint(m_Creator, true);
    // Reaches this action too: it is in the history's lists by now.
    ReplaceEntityInHistory(m_EntityID, newID);
}
