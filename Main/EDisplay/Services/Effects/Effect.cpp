#include "EDisplay/Services/Effects/Effect.h"

#include <memory>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

void IEffect::Serialize(Tw::ISerializer*, uint32_t) { RaiseNotSerializable(GetClassIdentifier()); }

void IEffect::SetPosition(float x, float y, float z) {
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
}

IEffect* CreateDisplayEffect(const EGL::IEffectDisplay& view, const CEffectsProps& table) {
    const CEffectProps* props = table.GetEffectProps(view.GetEffectType());
    if (props == nullptr || props->Class == 0) return nullptr;
    std::unique_ptr<Tw::IObject> object(Tw::GetClassFactory()->CreateObject(props->Class));
    auto* effect = dynamic_cast<IEffect*>(object.get());
    if (effect == nullptr) return nullptr;
    object.release();
    effect->Init(&view, props);
    return effect;
}

std::unique_ptr<IDisplayEffect> CDisplayEffectFactory::CreateDisplayEffect(EGL::IEffectDisplay& effect) {
    const CEffectsProps* props = GetEffectContext().EffectsProps;
    return std::unique_ptr<IDisplayEffect>(props != nullptr ? ED::CreateDisplayEffect(effect, *props) : nullptr);
}

SEffectContext& GetEffectContext() {
    static SEffectContext context;
    return context;
}

float EffectTerrainHeight(float x, float y) {
    const SEffectContext& context = GetEffectContext();
    return context.TerrainHeight ? context.TerrainHeight(x, y) : 0.0f;
}

float EffectSurfaceHeight(float x, float y) {
    const SEffectContext& context = GetEffectContext();
    if (context.SurfaceHeight) return context.SurfaceHeight(x, y);
    return EffectTerrainHeight(x, y);
}

Kit::Clump* InstantiateEffectModel(uint32_t model) {
    const SEffectContext& context = GetEffectContext();
    const CLoadedModel* loaded = model != 0 && context.GetModel ? context.GetModel(model) : nullptr;
    return loaded != nullptr ? InstantiateModel(*loaded) : nullptr;
}

void DestroyEffectClump(Kit::Clump*& clump) {
    if (clump == nullptr) return;
    if (Kit::World* world = clump->GetWorld()) world->RemoveClump(clump);
    Kit::Clump::Destroy(clump);
    clump = nullptr;
}

void AddEffectClumpToWorld(Kit::Clump* clump) {
    Kit::World* world = GetEffectContext().World;
    if (clump != nullptr && world != nullptr && clump->GetWorld() == nullptr) world->AddClump(clump);
}

float EffectStartTime(const EGL::IEffectDisplay& view) {
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    view.GetPlacement(startTurn, duration, x, y, orientation);
    return static_cast<float>(startTurn) * 0.1f;
}

}  // namespace ED
