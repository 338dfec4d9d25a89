#pragma once
// What the landscape regions draw with that lives outside them: the water
// regions of a landscape region, and one interface over the display's
// neighbours the passes call (render settings, camera and light, the shadow
// map, terrain decals, the water resources and shore waves, the weather).
// Defaults answer "nothing there", so a neighbour not built yet simply draws
// nothing; the display and the tests put their objects behind it.

#include <cstdint>
#include <set>
#include <vector>

#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx {
class IBaseTexture;
}
namespace TwRw {
class CEffect;
}

namespace ED {

class CVisibleCellSet;

// The water of one landscape region.
class IWaterRegion {
public:
    virtual ~IWaterRegion() = default;
    virtual void Delete() { delete this; }
    virtual bool HasWater() const = 0;
    virtual bool HasVisibleWater() const = 0;
    virtual bool HasShoreWaves() const = 0;
    virtual void Invalidate() = 0;
    virtual void CollectLevels(std::vector<float>& levels) = 0;
    virtual void CollectFreezingLevels(std::vector<float>& levels) = 0;
    virtual void CollectTypesAtLevel(float level, std::set<uint32_t>& types) = 0;
    virtual void RenderLevel(float level, uint32_t effect) = 0;
    virtual void RenderFrozen(float level) = 0;
    virtual void RenderAll() = 0;
    virtual void CollectShoreWaveTypes(float level, std::set<uint32_t>& types) = 0;
    virtual void RenderShoreWaves(float level, uint32_t type) = 0;
    // The circle round the first patch at the level; false without one.
    virtual bool GetPatchBounds(float level, float& centerX, float& centerY, float& radius) const {
        (void)level, (void)centerX, (void)centerY, (void)radius;
        return false;
    }
};

class ILandscapeNeighbours {
public:
    virtual ~ILandscapeNeighbours() = default;

    // Render settings and display modes.
    virtual bool IsSecondMode() const { return false; }
    virtual bool IsScreenshotMode() const { return false; }
    virtual bool IsRenderFlagSet(uint32_t flag) const {
        (void)flag;
        return false;
    }
    // The main camera: position and look direction (world).
    virtual Platform::Gfx::Vec3 GetCameraPosition() const { return {0, 0, 0}; }
    virtual Platform::Gfx::Vec3 GetCameraLook() const { return {0, 1, 0}; }
    // A season colour set's current colour.
    virtual SColor4 GetCurrentColor(uint32_t colorSet) {
        (void)colorSet;
        return {};
    }

    // The shadow map.
    virtual Platform::Gfx::IBaseTexture* GetShadowMapTexture() const { return nullptr; }
    virtual const Platform::Gfx::Matrix* GetShadowMapViewProjection() const { return nullptr; }
    virtual bool BeginLandscapeShadow() { return false; }
    virtual void EndLandscapeShadow() {}

    // The terrain decals.
    virtual bool BeginDecalKind(uint32_t kind) {
        (void)kind;
        return false;
    }
    virtual void DrawDecalCellParts(uint32_t kind, int32_t column, int32_t row) { (void)kind, (void)column, (void)row; }
    virtual void EndDecalKind(uint32_t kind) { (void)kind; }

    // The water resources, refraction, reflection and shore waves.
    virtual bool IsSimpleWater() const { return false; }
    // The effect ID of a water type's effect (0: none).
    virtual uint32_t GetWaterEffectID(uint32_t type) const {
        (void)type;
        return 0;
    }
    // The level's monsoon blend, refraction and reflection; `types` are the
    // water types met at the level (the first, the lowest, gives the
    // refraction's water colour).
    virtual void RenderLevelRefraction(float level, const std::set<uint32_t>& types, bool skipRefraction,
                                       const CVisibleCellSet& set, void* lists[3], bool batch) {
        (void)level, (void)types, (void)skipRefraction, (void)set, (void)lists, (void)batch;
    }
    // The level's monsoon blend with its refraction and reflection targets
    // only cleared: the water shows its plain colours without drawing the
    // scene into its mirrors.
    virtual void ClearLevelMirrors(float level, const std::set<uint32_t>& types, const CVisibleCellSet& set) {
        (void)level, (void)types, (void)set;
    }
    virtual bool BeginWaterEffect(float level, uint32_t effect) {
        (void)level, (void)effect;
        return false;
    }
    virtual void EndWaterEffect() {}
    virtual bool BeginShoreWave(uint32_t type, uint32_t pass) {
        (void)type, (void)pass;
        return false;
    }
    virtual void EndShoreWave(uint32_t type, uint32_t pass) { (void)type, (void)pass; }
    // The water reflection targets take the current camera's view and draw
    // the sky reflection at the height.
    virtual void RenderSkyReflection(float height) { (void)height; }
    virtual float GetIceStrength() const { return 0.0f; }
};

}  // namespace ED
