#pragma once
// CSupport_TerrainBrush: the one brush the landscape tools paint with.  It
// follows the mouse over the landscape, is drawn as a wire grid of half
// squares on the ground, and tells a tool which hi-res positions lie under
// it and how strongly each is touched.  The strength comes from a shape,
// a grey-scale bitmap of the "mapeditor\brushes" folder (black acts fully,
// white not at all); without any shape the brush is round and acts fully
// inside its circle.
//
// It stands in the tools' input chain behind the mouse support: Shift and
// the wheel resize it while it is visible.  The tools show and hide it.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Tools/ToolManager.h"
#include "Tools/Renderables/ImRenderable.h"

namespace Tw {
class IFileSystem;
}

// One loaded brush bitmap: the brightness of each pixel (the red of its
// palette entry / 255), bottom row first.
struct BrushShape {
    std::u16string Path;
    uint32_t Index = 0;
    std::vector<float> Values;
    int32_t Width = 0;
    int32_t Height = 0;

    // 1 minus the brightness at (u, v), both 0..1, interpolated between
    // the pixels.
    float GetWeight(float u, float v) const;
};

struct SWeightedSquare {
    float Weight = 0.0f;
    int32_t X = 0;
    int32_t Y = 0;
};

struct SBrushCell {
    int32_t X = 0;
    int32_t Y = 0;
};

// The ground the brush lies on.
class IBrushGround {
public:
    virtual ~IBrushGround() = default;
    // World units at a world point (0 without a landscape).
    virtual float GetTerrainHeight(float x, float y) const = 0;
    virtual float GetWaterHeight(float x, float y) const = 0;
    // The landscape's world extent (0 without one).
    virtual float GetWorldWidth() const = 0;
    virtual float GetWorldHeight() const = 0;
};
// The display's landscape.
IBrushGround& GetDisplayBrushGround();

class CSupport_TerrainBrush final : public CSupport, public ERwTools::CImRenderable {
public:
    static constexpr uint32_t kClassId = 0xC7401103;
    static constexpr uint32_t kMinSize = 1;
    static constexpr uint32_t kMaxSize = 64;
    enum ESurface : int32_t { SurfaceTerrain = 0, SurfaceWater = 1, SurfaceHigher = 2 };

    // The ground is not owned (null: the display's).
    explicit CSupport_TerrainBrush(IBrushGround* ground = nullptr) : m_Ground(ground) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Shift + wheel while visible: one notch away shrinks by 1.1, one
    // towards the user grows by 1.1 and 1.
    bool HandleInput(const Tw::CInputEvent& event) override;

    void SetSurfaceMode(int32_t mode) { m_SurfaceMode = mode; }
    int32_t GetSurfaceMode() const { return m_SurfaceMode; }
    // Held within 1..64; the mesh follows a change.
    void SetSize(uint32_t size);
    uint32_t GetSize() const { return m_Size; }
    float GetDiameter() const { return static_cast<float>(m_Size) * 100.0f; }
    float GetRadius() const { return static_cast<float>(m_Size) * 0.5f * 100.0f; }
    uint32_t GetShape() const { return m_Shape; }
    // Ignored for the current index and for one without a shape.
    void SetShape(uint32_t index);
    void SelectDefaultShape() { SetShape(0); }
    const std::vector<BrushShape>& GetShapes() const { return m_Shapes; }
    void SetBinaryDisplay(bool binary);
    bool IsBinaryDisplay() const { return m_BinaryDisplay; }

    // The mouse's pick on the brush's surface; (0, 0) for an unknown mode.
    void GetCenter(float& x, float& y) const;
    float GetSurfaceHeight(float x, float y) const;
    void GetBounds(float& minX, float& minY, float& maxX, float& maxY) const;
    // The weight of the current shape at (u, v) of the brush's box.
    float GetWeight(float u, float v) const;
    // The hi-res positions inside the box whose weight is not 0, rows from
    // the bottom; they may lie outside the map.
    void CollectWeightedSquares(std::vector<SWeightedSquare>& squares) const;
    // The low-res cells of the box whose lower corner lies in the circle.
    void CollectCellsInCircle(std::vector<SBrushCell>& cells) const;
    void GetRandomPoint(float& x, float& y) const;

    // The shapes of the folder, in name order; files that are no 8-bit
    // palettised bitmaps are left out (and logged).  The count loaded.
    uint32_t LoadBrushes(Tw::IFileSystem& files);
    // Loads one shape from a bitmap file's bytes; false (logged) for one
    // that is not 8-bit palettised.
    static bool LoadBrushShape(const std::u16string& path, uint32_t index, const void* bytes, size_t size,
                               BrushShape& shape);

    // The mesh of the size, shape and display kind.
    void Create() override;
    // Follows the mouse over the ground, drawn on top of it.
    bool Render() override;

private:
    const IBrushGround& Ground() const { return m_Ground != nullptr ? *m_Ground : GetDisplayBrushGround(); }
    const BrushShape* CurrentShape() const { return m_Shape < m_Shapes.size() ? &m_Shapes[m_Shape] : nullptr; }

    IBrushGround* m_Ground;
    int32_t m_SurfaceMode = SurfaceHigher;
    uint32_t m_Size = 10;
    uint32_t m_Shape = 0;
    bool m_BinaryDisplay = false;
    std::vector<BrushShape> m_Shapes;
};

// The brush of the process, made on first use.
CSupport_TerrainBrush& GetTerrainBrush();
// Lets its drawing go (before the 3D engine kit stops); it is made again
// when it is next shown.
void ReleaseTerrainBrush();
