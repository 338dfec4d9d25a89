/*
 * Lets the editor look up, create, delete and change single entities of the running game logic by
 * their ID. Calls that name an entity go through Find, so an entity marked as removed is treated
 * like one that never existed. Nothing is cached between calls: manager, entity and landscape are
 * fetched anew each time, since a script or an event handler may delete an entity in the middle of
 * an operation. Creation and deletion therefore look the ID up again after running such code.
 */
#include "EGameLogic/Editing/EntitiesEditing.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Editing/EditedLandscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "TwLib/Events/Event.h"

namespace EGL {

namespace {

// The entity of an ID; null for an ID without entity and for an entity
// already deleted (it waits for the end of the turn to go).
CEntity* Find(uint32_t id) {
    const CEntityManager* manager = GetEntityManager();
    CEntity* entity = manager != nullptr ? manager->LookupEntityByID(id) : nullptr;
    // The removed test matters because the manager can still return an entity whose deletion is
    // pending; without it the editor could move or rename something about to vanish.
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

}  // namespace

// The iterator is allocated with new and handed over, so the caller must release it.
CEntityIterator* CEntitiesEditing::CreateAreaIterator(const C2DVector& first, const C2DVector& second) {
    return new CEntityAreaIterator(first, second);
}

CEntityIterator* CEntitiesEditing::CreateIterator() { return new CEntityIterator(); }

bool CEntitiesEditing::DoesPlayerExist(int32_t player) {
    CGameLogic* logic = GetGameLogic();
    IPlayerManager* players = logic != nullptr ? logic->GetPlayerManager() : nullptr;
    return players != nullptr && players->PlayerExists(player);
}

// The ID itself is tested first, and the lookup runs only for one that passes.
bool CEntitiesEditing::IsValidEntity(uint32_t id) { return IsValidEntityId(id) && Find(id) != nullptr; }

CEntity* CEntitiesEditing::GetEntity(uint32_t id) { return Find(id); }

bool CEntitiesEditing::FillEntityCreator(uint32_t id, CEntityCreator& creator) {
    CEntity* entity = Find(id);
    if (entity == nullptr) return false;
    entity->FillEntityCreator(creator);
    return true;
}

uint32_t CEntitiesEditing::CreateEntity(const CEntityCreator& creator) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr || creator.EntityType == 0) return 0;
    // A creator of type 0 never gets this far. The rest works from the returned ID; if no entity
    // is found under it, both follow-up steps are skipped.
    const uint32_t id = logic->CreateEntity(creator, true);
    if (CEntity* entity = Find(id)) {
        entity->RunScriptCommandLine();
        // The script may have deleted it.
        if ((entity = Find(id)) != nullptr) entity->OnSetUpCompleted();
    }
    return id;
}

bool CEntitiesEditing::DeleteEntity(uint32_t id) {
    if (CEntity* entity = Find(id)) {
        // The event goes out while the entity still exists, so its handlers can still work with
        // it; deleting first would leave them nothing to act on.
        Tw::CEvent event(kEventEditorDelete);
        entity->HandleEvent(event);
        // A handler may have deleted it already.
        if ((entity = Find(id)) != nullptr) entity->Delete(false);
    }
    return true;
}

uint32_t CEntitiesEditing::GetEntityType(uint32_t id) {
    const CEntity* entity = Find(id);
    return entity != nullptr ? entity->EntityType : 0;
}

const char* CEntitiesEditing::GetScriptName(uint32_t id) {
    const CEntity* entity = Find(id);
    // The pointer leads into the entity's own string, so use or copy it before the entity is
    // renamed or deleted.
    return entity != nullptr ? entity->Name.c_str() : nullptr;
}

int32_t CEntitiesEditing::GetPlayerID(uint32_t id) {
    const CEntity* entity = Find(id);
    return entity != nullptr ? entity->PlayerID : 0;
}

bool CEntitiesEditing::DoesTypeNeedPlayer(uint32_t id) {
    const CEntity* entity = Find(id);
    const CEntityProps* props = entity != nullptr ? entity->GetTypeProps() : nullptr;
    return props != nullptr && props->NeedsPlayer;
}

bool CEntitiesEditing::GetPlacement(uint32_t id, C2DVector& position, float& orientation) {
    const CEntity* entity = Find(id);
    // On false both output parameters keep the caller's values.
    if (entity == nullptr) return false;
    position = entity->GetPosition();
    orientation = entity->Orientation;
    return true;
}

bool CEntitiesEditing::SetScriptName(uint32_t id, const char* name) {
    CEntity* entity = Find(id);
    if (entity == nullptr) return false;
    entity->SetName(Tw::CStr(name != nullptr ? name : ""));
    return true;
}

bool CEntitiesEditing::SetPosition(uint32_t id, const C2DVector& position) {
    CEntity* entity = Find(id);
    const CLandscape* landscape = GetEditedLandscape();
    // NaN and infinite coordinates are refused before the conversion, because they have no
    // meaningful grid square to test against the landscape.
    if (entity == nullptr || landscape == nullptr || !std::isfinite(position.X) || !std::isfinite(position.Y)) return false;
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    if (!landscape->IsInsideSquareGrid(square.X, square.Y)) return false;
    entity->SetPosition(position);
    return true;
}

bool CEntitiesEditing::SetOrientation(uint32_t id, float radians) {
    CEntity* entity = Find(id);
    if (entity == nullptr) return false;
    entity->SetOrientation(radians);
    return true;
}

bool CEntitiesEditing::SetScale(uint32_t id, float scale) {
    CEntity* entity = Find(id);
    if (entity == nullptr) return false;
    entity->Scale = scale;
    return true;
}

}  // namespace EGL
