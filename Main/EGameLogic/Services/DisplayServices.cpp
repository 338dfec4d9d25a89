/*
 * Answers the display's and the sound's requests by looking up the global managers anew on each
 * call, so a missing manager or object gives null or false instead of an error. Iterators are
 * allocated without exceptions, so a caller must expect null when memory runs out. Only the
 * visibility check needs something set beforehand, the exploration queries, and without them it
 * answers false.
 */
#include "EGameLogic/Services/DisplayServices.h"

#include <algorithm>
#include <new>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectIterator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Services/GUIInterface.h"

namespace EGL {

namespace {

// The ID is checked before the manager is asked, and both a missing manager and an invalid ID give
// null.
CEntity* LiveEntity(uint32_t id) {
    CEntityManager* manager = GetEntityManager();
    return manager != nullptr && IsValidEntityId(id) ? manager->LookupEntityByID(id) : nullptr;
}

}  // namespace

IEntityDisplayIterator* CEntitiesDisplay::CreateEntityRegionIterator(int32_t column, int32_t row,
                                                                     uint32_t categoryMask, uint32_t flags) {
    return new (std::nothrow) CEntityDisplayIterator(column, row, categoryMask, flags);
}

CEntityIterator* CEntitiesDisplay::CreateEntityAreaIterator(float x1, float y1, float x2, float y2, uint32_t flags) {
    // The corners may come in any order: (300, 50) and (100, 200) become lower (100, 50) and upper
    // (300, 200).
    const C2DVector lower(std::min(x1, x2), std::min(y1, y2));
    const C2DVector upper(std::max(x1, x2), std::max(y1, y2));
    return new (std::nothrow) CDisplayAreaIterator(lower, upper, flags);
}

IEntityDisplay* CEntitiesDisplay::GetEntityDisplay(uint32_t id) {
    CEntity* entity = LiveEntity(id);
    return entity != nullptr ? static_cast<IEntityDisplay*>(entity) : nullptr;
}

IEffectIDIterator* CEffectsDisplay::CreateEffectAreaIterator(float x1, float y1, float x2, float y2) {
    return new (std::nothrow) CEffectAreaIterator(C2DVector(x1, y1), C2DVector(x2, y2));
}

IEffectDisplay* CEffectsDisplay::GetEffectDisplay(uint32_t id) {
    const CEffectManager* effects = GetEffectManager();
    CEffect* effect = effects != nullptr ? effects->LookupEntityByID(id) : nullptr;
    return effect != nullptr ? static_cast<IEffectDisplay*>(effect) : nullptr;
}

IEffectIDIterator* CEffectsDisplay::CreateEffectAreaIteratorFromCorners(const C2DVector& a, const C2DVector& b) {
    return CreateEffectAreaIterator(a.X, a.Y, b.X, b.Y);
}

IEntitySoundIterator* CEntitiesSound::CreateEntitySoundIterator() { return new (std::nothrow) CEntitySoundIterator(); }

IEntitySound* CEntitiesSound::GetEntitySound(uint32_t id) {
    CEntity* entity = LiveEntity(id);
    // The class is compared before the cast, so an entity of another class gives null even if it
    // has a sound part.
    if (entity == nullptr || entity->GetClassIdentifier() != kAmbientSoundEntityClassId) return nullptr;
    return dynamic_cast<IEntitySound*>(entity);
}

bool CEntitiesSound::IsPositionVisible(const C2DVector& position, int32_t player) {
    const CLandscape* landscape = GetLogicLandscape();
    const int32_t column = WorldToSquare(position.X);
    const int32_t row = WorldToSquare(position.Y);
    // The grid check comes first, so the exploration is asked only about squares that exist.
    if (landscape == nullptr || !landscape->IsInsideSquareGrid(column, row)) return false;
    if (m_Exploration == nullptr || !m_Exploration->HasExplorationHandler(player)) return false;
    return m_Exploration->IsPositionVisible(player, column, row);
}

}  // namespace EGL
