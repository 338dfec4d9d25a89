/*
 * Snapshots entities that a build may delete and afterwards turns the vanished ones into undo
 * actions. The constructor must run before the change and RecordGone after it, with undo recording
 * on at both moments.
 */
#include "MapEditor/Tools/Editing/EntitiesGivingWay.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/EntityProps.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"

CEntitiesGivingWay::CEntitiesGivingWay() {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr || !IsActionRecordingEnabled()) return;
    // Slot numbers start at 1 and the highest used slot is included; empty slots are skipped
    // below.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        const EGL::CEntityProps* props = entity != nullptr ? entity->GetTypeProps() : nullptr;
        if (props == nullptr || entity->IsRemoved() || !(props->DeleteWhenBuiltOn || props->RemovableBlocking)) {
            continue;
        }
        // The description is taken while the entity still exists, since RecordGone can no longer
        // read it from a deleted one.
        SEntity described;
        described.ID = entity->GetID();
        entity->FillEntityCreator(described.Creator);
        m_Entities.push_back(described);
    }
}

void CEntitiesGivingWay::RecordGone() const {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr || !IsActionRecordingEnabled()) return;
    for (const SEntity& described : m_Entities) {
        const EGL::CEntity* entity = entities->LookupEntityByID(described.ID);
        if (entity == nullptr || entity->IsRemoved()) AddUndoAction(new CActionEntityDelete(described.ID, described.Creator));
    }
}
