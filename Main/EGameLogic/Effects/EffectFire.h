#pragma once
// EGL::CEffectFire: the logic effect of a fire ("FXFire").  It keeps its
// type's fire props, carries the spreading state that the code owning the
// burning reads, and plays the fire's looping sound from the moment it is
// bound to a burning entity until it is destroyed.

#include <cstdint>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Props/EffectProps.h"

namespace EGL {

class CEffectFireProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x08BA99D0u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect props, then SpreadTime, SpreadDelay, SpreadRadius and the
    // fire's looping sound.  A type file holds one "SoundID" element: the
    // effect's sound and the fire's are read from it alike.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    int32_t SpreadTime = 300;
    int32_t SpreadDelay = 300;
    float SpreadRadius = 12.5f;
    // The fire's own looping sound (hides the effect's, read from the same
    // element).
    uint32_t SoundID = 0;
};

class CEffectFire : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x03448BEDu;
    static constexpr const char* kTypeName = "FXFire";

    // The type "FXFire" at (0, 0).
    CEffectFire();
    // Stops the fire's looping sound, whether or not it was started.
    ~CEffectFire() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect, then LastSpreadTime and HasSpread.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The type's lifetime, then the fire props (null for props of another
    // class).  The type's sound is the fire's, started by the binding.
    void OnCreated() override;
    void InitAfterLoad() override;
    // The fire's sound belongs to what burns and starts when it is bound.
    void ResumeSoundAfterLoad() override {}
    // Starts the fire's looping sound when the entity exists.
    virtual void BindToBurningEntity(uint32_t entityId);

    const CEffectFireProps* GetFireProps() const { return m_FireProps; }
    uint32_t GetFireSoundHandle() const { return GetID() | 0x80000000u; }

    int32_t LastSpreadTime = 0;
    bool HasSpread = false;

private:
    // The fire sound event: start or stop.
    void PostFireSound(bool start) const;

    const CEffectFireProps* m_FireProps = nullptr;
};

}  // namespace EGL
