#pragma once
// EGL::CEffectManager: the slot table of every logic effect (identifiers as
// entity identifiers), its per-turn update with the expiry of effects whose
// lifetime is over, and the spawning of effects at the entities around a
// place.  One exists per process, made with the game logic and reached
// through GetEffectManager().

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Entities/ItemManager.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"

namespace EGL {

class CEffectCreator;
class CEffectsProps;
class IEntityPredicate;
class ITurnSource;

class CEffectManager final : public TGLEItemManager<CEffect, 65535>, public IEffectManager {
public:
    ~CEffectManager() override;

    // Expiry, then every live effect's own turn:
    // 1. t = the current turn, n = the highest used slot, read once;
    // 2. slots 1..n: an expiring effect whose start turn plus its type's
    //    lifetime in turns is below t leaves the logic and is deleted; an
    //    effect marked as removed is deleted;
    // 3. every effect whose slot is not marked gets its ExecuteTurn, the
    //    highest used slot re-read at every step.
    void ExecuteTurn() override;
    // Deletes every effect.
    void RemoveAll() override;
    // An effect of the type's class (EGL::CEffect for class 0) set up from a
    // creator with the type, player and position; its identifier, 0 when the
    // class is no effect or no slot is free.
    uint32_t CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) override;
    void SetEffectPlacement(uint32_t effectId, const C2DVector& position, float orientation) override;
    // Tells a live effect to leave the logic; it is deleted in the next tick.
    void RemoveEffect(uint32_t effectId) override;

    uint32_t CreateEffect(const CEffectCreator& creator);
    uint32_t CreateEffectFromCreator(const CEffectCreator& creator) override { return CreateEffect(creator); }
    // For every entity within the radius of the centre that the predicate
    // (when given) accepts, in slot order: an effect of the type's class at
    // the entity's position, told the entity's identifier.  Answers the
    // number made; a type whose class is no effect makes none.
    uint32_t CreateEffectsAtEntities(const C2DVector& centre, float radius, const IEntityPredicate* predicate,
                                     uint32_t effectType);

    // After a load: InitAfterLoad of every effect (highest used slot read
    // once).
    void InitEffectsAfterLoad();
    // The table as the manager's base-class block.
    void Serialize(Tw::ISerializer* serializer);

    const CEffectsProps* GetEffectsProps() const { return m_EffectsProps; }
    void SetEffectsProps(const CEffectsProps* props) { m_EffectsProps = props; }
    // The source of the current turn (effects' start turns, expiry); 0 while
    // none is set.
    void SetTurnSource(const ITurnSource* source) { m_TurnSource = source; }
    uint32_t GetCurrentTurn() const;

private:
    friend CEffectManager* CreateEffectManager();
    CEffectManager() = default;

    // A new effect of the class; null when the class is no effect or the
    // table is full.
    CEffect* NewEffectOfType(uint32_t classId) const;

    const CEffectsProps* m_EffectsProps = nullptr;
    const ITurnSource* m_TurnSource = nullptr;
};

// Creates the process-wide manager; null when one exists.
CEffectManager* CreateEffectManager();
CEffectManager* GetEffectManager();

}  // namespace EGL
