#pragma once
// The events of a worker's timed work step: each plays a sound or runs an
// effect at a fixed moment of every loop of the work animation.  Times are
// task time units (1000 per turn).  An event compares its moment with the
// loop time of its previous update, so it fires at most once per loop.

#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EGL {

class IWorkWaitUntilEvent : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x8DF2F575u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) override {}
    uint32_t GetSerializationVersion() const override { return 1; }

    // Advances to the loop time now of an animation loop of length period.
    virtual void Update(int32_t /*now*/, int32_t /*period*/) {}
    // Stops referring to the entity the event acts on.
    virtual void ForgetEntity() {}
};

class CWorkWaitUntilEventSound : public IWorkWaitUntilEvent {
public:
    static constexpr uint32_t kClassId = 0x3D162395u;

    CWorkWaitUntilEventSound() = default;
    CWorkWaitUntilEventSound(uint32_t sound, uint32_t emitter, int32_t triggerTime, int32_t volume)
        : SoundTypeID(sound), SoundEntityID(emitter), SoundTriggerTime(triggerTime), Volume(volume) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Posts the sound at the emitter's place when its moment is passed.
    void Update(int32_t now, int32_t period) override;

    uint32_t SoundTypeID = 0;
    uint32_t SoundEntityID = 0;
    int32_t SoundTriggerTime = 0;
    int32_t LastRunningDuration = 0;
    int32_t Volume = 0;  // kept and saved; the sound plays at its own volume
};

class CWorkWaitUntilEventEffect : public IWorkWaitUntilEvent {
public:
    static constexpr uint32_t kClassId = 0x53B25295u;
    // To the entity showing the effect: switch a model particle effect on or
    // off, or run a typed effect at an index.
    static constexpr uint32_t kEventParticleEffectOn = 0x2001E;
    static constexpr uint32_t kEventParticleEffectOff = 0x2001F;
    static constexpr uint32_t kEventSpawnEffect = 0x20020;

    CWorkWaitUntilEventEffect() = default;
    CWorkWaitUntilEventEffect(uint32_t entity, int32_t number, int32_t startTime, int32_t duration, uint32_t type)
        : EffectEntityID(entity), EffectNumber(number), EffectStartTime(startTime), EffectDuration(duration),
          EffectType(type) {}
    // A model effect that is on is switched off.
    ~CWorkWaitUntilEventEffect() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Update(int32_t now, int32_t period) override;
    void ForgetEntity() override { EffectEntityID = 0; }

    void Start();
    void Stop();

    uint32_t EffectEntityID = 0;
    int32_t EffectNumber = 0;
    int32_t EffectStartTime = 0;
    int32_t EffectDuration = 0;
    int32_t LastRunningDuration = 0;
    uint32_t EffectType = 0;  // 0: a particle effect of the entity's model
};

}  // namespace EGL
