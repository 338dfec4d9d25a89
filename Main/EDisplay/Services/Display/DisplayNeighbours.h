#pragma once
// What the display reads of its neighbours that live outside it: the game
// logic it is attached to, the logic's weather handler, the camera manager,
// and the display parts whose own code is not part of the display object
// (the landscape queries, the weather display).  Each is an interface; the
// real objects plug in behind it.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"

namespace EGL {
class IEntitiesDisplay;
class IRoadsDisplay;
class ITerritoryManagerDisplay;
class IRegionInfo;
class IClutterRegionsDisplay;
class IEffectsDisplay;
class ISeasonsDisplay;
}

namespace Platform::Gfx {
class IBaseTexture;
}
namespace Platform::Kit {
class Camera;
class Texture;
}
namespace TwRw {
class CEffect;
}

namespace ED {

class IExplorationHandler;
class ITerritorySquareRuns;

// The weather handler's graphics-set transition, zeroed before it is asked.
struct SGfxSetTransitionRecord {
    int32_t TargetSet = 0;
    int32_t SourceSet = 0;
    int32_t StartTurn = 0;
    int32_t DurationTurns = 0;
};

class IDisplayWeatherHandler {
public:
    virtual ~IDisplayWeatherHandler() = default;
    virtual void GetGfxSetTransition(SGfxSetTransitionRecord& record) const = 0;
};

// The game logic as the display reads it.
class IDisplayGameLogic {
public:
    virtual ~IDisplayGameLogic() = default;
    // The hi-res terrain's size in nodes; 0 × 0 without a terrain.
    virtual void GetTerrainNodeSize(int32_t& width, int32_t& height) const = 0;
    // Null when the logic has none.
    virtual IDisplayWeatherHandler* GetWeatherHandler() const = 0;
    // The viewing player's exploration handler (opaque to the display
    // object; the fog of war reads it); null when the player has none.
    virtual const void* GetPlayerExplorationHandler(uint32_t player) const = 0;
    // The calendar and weather the weather display reads; null: none.
    virtual const EGL::ISeasonsDisplay* GetSeasonsDisplay() const { return nullptr; }
    // The logic's effects as the display reads them; null: none.
    virtual EGL::IEffectsDisplay* GetEffectsDisplay() const { return nullptr; }
    // The logic's entities as the display reads them, and the counters of
    // the region data it batches; null: none.
    virtual EGL::IEntitiesDisplay* GetEntitiesDisplay() const { return nullptr; }
    virtual const EGL::IRegionInfo* GetRegionInfo() const { return nullptr; }
    // The player's fog-of-war state of a square (2 = visible); 2 when the
    // player has no exploration handler.
    virtual int32_t GetExplorationState(uint32_t player, int32_t x, int32_t y) const {
        (void)player, (void)x, (void)y;
        return 2;
    }
    // Changes whenever the player's exploration states may have changed; 0
    // when the player has no exploration handler.
    virtual uint32_t GetExplorationStamp(uint32_t player) const {
        (void)player;
        return 0;
    }
    // The player's exploration as the landscape's fog of war reads it, and
    // the territories as runs of squares; null: none (the ground shows
    // unfogged).
    virtual const IExplorationHandler* GetExplorationView(uint32_t player) const {
        (void)player;
        return nullptr;
    }
    virtual const ITerritorySquareRuns* GetTerritoryRuns() const { return nullptr; }
    // The logic's roads by region cell and its territories (borders,
    // owners, colours, the territory of a square); null: none.
    virtual const EGL::IRoadsDisplay* GetRoadsDisplay() const { return nullptr; }
    virtual const EGL::ITerritoryManagerDisplay* GetTerritoryManager() const { return nullptr; }
    // The map's clutter regions (null: none).
    virtual const EGL::IClutterRegionsDisplay* GetClutterRegions() const { return nullptr; }
    // The player's colour, logo and pattern indices, each negative when not
    // set (all negative without player data).
    virtual void GetPlayerColorIndices(uint32_t player, int32_t& color, int32_t& logo, int32_t& pattern) const {
        (void)player;
        color = logo = pattern = -1;
    }
    // The entity type of the player's knight; 0 for a player the logic has
    // not (or without player data).
    virtual uint32_t GetPlayerKnightType(int32_t player) const {
        (void)player;
        return 0;
    }
};

// The camera manager's values the display reads.
class IDisplayCameraManager {
public:
    virtual ~IDisplayCameraManager() = default;
    // The depth bias of decals: the frame takes b = the bias, a = the offset.
    virtual float GetDecalBias() const = 0;
    virtual float GetDecalBiasOffset() const = 0;
    // True while the close-up camera is the active one.
    virtual bool IsCloseUpCamera() const = 0;
    // Emitted when the active camera behaviour switches.
    virtual Tw::CSignal0& GetCameraModeSignal() = 0;
};

// Null until a camera manager is installed (borrowed).
IDisplayCameraManager* GetDisplayCameraManager();
void SetDisplayCameraManager(IDisplayCameraManager* manager);

// The landscape's queries the display object and its cameras use.
struct SRay {
    float Start[3];
    float Direction[3];
};

class IDisplayLandscape {
public:
    virtual ~IDisplayLandscape() = default;
    // The higher of terrain and water at (x, y).
    virtual float GetSurfaceHeight(float x, float y) const = 0;
    // False when the landscape does not cover (x, y).
    virtual bool GetHeight(float x, float y, float& height) const = 0;
    // The terrain's height at (x, y), the point first clamped into the map.
    virtual float GetTerrainHeight(float x, float y) const {
        float height = 0.0f;
        return GetHeight(x, y, height) ? height : 0.0f;
    }
    // The first hit of the segment start .. start + direction; false
    // without one.
    virtual bool IntersectRay(const SRay& ray, float hit[3]) const = 0;
    // The climate's fog-of-war texture (null: none).
    virtual Platform::Kit::Texture* GetFogOfWarTexture() { return nullptr; }
};

class CVisibleCellSet;
class ILandscapeFogOfWar;
class IWeather;

// The sun's shadow map of the display (base globals item 13).
class IShadowMap {
public:
    virtual ~IShadowMap() = default;
    virtual void Release() = 0;
    // All resources of the map exist.
    virtual bool IsValid() const = 0;
    // Binds the map as render target around the points and sets its
    // matrices; false when it cannot.
    virtual bool BeginRender(const std::vector<Platform::Gfx::Vec3>& points) = 0;
    virtual void EndRender() = 0;
    virtual bool BeginLandscapeShadow() = 0;
    virtual void EndLandscapeShadow() = 0;
    virtual bool QueryShadowFlag() const = 0;
    virtual void ShadowHook() = 0;
    // Switches the map's "use" effect option.
    virtual void SetUseOption(bool use) = 0;
    // Sets the shadow parameters on an effect that receives shadows.
    virtual void ApplyToEffect(TwRw::CEffect* effect) = 0;
    virtual bool IsPlanar() const = 0;
    // Maximum x, y, z, then minimum x, y, z of the light-space box.
    virtual const float* GetLightBounds() const = 0;
    virtual Platform::Gfx::IBaseTexture* GetShadowTexture() const = 0;
    virtual const Platform::Gfx::Matrix& GetTextureMatrix() const = 0;
    virtual Platform::Gfx::IBaseTexture* GetColorTexture() const = 0;
    virtual int32_t GetSize() const = 0;
    virtual bool CreateResources() = 0;
    virtual void ReleaseResources() = 0;
    virtual void OnDeviceReset() = 0;
    virtual void OnDeviceLost() = 0;
};

// The sky's light scattering (base globals item 14): its texture is the
// environment texture of the effects that take it.
class IScattering {
public:
    virtual ~IScattering() = default;
    virtual void Release() = 0;
    // Renders the scattering texture for the view.
    virtual void RenderScattering(IWeather* weather, float sunIntensity, const Platform::Gfx::Matrix& view,
                                  float farDistance) = 0;
    // Binds the scattering texture to an effect whose technique takes it.
    virtual void BindScatteringTexture(TwRw::CEffect* effect) = 0;
};

// The landscape regions as the frame reads and runs them.
class IDisplayLandscapeRegions {
public:
    virtual ~IDisplayLandscapeRegions() = default;
    virtual float GetFarthestVisibleDistance(const float cameraPosition[3]) const = 0;
    // Update step 4: the logic's changes, then the cells the camera sees.
    virtual void UpdateVisibility(Platform::Kit::Camera* camera, CVisibleCellSet& cells) { (void)camera, (void)cells; }
    // The frame's landscape steps: the fog-of-war texture, the terrain
    // prepass (bakes), the terrain pass and the fog-of-war pass.
    virtual void UpdateFogOfWar(const CVisibleCellSet& cells) { (void)cells; }
    virtual void RenderPrepass(CVisibleCellSet& cells) { (void)cells; }
    virtual void RenderTerrain() {}
    virtual void RenderFogOfWar(const CVisibleCellSet& cells) { (void)cells; }
    // The terrain once more with the planar shadow map's landscape effect.
    virtual void RenderTerrainForShadows(const CVisibleCellSet& cells) { (void)cells; }
    // The terrain decals of a kind on the visible cells.
    virtual void RenderDecals(const CVisibleCellSet& cells, uint32_t kind) { (void)cells, (void)kind; }
    // The water: the cells the reflection cameras of the view's water
    // levels see (merged into the reflection's cell set; the number of
    // levels, freezing ones included, for the Water counter); the shore
    // waves' time; the water pass (the water animations at the frame time,
    // then the levels with the frame's shadow-caster, opaque and
    // decal-atomic lists); the ice pass (the number of freezing levels).
    virtual uint32_t UpdateWaterReflectionVisibility(Platform::Kit::Camera* camera, const CVisibleCellSet& cells,
                                                     bool shaders) {
        (void)camera, (void)cells, (void)shaders;
        return 0;
    }
    virtual void SetShoreWaveTime(float time) { (void)time; }
    // Whether a region among the cells shows water.
    virtual bool HasVisibleWater(const CVisibleCellSet& cells) const {
        (void)cells;
        return false;
    }
    virtual void RenderWater(const CVisibleCellSet& cells, void* lists[3], bool batch, float time) {
        (void)cells, (void)lists, (void)batch, (void)time;
    }
    virtual uint32_t RenderIce(const CVisibleCellSet& cells, void* lists[3]) {
        (void)cells, (void)lists;
        return 0;
    }
    // The signal after the logic's terrain changed (null: none) and, while
    // it runs, whether the terrain under a region cell changed.
    virtual Tw::CSignal0* GetTerrainChangedSignal() { return nullptr; }
    virtual Tw::CSignal0* GetWaterChangedSignal() { return nullptr; }
    virtual bool IsTerrainChangedAt(int32_t column, int32_t row) const {
        (void)column, (void)row;
        return false;
    }
};

// The landscape of one attached logic: its queries and its regions, made
// with the logic globals and released with them.
class IDiagnosticGridSource;
class ILandscapeRegionBase;

class IDisplayLandscapeParts {
public:
    virtual ~IDisplayLandscapeParts() = default;
    virtual IDisplayLandscape* GetLandscape() = 0;
    virtual IDisplayLandscapeRegions* GetRegions() = 0;
    // Null: the landscape has no fog of war.
    virtual ILandscapeFogOfWar* GetFogOfWar() { return nullptr; }
    // Reads every loaded terrain texture again.
    virtual void ReloadTerrainTextures() {}
    // What the diagnostic grid shows of this landscape (null: nothing).
    virtual const IDiagnosticGridSource* GetDiagnosticSource() const { return nullptr; }
    // Whether the blocking grid marks the square as water (bit 0x200).
    virtual bool IsWaterSquare(int32_t x, int32_t y) const {
        (void)x, (void)y;
        return false;
    }
    // A region cell's terrain region, or its water region while it holds
    // water, as the decals draw on them (null: none).
    virtual const ILandscapeRegionBase* GetSurfaceRegion(int32_t column, int32_t row, bool water) const {
        (void)column, (void)row, (void)water;
        return nullptr;
    }
};

}  // namespace ED
