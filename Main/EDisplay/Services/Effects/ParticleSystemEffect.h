#pragma once
// ED::CEffectParticleSystem: a particle model placed at its effect's
// position, emitting from creation until its emitter life time has passed
// (0: for ever); its particles then die out on their own.  The frame's
// particle update moves the particles (it updates the particle lists).

#include <cstdint>

#include "EDisplay/Services/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class Frame;
}  // namespace Platform::Kit

namespace ED {

class CEffectParticleSystem final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0x22C757DDu;

    CEffectParticleSystem() = default;
    CEffectParticleSystem(const CEffectParticleSystem&) = delete;
    CEffectParticleSystem& operator=(const CEffectParticleSystem&) = delete;
    ~CEffectParticleSystem() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Takes the emitter life time from particle-system props; with a view,
    // places the props' model at the effect's position on the terrain.
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override {}

    // An instance of the model at the origin, in the world (what a
    // particle slot makes its system with); false without such a model.
    bool CreateModel(uint32_t model);
    // The clump's frame (null without a model).
    Platform::Kit::Frame* GetFrame() const;
    Platform::Kit::Clump* GetClump() const { return m_Clump; }
    // Set or clear the emit flag of every emitter of every atomic.
    void StartEmitting();
    void StopEmitting();
    bool IsEmitting() const { return m_Emitting; }
    uint32_t LiveParticleCount() const;
    // True without live particles; otherwise whether some atomic's world
    // sphere lies at least partly in the render camera's view.
    bool IsVisibleOrEmpty() const;
    float GetEmitterLifeTime() const { return m_EmitterLifeTime; }

private:
    void SetEmitting(bool emitting);

    Platform::Kit::Clump* m_Clump = nullptr;
    float m_StartTime = 0.0f;
    float m_EmitterLifeTime = 0.0f;
    bool m_Emitting = true;
};

}  // namespace ED
