#pragma once
// What the weather effects (snow, rain with its splashes, lightning) read
// of the display around them: the render camera, the environment settings
// in effect, the weather display's factors, the landscape's heights and the
// effect textures.  One process-wide record that the entity display fills;
// its empty parts answer neutral values (no camera, no snow or rain, dry,
// no ice, no wind, flat ground, no water, no textures).

#include <cstdint>
#include <functional>

#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {
class Texture;
}

namespace ED {

struct SWeatherCamera {
    Platform::Gfx::Vec3 Position{};
    Platform::Gfx::Vec3 At{0, 1, 0};  // the view direction
    float Width = 0, Height = 0;      // the frame buffer's size in pixels
};

struct SWeatherContext {
    // False without a render camera.
    std::function<bool(SWeatherCamera& camera)> Camera;
    // The ray through a screen point (pixels): start and end points.
    std::function<bool(float x, float y, Platform::Gfx::Vec3& start, Platform::Gfx::Vec3& end)> ScreenRay;
    // Where the segment meets the landscape; false when it does not.
    std::function<bool(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& end, Platform::Gfx::Vec3& hit)>
        IntersectLandscape;
    // A float of the environment settings in effect by name ("SnowStrength",
    // "RainStrength"); 0 when missing.
    std::function<float(const char* name)> EnvironmentValue;
    std::function<float()> Wetness;
    std::function<float()> Ice;
    std::function<float(float time)> WindAt;
    std::function<float(float x, float y)> TerrainHeight;
    std::function<float(float x, float y)> WaterHeight;
    // Whether a landscape region in view this frame holds water.
    std::function<bool()> VisibleWater;
    // The reduced (pixel shader 1.3) shader set is in use.
    bool ReducedShaders = false;
    // An effect texture by its ID in the effect texture names (null: none;
    // the context keeps it).
    std::function<Platform::Kit::Texture*(uint32_t id)> EffectTexture;
};

SWeatherContext& GetWeatherContext();

// The context's answers, neutral where it has none.
bool WeatherCamera(SWeatherCamera& camera);
float WeatherEnvironmentValue(const char* name);
float WeatherTerrainHeight(float x, float y);
float WeatherWaterHeight(float x, float y);
// The higher of the terrain and the water height.
float WeatherSurfaceHeight(float x, float y);

}  // namespace ED
