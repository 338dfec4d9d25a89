/*
 * Holds the single weather context and wraps its optional callbacks, so that callers get a neutral
 * answer instead of invoking an empty function.
 */
#include "EDisplay/Services/Weather/WeatherContext.h"

#include <algorithm>
#include <limits>

namespace ED {

SWeatherContext& GetWeatherContext() {
    static SWeatherContext context;
    return context;
}

// When no callback is set, the result is false and camera keeps its previous contents.
bool WeatherCamera(SWeatherCamera& camera) {
    const SWeatherContext& context = GetWeatherContext();
    return context.Camera && context.Camera(camera);
}

float WeatherEnvironmentValue(const char* name) {
    const SWeatherContext& context = GetWeatherContext();
    return context.EnvironmentValue ? context.EnvironmentValue(name) : 0.0f;
}

float WeatherTerrainHeight(float x, float y) {
    const SWeatherContext& context = GetWeatherContext();
    return context.TerrainHeight ? context.TerrainHeight(x, y) : 0.0f;
}

float WeatherWaterHeight(float x, float y) {
    const SWeatherContext& context = GetWeatherContext();
    // The lowest float, so the maximum in WeatherSurfaceHeight falls back to the terrain.
    return context.WaterHeight ? context.WaterHeight(x, y) : -std::numeric_limits<float>::max();
}

float WeatherSurfaceHeight(float x, float y) { return std::max(WeatherTerrainHeight(x, y), WeatherWaterHeight(x, y)); }

}  // namespace ED
