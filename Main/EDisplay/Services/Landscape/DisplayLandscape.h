#pragma once
// ED::CDisplayLandscape: the landscape of one attached logic as the display
// frame runs it: the landscape queries over the logic's grids, the
// resources, the terrain cache (when the base globals have none), the
// landscape regions, the fog of war and the water (when the source names
// the water types), with the display's camera, light, colour sets and
// render settings behind the regions' neighbours.
// InstallDisplayLandscape makes the logic globals build one for the logic
// landscape it is given.

#include <memory>

#include "EDisplay/Services/Display/DisplayNeighbours.h"

namespace EGL {
class CLandscape;
}

namespace ED {

class CGlobalsLogicEx;
class CLandscape;
class CLandscapeFogOfWar;
class CLandscapeRegions;
class CLandscapeResources;
class CLogicDiagnosticGridSource;
class CDisplayWater;
class CTerrainCache;
class CTerrainProps;
class CWaterProps;
class IExplorationHandler;
class ITerritorySquareRuns;

struct SDisplayLandscapeSource {
    EGL::CLandscape* Logic = nullptr;      // the logic's landscape (its grids)
    const CTerrainProps* Terrain = nullptr;  // the display's terrain types
    const CWaterProps* Water = nullptr;      // the display's water types (null: no water drawn)
    // The viewing player's exploration and the territories' square runs for
    // the fog of war (null: the attached logic's, for the viewing player).
    const IExplorationHandler* Exploration = nullptr;
    const ITerritorySquareRuns* Territories = nullptr;
};

class CDisplayLandscape final : public IDisplayLandscapeParts, public IDisplayLandscape, public IDisplayLandscapeRegions {
public:
    CDisplayLandscape(CGlobalsLogicEx& globals, const SDisplayLandscapeSource& source);
    ~CDisplayLandscape() override;
    CDisplayLandscape(const CDisplayLandscape&) = delete;
    CDisplayLandscape& operator=(const CDisplayLandscape&) = delete;

    IDisplayLandscape* GetLandscape() override { return this; }
    IDisplayLandscapeRegions* GetRegions() override { return this; }
    ILandscapeFogOfWar* GetFogOfWar() override;
    void ReloadTerrainTextures() override;
    const IDiagnosticGridSource* GetDiagnosticSource() const override;
    bool IsWaterSquare(int32_t x, int32_t y) const override;
    const ILandscapeRegionBase* GetSurfaceRegion(int32_t column, int32_t row, bool water) const override;
    void RenderDecals(const CVisibleCellSet& cells, uint32_t kind) override;

    float GetSurfaceHeight(float x, float y) const override;
    bool GetHeight(float x, float y, float& height) const override;
    float GetTerrainHeight(float x, float y) const override;
    bool IntersectRay(const SRay& ray, float hit[3]) const override;
    Platform::Kit::Texture* GetFogOfWarTexture() override;

    float GetFarthestVisibleDistance(const float cameraPosition[3]) const override;
    void UpdateVisibility(Platform::Kit::Camera* camera, CVisibleCellSet& cells) override;
    void UpdateFogOfWar(const CVisibleCellSet& cells) override;
    void RenderPrepass(CVisibleCellSet& cells) override;
    void RenderTerrain() override;
    void RenderFogOfWar(const CVisibleCellSet& cells) override;
    void RenderTerrainForShadows(const CVisibleCellSet& cells) override;
    uint32_t UpdateWaterReflectionVisibility(Platform::Kit::Camera* camera, const CVisibleCellSet& cells,
                                             bool shaders) override;
    void SetShoreWaveTime(float time) override;
    bool HasVisibleWater(const CVisibleCellSet& cells) const override;
    void RenderWater(const CVisibleCellSet& cells, void* lists[3], bool batch, float time) override;
    uint32_t RenderIce(const CVisibleCellSet& cells, void* lists[3]) override;
    Tw::CSignal0* GetTerrainChangedSignal() override;
    Tw::CSignal0* GetWaterChangedSignal() override;
    bool IsTerrainChangedAt(int32_t column, int32_t row) const override;

    // The queries over the logic's grids (the editor's mouse picks).
    const CLandscape& GetQueries() const { return *m_Landscape; }
    // What the landscape was made over (the logic's grids among them).
    const SDisplayLandscapeSource& GetSource() const { return *m_Source; }
    CLandscapeRegions& GetLandscapeRegions() { return *m_Regions; }
    CLandscapeResources& GetResources() { return *m_Resources; }
    // Null when the source names no water types.
    CDisplayWater* GetWater() const { return m_Water.get(); }
    CTerrainCache* GetCache() const;

private:
    class CNeighbours;

    std::unique_ptr<CLandscape> m_Landscape;
    std::unique_ptr<CLandscapeResources> m_Resources;
    std::unique_ptr<CDisplayWater> m_Water;
    std::unique_ptr<CNeighbours> m_Neighbours;
    std::unique_ptr<CLandscapeFogOfWar> m_FogOfWar;
    std::unique_ptr<CLandscapeRegions> m_Regions;
    std::unique_ptr<CLogicDiagnosticGridSource> m_Diagnostics;
    const CVisibleCellSet* m_Cells = nullptr;
    const SDisplayLandscapeSource* m_Source;
    CGlobalsLogicEx& m_Globals;
};

// Makes the logic globals build the landscape over the source from now on
// (null: no landscape).  The source must outlive the logic globals.
void InstallDisplayLandscape(const SDisplayLandscapeSource* source);

}  // namespace ED
