/*
 * Null-tolerant reads of the game logic for the military code. Each function fetches the logic's
 * objects anew at each call and answers a neutral value, such as null or 0, when a link in the
 * chain is missing, so callers need only check the answer.
 */
#include "AI/Military/LogicAccess.h"

#include <cmath>

#include "AI/Military/AreaDefinition.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Territory/TerritoryManager.h"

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

uint32_t TerritoryAtPosition(const EGL::C2DVector& position) {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    // Floor rather than a plain cast: a position just off the map, say -0.5 squares, must become
    // square -1, while truncation would give 0, a square on the map.
    const float column = std::floor(position.X / CAreaDefinition::kWorldUnitsPerSquare);
    const float row = std::floor(position.Y / CAreaDefinition::kWorldUnitsPerSquare);
    // Written as negated comparisons so that a NaN, which fails each comparison, is caught too.
    // The bound also keeps the casts below defined, as a float outside the range of int32_t must
    // not be converted.
    if (territories == nullptr || !(std::fabs(column) <= 1.0e6f) || !(std::fabs(row) <= 1.0e6f)) {
        return EGL::ITerritoryForEntities::kNoTerritoryID;
    }
    return territories->GetTerritoryIDAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

int32_t TerritoryOwner(uint32_t territory) {
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    return territories != nullptr ? territories->GetTerritoryPlayerID(territory) : 0;
}

}  // namespace EAI
