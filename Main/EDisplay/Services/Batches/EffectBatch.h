#pragma once
// ED::CEffectBatch: the batched instances drawn with one effect, sorted by
// their model batch's diffuse raster (texture groups: one texture binding
// each) and then by landscape area of 2 x 2 region cells (area groups), so
// that only the areas in view are drawn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Batches/AreaGroup.h"
#include "TwRwExt/Effects/Effect.h"

namespace TwRw {
class IEffects;
}

namespace ED {

class CVisibleCellSet;

// The refraction pass's water: the height (a float bound by name through
// its pair) and the colour "g_WaterColor" (through its cached handle).
struct SBatchRefraction {
    const char* HeightName = nullptr;
    TwRw::SEffectFloat* Height = nullptr;
    const float* Colour = nullptr;  // four floats
    TwRw::CEffectParameterHandle* ColourHandle = nullptr;
};

// What a pass gives the effect batches besides the cells.
struct SBatchPassContext {
    TwRw::IEffects* Effects = nullptr;  // names the refraction effects
    // The landscape's fog-of-war texture (null: not set).
    Platform::Gfx::IBaseTexture* FogOfWarTexture = nullptr;
    // The shadow map's parameters on the chosen effect, and, with
    // `fogOfWar`, the landscape fog of war's.
    std::function<void(TwRw::CEffect* effect, bool fogOfWar)> PrepareEffect;
    SBatchRefraction Refraction;
};

// The area key of a region cell.
inline uint32_t BatchAreaKey(int32_t column, int32_t row) {
    return (static_cast<uint32_t>(column / 2) << 16) | static_cast<uint32_t>(row / 2);
}

class CEffectBatch {
public:
    // `removed` runs with the area key whenever an area group removes its
    // instances.
    CEffectBatch(TwRw::CEffectProxyRef effect, std::function<void(uint32_t area)> removed)
        : m_Effect(std::move(effect)), m_Removed(std::move(removed)) {}

    void AddInstance(std::unique_ptr<CBatchInstance> instance, uintptr_t sortKey, uint32_t area);
    void RemoveArea(uint32_t area);
    void CloseArea(uint32_t area);
    void AgeAreas();
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    void AddShadowCasterPoints(const CVisibleCellSet& cells, std::vector<Platform::Gfx::Vec3>& points) const;
    void Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction, uint32_t& bestID,
              float& bestDistance) const;
    // The effect of a pass: the shadow pass draws with the effect's shadow
    // effect, the refraction pass with the one its
    // "EffectProperty_RefractionEffect" names (when that is valid); null
    // when nothing may be drawn.
    TwRw::CEffect* PassEffect(uint32_t pass, TwRw::IEffects* effects) const;
    // Each texture group binds its texture once and draws the area groups
    // of the visible cells, each area once.
    void Render(uint32_t pass, const CVisibleCellSet& cells, const SBatchDeclarations& declarations,
                const SBatchPassContext& context = {});

    const CAreaGroup* FindArea(uintptr_t sortKey, uint32_t area) const;
    size_t GetTextureGroupCount() const { return m_Groups.size(); }

private:
    using TAreas = std::map<uint32_t, std::unique_ptr<CAreaGroup>>;
    template <class F>
    void ForEachArea(F&& f) const {
        for (const auto& [key, areas] : m_Groups)
            for (const auto& [area, group] : areas) f(*group);
    }

    std::map<uintptr_t, TAreas> m_Groups;
    TwRw::CEffectProxyRef m_Effect;
    std::function<void(uint32_t area)> m_Removed;
};

}  // namespace ED
