#include "AI/Military/LogicAccess.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"

namespace EAI {

EGL::CEntity* LiveEntity(uint32_t id) {
    EGL::CEntityManager* manager = EGL::GetEntityManager();
    EGL::CEntity* entity = manager != nullptr && id != 0 ? manager->LookupEntityByID(id) : nullptr;
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

const EGL::CEntityProps* EntityTypeProps(uint32_t type) {
    const EGL::CEntitiesProps* props = EGL::GetLogicPointers().EntitiesProps;
    return props != nullptr && type != 0 ? props->GetProps(type) : nullptr;
}

int32_t CurrentLogicTurn() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    return logic != nullptr ? static_cast<int32_t>(logic->GetCurrentTurn()) : 0;
}

}  // namespace EAI
