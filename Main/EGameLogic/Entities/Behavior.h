#pragma once
// EGL::CBehavior: a component of one entity that gives it a piece of game
// logic.  It knows its entity only by identifier and plugs into it by
// registering event, task and state handlers when it is attached.

#include <climits>
#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EGL {

class CBehaviorProps;
class CEntity;

class CBehavior : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x31CB9670u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "SlotIndex" and "EntityID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    virtual void AddToChecksum(uint32_t& /*crc*/) {}
    // Stores the identifier and registers the behavior's handlers.
    virtual void AttachToEntity(uint32_t entityId) = 0;
    virtual void InitFromProperties(CBehaviorProps* props) { m_Props = props; }
    virtual void InitAfterLoad(CBehaviorProps* props) { m_Props = props; }
    virtual void ExecuteTurn(int32_t /*turn*/) {}
    // The first turn from which ExecuteTurn may do anything; a class with a
    // turn of its own answers for it (INT32_MAX: never).
    virtual int32_t GetIdleUntil(int32_t /*turn*/) const { return INT32_MAX; }
    // The entity's skipped idle turns, the last of them given, as its task
    // machinery would have left them (after the entity's own catching up).
    virtual void CatchUpIdleTurns(int32_t /*turns*/, int32_t /*lastTurn*/) {}
    virtual void OnEntityRemoved(bool /*keepEffect*/) {}

    // The entity of EntityID, or null when its slot holds another identifier.
    CEntity* GetEntity() const;
    // The entity of any identifier that is in use, else null.
    static CEntity* GetEntityIfValid(uint32_t entityId);
    // False while not attached; else whether the entity is gone or has left
    // the world.
    bool IsEntityInvalid() const;

    CBehaviorProps* GetProps() const { return m_Props; }

    int32_t SlotIndex = 0;
    int32_t EntityID = 0;

protected:
    CBehaviorProps* m_Props = nullptr;
};

}  // namespace EGL
