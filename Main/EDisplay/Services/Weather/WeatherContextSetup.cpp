/*
 * Connects the weather context to the live display by installing callbacks that look up the
 * globals on each call, not once at installation. A display object that is missing or replaced
 * later is therefore handled at the time of the query, with a neutral answer when it is absent.
 * Effect textures are the exception: they are loaded on first request and held by a cache whose
 * lifetime is tied to the installed callback.
 */
#include "EDisplay/Services/Weather/WeatherContextSetup.h"

#include <map>
#include <memory>
#include <string>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {

Kit::Camera* WeatherMainCamera() {
    const CGlobalsBaseEx* globals = GetGlobalsBase();
    return globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
}

IWeather* WeatherDisplay() {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    return logic != nullptr ? logic->Weather : nullptr;
}

const IDisplayLandscape* WeatherLandscape() {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    return logic != nullptr ? logic->Landscape : nullptr;
}

// The textures the weather effects asked for, by ID, kept until the
// context is emptied.
struct SWeatherTextureCache {
    // Not owned, and read on every cache miss, so the names must outlive the installed context.
    const Tw::CIDManager* Names = nullptr;
    std::map<uint32_t, Kit::Texture*> Textures;
    // Runs when the last copy of the EffectTexture callback goes away; pointers handed out by Get
    // must not be used after that.
    ~SWeatherTextureCache() {
        for (auto& [id, texture] : Textures) {
            if (texture != nullptr) Kit::Texture::Destroy(texture);
        }
    }
    Kit::Texture* Get(uint32_t id) {
        const auto found = Textures.find(id);
        // A stored null is returned as well, so an ID whose texture could not be read is not tried
        // again.
        if (found != Textures.end()) return found->second;
        Kit::Texture* texture = nullptr;
        // ID 0 counts as no texture and is never looked up.
        if (Names != nullptr && id != 0) {
            const std::string name = Names->GetName(id).c_str();
            if (!name.empty()) texture = Kit::Texture::Read(name.c_str(), nullptr);
        }
        Textures[id] = texture;
        return texture;
    }
};

}  // namespace

void InstallWeatherContext(const Tw::CIDManager* textures, bool reducedShaders) {
    SWeatherContext& context = GetWeatherContext();
    // Starts from an empty record, so nothing from an earlier installation remains; this also
    // drops the previous callback's share of its texture cache.
    context = SWeatherContext{};
    context.ReducedShaders = reducedShaders;
    context.Camera = [](SWeatherCamera& camera) {
        Kit::Camera* kit = WeatherMainCamera();
        Kit::Frame* frame = kit != nullptr ? kit->GetFrame() : nullptr;
        // One test covers both a missing camera and a camera without a frame, as frame is null in
        // either case.
        if (frame == nullptr) return false;
        const Kit::Matrix* ltm = frame->GetLTM();
        camera.Position = {ltm->pos.x, ltm->pos.y, ltm->pos.z};
        camera.At = {ltm->at.x, ltm->at.y, ltm->at.z};
        const Kit::Raster* raster = kit->GetRaster();
        // Without a raster the camera still counts as present, but with a size of 0 x 0, so
        // callers must not divide by the size unchecked.
        camera.Width = raster != nullptr ? static_cast<float>(raster->GetWidth()) : 0.0f;
        camera.Height = raster != nullptr ? static_cast<float>(raster->GetHeight()) : 0.0f;
        return true;
    };
    context.ScreenRay = [](float x, float y, Platform::Gfx::Vec3& start, Platform::Gfx::Vec3& end) {
        Kit::Camera* kit = WeatherMainCamera();
        Kit::Line line{};
        if (kit == nullptr || kit->CalcPixelRay(&line, {x, y}) == nullptr) return false;
        start = {line.start.x, line.start.y, line.start.z};
        end = {line.end.x, line.end.y, line.end.z};
        return true;
    };
    context.IntersectLandscape = [](const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& end,
                                    Platform::Gfx::Vec3& hit) {
        const IDisplayLandscape* landscape = WeatherLandscape();
        if (landscape == nullptr) return false;
        // The ray takes a direction, not an end point: from z = 100 to z = -100 the z part is
        // -200. It is left unnormalised, so it carries the segment's length.
        const SRay ray{{start.x, start.y, start.z}, {end.x - start.x, end.y - start.y, end.z - start.z}};
        float at[3] = {};
        if (!landscape->IntersectRay(ray, at)) return false;
        hit = {at[0], at[1], at[2]};
        return true;
    };
    context.EnvironmentValue = [](const char* name) {
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        CEnvironmentSettingsMgr* environment = logic != nullptr ? logic->EnvironmentSettings.get() : nullptr;
        if (environment == nullptr) return 0.0f;
        const uint32_t id = GetEnvironmentSettingNames().GetIDByName(name);
        // An ID of 0 means the name is unknown, and the answer is then 0 without touching the
        // settings.
        return id != 0 ? environment->GetEffectiveEnvironmentSettings().FindFloatByID(id) : 0.0f;
    };
    context.Wetness = [] {
        IWeather* weather = WeatherDisplay();
        return weather != nullptr ? weather->GetRainStrength() : 0.0f;
    };
    context.Ice = [] {
        IWeather* weather = WeatherDisplay();
        return weather != nullptr ? weather->GetIceStrength() : 0.0f;
    };
    context.WindAt = [](float time) {
        IWeather* weather = WeatherDisplay();
        return weather != nullptr ? weather->GetWindAt(time) : 0.0f;
    };
    context.TerrainHeight = [](float x, float y) {
        const IDisplayLandscape* landscape = WeatherLandscape();
        return landscape != nullptr ? landscape->GetTerrainHeight(x, y) : 0.0f;
    };
    // The water where the surface lies above the terrain.
    context.WaterHeight = [](float x, float y) {
        const IDisplayLandscape* landscape = WeatherLandscape();
        // Far below any terrain, so WeatherSurfaceHeight picks the ground. It is not the same
        // number as the fallback in WeatherWaterHeight, so compare heights instead of testing for
        // one exact value.
        if (landscape == nullptr) return -1e30f;
        const float surface = landscape->GetSurfaceHeight(x, y);
        // A surface at 5 over terrain at 0 answers 5; a surface level with the terrain counts as
        // no water.
        return surface > landscape->GetTerrainHeight(x, y) ? surface : -1e30f;
    };
    // The regions of the main view's cells, as the display computed them
    // this frame.
    context.VisibleWater = [] {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        const CGlobalsLogicEx* logic = GetGlobalsLogic();
        if (base == nullptr || logic == nullptr || logic->LandscapeRegions == nullptr) return false;
        // The cells are dereferenced only after the null check to their left, so the order of the
        // operands matters.
        return base->MainVisibleCells != nullptr && logic->LandscapeRegions->HasVisibleWater(*base->MainVisibleCells);
    };
    // Shared because std::function copies its target: every copy of the callback then uses one
    // cache, and the textures are destroyed once.
    auto cache = std::make_shared<SWeatherTextureCache>();
    cache->Names = textures;
    context.EffectTexture = [cache](uint32_t id) { return cache->Get(id); };
}

// Assigning an empty record releases the callbacks, and with the last of them the texture cache.
// The helpers answer neutral values from then on.
void ClearWeatherContext() { GetWeatherContext() = SWeatherContext{}; }

}  // namespace ED
