#pragma once
// What a display entity reaches of the display around it: the display props
// of the entity types, the loaded models, the world its clumps join, the
// landscape under it (heights, alignment, vertex colours and light), the
// weather and the display's modes.  The display fills one record and hands
// it to the entity factory; tests fill their own.  Missing parts answer
// neutral values (valid entity, height 0, white light, no water).

#include <cstdint>
#include <functional>

namespace Platform::Kit {
class World;
struct Matrix;
class Texture;
}  // namespace Platform::Kit

namespace ED {

class CEntitiesProps;
class CLoadedModel;

struct SEntityDisplayContext {
    const CEntitiesProps* EntitiesProps = nullptr;
    // The visible-entity manager's check of an entity identifier.
    std::function<bool(uint32_t id)> IsValidEntity;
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
};

}  // namespace ED
