/*
 * Turns the clutter items of a block into textured quads and draws those in view. Build makes one
 * blade per known item and groups the blades into cells with bounding spheres; FillVertexBuffers
 * then turns each non-empty cell into a vertex buffer, so it has to follow Build. Once per pass
 * the shared view state is updated, and Draw culls the cells against it before issuing draw calls.
 * A blade's six vertices share one position and carry corner number, size, sway and phase, so the
 * quad gets its shape after the vertex data leaves here.
 */
#include "EDisplay/Services/Clutter/ClutterBillboards.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "EDisplay/Config/ClutterTypes.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "TwLib/System/Random16.h"

namespace Gfx = Platform::Gfx;

namespace ED {
namespace {

constexpr float kClutterUVInset = 1.0f / 1024.0f;
// Divides a world coordinate into the square number passed to the terrain normal callback: x = 250
// asks for square 2.
constexpr float kClutterSquareSize = 100.0f;

// The axis must have unit length, or the result is scaled as well as turned. A positive angle
// takes +X towards +Y about +Z: (1, 0, 0) turned by a quarter becomes (0, 1, 0).
Gfx::Vec3 BillboardRotate(const Gfx::Vec3& v, const Gfx::Vec3& axis, float angle) {
    // Rodrigues' rotation about a unit axis.
    const float c = std::cos(angle), s = std::sin(angle);
    const float d = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const Gfx::Vec3 cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
    return {v.x * c + cross.x * s + axis.x * d * (1.0f - c), v.y * c + cross.y * s + axis.y * d * (1.0f - c),
            v.z * c + cross.z * s + axis.z * d * (1.0f - c)};
}

// A zero vector comes back unchanged, which avoids dividing by zero.
Gfx::Vec3 BillboardNormalise(const Gfx::Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Gfx::Vec3{v.x / length, v.y / length, v.z / length} : v;
}

float BillboardDot(const Gfx::Vec3& a, const Gfx::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Stores the plane so that dot(normal, p) + Distance is the signed distance of p, positive on the
// side the normal points to. Cull relies on normals pointing out of the view volume.
SClutterPlane BillboardPlane(const Gfx::Vec3& normal, const Gfx::Vec3& point) {
    return {normal, -BillboardDot(normal, point)};
}

// Truncates rather than rounds, so 0.5 gives 127. The clamp comes before the cast because
// converting a negative float to unsigned is undefined.
uint32_t BillboardChannel(float value) {
    return static_cast<uint32_t>(std::clamp(std::trunc(value * 255.0f), 0.0f, 255.0f));
}

// Packs alpha into the top byte, then red, green and blue: alpha 255 with (1, 0.5, 0) gives
// 0xFFFF7F00.
uint32_t BillboardColour(uint8_t alpha, const float rgb[3]) {
    return (uint32_t{alpha} << 24) | (BillboardChannel(rgb[0]) << 16) | (BillboardChannel(rgb[1]) << 8) |
           BillboardChannel(rgb[2]);
}

// GetClutterViewState returns this one object by reference, so an Update through it is seen by
// whoever holds that reference.
SClutterViewState g_ClutterViewState;

}  // namespace

uint32_t ClutterVertexFormat() {
    // Must match the field order and size of SClutterVertex: 16 bytes of position, 12 of normal, 4
    // of colour and 28 of texture coordinates make 60. ItemIndex travels as W, Corner, Width and
    // Height as the second set, Sway and Phase as the third.
    return Gfx::FVF_XYZW | Gfx::FVF_NORMAL | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX3 | Gfx::FvfTexCoordSize2(0) |
           Gfx::FvfTexCoordSize3(1) | Gfx::FvfTexCoordSize2(2);
}

void WriteClutterBladeVertices(const SClutterBlade& blade, float g, float time, SClutterVertex out[6]) {
    float top[3];
    // Moves the top colour towards white by the fraction g: 0.4 with g = 0.5 becomes 0.7. The
    // bottom colour is left as it is.
    for (int channel = 0; channel < 3; ++channel) top[channel] = blade.Top[channel] + g * (1.0f - blade.Top[channel]);
    const uint32_t topColour = BillboardColour(blade.SeasonVisibility, top);
    const uint32_t bottomColour = BillboardColour(blade.SeasonVisibility, blade.Bottom);
    // Indexed by corner: 0 and 1 are the upper pair, 2 and 3 the lower pair, in the same order as
    // SClutterViewState::Corners. Changing one order without the other would twist the texture on
    // the quad.
    const float u[4] = {blade.UB, blade.UA, blade.UA, blade.UB};
    const float v[4] = {blade.VA, blade.VA, blade.VB, blade.VB};
    static constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const int corner = kCorners[i];
        SClutterVertex& vertex = out[i];
        // The position is the same for the six vertices; Corner, Width and Height are what tell
        // them apart and give the blade its extent.
        vertex.X = blade.X, vertex.Y = blade.Y, vertex.Z = blade.Z, vertex.ItemIndex = blade.ItemIndex;
        vertex.NX = blade.NX, vertex.NY = blade.NY, vertex.NZ = blade.NZ;
        vertex.Color = corner < 2 ? topColour : bottomColour;
        vertex.U = u[corner], vertex.V = v[corner];
        vertex.Corner = static_cast<float>(corner);
        vertex.Width = blade.Width, vertex.Height = blade.Height;
        // Only the upper corners sway, so the foot of the blade stays fixed to the ground.
        vertex.Sway = corner < 2 ? blade.Sway * 0.75f : 0.0f;
        // The time is baked in here, so a filled buffer keeps this phase until it is filled again.
        vertex.Phase = blade.Phase + time;
    }
}

void SClutterViewState::Update(const Gfx::Vec3& position, const Gfx::Vec3& direction, const Gfx::Vec3& up,
                               const Gfx::Vec3& right, float halfFieldOfView, float ratio, float fadeDistance,
                               float fadeFactor) {
    Position = position, Direction = direction, Up = up, Right = right;
    HalfFieldOfView = halfFieldOfView, Ratio = ratio;
    FadeDistance = fadeDistance, FadeFactor = fadeFactor;
    // The billboards face the camera horizontally.
    const float azimuth = std::atan2(direction.y, direction.x);
    const Gfx::Vec3 vertical{0.0f, 0.0f, 1.0f};
    const Gfx::Vec3 base[4] = {{0.0f, 0.5f, 1.0f}, {0.0f, -0.5f, 1.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    // The base quad is one unit wide and high, lies in the YZ plane and faces along X, so turning
    // it by the camera's azimuth is enough. Pitch is ignored and the blades stay upright. For
    // direction (0, 1, 0), corner 0 moves from (0, 0.5, 1) to (-0.5, 0, 1).
    for (int i = 0; i < 4; ++i) Corners[i] = BillboardRotate(base[i], vertical, azimuth);
    const float reach = fadeDistance + fadeFactor;
    const Gfx::Vec3 far{position.x + reach * direction.x, position.y + reach * direction.y,
                        position.z + reach * direction.z};
    // Points further than reach along the view direction lie on the positive, outer side of this
    // plane.
    Planes[0] = BillboardPlane(direction, far);
    const float quarter = 1.5707964f;
    // Turning the view direction by the half angle gives the edge of the view; a further quarter
    // turn gives the normal pointing outwards from that edge. With a half angle of 0.5 the first
    // normal is turned by about 2.07 radians. The first two angles go about up, the last two about
    // right.
    const float sideAngles[4] = {halfFieldOfView + quarter, -(halfFieldOfView + quarter),
                                 ratio * halfFieldOfView + quarter, -(ratio * halfFieldOfView + quarter)};
    for (int i = 0; i < 4; ++i) {
        const Gfx::Vec3& axis = i < 2 ? up : right;
        Planes[1 + i] = BillboardPlane(BillboardNormalise(BillboardRotate(direction, axis, sideAngles[i])), position);
    }
    // The rectangle starts at the camera and grows to take in the four far corners, so it bounds
    // the whole view pyramid seen from above. Starting at zero instead would stretch it to the
    // world origin.
    MinX = MaxX = position.x;
    MinY = MaxY = position.y;
    const float wide = reach * std::tan(halfFieldOfView), high = reach * std::tan(ratio * halfFieldOfView);
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            const float x = far.x + right.x * wide * sx + up.x * high * sy;
            const float y = far.y + right.y * wide * sx + up.y * high * sy;
            MinX = std::min(MinX, x), MaxX = std::max(MaxX, x);
            MinY = std::min(MinY, y), MaxY = std::max(MaxY, y);
        }
    }
}

SClutterViewState& GetClutterViewState() { return g_ClutterViewState; }

// The base version returns 0 and leaves top and bottom unwritten, so a caller must not read them
// after it.
float CSpeedGrassRT::Color(float, float, const float*, float*, float*) { return 0.0f; }
float CSpeedGrassRT::Height(float, float) { return 0.0f; }

// Ignores the point and the normal and makes a random green, the same for top and bottom. The
// generator resumes from m_Seed and stores its state back, so successive calls continue one
// sequence; FillVertexBuffers restarts it.
float CSpeedGrassWrapper::Color(float, float, const float*, float top[3], float bottom[3]) {
    Tw::CRandom16 random;
    random.Seed = m_Seed;
    const float r = random.RandomFloat(0.0f, 1.0f);
    float colour[3] = {0.0f, 0.5f + 0.5f * r, 0.0f};
    for (float& channel : colour) channel += random.RandomFloat(-0.01f, 0.01f);
    const float largest = std::max({colour[0], colour[1], colour[2]});
    for (float& channel : colour) {
        // Scaling by the largest channel keeps the hue when the jitter pushes green above 1;
        // channels the jitter made negative then become 0.
        if (largest > 1.0f) channel /= largest;
        channel = std::max(channel, 0.0f);
    }
    m_Seed = random.Seed;
    for (int i = 0; i < 3; ++i) top[i] = bottom[i] = colour[i];
    return 1.0f;
}

float CSpeedGrassWrapper::Height(float x, float y) { return m_Height ? m_Height(x, y) : 0.0f; }

// Returns -1 below the range and count above it, so that Cull can tell a miss from a hit at the
// edge. With range 0 to 100 and 4 cells, 50 gives 2, and 100 gives 4, which is lowered to 3 so
// that the upper bound belongs to the last cell.
int32_t CSpeedGrassRT::CellIndex(float value, float minimum, float maximum, int32_t count) const {
    if (value < minimum) return -1;
    if (value > maximum) return count;
    const float extent = maximum - minimum;
    // A block of one item (or of items in a line) has no extent there.
    if (!(extent > 0.0f)) return 0;
    return std::min(static_cast<int32_t>((value - minimum) / extent * static_cast<float>(count)), count - 1);
}

void CSpeedGrassRT::Build(const TClutterItemsByType& items, const CClutterTypes& types, const FTerrainNormal& normal) {
    m_Columns = m_Rows = 1;
    // Replaces earlier cells along with their blades and buffers, so after a rebuild nothing is
    // drawn until FillVertexBuffers has run.
    m_Cells.assign(static_cast<size_t>(m_Columns * m_Rows), SCell{});
    // Inverted limits let the first blade set both ends of the bounds.
    m_Min[0] = m_Min[1] = m_Min[2] = FLT_MAX;
    m_Max[0] = m_Max[1] = m_Max[2] = -FLT_MAX;
    std::vector<SClutterBlade> blades;
    for (const auto& [typeID, list] : items) {
        const SClutterType* type = types.Find(typeID);
        if (type == nullptr) continue;
        for (const SClutterBlockItem& item : list) {
            Tw::CRandom16 random;
            // The seed is the whole part of the coordinate sum, so items at (10, 20, 5) and (20,
            // 10, 5) share the same variation. Going through a signed 64-bit integer makes
            // negative sums wrap in a defined way.
            random.Seed = static_cast<uint32_t>(static_cast<int64_t>(item.X + item.Y + item.Z));
            SClutterBlade blade;
            blade.X = item.X, blade.Y = item.Y, blade.Z = item.Z;
            blade.ItemIndex = static_cast<float>(item.Index);
            Gfx::Vec3 n{0.0f, 0.0f, 1.0f};
            if (normal) {
                n = normal(static_cast<int32_t>(item.X / kClutterSquareSize),
                           static_cast<int32_t>(item.Y / kClutterSquareSize));
            }
            blade.NX = n.x, blade.NY = n.y, blade.NZ = n.z;
            const float position[3] = {item.X, item.Y, item.Z};
            for (int axis = 0; axis < 3; ++axis) {
                m_Min[axis] = std::min(m_Min[axis], position[axis]);
                m_Max[axis] = std::max(m_Max[axis], position[axis]);
            }
            for (int channel = 0; channel < 3; ++channel) blade.Bottom[channel] = type->Color[channel];
            blade.Top[0] = item.R, blade.Top[1] = item.G, blade.Top[2] = item.B;
            // The draws below come from one generator in a fixed order. Adding, removing or moving
            // one changes the values that follow it, and with them the look of existing clutter.
            blade.Flag = static_cast<uint8_t>(random.RandomFloat(0.0f, 1.0f));
            blade.SeasonVisibility = static_cast<uint8_t>(type->SeasonVisibility & 0xFFu);
            blade.Phase = random.RandomFloat(-0.2f, 0.2f);
            blade.Sway = random.RandomFloat(1.0f, 2.5f);
            blade.Width = random.RandomFloat(type->MinWidth, type->MaxWidth);
            blade.Height = random.RandomFloat(type->MinHeight, type->MaxHeight);
            // About half the blades get their texture mirrored by swapping the left and right
            // edges. The inset moves both edges inwards in either case.
            if (random.RandomFloat(0.0f, 1.0f) < 0.5f) {
                blade.UA = type->UMax - kClutterUVInset;
                blade.UB = type->UMin + kClutterUVInset;
            } else {
                blade.UA = type->UMin + kClutterUVInset;
                blade.UB = type->UMax - kClutterUVInset;
            }
            // V is flipped, so the type's VMax ends up at the top of the blade. A type with V from
            // 0 to 0.25 gives VA of about 0.751 and VB of about 0.999.
            blade.VA = 1.0f - type->VMax + kClutterUVInset;
            blade.VB = 1.0f - type->VMin - kClutterUVInset;
            blades.push_back(blade);
        }
    }
    // Without blades the limits are still inverted and their difference would overflow, so a unit
    // box stands in.
    if (blades.empty()) {
        m_Min[0] = m_Min[1] = m_Min[2] = 0.0f;
        m_Max[0] = m_Max[1] = m_Max[2] = 1.0f;
    }
    for (int32_t row = 0; row < m_Rows; ++row) {
        for (int32_t column = 0; column < m_Columns; ++column) {
            SCell& cell = m_Cells[static_cast<size_t>(row * m_Columns + column)];
            const float width = (m_Max[0] - m_Min[0]) / static_cast<float>(m_Columns);
            const float height = (m_Max[1] - m_Min[1]) / static_cast<float>(m_Rows);
            cell.X0 = m_Min[0] + static_cast<float>(column) * width, cell.X1 = cell.X0 + width;
            cell.Y0 = m_Min[1] + static_cast<float>(row) * height, cell.Y1 = cell.Y0 + height;
        }
    }
    for (const SClutterBlade& blade : blades) {
        const int32_t column = std::clamp(CellIndex(blade.X, m_Min[0], m_Max[0], m_Columns), 0, m_Columns - 1);
        const int32_t row = std::clamp(CellIndex(blade.Y, m_Min[1], m_Max[1], m_Rows), 0, m_Rows - 1);
        m_Cells[static_cast<size_t>(row * m_Columns + column)].Blades.push_back(blade);
    }
    for (SCell& cell : m_Cells) {
        // The height range runs from the lowest foot to the highest tip, whereas m_Min and m_Max
        // take in the feet alone. An empty cell keeps 0 for both.
        cell.ZMin = cell.ZMax = 0.0f;
        if (!cell.Blades.empty()) {
            cell.ZMin = FLT_MAX, cell.ZMax = -FLT_MAX;
            for (const SClutterBlade& blade : cell.Blades) {
                cell.ZMin = std::min(cell.ZMin, blade.Z);
                cell.ZMax = std::max(cell.ZMax, blade.Z + blade.Height);
            }
        }
        cell.CenterX = 0.5f * (cell.X0 + cell.X1);
        cell.CenterY = 0.5f * (cell.Y0 + cell.Y1);
        cell.CenterZ = 0.5f * (cell.ZMin + cell.ZMax);
        const float dx = cell.X1 - cell.CenterX, dy = cell.Y1 - cell.CenterY, dz = cell.ZMax - cell.CenterZ;
        // Half the cell's diagonal plus ten percent: half extents of 30, 40 and 0 give 50, then
        // 55. The box is made from blade positions and does not include their widths, so this
        // slack matters at the edges.
        cell.Radius = 1.1f * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    m_Built = true;
}

bool CSpeedGrassRT::FillVertexBuffers(uint32_t seed, float time) {
    m_Seed = seed;
    Tw::CRandom16 random;
    random.Seed = seed;
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    bool filled = true;
    for (SCell& cell : m_Cells) {
        // The old buffer is dropped first, so a cell whose new buffer fails has none and Draw
        // skips it. Empty cells also stay without one but do not count as a failure.
        cell.Buffer = Platform::ComPtr<Gfx::IVertexBuffer>();
        if (cell.Blades.empty()) continue;
        // Six vertices of 60 bytes make 360 bytes a blade; a block of 8000 items needs 2,880,000.
        const auto bytes = static_cast<uint32_t>(cell.Blades.size() * 6 * sizeof(SClutterVertex));
        void* data = nullptr;
        Platform::ComPtr<Gfx::IVertexBuffer> buffer;
        // The order of the tests matters: the device is checked before it is used, and the buffer
        // before it is locked. One failed cell does not stop the others from being filled.
        if (device == nullptr ||
            !Platform::Succeeded(device->CreateVertexBuffer(bytes, Gfx::USAGE_WRITEONLY, ClutterVertexFormat(),
                                                            Gfx::POOL_MANAGED, buffer.ReleaseAndGetAddressOf())) ||
            !buffer || !Platform::Succeeded(buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
            filled = false;
            continue;
        }
        auto* vertices = static_cast<SClutterVertex*>(data);
        for (const SClutterBlade& blade : cell.Blades) {
            WriteClutterBladeVertices(blade, random.RandomFloat(0.0f, 1.0f), time, vertices);
            vertices += 6;
        }
        // The buffer is unlocked before the cell receives it, so Draw meets only finished buffers.
        buffer->Unlock();
        cell.Buffer = buffer;
    }
    return filled;
}

void CSpeedGrassRT::Cull(const SClutterViewState& view) {
    // Cells start as culled, so those outside the index range below need no plane test.
    for (SCell& cell : m_Cells) cell.Culled = true;
    int32_t x0 = CellIndex(view.MinX, m_Min[0], m_Max[0], m_Columns);
    int32_t x1 = CellIndex(view.MaxX, m_Min[0], m_Max[0], m_Columns);
    int32_t y0 = CellIndex(view.MinY, m_Min[1], m_Max[1], m_Rows);
    int32_t y1 = CellIndex(view.MaxY, m_Min[1], m_Max[1], m_Rows);
    // A view rectangle that ends before the grid or starts beyond it shows up as -1 or count. The
    // empty check covers a call before Build, when there is no cell to index.
    if (x1 < 0 || y1 < 0 || x0 >= m_Columns || y0 >= m_Rows || m_Cells.empty()) {
        m_AllCulled = true;
        return;
    }
    // A rectangle that overlaps the grid partly still has -1 or count at one end, which must be
    // brought into range before indexing.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, m_Columns - 1), y1 = std::min(y1, m_Rows - 1);
    for (int32_t row = y0; row <= y1; ++row) {
        for (int32_t column = x0; column <= x1; ++column) {
            SCell& cell = m_Cells[static_cast<size_t>(row * m_Columns + column)];
            const Gfx::Vec3 centre{cell.CenterX, cell.CenterY, cell.CenterZ};
            bool outside = false;
            for (const SClutterPlane& plane : view.Planes) {
                // Culls when the sphere lies wholly on the outer side of one plane: with radius
                // 55, a centre 60 outside is culled and one 50 outside is kept.
                if (cell.Radius < BillboardDot(plane.Normal, centre) + plane.Distance) {
                    outside = true;
                    break;
                }
            }
            cell.Culled = outside;
        }
    }
    // Says that the rectangle met the grid; the plane tests may still have culled each cell in it.
    m_AllCulled = false;
}

// Binds just the vertex stream, so vertex format, shaders and textures must be set before the
// call.
uint32_t CSpeedGrassRT::Draw(const SClutterViewState& view) {
    Cull(view);
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    uint32_t triangles = 0;
    for (const SCell& cell : m_Cells) {
        if (cell.Culled || cell.Blades.empty() || !cell.Buffer || device == nullptr) continue;
        // Two triangles a blade, matching the six unindexed vertices written for it.
        const auto count = static_cast<uint32_t>(cell.Blades.size() * 2);
        Platform::Kit::D3D9::SetStreamSource(0, cell.Buffer.Get(), 0, sizeof(SClutterVertex));
        device->DrawPrimitive(Gfx::PT_TRIANGLELIST, 0, count);
        triangles += count;
    }
    return triangles;
}

}  // namespace ED
