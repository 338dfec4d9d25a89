#pragma once
// EGL::ILogicForEntities: what an entity asks of the game logic object: the
// turn, the climate zone, the deletion queue, the current-entity record for
// tracing, and the effects it places beside itself.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/TurnSource.h"

namespace EGL {

class CEffectCreator;
class CEntity;
class CWeather;

class ILogicForEntities : public ITurnSource {
public:
    virtual ~ILogicForEntities() = default;

    virtual uint32_t GetClimateZone() const = 0;
    // Takes the entity: it is destroyed when the logic deletes its queued
    // objects at the end of the turn.
    virtual void QueueEntityForDeletion(CEntity* entity) = 0;
    // The entity being updated (identifier and object), for tracing.
    virtual void SetCurrentEntity(uint32_t id, CEntity* entity) = 0;

    // Effects: create one of a type at a position (its identifier, 0 on
    // failure), place it, tell it to leave the world (nothing for an
    // identifier that names no live effect).
    virtual uint32_t CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) = 0;
    virtual void SetEffectPlacement(uint32_t effectId, const C2DVector& position, float height) = 0;
    virtual void RemoveEffect(uint32_t effectId) = 0;
    // An effect made from a full creation record (a projectile's flight, an
    // impact sound ...); without an effect manager that reads the record,
    // one of its type, place and player.
    virtual uint32_t CreateEffectFromCreator(const CEffectCreator& creator);
    // Hurts the target by the points on behalf of the attacker (null for
    // none): nothing for a target without health.  The logic also tells the
    // AI, the scripts and the feedback of the hit.
    virtual void DealDamage(CEntity* attacker, CEntity& target, int32_t points);
    // The entity passes to the player (made anew for it): the ID it then
    // has, 0 when it could not pass.
    virtual uint32_t ReassignEntityToPlayer(uint32_t /*entityId*/, int32_t /*player*/) { return 0; }
    // The captor's player captures the entity when it lets itself be
    // captured; the scripts and the outside listener hear of it.  The ID the
    // entity then has, 0 when it was not captured.
    virtual uint32_t CaptureEntity(CEntity& /*captor*/, CEntity& /*captured*/) { return 0; }

    // The water flag of the entity's resource type properties: -1 when the
    // entity has none, else 0 or 1.
    virtual int32_t GetResourceWaterFlag(const CEntity& entity) const = 0;
    // A game callback of the map's scripts with its first count (1 to 3)
    // integers: at once in the global state, or queued for the end of the
    // turn in the local state.
    virtual void CallScriptCallback(const char* /*name*/, int32_t /*count*/, int32_t /*a*/, int32_t /*b*/,
                                    int32_t /*c*/, bool /*deferred*/) {}
    // The same with four integers.
    virtual void CallScriptCallback4(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                     int32_t /*d*/, bool /*deferred*/) {}
    // The same with five integers.
    virtual void CallScriptCallback5(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                     int32_t /*d*/, int32_t /*e*/, bool /*deferred*/) {}
    // Splits soldiers cut off from their leader under a new leader at their
    // centre; answers the new leader's ID, 0 when none could be made.
    virtual uint32_t SplitOffSoldiers(CEntity& /*leader*/, const std::vector<uint32_t>& /*soldiers*/) { return 0; }
    // A battalion of soldiers of the type under a new leader at the
    // position: the leader's ID, 0 when none was made.
    virtual uint32_t CreateBattalion(uint32_t /*soldierType*/, const C2DVector& /*position*/, float /*orientation*/,
                                     int32_t /*player*/, int32_t /*soldierCount*/, bool /*testPlacement*/) {
        return 0;
    }
    // A deferred call name(a, b, c, f1, f2), run in the local state at the
    // end of the turn.
    virtual void QueueScriptCallWithFloats(const char* /*name*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                           float /*f1*/, float /*f2*/) {}
    // The precipitation of the current weather: 0 none, 1 rain, 2 snow.
    virtual int32_t GetPrecipitation() const { return 0; }
    // Whether buildings may change the owners of territories.
    virtual bool AreTerritoryChangesAllowed() const { return true; }
    // Whether buildings may level the ground they are placed on.
    virtual bool AreTerrainChangesAllowed() const { return true; }
    // The strength of the falling rain or snow (0 to 1).
    virtual float GetPrecipitationIntensity() const { return 1.0f; }
    // Whether the season lets the good grow (always without seasons).
    virtual bool IsGoodTypeGrowing(uint32_t /*good*/) const { return true; }
    // The weather in force (null without seasons).
    virtual const CWeather* GetActiveWeather() const { return nullptr; }
};

}  // namespace EGL
