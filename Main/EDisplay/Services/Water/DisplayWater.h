#pragma once
// ED::CDisplayWater: the water of one attached logic as the display frame
// runs it: the water resources and the shore-wave renderer over the map's
// grids and the display's water types, a water region for each landscape
// region, and the water parts of the landscape regions' neighbours (the
// level's refraction and reflection, the water and shore-wave effects, the
// sky reflection) with the display's sky, shadow map, render lists and
// settings behind them.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "EDisplay/Services/Culling/SphereCuller.h"
#include "EDisplay/Services/Water/WaterGrids.h"

namespace EGL {
class CLandscape;
}
namespace Platform::Gfx {
class IBaseTexture;
}
namespace Platform::Kit {
class Camera;
}
namespace Tw {
class CIDManager;
}

namespace ED {

class CLandscapeRegions;
class CLandscapeResources;
class CVisibleCellSet;
class CWaterIceReflections;
class CWaterProps;
class CWaterResources;
class CWaterShoreWaves;
class IWaterRegion;
struct SReflectionPassParts;

struct SDisplayWaterSource {
    EGL::CLandscape* Logic = nullptr;
    const CWaterProps* Props = nullptr;
    // The texture names of the water's textures.
    Tw::CIDManager* TextureNames = nullptr;
};

class CDisplayWater final : public IWaterCircleSource {
public:
    CDisplayWater(const SDisplayWaterSource& source, CLandscapeResources* landscape);
    ~CDisplayWater() override;
    CDisplayWater(const CDisplayWater&) = delete;
    CDisplayWater& operator=(const CDisplayWater&) = delete;

    // The landscape regions the water is drawn with (set once they exist).
    void SetRegions(CLandscapeRegions* regions) { m_Regions = regions; }
    IWaterRegion* MakeRegion(int32_t column, int32_t row);

    // The landscape regions' neighbours.
    bool IsSimpleWater() const;
    uint32_t GetWaterEffectID(uint32_t type) const;
    void RenderLevelRefraction(float level, const std::set<uint32_t>& types, bool skip, const CVisibleCellSet& cells,
                               void* lists[3], bool batch);
    // The level's colour and its mirror targets cleared, nothing drawn into them.
    void ClearLevelMirrors(float level, const std::set<uint32_t>& types, const CVisibleCellSet& cells);
    bool BeginWaterEffect(uint32_t effect);
    void EndWaterEffect();
    bool BeginShoreWave(uint32_t id, uint32_t layer);
    void EndShoreWave(uint32_t id, uint32_t layer);
    void RenderSkyReflection(float height);
    float GetIceStrength() const;

    // The frame's steps.
    uint32_t UpdateReflectionVisibility(Platform::Kit::Camera* camera, const CVisibleCellSet& cells, bool shaders);
    void SetShoreWaveTime(float time);
    void RenderWater(const CVisibleCellSet& cells, void* lists[3], bool batch, float time);
    uint32_t RenderIce(const CVisibleCellSet& cells, void* lists[3]);

    // IWaterCircleSource
    bool GetWaterCircle(int column, int row, float level, SWaterCircle& circle) const override;

    CWaterResources* GetResources() const { return m_Resources.get(); }
    CWaterShoreWaves* GetShoreWaves() const { return m_ShoreWaves.get(); }
    const SWaterGrids& GetGrids() const { return m_Grids; }

private:
    // The sky, the landscape shadow and the given lists' objects for the
    // reflection.
    void FillReflectionParts(SReflectionPassParts& parts, void* lists[3], const CVisibleCellSet& cells);

    SWaterGrids m_Grids;
    CLandscapeResources* m_Landscape;
    CLandscapeRegions* m_Regions = nullptr;
    std::unique_ptr<CWaterResources> m_Resources;
    std::unique_ptr<CWaterShoreWaves> m_ShoreWaves;
    uint32_t m_CurrentEffect = 0;
    std::vector<float> m_Levels;
};

}  // namespace ED
