#pragma once
// Terrain decals: textures laid on the ground (and on water) by drawing
// the terrain's own grid under them again with the decal's texture
// coordinates.  ED::CTerrainDecals makes the decals, computes each one's
// texture frame, cuts every decal into at most four parts (one per region
// cell it touches; a decal covers at most 32 x 32 squares), keeps the
// parts in lists per cell and kind, and draws them: selection rings (kind
// 1) and build-aid areas (kind 3) cell by cell, the ground decals of
// static entities (kind 2) in large batches.  The grid under a part and
// its heights come from the cell's terrain or water region.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Texture;
}
namespace TwRw {
class IEffects;
}

namespace ED {

class CPlayerColors;
class CTerrainDecals;
class CVisibleCellSet;
class ILandscapeRegionBase;

enum ETerrainDecalKind : uint32_t {
    TerrainDecalNone = 0,
    TerrainDecalSelection = 1,
    TerrainDecalDoodad = 2,
    TerrainDecalBuildAid = 3,
    TerrainDecalKinds = 4,
};

inline constexpr float kTerrainDecalMaxHalfSize = 1600.0f;
inline constexpr int32_t kTerrainDecalCellSquares = 32;
inline constexpr int32_t kTerrainDecalMaxCells = 32;
inline constexpr uint32_t kDoodadBatchVertices = 8192;
inline constexpr uint32_t kDoodadBatchTriangles = 8192;

class CTerrainDecalBase;

// One decal's share of one region cell: its squares in the cell (corners
// 0 .. 32, local) with their texture frame, linked into the list of its
// cell and kind.
struct STerrainDecalPart {
    STerrainDecalPart** Head = nullptr;
    STerrainDecalPart* Prev = nullptr;
    STerrainDecalPart* Next = nullptr;
    int32_t Column = 0, Row = 0;
    CTerrainDecalBase* Decal = nullptr;
    bool OnWater = false;
    float HeightOffset = 0.0f;
    uint32_t SurfaceMask = 3;
    SSurfaceRect Rect;
};

class ITerrainDecal {
public:
    virtual ~ITerrainDecal() = default;
    virtual void Delete() { delete this; }
    // Bit 0 on the terrain, bit 1 on water; 0 the default (both).
    virtual void SetSurfaceMask(uint32_t mask) = 0;
    virtual uint32_t GetSurfaceMask() const = 0;
    virtual void Move(float x, float y, float heightOffset) { (void)x, (void)y, (void)heightOffset; }
};

class CTerrainDecalBase : public ITerrainDecal {
public:
    CTerrainDecalBase(CTerrainDecals* owner, uint32_t kind, Platform::Kit::Texture* texture, uint32_t player,
                      float alpha);
    ~CTerrainDecalBase() override;
    CTerrainDecalBase(const CTerrainDecalBase&) = delete;
    CTerrainDecalBase& operator=(const CTerrainDecalBase&) = delete;

    void SetSurfaceMask(uint32_t mask) override { m_SurfaceMask = mask; }
    uint32_t GetSurfaceMask() const override { return m_SurfaceMask; }
    uint32_t GetKind() const { return m_Kind; }
    Platform::Kit::Texture* GetTexture() const { return m_Texture; }
    uint32_t GetPlayer() const { return m_Player; }
    float GetAlpha() const { return m_Alpha; }
    // Null once the decals object that made it is gone.
    const CTerrainDecals* GetOwner() const { return m_Owner; }
    // The part in quadrant 0 (first cell), 1 (next column), 2 (next row),
    // 3 (diagonal); null where the decal has none.
    const STerrainDecalPart* GetPart(int quadrant) const { return m_Parts[static_cast<size_t>(quadrant)].get(); }
    size_t GetPartCount() const;
    // The half sizes the texture transform takes (1 for decals without).
    virtual float GetHalfWidth() const { return 1.0f; }
    virtual float GetHalfHeight() const { return 1.0f; }

protected:
    friend class CTerrainDecals;
    CTerrainDecals* m_Owner;
    uint32_t m_Kind;
    Platform::Kit::Texture* m_Texture;
    std::array<std::unique_ptr<STerrainDecalPart>, 4> m_Parts;
    uint32_t m_Player;
    float m_Alpha;
    uint32_t m_SurfaceMask = 0;
};

// A decal with a centre and half sizes, which Move places anew.
class CTerrainDecal final : public CTerrainDecalBase {
public:
    using CTerrainDecalBase::CTerrainDecalBase;
    void Move(float x, float y, float heightOffset) override;
    float GetHalfWidth() const override { return m_HalfWidth; }
    float GetHalfHeight() const override { return m_HalfHeight; }
    float GetCentreX() const { return m_X; }
    float GetCentreY() const { return m_Y; }

private:
    friend class CTerrainDecals;
    float m_X = 0.0f, m_Y = 0.0f, m_HalfWidth = 0.0f, m_HalfHeight = 0.0f;
};

// A static entity's ground decal, on whole squares.
class CTerrainDecalAligned final : public CTerrainDecalBase {
public:
    using CTerrainDecalBase::CTerrainDecalBase;
};

// A static entity's ground decal: its size in squares and the texture
// coordinates at its first and its far corner.
struct SGroundDecalRecord {
    int32_t Width = 0, Height = 0;
    float UA = 0, VA = 0, UB = 1, VB = 1;
};

struct STerrainDecalsParams {
    int32_t MapWidth = 0, MapHeight = 0;  // in squares
    TwRw::IEffects* Effects = nullptr;
    // Whether the blocking grid marks the square as water (bit 0x200).
    std::function<bool(int32_t x, int32_t y)> IsWaterSquare;
    // A cell's terrain region, and its water region while it holds water
    // (null: none).
    std::function<const ILandscapeRegionBase*(int32_t column, int32_t row)> TerrainRegion;
    std::function<const ILandscapeRegionBase*(int32_t column, int32_t row)> WaterRegion;
    // The doodad decals' texture (null: none); the decals release it.
    Platform::Kit::Texture* DoodadTexture = nullptr;
    const CPlayerColors* PlayerColors = nullptr;  // null: the display globals'
};

class ITerrainDecals {
public:
    virtual ~ITerrainDecals() = default;
    virtual void Delete() { delete this; }
    virtual CTerrainDecal* CreateDecal(uint32_t kind, Platform::Kit::Texture* texture, float x, float y, float halfWidth,
                                       float halfHeight, uint32_t player, float alpha, float heightOffset) = 0;
    virtual CTerrainDecal* CreateRotatedDecal(uint32_t kind, Platform::Kit::Texture* texture, float x, float y,
                                              float halfWidth, float halfHeight, float scaleU, float scaleV,
                                              float angle, uint32_t player, float alpha) = 0;
    virtual CTerrainDecalAligned* CreateAlignedDecal(uint32_t kind, float x, float y,
                                                     const SGroundDecalRecord& record) = 0;
    virtual void DrawCellParts(uint32_t kind, int32_t column, int32_t row) = 0;
    virtual bool BeginKind(uint32_t kind) = 0;
    virtual void EndKind(uint32_t kind) = 0;
    virtual void PlaceDecal(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1, bool onWater, float scaleU,
                            float scaleV, float angle, float heightOffset) = 0;
    virtual void RenderDoodads(const CVisibleCellSet& cells) = 0;
    virtual bool IsWaterSquare(float x, float y) const = 0;
};

class CTerrainDecals final : public ITerrainDecals {
public:
    explicit CTerrainDecals(STerrainDecalsParams params);
    ~CTerrainDecals() override;
    CTerrainDecals(const CTerrainDecals&) = delete;
    CTerrainDecals& operator=(const CTerrainDecals&) = delete;

    // Half sizes are held at 1600 (16 squares).
    CTerrainDecal* CreateDecal(uint32_t kind, Platform::Kit::Texture* texture, float x, float y, float halfWidth,
                               float halfHeight, uint32_t player, float alpha, float heightOffset) override;
    // Not held: a larger decal has no parts.
    CTerrainDecal* CreateRotatedDecal(uint32_t kind, Platform::Kit::Texture* texture, float x, float y,
                                      float halfWidth, float halfHeight, float scaleU, float scaleV, float angle,
                                      uint32_t player, float alpha) override;
    CTerrainDecalAligned* CreateAlignedDecal(uint32_t kind, float x, float y, const SGroundDecalRecord& record) override;
    void DrawCellParts(uint32_t kind, int32_t column, int32_t row) override;
    bool BeginKind(uint32_t kind) override;
    void EndKind(uint32_t kind) override;
    void PlaceDecal(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1, bool onWater, float scaleU,
                    float scaleV, float angle, float heightOffset) override;
    void RenderDoodads(const CVisibleCellSet& cells) override;
    bool IsWaterSquare(float x, float y) const override;

    int32_t GetRegionColumns() const { return m_Columns; }
    int32_t GetRegionRows() const { return m_Rows; }
    // The parts of a cell and kind, first to last.
    std::vector<const STerrainDecalPart*> GetCellParts(uint32_t kind, int32_t column, int32_t row) const;
    // Where the doodad parts' batches start, for parts of the given sizes
    // in squares (w, h): a batch takes parts while it stays within 8192
    // vertices and 8192 triangles.
    static std::vector<size_t> SplitDoodadBatches(const std::vector<std::pair<int32_t, int32_t>>& sizes);

    // A decal going away (its parts with it); the decals' own destructors
    // call it.
    void Forget(CTerrainDecalBase& decal);

private:
    void Distribute(CTerrainDecalBase& decal, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const float corners[4][2], bool bilinear, bool onWater, float heightOffset);
    void RemoveParts(CTerrainDecalBase& decal);
    static void Unlink(STerrainDecalPart& part);
    void Link(STerrainDecalPart& part, int32_t column, int32_t row);
    STerrainDecalPart** ListHead(uint32_t kind, int32_t column, int32_t row);
    bool DrawPart(TwRw::CEffect* effect, STerrainDecalPart& part);
    bool WriteOnRegion(TwRw::CEffect* effect, STerrainDecalPart& part, const ILandscapeRegionBase& region);

    STerrainDecalsParams m_Params;
    int32_t m_Columns = 0, m_Rows = 0;
    std::vector<STerrainDecalPart*> m_Lists;  // [cell][kind]
    std::array<TwRw::CEffectProxyRef, TerrainDecalKinds> m_Effects;
    TwRw::CEffect* m_Current = nullptr;
    std::set<CTerrainDecalBase*> m_Decals;
    TwRw::CEffectParameterHandle m_TextureTransform;
};

}  // namespace ED
