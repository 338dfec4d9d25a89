#include "EDisplay/Services/Landscape/Landscape.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Pathfinding/Grid/Grid.h"
#include "Platform/Kit/Scene/Camera.h"

namespace ED {
namespace {

constexpr float kSquare = 100.0f;
constexpr uint32_t kSquareUnits = 100;
constexpr float kLowResSquare = 400.0f;
// Ground height a ray meets outside the map: high enough that nothing hits
// there.
constexpr float kOutsideGround = 2000.0f;
// The most samples a ray takes: far more than the largest map's diagonal
// in squares, so only a runaway segment is ever cut short.
constexpr double kMaxRaySteps = 1 << 20;

// Truncation toward zero of a clamped, non-negative position.
int32_t Trunc(float value) { return static_cast<int32_t>(value); }

// Written as the two selects the processor has (maximum, minimum): no
// branch, and a value that is no number goes to 0.
float ClampAxis(float value, float limit) {
    const float low = value > 0.0f ? value : 0.0f;
    return low < limit ? low : limit;
}

}  // namespace

CLandscape::CLandscape(const EPath::CGrid* blocking, const EGL::CTerrainHiResDisplay* hiRes,
                       const EGL::CTerrainLowResDisplay* lowRes, const ITerrainColorTable* colors)
    : m_Colors(colors) {
    m_Blocking = blocking;
    m_HiRes = hiRes;
    m_LowRes = lowRes;
    const int32_t sizeX = hiRes != nullptr ? hiRes->GetSizeX() : 0;
    const int32_t sizeY = hiRes != nullptr ? hiRes->GetSizeY() : 0;
    // The per-region tables hold 32 x 32 regions; the logic refuses larger
    // maps, and the counts never reach past the tables.
    m_RegionCountX = std::clamp((sizeX - 1) / 32, 0, kMaxRegionsPerAxis);
    m_RegionCountY = std::clamp((sizeY - 1) / 32, 0, kMaxRegionsPerAxis);
    m_LastSquareX = std::max(sizeX - 1, 0);
    m_LastSquareY = std::max(sizeY - 1, 0);
    m_WorldWidth = static_cast<float>(m_LastSquareX) * kSquare;
    m_WorldHeight = static_cast<float>(m_LastSquareY) * kSquare;
}

void CLandscape::Clamp(float& x, float& y) const {
    x = ClampAxis(x, m_WorldWidth);
    y = ClampAxis(y, m_WorldHeight);
}

int32_t CLandscape::H(int32_t x, int32_t y) const { return m_HiRes->GetHeight(x, y); }

uint32_t CLandscape::LowResNodeAt(float x, float y) const {
    // The map's last node row maps to the low-res grid's last row; the
    // border keeps anything one beyond readable, further is held back.
    const int32_t nx = std::min(Trunc(x / kLowResSquare), m_LowRes->GetSizeX());
    const int32_t ny = std::min(Trunc(y / kLowResSquare), m_LowRes->GetSizeY());
    return m_LowRes->IsNodeInside(nx, ny) ? m_LowRes->GetNode(nx, ny) : 0u;
}

float CLandscape::GetNodeHeight(int32_t x, int32_t y) const { return static_cast<float>(H(x, y)); }

float CLandscape::GetHeight(float x, float y) const {
    if (m_HiRes == nullptr) return 0.0f;
    const std::vector<uint16_t>& nodes = m_HiRes->GetNodes();
    if (nodes.empty()) return 0.0f;
    Clamp(x, y);
    // The square and the whole units into it.  A clamped position is whole
    // below 2^24 and never negative, so the truncated units split exactly
    // as the position would (x / 100 never rounds up to the next square);
    // unsigned, the split needs no sign correction.
    const uint32_t ux = static_cast<uint32_t>(x);
    const uint32_t uy = static_cast<uint32_t>(y);
    const uint32_t gx = ux / kSquareUnits;
    const uint32_t gy = uy / kSquareUnits;
    const int32_t fx = static_cast<int32_t>(ux - kSquareUnits * gx);
    const int32_t fy = static_cast<int32_t>(uy - kSquareUnits * gy);
    // The square's four corners, read from one place (the grid's border
    // row and column hold the corners past the last node); on a node both
    // fractions are 0 and the first triangle gives its height.
    const size_t stride = static_cast<size_t>(m_HiRes->GetTotalSizeX());
    const uint16_t* corner = nodes.data() + (size_t{gy} + 1) * stride + gx + 1;
    const int32_t h00 = corner[0];
    const int32_t h10 = corner[1];
    const int32_t h01 = corner[stride];
    const int32_t h11 = corner[stride + 1];
    // Two triangles split along the diagonal from (gx + 1, gy) to
    // (gx, gy + 1), each a corner and its two sides: the second one is the
    // first seen from the opposite corner.  Chosen by masks, not a branch
    // (the side of the diagonal is as good as random).
    const int32_t second = -static_cast<int32_t>(fx + fy > 100);  // all ones in the second triangle
    const auto pick = [second](int32_t first, int32_t other) { return first ^ ((first ^ other) & second); };
    const int32_t base = pick(h00, h11);
    const int32_t alongX = (pick(h10, h01) - base) * pick(fx, 100 - fx);
    const int32_t alongY = (pick(h01, h10) - base) * pick(fy, 100 - fy);
    return static_cast<float>(base) + static_cast<float>(alongY + alongX) / 100.0f;
}

float CLandscape::GetNodeSlope(int32_t x, int32_t y, uint8_t alongY) const {
    if (alongY == 0) {
        const int32_t next = x < m_LastSquareX ? x + 1 : x;
        const int32_t prev = x > 0 ? x - 1 : x;
        return static_cast<float>(H(next, y) - H(prev, y)) * 0.5f;
    }
    const int32_t next = y < m_LastSquareY ? y + 1 : y;
    const int32_t prev = y >= 1 ? y - 1 : y;
    return static_cast<float>(H(x, next) - H(x, prev)) * 0.5f;
}

float CLandscape::GetNodeSurfaceSlope(int32_t x, int32_t y, uint8_t alongY) const {
    auto surface = [this](int32_t nx, int32_t ny) {
        const int32_t lx = std::min(nx / 4, m_LowRes->GetSizeX());
        const int32_t ly = std::min(ny / 4, m_LowRes->GetSizeY());
        const int32_t level = m_LowRes->IsNodeInside(lx, ly) ? static_cast<int32_t>(m_LowRes->GetWaterHeight(lx, ly)) : 0;
        return std::max(level, H(nx, ny));
    };
    if (alongY == 0) {
        const int32_t next = x < m_LastSquareX ? x + 1 : x;
        const int32_t prev = x > 0 ? x - 1 : x;
        return static_cast<float>(surface(next, y) - surface(prev, y)) * 0.5f;
    }
    const int32_t next = y < m_LastSquareY ? y + 1 : y;
    const int32_t prev = y >= 1 ? y - 1 : y;
    return static_cast<float>(surface(x, next) - surface(x, prev)) * 0.5f;
}

void CLandscape::GetSurfaceOrientation(Platform::Kit::Matrix& out, float x, float y) const {
    Clamp(x, y);
    const int32_t gx = Trunc(x / kSquare);
    const int32_t gy = Trunc(y / kSquare);
    const float tx = x / kSquare - static_cast<float>(gx);
    const float ty = y / kSquare - static_cast<float>(gy);
    auto bilinear = [&](uint8_t axis) {
        const float s00 = GetNodeSurfaceSlope(gx, gy, axis);
        const float s10 = GetNodeSurfaceSlope(gx + 1, gy, axis);
        const float s01 = GetNodeSurfaceSlope(gx, gy + 1, axis);
        const float s11 = GetNodeSurfaceSlope(gx + 1, gy + 1, axis);
        const float low = s00 + (s10 - s00) * tx;
        const float high = s01 + (s11 - s01) * tx;
        return (low + (high - low) * ty) / kSquare;
    };
    const float sx = bilinear(0);
    const float sy = bilinear(1);
    const float rx = 1.0f / std::sqrt(1.0f + sx * sx);
    const float ry = 1.0f / std::sqrt(1.0f + sy * sy);
    const float ra = 1.0f / std::sqrt(1.0f + sx * sx + sy * sy);
    out = Platform::Kit::Matrix{};
    out.right = {rx, 0.0f, sx * rx};
    out.up = {0.0f, ry, sy * ry};
    out.at = {-sx * ra, -sy * ra, ra};
    out.pos = {0.0f, 0.0f, 0.0f};
    out.flags = Platform::Kit::MATRIX_ORTHONORMAL;
}

float CLandscape::GetWaterHeight(float x, float y) const {
    if (m_LowRes == nullptr || m_LowRes->GetNodes().empty()) return 0.0f;
    Clamp(x, y);
    const int32_t nx = std::min(Trunc(x / kLowResSquare), m_LowRes->GetSizeX());
    const int32_t ny = std::min(Trunc(y / kLowResSquare), m_LowRes->GetSizeY());
    if (!m_LowRes->IsNodeInside(nx, ny)) return 0.0f;
    // The nearest square corner, halves going up.
    const int32_t sx = static_cast<int32_t>(std::floor(x / kSquare + 0.5f));
    const int32_t sy = static_cast<int32_t>(std::floor(y / kSquare + 0.5f));
    if (m_Blocking != nullptr && m_Blocking->IsInside(sx, sy) &&
        (m_Blocking->GetCell(sx, sy) & kBlockingWaterHeightFromBridge) != 0) {
        return static_cast<float>(m_LowRes->GetBridgeHeight(nx, ny));
    }
    return static_cast<float>(m_LowRes->GetWaterHeight(nx, ny));
}

uint32_t CLandscape::GetWaterLevel(float x, float y) const {
    if (m_LowRes == nullptr || m_LowRes->GetNodes().empty()) return 0;
    Clamp(x, y);
    return EGL::CTerrainLowResDisplay::GetWaterHeightOf(LowResNodeAt(x, y));
}

bool CLandscape::HasNodeFlag0(int32_t x, int32_t y) const { return (m_HiRes->GetFlags(x, y) & 1u) != 0; }

bool CLandscape::HasNodeFlag1(int32_t x, int32_t y) const { return (m_HiRes->GetFlags(x, y) & 2u) != 0; }

void CLandscape::GetTerrainColor(uint32_t& out, float x, float y) const {
    out = 0;
    if (m_LowRes == nullptr || m_LowRes->GetNodes().empty() || m_Colors == nullptr) return;
    // Callers pass positions inside the map; anything else is held at the
    // grid's edge rather than read outside it.
    Clamp(x, y);
    out = m_Colors->GetTerrainTypeColor(EGL::CTerrainLowResDisplay::GetTerrainTypeOf(LowResNodeAt(x, y)));
}

float CLandscape::GetSurfaceHeight(float x, float y) const { return std::max(GetHeight(x, y), GetWaterHeight(x, y)); }

bool CLandscape::PickAtScreenPoint(Platform::Kit::Camera* camera, float sx, float sy, Platform::Kit::Vec3& out,
                                   uint32_t flags) const {
    out = {0.0f, 0.0f, 0.0f};
    if (camera == nullptr) return false;
    Platform::Kit::Line ray{};
    if (camera->CalcPixelRay(&ray, {sx, sy}) == nullptr) return false;
    return IntersectRay(camera, ray.start, ray.end, out, flags);
}

bool CLandscape::IntersectRay(Platform::Kit::Camera* /*camera*/, const Platform::Kit::Vec3& startIn,
                              const Platform::Kit::Vec3& endIn, Platform::Kit::Vec3& out, uint32_t flags) const {
    out = {0.0f, 0.0f, 0.0f};
    Platform::Kit::Vec3 start = startIn;
    Platform::Kit::Vec3 end = endIn;
    // Keep the part of the segment at or above z = -100.
    constexpr float kFloor = -kSquare;
    const bool startBelow = !(start.z >= kFloor);
    const bool endBelow = !(end.z >= kFloor);
    if (startBelow && endBelow) return false;
    if (startBelow || endBelow) {
        const float t = (kFloor - start.z) / (end.z - start.z);
        const Platform::Kit::Vec3 cut{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t, kFloor};
        (startBelow ? start : end) = cut;
    }
    const double dx = static_cast<double>(end.x) - start.x;
    const double dy = static_cast<double>(end.y) - start.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A segment that is no number or absurdly long is refused, never
    // walked without end.
    if (!(length == length) || length / kSquare > kMaxRaySteps) return false;
    // At least the end is sampled: a ray that runs straight down (a camera
    // looking at the ground below it) has no length along the ground.
    const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(length / kSquare));
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 1.0f;

    auto ground = [this, flags](float x, float y) {
        if (!IsInside(x, y)) return kOutsideGround;
        if ((flags & kRayTerrainHeight) != 0) return GetHeight(x, y);
        if ((flags & kRayWaterHeight) != 0) return GetWaterHeight(x, y);
        return GetSurfaceHeight(x, y);
    };

    bool hit = false;
    bool wasAbove = false;
    Platform::Kit::Vec3 p{};
    float h = 0.0f;
    for (int32_t i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) * step;
        p = {start.x + t * (end.x - start.x), start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
        h = ground(p.x, p.y);
        const bool above = p.z >= h;
        if (!above && wasAbove) {
            hit = true;
            break;
        }
        wasAbove = above;
    }
    out = {p.x, p.y, h};
    if ((flags & kRayClampIntoMap) != 0) {
        out.x = ClampAxis(out.x, m_WorldWidth);
        out.y = ClampAxis(out.y, m_WorldHeight);
    }
    return hit && IsInside(p.x, p.y);
}

float CLandscape::GetReservedValue(float /*x*/, float /*y*/) const { return 0.0f; }

}  // namespace ED
