#pragma once
// ED::COrnamentalItems: small decoration placed in great numbers (entity
// types whose model is an ornamental item) drawn in batches instead of one
// display entity each.  The types are grouped by their ornamental effect;
// a group holds up to 20 copies of each of its types' models in one vertex
// and one index buffer, and each copy takes its transform and colour from
// four registers of the effect's instance array.  The instances live in
// per-cell regions (ED::COrnamentalItemsRegion) that the visible entities
// refresh when the logic's ornamental counter of a cell moves; every frame
// the regions in view are gathered into lists per group and type.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Overlays/TerritoryBorders.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class IEntityDisplayIterator;
}
namespace Platform::Kit {
class Camera;
class Clump;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CVisibleCellSet;

inline constexpr uint32_t kOrnamentalCopies = 20;
inline constexpr uint32_t kOrnamentalVertexLimit = 8192;
inline constexpr uint32_t kOrnamentalListReserve = 64;

// Render-record flags.
inline constexpr uint32_t kOrnamentalOnSurface = 0x1;
inline constexpr uint32_t kOrnamentalTerrainColour = 0x2;
inline constexpr uint32_t kOrnamentalOnePassDistance = 0x4;
inline constexpr uint32_t kOrnamentalOpaque = 0x10;
inline constexpr uint32_t kOrnamentalTwoPass = 0x20;
inline constexpr uint32_t kOrnamentalAlphaBlended = 0x40;

// The masks the frame draws with: its alpha-test pass and its alpha-blend
// pass (0x20 is also the alpha-test flag).
inline constexpr uint32_t kOrnamentalAlphaTestPass = 0x20;
inline constexpr uint32_t kOrnamentalAlphaBlendPass = 0x40;

// What the group setup reads of an ornamental type's model.
struct SOrnamentalModel {
    Platform::Kit::Clump* Clump = nullptr;  // not owned
    bool OnSurface = false;                 // stands on the higher of terrain and water
    bool AlphaBlended = false;
    bool TwoPass = false;
    float OnePassDistanceSquared = 0.0f;
    float VisibilityDistanceSquared = 0.0f;
    uint32_t SeasonMask = 15;
    float LightPortion = 0.0f;
    float VertexPortion = 0.0f;
};

// The render record of an ornamental type.
struct SOrnamentalRecord {
    int32_t Group = 0;
    int32_t Index = 0;  // within the group
    SInstancedGeometry Geometry;
    uint32_t Flags = 0;
    float LightPortion = 0.0f;
    float VertexPortion = 0.0f;
    float OnePassDistance = 0.0f;    // squared
    float VisibilityDistance = 0.0f; // squared
    uint32_t SeasonMask = 15;
};

// Fills the record's flags, distances, season mask and colour portions
// from the model (the geometry is the builder's).
void SetOrnamentalRecordFlags(const SOrnamentalModel& model, SOrnamentalRecord& record);

struct SOrnamentalInstance {
    const SOrnamentalRecord* Record = nullptr;
    uint16_t Column = 0, Row = 0;  // the square
    uint32_t ColorSet = 0;
    uint32_t Tint = 0xFFFFFFFFu;   // bytes blue, green, red, alpha
    int32_t Alpha = 255;
    bool Visible = true;
    // Rows 0 to 2 the 3x4 transform, row 3 red, green, blue and fade.
    float Data[16] = {};
};

// The packed tint of a square's terrain vertex colour (bytes red, green,
// blue) with the given vertex-colour portion.
uint32_t OrnamentalTint(float vertexPortion, const uint8_t colour[3]);

struct SOrnamentalItemsParams {
    TwRw::IEffects* Effects = nullptr;
    // Entity-type IDs run from 1 to this count minus 1.
    uint32_t TypeCount = 0;
    // The ornamental effect's name of an entity type; empty when the type
    // is no ornamental item.
    std::function<std::string(uint32_t type)> TypeEffect;
    // The type's model, loaded; false when it has none.
    std::function<bool(uint32_t type, SOrnamentalModel& out)> TypeModel;
    // An entity's record key: the model of its type or its own (0: none).
    std::function<const void*(uint32_t type, uint32_t model)> EntityModelKey;
    std::function<const void*(uint32_t type)> TypeModelKey;
    std::function<uint32_t(uint32_t type)> TypeColorSet;
    std::function<float(float x, float y)> TerrainHeight;
    std::function<float(float x, float y)> SurfaceHeight;  // the higher of terrain and water
    // The terrain vertex colour of a square (red, green, blue); false: none.
    std::function<bool(int32_t column, int32_t row, uint8_t out[3])> VertexColour;
    // Fog of war: whether it is not drawn (render flag), the viewing
    // player's exploration stamp and whether a square is explored.
    std::function<bool()> FogOfWarOff;
    std::function<uint32_t()> ExplorationStamp;
    std::function<bool(int32_t column, int32_t row)> Explored;
    std::function<float(uint32_t mask)> SeasonFactor;   // null: 1
    std::function<SColor4(uint32_t colorSet)> SetColour;  // null: 0.5 grey
    // Lets the shadow map set the effect up (null: nothing).
    std::function<void(TwRw::CEffect*)> PrepareEffect;
};

// What a draw knows of the camera.
struct SOrnamentalCamera {
    float X = 0, Y = 0, Z = 0;
    std::function<bool(float x, float y, float z, float radius)> InView;  // null: everything
};
SOrnamentalCamera OrnamentalCamera(Platform::Kit::Camera* camera);

// Fading of ornamental items by distance (on at start).
bool IsOrnamentalFadingOn();
void SetOrnamentalFading(bool on);

class COrnamentalItems;

class COrnamentalItemsRegion {
public:
    explicit COrnamentalItemsRegion(COrnamentalItems& items) : m_Items(items) {}
    // Rebuilds the instances from the cell's ornamental entities.
    void Refresh(EGL::IEntityDisplayIterator* iterator);
    // Updates the fog-of-war visibility and appends the instances to the
    // lists of their group and type.
    void AddTo(std::vector<std::vector<std::vector<SOrnamentalInstance*>>>& lists);

    const std::vector<SOrnamentalInstance>& GetInstances() const { return m_Instances; }
    uint32_t Counter = UINT32_MAX;  // the logic's ornamental counter at the last refresh

private:
    COrnamentalItems& m_Items;
    std::vector<SOrnamentalInstance> m_Instances;  // in (group, type) order
    uint32_t m_FogStamp = 0;
    bool m_FogFlag = false;
};

class COrnamentalItems final : public IOrnamentalCells {
public:
    struct SGroup {
        int32_t Index = 0;
        uint32_t EffectID = 0;
        TwRw::CEffectProxyRef Effect;
        int32_t Priority = 0;
        bool IgnoreNormals = false;
        bool Ready = false;
        std::vector<uint32_t> Types;
        std::vector<std::unique_ptr<SOrnamentalRecord>> Records;
        Platform::ComPtr<Platform::Gfx::IVertexBuffer> Vertices;
        Platform::ComPtr<Platform::Gfx::IIndexBuffer> Indices;
    };
    using TLists = std::vector<std::vector<std::vector<SOrnamentalInstance*>>>;

    // Builds the groups.
    explicit COrnamentalItems(SOrnamentalItemsParams params);
    ~COrnamentalItems() override;
    COrnamentalItems(const COrnamentalItems&) = delete;
    COrnamentalItems& operator=(const COrnamentalItems&) = delete;

    void Collect(const std::vector<COrnamentalItemsRegion*>& regions);
    void Render(uint32_t mask, const SOrnamentalCamera& camera);
    void Clear();

    // The visible entities' side: per-cell regions.
    uint32_t GetRegionCounter(int32_t column, int32_t row) const override;
    void RefreshRegion(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator, uint32_t counter) override;
    void HandRegions(const CVisibleCellSet& cells) override;
    void ReleaseRegions() override { m_Regions.clear(); }

    // The record of a model (null: not ornamental).
    const SOrnamentalRecord* FindRecord(const void* modelKey) const;
    const SOrnamentalItemsParams& Params() const { return m_Params; }
    const std::vector<std::unique_ptr<SGroup>>& GetGroups() const { return m_Groups; }
    const TLists& GetLists() const { return m_Lists; }
    bool IsCollected() const { return m_Collected; }
    COrnamentalItemsRegion* GetRegion(int32_t column, int32_t row) const;

    // The instances of a list that a draw keeps, with row 3 of their data
    // written, cut into batches of the record's copies.
    static std::vector<std::vector<const SOrnamentalInstance*>> PlanDraw(
        const std::vector<SOrnamentalInstance*>& list, const SOrnamentalCamera& camera, bool alphaTest,
        const SOrnamentalItemsParams& params);

private:
    void SetUpGroup(SGroup& group, int32_t index);
    void DrawList(const std::vector<SOrnamentalInstance*>& list, const SOrnamentalCamera& camera, bool alphaTest,
                  TwRw::CEffect* effect);

    SOrnamentalItemsParams m_Params;
    std::vector<std::unique_ptr<SGroup>> m_Groups;  // entry 0 stays empty
    std::map<const void*, SOrnamentalRecord*> m_Records;
    TLists m_Lists;
    bool m_Collected = false;
    std::map<uint32_t, std::unique_ptr<COrnamentalItemsRegion>> m_Regions;  // (column << 16) | row
    TwRw::CEffectParameterHandle m_InstanceHandle;
};

}  // namespace ED
