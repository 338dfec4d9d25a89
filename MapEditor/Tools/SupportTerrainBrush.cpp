/*
 * Gives the landscape tools a brush that follows the mouse pick, weighs the ground positions under
 * it and draws itself as a line grid. Size, shape and display kind feed Create, which builds the
 * flat mesh with the weights in its alpha; Render then only moves the mesh and refreshes its
 * heights. The collecting methods start from the same centre and bounds, and GetWeight serves both
 * them and the mesh, so what is drawn matches what a tool gets. A change of the weights therefore
 * needs a new Create, which the setters and LoadBrushes call themselves.
 */
#include "MapEditor/Tools/SupportTerrainBrush.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "MapEditor/Display/OverlayLineStates.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/Utf.h"

namespace Kit = Platform::Kit;

namespace {

constexpr const char* kBrushFolder = "mapeditor\\brushes";
constexpr float kBrushLift = 6.0f;
constexpr float kBrushGrowth = 1.1f;
constexpr uint32_t kBrushOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kBrushClearWhite = 0x00FFFFFF;

// Asks for the landscape on each call and keeps no pointer, so a landscape that is replaced or
// gone between calls is noticed.
class CDisplayBrushGround final : public IBrushGround {
public:
    float GetTerrainHeight(float x, float y) const override {
        const ED::CLandscape* landscape = GetDisplayQueryLandscape();
        return landscape != nullptr ? landscape->GetHeight(x, y) : 0.0f;
    }
    float GetWaterHeight(float x, float y) const override {
        const ED::CLandscape* landscape = GetDisplayQueryLandscape();
        return landscape != nullptr ? landscape->GetWaterHeight(x, y) : 0.0f;
    }
    float GetWorldWidth() const override {
        const ED::CLandscape* landscape = GetDisplayQueryLandscape();
        return landscape != nullptr ? landscape->GetWorldWidth() : 0.0f;
    }
    float GetWorldHeight() const override {
        const ED::CLandscape* landscape = GetDisplayQueryLandscape();
        return landscape != nullptr ? landscape->GetWorldHeight() : 0.0f;
    }
};

// Grid coordinates of a world coordinate, rounded up or down, held within
// the integer range.
int32_t BrushGridCeil(float world, float cell) {
    // The clamp has to come before the cast, since converting a double outside the integer range
    // is undefined. With cells of 100, a lower bound of 550 gives 6 here, and BrushGridFloor turns
    // an upper bound of 1550 into 15, so both ends lie inside the bounds.
    const double value = std::ceil(static_cast<double>(world) / cell);
    return static_cast<int32_t>(std::clamp(value, -2147483647.0, 2147483647.0));
}
int32_t BrushGridFloor(float world, float cell) {
    const double value = std::floor(static_cast<double>(world) / cell);
    return static_cast<int32_t>(std::clamp(value, -2147483647.0, 2147483647.0));
}

}  // namespace

IBrushGround& GetDisplayBrushGround() {
    static CDisplayBrushGround ground;
    return ground;
}

CSupport_TerrainBrush& GetTerrainBrush() {
    // Never destroyed: its atomic goes with ReleaseTerrainBrush before the
    // kit stops.
    static CSupport_TerrainBrush* brush = new CSupport_TerrainBrush();
    return *brush;
}

void ReleaseTerrainBrush() {
    // Hidden first, then released. Render builds the mesh again when it finds no vertices.
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
    GetTerrainBrush().Release(true);
}

// Interpolates between the four pixels around the point. The ends 0 and 1 fall on the first and
// last pixel, hence the scale of Width - 1: with 5 columns, u = 0.3 gives x = 1.2, which is column
// 1 plus 0.2 of the way to column 2. Brightnesses of 0.5 and 1.0 there give 0.6, so a weight of
// 0.4.
float BrushShape::GetWeight(float u, float v) const {
    // A shape without pixels, or with fewer values than its size claims, weighs 0 everywhere
    // instead of being read past its end.
    if (Width <= 0 || Height <= 0 || Values.size() < static_cast<size_t>(Width) * static_cast<size_t>(Height)) {
        return 0.0f;
    }
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(Width - 1);
    const float y = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(Height - 1);
    const int32_t x0 = static_cast<int32_t>(std::floor(x));
    const int32_t y0 = static_cast<int32_t>(std::floor(y));
    // On the last column or row the neighbour would lie outside the array, so the pixel stands in
    // as its own neighbour.
    const int32_t x1 = std::min(x0 + 1, Width - 1);
    const int32_t y1 = std::min(y0 + 1, Height - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const auto at = [this](int32_t column, int32_t row) { return Values[static_cast<size_t>(row) * Width + column]; };
    float value;
    if (fx == 0.0f && fy == 0.0f) {
        value = at(x0, y0);
    } else if (fx == 0.0f) {
        value = at(x0, y0) + (at(x0, y1) - at(x0, y0)) * fy;
    } else if (fy == 0.0f) {
        value = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    } else {
        const float bottom = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float top = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        value = bottom + (top - bottom) * fy;
    }
    // A palette red of 255 is stored as exactly 1, so white areas weigh exactly 0, which the
    // comparisons with 0 in CollectWeightedSquares and Create rely on.
    return 1.0f - value;
}

bool CSupport_TerrainBrush::HandleInput(const Tw::CInputEvent& event) {
    if (IsVisible() == 0 || event.GetEventId() != Tw::EventMouseWheel) return false;
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    const int32_t modifiers = mouse->m_KeyData & (Tw::kKeyDataShift | Tw::kKeyDataAlt | Tw::kKeyDataCtrl);
    // Shift has to be the only modifier; with Alt or Ctrl held as well the event is left to
    // others.
    if (modifiers != Tw::kKeyDataShift) return false;
    const float size = static_cast<float>(m_Size);
    // The result is cut to an integer in the call below, so the added 1 is needed for small
    // brushes: 5 * 1.1 is 5.5 and would stay 5, while 6.5 becomes 6. From 10, one notch gives 12
    // or 9. Shrinking from 1 gives 0, which SetSize raises to 1 again.
    const float resized = mouse->m_Delta > 0 ? size / kBrushGrowth : size * kBrushGrowth + 1.0f;
    SetSize(static_cast<uint32_t>(resized));
    return true;
}

void CSupport_TerrainBrush::SetSize(uint32_t size) {
    const uint32_t held = std::clamp(size, kMinSize, kMaxSize);
    // Compared after clamping, so turning the wheel further at either limit does not rebuild the
    // mesh.
    if (held == m_Size) return;
    m_Size = held;
    Create();
}

void CSupport_TerrainBrush::SetShape(uint32_t index) {
    if (index == m_Shape || index >= m_Shapes.size()) return;
    m_Shape = index;
    Create();
}

void CSupport_TerrainBrush::SetBinaryDisplay(bool binary) {
    m_BinaryDisplay = binary;
    Create();
}

void CSupport_TerrainBrush::GetCenter(float& x, float& y) const {
    // Each surface mode reads its own pick, so the centre moves with the mouse without the brush
    // storing a position. Two calls can differ if the pick changes between them.
    const SMousePick* pick = m_SurfaceMode == SurfaceTerrain ? &TerrainPick
                             : m_SurfaceMode == SurfaceWater ? &WaterPick
                             : m_SurfaceMode == SurfaceHigher ? &SurfacePick
                                                              : nullptr;
    x = pick != nullptr ? pick->X : 0.0f;
    y = pick != nullptr ? pick->Y : 0.0f;
}

float CSupport_TerrainBrush::GetSurfaceHeight(float x, float y) const {
    switch (m_SurfaceMode) {
        case SurfaceTerrain: return Ground().GetTerrainHeight(x, y);
        case SurfaceWater: return Ground().GetWaterHeight(x, y);
        case SurfaceHigher: return std::max(Ground().GetTerrainHeight(x, y), Ground().GetWaterHeight(x, y));
        default: return 0.0f;
    }
}

void CSupport_TerrainBrush::GetBounds(float& minX, float& minY, float& maxX, float& maxY) const {
    float x = 0.0f, y = 0.0f;
    GetCenter(x, y);
    const float radius = GetRadius();
    minX = x - radius;
    minY = y - radius;
    maxX = x + radius;
    maxY = y + radius;
}

float CSupport_TerrainBrush::GetWeight(float u, float v) const {
    if (const BrushShape* shape = CurrentShape()) return shape->GetWeight(u, v);
    // No shape: round, full weight inside the circle.
    const float du = u - 0.5f;
    const float dv = v - 0.5f;
    // 0.25 is the square of the radius 0.5, so the circle touches the middle of each side of the
    // box. The corner (0, 0) gives 0.5 and stays out.
    return du * du + dv * dv <= 0.25f ? 1.0f : 0.0f;
}

// Appends to the vector without clearing it. A brush of size 10 centred at 1050 spans 550 to 1550,
// so it visits positions 6 to 15 on that axis, and position 6 has u = (600 - 550) / 1000 = 0.05.
void CSupport_TerrainBrush::CollectWeightedSquares(std::vector<SWeightedSquare>& squares) const {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    GetBounds(minX, minY, maxX, maxY);
    const int32_t x0 = BrushGridCeil(minX, 100.0f);
    const int32_t y0 = BrushGridCeil(minY, 100.0f);
    const int32_t x1 = BrushGridFloor(maxX, 100.0f);
    const int32_t y1 = BrushGridFloor(maxY, 100.0f);
    // An empty range has to leave before the reserve, where a negative count converted to size_t
    // would become a huge number.
    if (x1 < x0 || y1 < y0) return;
    squares.reserve(squares.size() + static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1));
    const float diameter = GetDiameter();
    for (int32_t y = y0; y <= y1; ++y) {
        const float v = (static_cast<float>(y) * 100.0f - minY) / diameter;
        for (int32_t x = x0; x <= x1; ++x) {
            const float u = (static_cast<float>(x) * 100.0f - minX) / diameter;
            const float weight = GetWeight(u, v);
            if (weight != 0.0f) squares.push_back({weight, x, y});
        }
    }
}

// Appends as well, but tests only the circle: the shape's weights play no part. A small brush can
// lie between the corners and add nothing: size 1 centred at (200, 200) spans 150 to 250, which
// rounds to a first cell of 1 and a last of 0.
void CSupport_TerrainBrush::CollectCellsInCircle(std::vector<SBrushCell>& cells) const {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    GetBounds(minX, minY, maxX, maxY);
    float centerX = 0.0f, centerY = 0.0f;
    GetCenter(centerX, centerY);
    const float radius = GetRadius();
    const int32_t x1 = BrushGridFloor(maxX, 400.0f);
    const int32_t y1 = BrushGridFloor(maxY, 400.0f);
    for (int32_t y = BrushGridCeil(minY, 400.0f); y <= y1; ++y) {
        for (int32_t x = BrushGridCeil(minX, 400.0f); x <= x1; ++x) {
            const float dx = static_cast<float>(x) * 400.0f - centerX;
            const float dy = static_cast<float>(y) * 400.0f - centerY;
            if (dx * dx + dy * dy <= radius * radius) cells.push_back({x, y});
        }
    }
}

void CSupport_TerrainBrush::GetRandomPoint(float& x, float& y) const {
    float centerX = 0.0f, centerY = 0.0f;
    GetCenter(centerX, centerY);
    // The distance is drawn along the radius, not over the area, so points come closer together
    // near the centre than at the rim.
    const float distance = Editor::RandomUnit() * GetRadius();
    const float angle = Editor::RandomUnit() * 2.0f * 3.14159265358979f;
    x = centerX + distance * std::cos(angle);
    y = centerY + distance * std::sin(angle);
}

bool CSupport_TerrainBrush::LoadBrushShape(const std::u16string& path, uint32_t index, const void* bytes, size_t size,
                                           BrushShape& shape) {
    Platform::Gfx::Image image;
    std::string error;
    const std::string name = Tw::Utf16ToUtf8(path);
    if (!Platform::Succeeded(Platform::Gfx::DecodeBmp(bytes, size, &image, &error))) {
        Tw::LogPrintf("Brush \"%s\" skipped: %s\n", name.c_str(), error.c_str());
        return false;
    }
    // Only the palette's red is read: a brush has to be palettised.
    if (!image.IsPalettised() || image.palette.size() < 256 || image.width == 0 || image.height == 0) {
        Tw::LogPrintf("Brush \"%s\" skipped: not an 8-bit palettised bitmap (%u bits a pixel).\n", name.c_str(),
                      image.bitsPerPixel);
        return false;
    }
    // The shape is written only from here on, so a refused bitmap leaves the caller's object as it
    // was.
    shape.Path = path;
    shape.Index = index;
    shape.Width = static_cast<int32_t>(image.width);
    shape.Height = static_cast<int32_t>(image.height);
    shape.Values.resize(static_cast<size_t>(image.width) * image.height);
    for (uint32_t row = 0; row < image.height; ++row) {
        // Reads the image rows from last to first, because row 0 of Values belongs to v = 0, the
        // low y side of the brush. Of 3 rows, row 0 comes from image row 2.
        const uint8_t* pixels = image.pixels.data() + static_cast<size_t>(image.height - 1 - row) * image.Stride();
        for (uint32_t column = 0; column < image.width; ++column) {
            // A pixel is one byte, so the 256 palette entries demanded above cover every index it
            // can hold.
            shape.Values[static_cast<size_t>(row) * image.width + column] =
                static_cast<float>(image.palette[pixels[column]].r) / 255.0f;
        }
    }
    return true;
}

uint32_t CSupport_TerrainBrush::LoadBrushes(Tw::IFileSystem& files) {
    m_Shapes.clear();
    // Set directly, since SetShape ignores the current index and, with the list empty, any other.
    // The Create at the end then rebuilds the mesh even if no file was loaded.
    m_Shape = 0;
    Tw::FileNameSet names;
    files.Enumerate(names, Tw::CStr(kBrushFolder), Tw::EnumerateNoDirectories);
    uint32_t index = 0;
    for (const Tw::CStr& name : names) {
        std::string path = std::string(kBrushFolder) + "\\" + name.c_str();
        // Lower case for ASCII letters only, so that names ending in .BMP pass the extension test
        // below.
        std::transform(path.begin(), path.end(), path.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        // The extension search starts at the last dot, so "a.bmp.txt" is left out.
        const size_t dot = path.rfind('.');
        const size_t slash = path.rfind('\\');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
            path.find(".bmp", dot) == std::string::npos) {
            continue;
        }
        Tw::CMemoryStream bytes;
        // A read can fail by its return value or by an exception; either way only that file is
        // skipped and the loop goes on.
        try {
            if (!files.ReadWholeFile(bytes, Tw::CStr(path.c_str()), Tw::kOpenFlagsReadQuiet)) {
                Tw::LogPrintf("Brush \"%s\" skipped: it cannot be read.\n", path.c_str());
                continue;
            }
        } catch (const Tw::CException& e) {
            Tw::LogPrintf("Brush \"%s\" skipped: %s\n", path.c_str(), e.GetMessage().c_str());
            continue;
        }
        BrushShape shape;
        if (!LoadBrushShape(Tw::Utf8ToUtf16(path), index, bytes.GetData(), bytes.GetSize(), shape)) continue;
        m_Shapes.push_back(std::move(shape));
        // Counts only loaded shapes, which keeps a shape's Index equal to its place in m_Shapes,
        // the number SetShape takes.
        ++index;
    }
    Create();
    return index;
}

void CSupport_TerrainBrush::Create() {
    CImRenderable::Create();
    const uint32_t n = m_Size;
    const uint32_t side = 2 * n + 1;
    // Two grid points per square plus the closing one: size 10 gives a side of 21 and 441
    // vertices. Rows and columns each have 21 * 20 segments of two indices, together 1680 = 8 * 10
    // * 21. The largest size, 64, gives 16641 vertices, which still fit the 16-bit indices; a
    // higher kMaxSize has to keep that limit.
    AllocateArrays(side * side, 8 * n * side);
    Kit::Im3DVertex* vertices = Vertices();
    uint16_t* indices = Indices();
    const float span = static_cast<float>(2 * n);
    for (uint32_t i = 0; i < side; ++i) {
        for (uint32_t j = 0; j < side; ++j) {
            Kit::Im3DVertex& vertex = vertices[i * side + j];
            // Positions are relative to the centre, 50 units apart. Size 10 runs from -500 to 500,
            // the same box as GetBounds. The height stays 0 until Render fills it in.
            vertex.pos = {static_cast<float>(j) * 50.0f - static_cast<float>(n) * 50.0f,
                          static_cast<float>(i) * 50.0f - static_cast<float>(n) * 50.0f, 0.0f};
            const float weight = GetWeight(static_cast<float>(j) / span, static_cast<float>(i) / span);
            if (m_BinaryDisplay) {
                vertex.argb = weight != 0.0f ? kBrushOpaqueWhite : kBrushClearWhite;
            } else {
                // The weight goes into the alpha byte over white, so 0.5 becomes 127. This needs
                // weights within 0 to 1, as both kinds of GetWeight return.
                vertex.argb = (static_cast<uint32_t>(static_cast<int32_t>(weight * 255.0f)) << 24) | kBrushClearWhite;
            }
        }
    }
    // A line list: the rows' segments, then the columns'.
    uint32_t k = 0;
    for (uint32_t i = 0; i < side; ++i) {
        for (uint32_t j = 0; j + 1 < side; ++j) {
            indices[k++] = static_cast<uint16_t>(i * side + j);
            indices[k++] = static_cast<uint16_t>(i * side + j + 1);
        }
    }
    for (uint32_t i = 0; i + 1 < side; ++i) {
        for (uint32_t j = 0; j < side; ++j) {
            indices[k++] = static_cast<uint16_t>(i * side + j);
            indices[k++] = static_cast<uint16_t>((i + 1) * side + j);
        }
    }
}

bool CSupport_TerrainBrush::Render() {
    if (!CImRenderable::Render()) return false;
    if (GetVertexCount() == 0) Create();
    float centerX = 0.0f, centerY = 0.0f;
    GetCenter(centerX, centerY);
    // The position carries no height, because each vertex gets its own world height below.
    SetPosition(centerX, centerY, 0.0f);
    const float width = Ground().GetWorldWidth();
    const float height = Ground().GetWorldHeight();
    Kit::Im3DVertex* vertices = Vertices();
    for (uint32_t i = 0; i < GetVertexCount(); ++i) {
        // Only the point where the height is sampled is held inside the map; the vertex keeps its
        // place. A vertex 120 units beyond the left edge thus takes the height found at x = 0.
        const float x = std::clamp(centerX + vertices[i].pos.x, 0.0f, width);
        const float y = std::clamp(centerY + vertices[i].pos.y, 0.0f, height);
        // Heights are taken anew on each call, so the grid follows both the mouse and edits to the
        // ground. The lift keeps the lines above the surface they were sampled from.
        vertices[i].pos.z = GetSurfaceHeight(x, y) + kBrushLift;
    }
    // Has to stay a named object, so that it lives until the method returns and spans the draw
    // call.
    const Editor::COverlayLineStates states;
    return DrawArrays(Kit::PRIM_LINELIST);
}
