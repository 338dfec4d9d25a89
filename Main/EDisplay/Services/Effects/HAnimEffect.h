#pragma once
// ED::CHAnimEffect: a model animated through its bone hierarchy, standing
// at its effect's place (or at a position its owner gives) and turned by
// the effect's orientation (a random one when the effect has none).  One
// made by the class factory waits two updates before it joins the world.

#include <cstdint>

#include "EDisplay/Services/Effects/Effect.h"

namespace Platform::Kit {
class Animation;
class Clump;
class HAnimHierarchy;
}  // namespace Platform::Kit

namespace ED {

class CHAnimEffect final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0x11E11B07u;

    // The class factory's: joins the world on its second update.
    CHAnimEffect() : CHAnimEffect(2) {}
    explicit CHAnimEffect(int32_t startDelay);
    CHAnimEffect(const CHAnimEffect&) = delete;
    CHAnimEffect& operator=(const CHAnimEffect&) = delete;
    ~CHAnimEffect() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override {}
    // Turning it off places the model at its own placement.
    void SetUsePosition(bool use) override;

    Platform::Kit::Clump* GetClump() const { return m_Clump; }
    const Platform::Kit::Animation* GetCurrentAnimation() const { return m_Current; }
    float GetAnimationTime() const { return m_AnimationTime; }
    float GetOrientation() const { return m_Orientation; }

private:
    void PlaceAtPlacement();
    void Start();

    Platform::Kit::Clump* m_Clump = nullptr;
    Platform::Kit::Animation* m_Animation = nullptr;  // the props' (not owned)
    const Platform::Kit::Animation* m_Current = nullptr;
    Platform::Kit::HAnimHierarchy* m_Hierarchy = nullptr;
    float m_LastTime = 0.0f;
    float m_AnimationTime = 0.0f;
    float m_Orientation = 0.0f;  // radians
    int32_t m_StartDelay = 0;
};

}  // namespace ED
