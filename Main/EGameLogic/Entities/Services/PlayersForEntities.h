#pragma once
// EGL::IPlayersForEntities: the players' side of an entity: the per-player
// lists of entities by type, the explorers, and the few player queries the
// entity manager answers through.

#include <cstdint>
#include <vector>

namespace EGL {

class CEntity;
class CPlayerStatus;

class IPlayersForEntities {
public:
    virtual ~IPlayersForEntities() = default;

    // The entity's player's per-type lists and type counts.
    virtual void AddEntity(CEntity& entity) = 0;
    virtual void RemoveEntity(CEntity& entity) = 0;
    virtual void MoveEntity(CEntity& entity, int32_t oldColumn, int32_t oldRow) = 0;
    // The entities of a type of a player, in insertion order; null when none.
    virtual const std::vector<uint32_t>* GetEntitiesOfType(int32_t player, uint32_t entityType) const = 0;

    virtual void AddExplorer(int32_t player, CEntity& entity) = 0;
    virtual void RemoveExplorer(int32_t player, CEntity& entity) = 0;

    virtual bool PlayerExists(int32_t player) const = 0;
    // Whether the player has explored the square (column, row): in view now
    // or seen before; false for a player without exploration.
    virtual bool HasExploredSquare(int32_t /*player*/, int32_t /*column*/, int32_t /*row*/) const { return false; }
    virtual uint32_t GetPrimaryKnightID(int32_t player) const = 0;
    // The diplomacy state of a player towards another (1 friendly, 2
    // neutral, 3 hostile; 0 when either does not exist).
    virtual int32_t GetDiplomacyState(int32_t /*player*/, int32_t /*towards*/) const { return 0; }
    // The status of an existing player (its alarm list, prosperity counts and
    // statistics); null when there is none.
    virtual CPlayerStatus* GetStatusOfPlayer(int32_t /*player*/) const { return nullptr; }
    // The factor on the damage the player's units deal.
    virtual float GetDamageFactor(int32_t /*player*/) const { return 1.0f; }
};

}  // namespace EGL
