#pragma once
// Draws every tree of the map.  One tree type is loaded per tree model on
// first use ("graphics\Models\Trees\<name>.spt"); every tree entity of the
// logic becomes an instance of its type, kept in a cell per landscape
// region.  Each update the instances of the visible regions are sorted
// into per-type draw lists, and the parts (branches, fronds, leaves) are
// drawn per type in batches of up to 30 trees.  Trees in explored but
// unseen squares are drawn with the fog parameter, falling trees one by
// one; the editor's placer can show preview trees, and the renderer tells
// which tree lies under a screen point.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Trees/SpeedTreeWrapper.h"
#include "EDisplay/Services/Trees/SpeedWind.h"
#include "EDisplay/Services/Trees/TreeCell.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Camera;
class Texture;
}
namespace Tw {
class IFileSystem;
}
namespace TwRw {
class IEffects;
class CEffect;
}

namespace ED {

class CVisibleCellSet;

inline constexpr const char* kSpeedWindFile = "config\\SpeedWind.ini";
inline constexpr const char* kTreeModelFolder = "graphics\\Models\\Trees\\";
inline constexpr int32_t kTreeCellColumns = 32;
// Updates a cell may stay unseen before its trees are let go.
inline constexpr int32_t kTreeCellMaxAge = 50;

struct SSpeedTreeRendererParams {
    Tw::IFileSystem* FileSystem = nullptr;
    TwRw::IEffects* Effects = nullptr;  // null: nothing is drawn
    // The tree model's name (empty: none).
    std::function<std::string(uint32_t model)> ModelName;
    // An entity type's tree model and season colour set; false: none.
    std::function<bool(uint32_t type, uint32_t& model, uint32_t& colorSet)> TypeTree;
    // The tree model an entity's own model ID stands for (0: the type's);
    // null: the ID itself.
    std::function<uint32_t(uint32_t modelID)> EntityModel;
    std::function<float(float x, float y)> TerrainHeight;
    // The weather's scaled wind at a time; null: none.
    std::function<float(float clock)> WindScaled;
    // Fog of war and the entities the falling trees read.
    std::function<bool()> FogOfWarOff;
    std::function<int(int32_t x, int32_t y)> Exploration;
    std::function<EGL::IEntityDisplay*(uint32_t id)> EntityView;
    std::function<Platform::Gfx::Vec4(uint32_t colorSet)> LeafColor;
    // The climate zone's index and the texture its trees' leaves use.
    std::function<int32_t()> ClimateZone;
    std::function<Platform::Kit::Texture*()> ReadLeafTexture;
    // The landscape fog of war's effect set-up.
    std::function<void(TwRw::CEffect*)> SetupFogOfWar;
    Tw::CSignal0* DeviceLost = nullptr;
    Tw::CSignal0* DeviceRestored = nullptr;
};

enum ETreePart { TreePartBranches, TreePartFronds, TreePartLeaves };

class CSpeedTreeRenderer final : public ITreeCells {
public:
    explicit CSpeedTreeRenderer(SSpeedTreeRendererParams params);
    ~CSpeedTreeRenderer() override;
    CSpeedTreeRenderer(const CSpeedTreeRenderer&) = delete;
    CSpeedTreeRenderer& operator=(const CSpeedTreeRenderer&) = delete;

    // ITreeCells
    void AgeCells(uint32_t turn) override;
    uint32_t GetRegionStamp(int32_t column, int32_t row) const override;
    void FillRegionCell(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator, uint32_t counter) override;

    void Update(const CVisibleCellSet& cells, float clock, float logicTime, uint32_t turn);
    void SetCamera(Platform::Kit::Camera* camera);
    void SetCamera(const float position[3], const float direction[3]);
    void RenderBranches(bool shadow);
    void RenderFronds(bool shadow);
    void RenderLeaves(bool shadow);
    void AddShadowCasterBounds(const CVisibleCellSet& cells, std::vector<Platform::Gfx::Vec3>& points);
    void UpdateLeafTexture();
    // The entity of the nearest tree the screen point's ray meets; 0: none.
    uint32_t PickTree(Platform::Kit::Camera* camera, float x, float y) const;
    uint32_t PickTree(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& end) const;

    void SetPreviewType(uint32_t entityType, uint32_t key);
    void SetPreviewPosition(float x, float y, float z, uint32_t key);
    void ClearPreviews() { m_Previews.clear(); }

    CSpeedTreeWrapper* GetTreeType(uint32_t model, uint32_t colorSet);
    void AddTreeInstance(EGL::IEntityDisplay* view, uint32_t entityID, uint32_t model, uint32_t colorSet,
                         const Platform::Gfx::Vec3& position, int32_t index);

    // Inspection.
    const STreeDrawLists* GetLists(uint32_t model) const {
        return model < m_Lists.size() ? &m_Lists[model] : nullptr;
    }
    const CTreeCell* GetCell(int32_t column, int32_t row) const;
    size_t GetTypeCount() const { return m_Types.size(); }
    CSpeedWind& GetWind() { return *m_Wind; }
    uint32_t GetLowestModel() const { return m_LowestModel; }
    uint32_t GetHighestModel() const { return m_HighestModel; }
    Platform::Kit::Texture* GetLeafTexture() const { return m_LeafTexture; }

private:
    struct SPreview {
        uint32_t Model = 0;
        Platform::Gfx::Vec4 Position{1, 0, 0, 1};
    };
    TwRw::CEffect* Effect(int index, bool shadow) const;
    void RenderPart(ETreePart part, bool shadow);
    void RenderFalling(ETreePart part, bool shadow);
    bool BeginPart(ETreePart part, CSpeedTreeWrapper& type, TwRw::CEffect* effect);
    void UploadWind();

    SSpeedTreeRendererParams m_Params;
    std::vector<std::unique_ptr<CTreeCell>> m_Cells;
    std::map<uint32_t, std::unique_ptr<CSpeedTreeWrapper>> m_Types;
    std::map<int32_t, uint32_t> m_Stamps;
    std::unique_ptr<CSpeedWind> m_Wind;
    std::vector<STreeDrawLists> m_Lists;
    std::map<uint32_t, SPreview> m_Previews;
    uint32_t m_LowestModel = UINT32_MAX, m_HighestModel = 0;
    Platform::Kit::Texture* m_LeafTexture = nullptr;
    int32_t m_LeafZone = -1;
    uint32_t m_LastAgeTurn = UINT32_MAX;
    // Held from construction on, the billboard's too (never drawn).
    TwRw::CEffectProxyRef m_Effects[7];
    STreeEffectHandles m_Handles[7];
    STreeDrawContext m_DrawContext;
    // By effect (as m_Effects) and variant (main, shadow).
    TwRw::CEffectParameterHandle m_WindHandles[7][2], m_LeafAngleHandles[7][2];
};

}  // namespace ED
