#pragma once
// ED::CLandscapeRegions: the map in regions of 32 x 32 squares, each with
// its terrain region and water region.  Each frame the regions decide which
// of them the camera sees (sphere, box and an 8 x 8-block quadtree), order
// them by distance, let the terrain cache bake each one's texture at a
// level fitting its distance, and draw the visible ones in the passes the
// display frame asks for.  Changes of the logic's grids reach the regions
// through ApplyLogicChanges.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EDisplay/Services/Culling/RegionSpheres.h"
#include "EDisplay/Services/Landscape/LandscapeNeighbours.h"
#include "EDisplay/Services/Landscape/TerrainStandIn.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwLib/Events/Signal.h"

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
class CRegionChangeFlags;
}  // namespace EGL
namespace TwRw {
class CEffect;
class IEffects;
}  // namespace TwRw

namespace ED {

class CLandscapeResources;
class CTerrainCache;
class CTerrainCacheEntry;
class CTerrainDynamicColors;
class CVisibleCellSet;
class ILandscape;
class ILandscapeFogOfWar;
class ITerrainRegion;

inline constexpr int32_t kLandscapeRegionGrid = 32;
inline constexpr float kLandscapeRegionSize = 3200.0f;

// The frustum the visibility is computed against.
class IRegionFrustum {
public:
    virtual ~IRegionFrustum() = default;
    virtual Platform::Kit::FrustumTest TestSphere(float x, float y, float z, float radius) const = 0;
    // True when the box lies wholly outside one plane.
    virtual bool IsBoxOutside(const float minimum[3], const float maximum[3]) const = 0;
};

// A kit camera's frustum.
class CCameraRegionFrustum final : public IRegionFrustum {
public:
    explicit CCameraRegionFrustum(Platform::Kit::Camera* camera);
    Platform::Kit::FrustumTest TestSphere(float x, float y, float z, float radius) const override;
    bool IsBoxOutside(const float minimum[3], const float maximum[3]) const override;

private:
    Platform::Kit::Camera* m_Camera;
    Platform::Kit::FrustumPlane m_Planes[6];
};

struct SRegionBounds {
    float Center[3] = {0, 0, 0};
    float Radius = 0.0f;
    float MinHeight = 0.0f;
    float MaxHeight = 0.0f;
    float BoxMax[3] = {0, 0, 0};
    float BoxMin[3] = {0, 0, 0};
};

struct SVisibleTerrain {
    ITerrainRegion* Region = nullptr;
    CTerrainCacheEntry* Entry = nullptr;
    int32_t Column = 0, Row = 0;
};

struct SLandscapeRegionsParams {
    const EGL::CTerrainHiResDisplay* HiRes = nullptr;
    const EGL::CTerrainLowResDisplay* LowRes = nullptr;
    // The change blocks ApplyLogicChanges reads and clears (null: none).
    EGL::CRegionChangeFlags* HeightChanges = nullptr;
    EGL::CRegionChangeFlags* TerrainTypeChanges = nullptr;
    EGL::CRegionChangeFlags* WaterHeightChanges = nullptr;
    EGL::CRegionChangeFlags* WaterTypeChanges = nullptr;
    EGL::CRegionChangeFlags* VertexColorChanges = nullptr;
    const ILandscape* Landscape = nullptr;
    CLandscapeResources* Resources = nullptr;
    CTerrainCache* Cache = nullptr;  // null: the process-wide cache
    TwRw::IEffects* Effects = nullptr;
    ILandscapeNeighbours* Neighbours = nullptr;  // null: nothing there
    ILandscapeFogOfWar* FogOfWar = nullptr;
    Tw::CSignal0* DeviceLost = nullptr;
    Tw::CSignal0* DeviceRestored = nullptr;
    // Region makers (null: the device terrain region over the resources, no
    // water region).
    std::function<ITerrainRegion*(int32_t column, int32_t row)> MakeTerrainRegion;
    std::function<IWaterRegion*(int32_t column, int32_t row)> MakeWaterRegion;
};

class ILandscapeRegions {
public:
    virtual ~ILandscapeRegions() = default;
    virtual void Delete() { delete this; }
    virtual void DestroyRegions() = 0;
    virtual void PrepareFrame(CVisibleCellSet& set, int32_t unused) = 0;
    virtual bool RenderTerrain() = 0;
    virtual void RenderWater(const CVisibleCellSet& set, void* lists[3], bool batch, uint32_t renderFlags) = 0;
    virtual void RenderShoreWavePass(float level, const CVisibleCellSet& set) = 0;
    virtual void RenderFogOfWar(const CVisibleCellSet& set) = 0;
    virtual void CollectFreezingWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) = 0;
    virtual void CollectWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) = 0;
    virtual void RenderFrozenWater(const CVisibleCellSet& set, float level) = 0;
    virtual void RenderDecals(const CVisibleCellSet& set, uint32_t kind) = 0;
    virtual void RenderTerrainForShadows(const CVisibleCellSet& set) = 0;
    virtual void RenderFogOfWarGeometry(const CVisibleCellSet& set) = 0;
    virtual void RenderAllWater(const CVisibleCellSet& set) = 0;
    virtual void RenderRefraction(SRegionBounds& box, const CVisibleCellSet* unused, TwRw::CEffect* effect,
                                  float height) = 0;
    virtual void ApplyLogicChanges() = 0;
    virtual void ComputeVisibility(CVisibleCellSet& set, const IRegionFrustum* frustum) = 0;
};

class CLandscapeRegions final : public ILandscapeRegions {
public:
    explicit CLandscapeRegions(const SLandscapeRegionsParams& params);
    ~CLandscapeRegions() override;
    CLandscapeRegions(const CLandscapeRegions&) = delete;
    CLandscapeRegions& operator=(const CLandscapeRegions&) = delete;

    void DestroyRegions() override;
    void PrepareFrame(CVisibleCellSet& set, int32_t unused) override;
    bool RenderTerrain() override;
    void RenderWater(const CVisibleCellSet& set, void* lists[3], bool batch, uint32_t renderFlags) override;
    void RenderShoreWavePass(float level, const CVisibleCellSet& set) override;
    void RenderFogOfWar(const CVisibleCellSet& set) override;
    void CollectFreezingWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) override;
    void CollectWaterLevels(const CVisibleCellSet& set, std::vector<float>& levels) override;
    void RenderFrozenWater(const CVisibleCellSet& set, float level) override;
    void RenderDecals(const CVisibleCellSet& set, uint32_t kind) override;
    void RenderTerrainForShadows(const CVisibleCellSet& set) override;
    void RenderFogOfWarGeometry(const CVisibleCellSet& set) override;
    void RenderAllWater(const CVisibleCellSet& set) override;
    void RenderRefraction(SRegionBounds& box, const CVisibleCellSet* unused, TwRw::CEffect* effect,
                          float height) override;
    void ApplyLogicChanges() override;
    void ComputeVisibility(CVisibleCellSet& set, const IRegionFrustum* frustum) override;
    void RenderAllTerrain(const CVisibleCellSet& set);
    // Heights as stream 1, the entry's two rasters as Diffuse0 and Diffuse1,
    // register 15 at the region's origin, one draw of the shared grid.
    void DrawRegionWithCache(TwRw::CEffect* effect, const SVisibleTerrain& entry);

    // The normal at square corner (x, y); (0, 0, 1) beyond the regions or
    // before the terrain region exists.
    Platform::Gfx::Vec3 GetTerrainNormal(int32_t x, int32_t y) const;
    float GetFarthestVisibleDistance(const CVisibleCellSet& set, const float point[3]) const;
    // Whether a region of the set shows water.
    bool HasVisibleWater(const CVisibleCellSet& set) const;
    // < 0 toggles, > 0 sets, 0 clears.
    static void DbgSetCalcVisibilityBits(int32_t value);
    static bool GetCalcVisibilityBits();
    // How many regions a frame bakes at their own levels (0, the default:
    // all it shows).  With a count, the first frame of a landscape shows
    // every region from the coarsest level's stand-in (made on the CPU: no
    // bake program is built before the map shows) and each later frame
    // bakes at most the count, nearest first: the map shows sooner and
    // sharpens over the next frames.  Screenshots always bake all at once.  The water's
    // mirrors (refraction and reflection) wait as well: the first frame
    // only clears them, and they are drawn from the second frame on.
    static void SetFineBakesPerFrame(int32_t count);

    // The quads (squares of two triangles) the terrain layers draw with
    // each texture record over the whole map, whether its regions were
    // shown yet or not, by record: a square blended from several
    // textures counts for each of them; a hole counts for none.
    std::vector<uint32_t> CountTerrainQuads() const;

    int32_t GetRegionCountX() const { return m_CountX; }
    int32_t GetRegionCountY() const { return m_CountY; }
    ITerrainRegion* GetTerrainRegion(int32_t column, int32_t row) const;
    IWaterRegion* GetWaterRegion(int32_t column, int32_t row) const;
    const SRegionBounds& GetBounds(int32_t column, int32_t row) const;
    const SRegionSpheres& GetCullingRecord(int32_t column, int32_t row) const;
    const std::vector<SVisibleTerrain>& GetVisibleList() const { return m_Visible; }
    CTerrainDynamicColors* GetDynamicColors() const { return m_DynamicColors.get(); }
    // How often bounds were computed (all regions at creation included).
    uint64_t GetBoundsComputations() const { return m_BoundsComputations; }
    // The region's visibility bits of the last ComputeVisibility.
    uint32_t GetVisibilityBits(const CVisibleCellSet& set, int32_t column, int32_t row) const;

    // While OnTerrainChanged runs: whether the heights or the vertex
    // colours under the region changed (the change blocks are cleared
    // after the signals).
    bool IsTerrainChangedAt(int32_t column, int32_t row) const;

    Tw::CSignal0 OnTerrainChanged;
    Tw::CSignal0 OnWaterChanged;

private:
    struct SPair {
        ITerrainRegion* Terrain = nullptr;
        IWaterRegion* Water = nullptr;
    };
    SPair& Pair(int32_t column, int32_t row) { return m_Pairs[static_cast<size_t>(row * kLandscapeRegionGrid + column)]; }
    const SPair& Pair(int32_t column, int32_t row) const {
        return m_Pairs[static_cast<size_t>(row * kLandscapeRegionGrid + column)];
    }
    void ComputeBounds(int32_t column, int32_t row);
    CTerrainCache* Cache() const;
    // The landscape's height (without it, the nearest node's).
    float GroundHeight(float x, float y) const;
    void OnDeviceRestored() {}
    bool Bake(ITerrainRegion& region, int32_t level);
    // The current cache entry, a level-0 one, filled on the CPU.
    bool MakeStandIn(ITerrainRegion& region, CTerrainCacheEntry& entry);
    void SetupTerrainEffect(TwRw::CEffect* effect);
    template <class F>
    void ForEachVisibleWater(const CVisibleCellSet& set, F&& f) const;

    SLandscapeRegionsParams m_Params;
    ILandscapeNeighbours m_NoNeighbours;
    ILandscapeNeighbours* m_Neighbours;
    int32_t m_CountX = 0, m_CountY = 0;
    std::vector<SPair> m_Pairs;
    std::vector<SRegionBounds> m_Bounds;
    std::vector<IWaterRegion*> m_ShoreWaveRegions;
    std::vector<SRegionSpheres> m_Culling;
    std::vector<uint32_t> m_Bits;  // per region, of the last ComputeVisibility
    uint32_t m_TextureVersion = 0;
    bool m_FirstFrame = true;
    // Whether a frame was prepared; the first of a spread start draws no
    // water mirrors.
    bool m_FramePrepared = false;
    bool m_MirrorsWait = false;
    // With bakes spread over the frames: per region, the level it settled
    // on when its own level's entries were all taken (-1: none), kept
    // while the view's regions and levels stay as they are.
    std::vector<int8_t> m_SettledLevels;
    uint64_t m_SettledView = 0;
    std::unique_ptr<CTerrainDynamicColors> m_DynamicColors;
    STerrainStandIn m_StandIn;  // the last stand-in's texels (kept for their storage)
    std::vector<SVisibleTerrain> m_Visible;
    uint64_t m_BoundsComputations = 0;
};

}  // namespace ED
