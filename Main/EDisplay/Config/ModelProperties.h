#pragma once
// ED::CModelProperties: one entry of Config\Models.xml, the properties of a
// model that the entity display gives effect and the display services read
// (shadow casting, alpha blending, terrain colour portions, the default
// animation, preloading, batch thinning).

#include <cstdint>

#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace ED {

// The season-visibility masks.
inline constexpr uint32_t kSeasonVisibilityIDManagerKey = 0x280D0C37u;

class CModelProperties : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x6D0B3A91u;

    Tw::CStr Effect;
    Tw::CStr OrnamentalItemEffect;
    Tw::CStr SelectionTexture;
    float OnePassAlphaBlendingDistance = 0.0f;
    float VisibilityDistance = 0.0f;
    float TerrainLightColorPortion = 0.0f;
    float TerrainVertexColorPortion = 0.0f;
    float SelectionOffsetX = 0.0f;
    float SelectionOffsetY = 0.0f;
    float SelectionRadius = 0.0f;
    bool CastShadow = true;
    bool DoNotDestroyHierarchy = false;
    bool HasUVAnim = false;
    bool OcclusionCaster = false;
    bool OcclusionReceiver = false;
    bool OrnamentalItem = false;
    bool ShareShadowRaster = false;
    bool UseAlphaBlending = false;
    bool UseSurfaceHeight = false;
    bool TwoPassAlphaBlending = true;
    bool AlphaBlendHighQualityOnly = false;
    uint32_t DefaultAnimID = 0;
    bool IsNormalMapped = false;
    bool AlignToTerrain = false;
    bool AlwaysUpright = false;
    bool HighPriorityPick = false;
    bool ForceAddToVisibileList = false;
    bool CloseUpModeCulling = false;
    bool IsEmbedded = false;
    bool ParticlesAffectedByEnvironment = false;
    bool Preload = false;
    bool NonRemoveableBatch = true;
    uint32_t SeasonVisibility = 15;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, "CastShadow" .. "SeasonVisibility".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

}  // namespace ED
