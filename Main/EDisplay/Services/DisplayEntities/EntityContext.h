#pragma once
// What a display entity reaches of the display around it: the display props
// of the entity types, the loaded models, the world its clumps join, the
// landscape under it (heights, alignment, vertex colours and light), the
// weather and the display's modes.  The display fills one record and hands
// it to the entity factory; tests fill their own.  Missing parts answer
// neutral values (valid entity, height 0, white light, no water, no
// decals, no particle simulation, no ground for embedded entities).

#include <cstdint>
#include <functional>
#include <memory>

namespace Platform::Kit {
class Atomic;
class World;
struct Matrix;
class Texture;
}  // namespace Platform::Kit
namespace Tw {
class CIDGroupsEx;
}
namespace TwRw {
class IEffects;
}

namespace ED {

class CEffectsProps;
class CEntity;
class CEntitiesProps;
class CGoodsProps;
class CLoadedModel;
class IBuildingParticles;
class IEmbeddedGroundServices;
class IPathVisualizer;
class IWeather;

// A ground decal registered with the terrain decals for a model's doodad;
// deleting it takes it off the ground.
class IGroundDecal {
public:
    virtual ~IGroundDecal() = default;
};
inline constexpr uint32_t kGroundDecalInterfaceID = 0x5A4A43C1u;
inline constexpr uint32_t kGroundDecalKindDoodad = 2;

struct SEntityDisplayContext {
    const CEntitiesProps* EntitiesProps = nullptr;
    // The visible-entity manager's check of an entity identifier.
    std::function<bool(uint32_t id)> IsValidEntity;
    // The visible-entity manager's display entity of an entity identifier
    // (null: none shown).
    std::function<CEntity*(uint32_t id)> DisplayEntity;
    // The player whose view the display shows.
    int32_t ViewingPlayer = 0;
    // The loaded model of a model ID (loading it when needed); null: none.
    std::function<CLoadedModel*(uint32_t model)> GetModel;
    Platform::Kit::World* World = nullptr;
    // The landscape's vertex colour of a cell (blue, green, red; 128 is 1).
    std::function<bool(int32_t column, int32_t row, uint8_t bgr[3])> TerrainVertexColor;
    // The landscape lighting's colour of a cell.
    std::function<bool(int32_t column, int32_t row, float rgb[3])> LightColor;
    std::function<float(float x, float y)> TerrainHeight;
    // The water surface height; false where there is no water.
    std::function<bool(float x, float y, float& height)> WaterHeight;
    // The terrain alignment matrix at a point; false: none.
    std::function<bool(float x, float y, Platform::Kit::Matrix& matrix)> TerrainAlignment;
    std::function<bool()> WaterFrozen;
    std::function<bool()> ScreenshotMode;
    // Where the camera stands; false: no camera.
    std::function<bool(float& x, float& y, float& z)> CameraPosition;
    // The logic's current month, 1 .. 12 (0: no logic).
    std::function<uint32_t()> CurrentMonth;
    // The logic's climate zone (0: none).
    std::function<uint32_t()> CurrentClimateZone;
    // Whether the logic's seasons have the monsoon now.
    std::function<bool()> IsMonsoon;
    // The effective value of a named environment setting (0 without).
    std::function<float(const char* name)> EnvironmentValue;
    // The display's weather (null: none), which sways the flags of models.
    std::function<IWeather*()> Weather;
    // The wind the weather blows at a display time (0 calm; about 1 for a
    // strong wind).
    std::function<float(float time)> WindStrength;
    // The entity type of a player's knight (0: none or no such player).
    std::function<uint32_t(int32_t player)> PlayerKnightType;
    // The display's path visualizer, which draws the debug lines of moving
    // entities' paths (null: none drawn).
    std::function<IPathVisualizer*()> PathVisualizer;
    // The display's colour-dirt option: buildings blend their dirt into
    // their colour instead of handing it to their effects.
    std::function<bool()> ColourDirt;
    // The debug switch that shows every settler with its LOD model.
    std::function<bool()> ForceLod;
    // Registers a ground decal of a kind for the model's doodad at (x, y);
    // null: none registered.
    std::function<std::unique_ptr<IGroundDecal>(uint32_t kind, const CLoadedModel& model, float x, float y)>
        RegisterGroundDecal;
    // Advances the particle emitters of an atomic by a time step (seconds).
    std::function<void(Platform::Kit::Atomic* atomic, float seconds)> AdvanceEmitters;
    // The particle effects buildings start at their nodes (null: none).
    IBuildingParticles* BuildingParticles = nullptr;
    // Moves the display effect of a logic effect (the one that follows a
    // building) to a world position; nothing for an effect not shown.
    std::function<void(int32_t effect, float x, float y, float z)> MoveEffect;
    // The landscape's world width and height; false: no landscape.
    std::function<bool(float& width, float& height)> WorldExtent;
    // The ground that embedded entities close their seams against (null:
    // they build none).
    IEmbeddedGroundServices* EmbeddedGround = nullptr;
    // The effects the ground meshes draw with (null: none set).
    TwRw::IEffects* Effects = nullptr;
    // The type data the display behaviours read (null: none).
    const Tw::CIDGroupsEx* BuildingBannerGroups = nullptr;
    const CGoodsProps* GoodsProps = nullptr;
    const CEffectsProps* EffectsProps = nullptr;
    // The diffuse or normal texture of a road kind (0: roads, 1: trails;
    // null: none), which building decals draw with.
    std::function<Platform::Kit::Texture*(uint32_t kind, bool normal)> RoadTexture;
};

}  // namespace ED
