#pragma once
// Ground clutter drawn as camera-facing billboards.  ED::CSpeedGrassRT
// holds the blades of one clutter block: it sorts them into cells with
// bounds, builds one managed vertex buffer per cell with each blade's
// random variation (seeded by the blade's position, so an item always
// looks the same), culls the cells against the clutter view state and
// draws the visible ones, one draw call a cell.  ED::CSpeedGrassWrapper is
// the display's kind.  The process-wide clutter view state (camera
// vectors, the five culling planes, the view rectangle and the billboard
// corners) is set once per clutter pass.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace ED {

class CClutterTypes;

// One clutter item of a block: world position, colour 0 .. 1, its index
// within the block (0 .. 7999).
struct SClutterBlockItem {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float R = 1.0f, G = 1.0f, B = 1.0f, A = 1.0f;
    uint32_t Index = 0;
};
// The items of a block by clutter type ID.
using TClutterItemsByType = std::map<uint32_t, std::vector<SClutterBlockItem>>;

// One vertex of a blade (six a blade: corners 0, 1, 2, 0, 2, 3).
struct SClutterVertex {
    float X, Y, Z, ItemIndex;
    float NX, NY, NZ;
    uint32_t Color;  // ARGB; alpha the season-visibility mask
    float U, V;
    float Corner, Width, Height;
    float Sway, Phase;
};
static_assert(sizeof(SClutterVertex) == 60, "clutter vertices are 60 bytes");
// XYZW position, normal, diffuse colour, texture sets of 2, 3 and 2 floats.
uint32_t ClutterVertexFormat();

struct SClutterBlade {
    float X = 0.0f, Y = 0.0f, Z = 0.0f, ItemIndex = 0.0f;
    float NX = 0.0f, NY = 0.0f, NZ = 1.0f;
    float Width = 1.0f, Height = 1.0f;
    uint8_t Flag = 0;
    uint8_t SeasonVisibility = 0;
    float Phase = 0.0f;
    float Sway = 0.0f;
    float Bottom[3] = {1.0f, 1.0f, 1.0f};
    float Top[3] = {1.0f, 1.0f, 1.0f};
    float UA = 0.0f, VA = 0.0f, UB = 0.0f, VB = 0.0f;
};

// Writes a blade's six vertices; g (0 .. 1) brightens the top colour,
// time is added to the phase.
void WriteClutterBladeVertices(const SClutterBlade& blade, float g, float time, SClutterVertex out[6]);

struct SClutterPlane {
    Platform::Gfx::Vec3 Normal{0.0f, 0.0f, 0.0f};
    float Distance = 0.0f;
};

// What the clutter of one pass is culled and turned by.
struct SClutterViewState {
    Platform::Gfx::Vec3 Position{0.0f, 0.0f, 0.0f};
    Platform::Gfx::Vec3 Direction{0.0f, 1.0f, 0.0f};
    Platform::Gfx::Vec3 Up{0.0f, 0.0f, 1.0f};
    Platform::Gfx::Vec3 Right{1.0f, 0.0f, 0.0f};
    float HalfFieldOfView = 0.5f;
    float Ratio = 0.75f;  // raster height / width
    float FadeDistance = 0.0f;  // d
    float FadeFactor = 0.0f;    // c
    SClutterPlane Planes[5];    // far, then the four sides
    float MinX = 0.0f, MinY = 0.0f, MaxX = 0.0f, MaxY = 0.0f;
    Platform::Gfx::Vec3 Corners[4]{};

    // The planes, rectangle and corners from the camera vectors and the
    // two level-of-detail values.
    void Update(const Platform::Gfx::Vec3& position, const Platform::Gfx::Vec3& direction,
                const Platform::Gfx::Vec3& up, const Platform::Gfx::Vec3& right, float halfFieldOfView, float ratio,
                float fadeDistance, float fadeFactor);
};
SClutterViewState& GetClutterViewState();

class CSpeedGrassRT {
public:
    struct SCell {
        float CenterX = 0.0f, CenterY = 0.0f, CenterZ = 0.0f;
        float X0 = 0.0f, Y0 = 0.0f, X1 = 0.0f, Y1 = 0.0f;
        float ZMin = 0.0f, ZMax = 0.0f;
        bool Culled = true;
        float Radius = 0.0f;
        std::vector<SClutterBlade> Blades;
        Platform::ComPtr<Platform::Gfx::IVertexBuffer> Buffer;
    };
    // The ground normal under a square corner (x / 100, y / 100).
    using FTerrainNormal = std::function<Platform::Gfx::Vec3(int32_t x, int32_t y)>;

    CSpeedGrassRT() = default;
    virtual ~CSpeedGrassRT() = default;

    // Tint of a point and the ground height; the drawing calls neither.
    virtual float Color(float x, float y, const float normal[3], float top[3], float bottom[3]);
    virtual float Height(float x, float y);

    // The blades of the items (types the table does not know are skipped),
    // sorted into the cells; sets the built flag.
    void Build(const TClutterItemsByType& items, const CClutterTypes& types, const FTerrainNormal& normal);
    // One managed vertex buffer a cell; seed drives the brightening, time
    // is the display's last render time.  False when a buffer could not be
    // made.
    bool FillVertexBuffers(uint32_t seed, float time);
    void Cull(const SClutterViewState& view);
    // Culls, then draws the unculled cells; the triangles drawn.
    uint32_t Draw(const SClutterViewState& view);

    bool IsBuilt() const { return m_Built; }
    void ClearBuilt() { m_Built = false; }
    bool IsAllCulled() const { return m_AllCulled; }
    const std::vector<SCell>& GetCells() const { return m_Cells; }
    const float* GetBoundsMin() const { return m_Min; }
    const float* GetBoundsMax() const { return m_Max; }

protected:
    // The grid's random numbers (Build reseeds it per item).
    uint32_t m_Seed = 0;

private:
    int32_t CellIndex(float value, float minimum, float maximum, int32_t count) const;

    int32_t m_Columns = 1;
    int32_t m_Rows = 1;
    std::vector<SCell> m_Cells;
    float m_Min[3] = {0.0f, 0.0f, 0.0f};
    float m_Max[3] = {1.0f, 1.0f, 1.0f};
    bool m_AllCulled = false;
    bool m_Built = false;
};

class CSpeedGrassWrapper final : public CSpeedGrassRT {
public:
    using FHeight = std::function<float(float x, float y)>;
    explicit CSpeedGrassWrapper(FHeight height = nullptr) : m_Height(std::move(height)) {}
    float Color(float x, float y, const float normal[3], float top[3], float bottom[3]) override;
    float Height(float x, float y) override;

private:
    FHeight m_Height;
};

}  // namespace ED
