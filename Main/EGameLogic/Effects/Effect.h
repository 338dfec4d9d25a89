#pragma once
// EGL::CEffect: the base of every logic effect (fire, swarms, projectiles,
// weather, decorations of entities).  An effect has a type, a position, an
// owning player, a start turn and optionally a limited lifetime; it plays
// its type's sound while it lives and may post an impact sound when it
// dies; it is linked to entities and other effects through the same
// attachment lists as entities; the display sees it as an
// EGL::IEffectDisplay.
//
// An effect takes a slot of the effect manager when it is constructed and
// gives it back when it is destroyed.  Leaving the logic (RemoveFromLogic)
// only marks it and dissolves its links; the effect manager deletes marked
// effects in its next tick.

#include <cstdint>

#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CEffect;
class CEffectCreator;
class CEffectProps;

struct CEffectAttachmentProxy {
    static constexpr EAttachableKind kKind = EAttachableKind::Effect;
    static uint32_t GetOwnerID(const CAttachablePart& part);
};

using CEffectAttachable = TGLEAttachable<CEffect, CEffectAttachmentProxy>;

class CEffect : public Tw::IObject, public IEffectDisplay, public CEffectAttachable {
public:
    static constexpr uint32_t kClassId = 0xF8536CEDu;
    static constexpr int32_t kFlagExpires = 0x1;

    CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;
    ~CEffect() override;

    // --- Tw::IObject -------------------------------------------------------------
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The attachable part as a base-class block, then the members.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // --- life -------------------------------------------------------------------------
    // Type, player, position, orientation and impact sound from the creator,
    // then OnCreated.
    virtual void InitFromCreator(const CEffectCreator& creator);
    // Reads the type's lifetime and starts its sound.
    virtual void OnCreated();
    virtual void InitAfterLoad() {}
    // A saved game keeps no sound handles: after loading, an effect whose
    // type loops a sound starts it again under the same handle, so that it
    // is heard and its removal still stops it.
    virtual void ResumeSoundAfterLoad();
    // Marks the effect and, unless told to keep them, dissolves its links;
    // only the first call does anything.
    virtual void RemoveFromLogic(bool keepAttachments);
    virtual void ExecuteTurn() {}
    // Every handler registered for the event's id.
    virtual void HandleEvent(Tw::CEvent& event);
    // The entity at which an area-wide spawn placed the effect.
    virtual void OnPlacedAtEntity(uint32_t /*entityId*/) {}

    void AddEventHandler(uint32_t eventId, IHandler<Tw::CEvent>* handler) {
        m_EventHandlers.Add(static_cast<int32_t>(eventId), handler);
    }
    // Tells the spatial index of the move.
    void SetPosition(const C2DVector& position);

    // --- IEffectDisplay ------------------------------------------------------------
    uint32_t GetEffectType() const override { return EffectType; }
    void GetTypeAndID(uint32_t& effectType, uint32_t& id) const override {
        effectType = EffectType;
        id = m_EffectID;
    }
    void GetPlacement(int32_t& startTurn, int32_t& duration, float& x, float& y, float& orientation) const override;
    uint32_t GetPlayerID() const override { return PlayerID; }

    uint32_t GetID() const { return m_EffectID; }
    bool IsRemovedFromLogic() const { return RemovedFromLogic; }
    bool Expires() const { return (EffectFlags & kFlagExpires) != 0; }
    int32_t GetLoopedSoundHandle() const { return m_LoopedSoundHandle; }
    // The type's logic props; null for a type without any.
    const CEffectProps* GetTypeProps() const;

    // Stored members.
    C2DVector Position;
    float Orientation = -1.0f;
    int32_t StartTurn = 0;
    int32_t Duration = -1;  // whole seconds of a limited lifetime
    uint32_t EffectType = 0;
    int32_t EffectFlags = 0;
    uint32_t PlayerID = 0;
    bool RemovedFromLogic = false;

    // Not stored.
    bool ImpactSoundOnRemoval = false;
    int32_t ImpactSoundSourceClass = 0;
    int32_t ImpactSoundTargetClass = 0;

protected:
    // The two parts of OnCreated: the type's lifetime (bit 0 of the flags
    // and the whole seconds), and the start of its sound (with a handle
    // kept when it loops; nothing without a sound interface).
    void ReadTypeLifetime();
    void StartTypeSound();

private:
    uint32_t m_EffectID = 0;
    int32_t m_LoopedSoundHandle = 0;
    THandlerTable<IHandler<Tw::CEvent>> m_EventHandlers;
};

}  // namespace EGL
