#pragma once
// ED::IEffect: a display effect, the drawn side of one logic effect (or of
// a global weather effect).  Effects are made by the class factory from the
// `Class` of their effect type's display props, initialised once with the
// logic effect's view and those props, updated and rendered every frame
// and never saved.  ED::CEffectDisplay is the view of a display effect
// without logic effect (the global rain and snow).
//
// What the effects reach of the display around them (the world their
// clumps join, models, heights, the render camera, textures, shader
// effects, animations) is one process-wide record that the entity display
// fills; its empty parts answer neutral values.

#include <cstdint>
#include <functional>
#include <memory>

#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "Platform/Kit/Core/Types.h"
#include "TwLib/Core/Object.h"

namespace Platform::Kit {
class Animation;
class Clump;
class Texture;
class World;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CEffectProps;
class CEffectsProps;
class CLoadedModel;

// The visible-effect manager drives it as its display effect.
class IEffect : public Tw::IObject, public IDisplayEffect {
public:
    // Display effects are never saved: every class but the lightning
    // throws "The class with ID (%d) is not serializable!".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 0; }

    virtual void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) = 0;
    // time: the display time in seconds.
    void Update(uint32_t turn, float time) override = 0;
    // Effects whose clumps live in the world draw nothing here.
    void Render() override = 0;
    virtual void SetPosition(float x, float y, float z);
    virtual void SetUsePosition(bool use) { m_UsePosition = use; }
    virtual bool UsesPosition() const { return m_UsePosition; }

    const EGL::IEffectDisplay* GetView() const { return m_View; }

protected:
    const EGL::IEffectDisplay* m_View = nullptr;  // not owned
    float m_Position[3] = {0, 0, 0};
    bool m_UsePosition = false;
};

// The view of an effect without logic effect: its type, player 0 and the
// placement its owner fills.
class CEffectDisplay final : public EGL::IEffectDisplay {
public:
    explicit CEffectDisplay(uint32_t effectType) : m_EffectType(effectType) {}

    uint32_t GetEffectType() const override { return m_EffectType; }
    void GetTypeAndID(uint32_t& effectType, uint32_t& player) const override {
        effectType = m_EffectType;
        player = 0;
    }
    void GetPlacement(int32_t& startTurn, int32_t& duration, float& x, float& y, float& orientation) const override {
        startTurn = StartTurn, duration = Duration, x = X, y = Y, orientation = Orientation;
    }
    uint32_t GetPlayerID() const override { return 0; }

    int32_t StartTurn = 0, Duration = 0;
    float X = 0, Y = 0, Orientation = 0;

private:
    uint32_t m_EffectType;
};

// A new display effect for the view: through the class factory by the
// `Class` of the view's effect type's props, then Init.  Null without
// props, with Class 0, or when the class is no display effect.
IEffect* CreateDisplayEffect(const EGL::IEffectDisplay& view, const CEffectsProps& props);

struct SEffectContext {
    // The display props of the effect types (null: no effect has any).
    const CEffectsProps* EffectsProps = nullptr;
    Platform::Kit::World* World = nullptr;
    // The loaded model of a model ID (null: none).
    std::function<CLoadedModel*(uint32_t model)> GetModel;
    std::function<float(float x, float y)> TerrainHeight;
    // The higher of the terrain and the water height.
    std::function<float(float x, float y)> SurfaceHeight;
    // Whether a world sphere lies at least partly in the render camera's
    // view (null: always).
    std::function<bool(const Platform::Kit::Sphere& sphere)> InView;
    // A texture by name (null: none; the caller releases it).
    std::function<Platform::Kit::Texture*(const char* name)> ReadTexture;
    // An animation of the animations ID manager (not owned; null: none).
    std::function<Platform::Kit::Animation*(uint32_t animation)> GetAnimation;
    TwRw::IEffects* Effects = nullptr;
};

SEffectContext& GetEffectContext();

// The visible-effect manager's factory: the display effect of the effect's
// type over the context's props.
class CDisplayEffectFactory final : public IDisplayEffectFactory {
public:
    std::unique_ptr<IDisplayEffect> CreateDisplayEffect(EGL::IEffectDisplay& effect) override;
};

// The context's answers, neutral where it has none.
float EffectTerrainHeight(float x, float y);
float EffectSurfaceHeight(float x, float y);
// An instance of the model placed in the world (null: no such model).
Platform::Kit::Clump* InstantiateEffectModel(uint32_t model);
// Takes the clump out of its world and destroys it (nothing for null).
void DestroyEffectClump(Platform::Kit::Clump*& clump);
// Adds the clump to the context's world unless it is in one.
void AddEffectClumpToWorld(Platform::Kit::Clump* clump);
// The effect's start turn as seconds (0.1 s a turn).
float EffectStartTime(const EGL::IEffectDisplay& view);

}  // namespace ED
