#pragma once
// ED::CBatchManager: draws the many static entities whose models go into
// batches with hardware instancing: an effect batch per effect, a model
// batch per (model, tangent flag), and per landscape area of 2 x 2 region
// cells the sum of the cells' batched-items counters it was last built
// for.  Areas in view are rebuilt when that sum moves; areas out of view
// age and lose their instances after 31 changes of turn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "EDisplay/Services/Batches/EffectBatch.h"

namespace Platform::Kit {
class Camera;
class Clump;
}
namespace TwRw {
class IEffects;
}

namespace ED {

class CVisibleCellSet;

// What an entity of a batched cell gives the manager.
struct SBatchEntity {
    uint32_t ID = 0;
    uint32_t Model = 0;
    SBatchPlacement Placement;
    bool FogOfWar = false;  // the type is drawn in the fog of war
};

// A model as the batches take it.
struct SBatchModel {
    Platform::Kit::Clump* Clump = nullptr;
    bool CastShadow = false;
    bool AlphaBlending = false;
    bool NonRemovable = true;
    bool OnSurface = false;  // stands at the height including water
    uint32_t Effect = 0;     // the ornamental effect's ID (0: none loaded)
    bool Tangents = false;   // the effect requires tangents
};

struct SBatchManagerSources {
    TwRw::IEffects* Effects = nullptr;
    bool Instancing = false;
    int32_t ClutterOption = 4;  // at creation
    int32_t RegionColumns = 0, RegionRows = 0;
    // The logic's batched-items counter of a region cell.
    std::function<uint32_t(int32_t column, int32_t row)> Counter;
    // Whether the visible entities refreshed the cell in this turn and its
    // terrain did not change (its entities are not walked again).
    std::function<bool(int32_t column, int32_t row, uint32_t turn)> CellUnchanged;
    // The batched entities of a cell, in the logic's order.
    std::function<void(int32_t column, int32_t row, const std::function<void(const SBatchEntity&)>& f)> Entities;
    // A model by ID (false: none).
    std::function<bool(uint32_t model, SBatchModel& out)> Model;
    std::function<float(float x, float y)> TerrainHeight;
    std::function<float(float x, float y)> SurfaceHeight;
    float SeenLuminance = 128.0f;
    // The landscape's fog-of-war texture (null: none).
    std::function<Platform::Gfx::IBaseTexture*()> FogOfWarTexture;
    // The shadow map's parameters on a pass's effect, and, with `fogOfWar`,
    // the landscape fog of war's.
    std::function<void(TwRw::CEffect* effect, bool fogOfWar)> PrepareEffect;
};

class CBatchManager {
public:
    explicit CBatchManager(SBatchManagerSources sources);
    ~CBatchManager();
    CBatchManager(const CBatchManager&) = delete;
    CBatchManager& operator=(const CBatchManager&) = delete;

    bool SupportsInstancing() const { return m_Sources.Instancing; }
    uint32_t GetThinningStep() const { return m_Step; }
    void Update(const CVisibleCellSet& cells, uint32_t turn);
    // Nothing without instancing or the declarations.
    void Render(uint32_t pass, const CVisibleCellSet& cells);
    // The refraction pass: every effect batch draws with the water's height
    // (bound by `heightName` through its pair) and colour.
    void RenderWithWaterColor(const CVisibleCellSet& cells, TwRw::SEffectFloat& height,
                              TwRw::CEffectParameterHandle& colourHandle, const float colour[4], const char* heightName);
    void AddShadowCasterPoints(const CVisibleCellSet& cells, std::vector<Platform::Gfx::Vec3>& points) const;
    // The entity nearest along the ray (0: none).
    uint32_t Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction) const;
    // Along the camera's pixel ray through the screen point.
    uint32_t Pick(Platform::Kit::Camera* camera, float x, float y) const;
    void OnDeviceLost();
    void OnDeviceReset();

    // The built sum of an area (-1: never built).
    int64_t GetBuiltSum(uint32_t area) const;
    CEffectBatch* FindEffectBatch(uint32_t effect) const;
    const CModelBatch* FindModelBatch(uint32_t model, bool tangents) const;
    uint32_t GetRebuildCount() const { return m_Rebuilds; }

private:
    CEffectBatch& GetEffectBatch(uint32_t effect);
    const CModelBatch* GetModelBatch(uint32_t model, const SBatchModel& source);
    SBatchPassContext PassContext() const;
    void RebuildArea(int32_t areaColumn, int32_t areaRow, uint32_t sum, const std::vector<bool>& walk);

    SBatchManagerSources m_Sources;
    std::map<uint32_t, std::unique_ptr<CEffectBatch>> m_EffectBatches;
    std::map<uint32_t, int64_t> m_Built;
    std::map<std::pair<uint32_t, bool>, std::unique_ptr<CModelBatch>> m_ModelBatches;
    SBatchDeclarations m_Declarations;
    uint32_t m_Step = 0;
    uint32_t m_Turn = 0;
    uint32_t m_Rebuilds = 0;
};

}  // namespace ED
