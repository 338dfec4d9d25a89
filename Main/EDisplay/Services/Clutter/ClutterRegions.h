#pragma once
// ED::CClutterRegions: the map's clutter as the view shows it.  The game
// logic keeps each landscape region's clutter items (type, offset, colour,
// cover); for every region the camera sees the display keeps a region of
// billboard grids, blocks of 8,000 items each, built again only when the
// logic's change stamp of the region differs from the one it was built
// from.  Items are thinned by the clutter quality option (4 keeps every
// item, 3 every second, 2 every fourth, below that every eighth) before any
// geometry is made.  A region not drawn for more than 30 turn changes is
// dropped (the editor's turn does not change, so there they stay).  The
// frame draws the visible regions with the "Clutter" effect, under the
// climate zone's clutter texture, distances and colour set, with each
// type's season visibility.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Clutter/ClutterBillboards.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class IClutterRegionsDisplay;
}
namespace Platform::Kit {
class Camera;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CClutterTypes;
class CVisibleCellSet;

inline constexpr uint32_t kClutterBlockItems = 8000;
// Turn changes a region may go undrawn before it is dropped.
inline constexpr uint32_t kClutterRegionMaxAge = 30;
// Region columns and rows the display keeps at most.
inline constexpr uint32_t kClutterRegionGrid = 32;

// Items skipped between two kept, for the effective clutter option.
uint32_t ClutterDensityStep(int32_t option);

// What the clutter pass takes from the climate zone, weather and seasons.
struct SClutterEnvironment {
    float FarDistance = 10000.0f;
    float TransitionLength = 3700.5f;
    float SnowStrength = 0.0f;
    float ColorModifier[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // How much of a season-visibility mask (1 .. 15) shows now.
    std::function<float(uint32_t mask)> SeasonFactor;
};

struct SClutterRegionsParams {
    // The logic's clutter regions, asked at every update (null: none).
    std::function<const EGL::IClutterRegionsDisplay*()> LogicRegions;
    const CClutterTypes* Types = nullptr;  // null: nothing is drawn
    TwRw::IEffects* Effects = nullptr;
    // The terrain height and the ground normal under a square corner.
    std::function<float(float x, float y)> Height;
    CSpeedGrassRT::FTerrainNormal TerrainNormal;
    // The effective clutter quality option (null: 4).
    std::function<int32_t()> Density;
    // The climate's clutter texture name (null or empty: none).
    std::function<const char*()> TextureName;
    // Reads a texture by name; null: the kit's reader.
    std::function<Platform::Kit::Texture*(const char* name)> ReadTexture;
    std::function<SClutterEnvironment()> Environment;
    // Sets the shadow map and fog of war up on the effect (null: nothing).
    std::function<void(TwRw::CEffect*)> PrepareEffect;
    // The display's last render time (the blades' phase).
    std::function<float()> RenderTime;
    // Signals (null: not connected): the terrain changed (with the test of
    // a region's changed byte), the viewing player changed, the quality
    // options changed.
    Tw::CSignal0* TerrainChanged = nullptr;
    std::function<bool(int32_t column, int32_t row)> TerrainChangedAt;
    Tw::CSignal0* ViewingPlayerChanged = nullptr;
    Tw::CSignal0* QualityChanged = nullptr;
};

// One landscape region's clutter.
class CClutterRegion {
public:
    struct SBlock {
        TClutterItemsByType Items;
        CSpeedGrassWrapper Grid;
    };

    CClutterRegion(uint32_t column, uint32_t row) : m_Column(column), m_Row(row) {}

    // Blocks removed, item count 0 (the skip counter stays).
    void Clear();
    // Keeps the item when the skip counter has reached the step.
    void AddItem(uint32_t type, float x, float y, const uint8_t colour[3], uint32_t step,
                 const std::function<float(float, float)>& height);
    void UpdateHeights(const std::function<float(float, float)>& height);

    const std::vector<std::unique_ptr<SBlock>>& GetBlocks() const { return m_Blocks; }
    std::vector<std::unique_ptr<SBlock>>& Blocks() { return m_Blocks; }
    uint32_t GetItemCount() const { return m_ItemCount; }
    uint32_t GetSkipCounter() const { return m_Skip; }
    uint32_t GetColumn() const { return m_Column; }
    uint32_t GetRow() const { return m_Row; }
    uint32_t Stamp = 0;
    uint32_t Age = 0;
    bool Visible = false;

private:
    std::vector<std::unique_ptr<SBlock>> m_Blocks;
    uint32_t m_Skip = 0;
    uint32_t m_Column, m_Row;
    uint32_t m_ItemCount = 0;
};

class IClutterRegions {
public:
    virtual ~IClutterRegions() = default;
    virtual void Delete() { delete this; }
    virtual void Update(const CVisibleCellSet& cells, uint32_t turn) = 0;
    virtual void Render(const CVisibleCellSet& cells, Platform::Kit::Camera* camera, float time) = 0;
};

class CClutterRegions final : public IClutterRegions {
public:
    explicit CClutterRegions(SClutterRegionsParams params);
    ~CClutterRegions() override;
    CClutterRegions(const CClutterRegions&) = delete;
    CClutterRegions& operator=(const CClutterRegions&) = delete;

    void Update(const CVisibleCellSet& cells, uint32_t turn) override;
    // Draws the visible regions seen by the camera.
    void Render(const CVisibleCellSet& cells, Platform::Kit::Camera* camera, float time) override;
    // The same for a camera's position, directions (view, up, right), half
    // horizontal field of view and height / width ratio; the triangles
    // drawn.
    uint32_t RenderFromView(const CVisibleCellSet& cells, const Platform::Gfx::Vec3 vectors[4], float halfFieldOfView,
                            float ratio);
    // Reads the clutter texture from its file again (past the kit's cache).
    void ReloadClutterTexture();

    // Slots.
    void OnTerrainChanged();
    void OnViewingPlayerChanged();
    void OnQualityChanged();

    uint32_t GetDensityStep() const { return m_Step; }
    // Null when the region was never seen or has been dropped.
    const CClutterRegion* FindRegion(uint32_t column, uint32_t row) const;
    size_t GetRegionEntryCount() const { return m_Regions.size(); }
    Platform::Kit::Texture* GetTexture() const { return m_Texture; }
    uint32_t GetTrianglesDrawn() const { return m_Triangles; }

private:
    void RebuildIfNeeded(uint32_t column, uint32_t row);
    void RenderRegions(const CVisibleCellSet& cells, const SClutterViewState& view);
    void LoadTexture();
    void ReleaseTexture();

    SClutterRegionsParams m_Params;
    std::map<uint32_t, std::unique_ptr<CClutterRegion>> m_Regions;
    Platform::Kit::Texture* m_Texture = nullptr;
    TwRw::CEffectProxyRef m_Effect;
    TwRw::CEffectParameterHandle m_BillboardVertices;
    TwRw::CEffectParameterHandle m_LODAndWind;
    TwRw::CEffectParameterHandle m_ColorModifier;
    TwRw::CEffectParameterHandle m_SeasonVisibility;
    uint32_t m_Step = 0;
    uint32_t m_LastTurn = 0;
    uint32_t m_Triangles = 0;
};

}  // namespace ED
