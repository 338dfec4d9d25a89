#pragma once
// The particle effects buildings place at the dummies of their models, kept
// in one process-wide set that the display logic updates once per frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace Platform::Kit {
class Frame;
}

namespace ED {

// The particle system of an attachment as the set drives it.
class IAttachmentParticleSystem {
public:
    virtual ~IAttachmentParticleSystem() = default;
    // False once the system has ended for good.
    virtual bool IsAlive() const = 0;
    virtual bool HasLiveParticles() const = 0;
    virtual void SetEmitting(bool emitting) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void Update(uint32_t turn, float time) = 0;
};

// Makes the particle system of an effect type (null: none).
using FAttachmentParticleFactory = std::function<std::unique_ptr<IAttachmentParticleSystem>(uint32_t effectType)>;
// The landscape's height at a point.
using FLandscapeHeight = std::function<float(float x, float y)>;

struct SEffectAttachment {
    uint32_t EffectType = 0;
    // Told apart from a later attachment at the same address: the set
    // numbers its attachments from 1.
    uint32_t Serial = 0;
    int32_t PlacementKind = 2;
    float HeightOffset = 0.0f;
    bool Replace = false;
    bool Emitting = false;
    float Start[3] = {0, 0, 0};
    float Current[3] = {0, 0, 0};
    std::unique_ptr<IAttachmentParticleSystem> System;

    // At the current position, or on the landscape plus the offset when
    // there is one; clears the re-place flag.
    void Place(const FLandscapeHeight& height);
    // No system counts as alive.
    bool IsAlive() const { return System == nullptr || System->IsAlive(); }
    void Update(uint32_t turn, float time, const FLandscapeHeight& height);
};

class CEffectAttachmentSet {
public:
    CEffectAttachmentSet() = default;
    CEffectAttachmentSet(const CEffectAttachmentSet&) = delete;
    CEffectAttachmentSet& operator=(const CEffectAttachmentSet&) = delete;

    void SetParticleFactory(FAttachmentParticleFactory factory) { m_Factory = std::move(factory); }
    void SetLandscapeHeight(FLandscapeHeight height) { m_Height = std::move(height); }

    // A new attachment at the frame's world position (the origin without a
    // frame), emitting.
    SEffectAttachment* Add(Platform::Kit::Frame* frame, uint32_t effectType);
    void StopEmitting(SEffectAttachment* attachment);
    SEffectAttachment* Find(const SEffectAttachment* attachment) const;
    void Remove(SEffectAttachment* attachment);
    void Update(uint32_t turn, float time);
    void Clear() { m_Attachments.clear(); }
    size_t GetSize() const { return m_Attachments.size(); }

private:
    FAttachmentParticleFactory m_Factory;
    FLandscapeHeight m_Height;
    std::map<const SEffectAttachment*, std::unique_ptr<SEffectAttachment>> m_Attachments;
    uint32_t m_LastTurn = 0;
    uint32_t m_LastSerial = 0;
};

// The process-wide set.
CEffectAttachmentSet& GetEffectAttachments();

}  // namespace ED
