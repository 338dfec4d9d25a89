#pragma once
// EGL::CEffectProps: the logic half of an effect type (class, duration,
// sound), read from Config\Effects.xml and its extension file; and the
// logic's effects container by effect type ID.

#include <cstdint>
#include <vector>

#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CEffectProps : public Tw::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t kClassId = 0x1E9EDB9Du;

    uint32_t Class = 0;  // class identifier of the logic effect made for the type
    bool Global = false;
    float Duration = 0.0f;  // seconds
    int32_t DurationInTurns = 0;  // derived by ComputeDuration, never serialized
    uint32_t SoundID = 0;  // logic sound
    int32_t SoundVolume = 0;
    bool SoundLooped = false;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table (each member optional).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // A non-zero SoundID goes to the sound list.
    virtual void CollectResourceIDs(SPreloadResourceIDs& lists);

    bool CheckData(const char* /*context*/) override { return true; }

    // A negative Duration becomes 0; the duration in turns is Duration / 0.1 s
    // (a logic turn), truncated toward zero.
    void ComputeDuration();
};

// All effect types by effect type ID; the props belong to the effects props
// manager.  No serialized members.
class CEffectsProps : public ECore::ICheckData {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetEffectTypeIDManager() const { return m_IDManager; }
    void SetEffectTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props of an effect type; a shared default for an ID beyond the
    // list.
    const CEffectProps& GetEffectProps(uint32_t effectType) const;
    std::vector<CEffectProps*>& GetEffects() { return m_Effects; }
    const std::vector<CEffectProps*>& GetEffects() const { return m_Effects; }

    // Checks the props of every effect type from 1 to the highest with the
    // type's name as context (the empty text for a nameless ID); answers true.
    bool CheckData(const char* context) override;

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CEffectProps*> m_Effects;
};

}  // namespace EGL
