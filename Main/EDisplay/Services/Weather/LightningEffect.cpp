/*
 * Builds a lightning bolt once as a flat, upright strip of textured quads, then flashes it by
 * recolouring its vertices. Init loads the textures, fixes the plane and the random seed, and
 * grows the bolt from the ground up, with forks sending branches downwards. These steps fill the
 * shared vertex, index and texture lists through a single segment counter. Update changes only the
 * colours, and Render draws the lists piece by piece, so Init has to run before either has
 * anything to work on.
 */
#include "EDisplay/Services/Weather/LightningEffect.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {

constexpr float kLightningTurnSeconds = 0.1f;
constexpr float kLightningBaseScale = 500.0f;
constexpr float kLightningSwitchSide = 0.4f;
constexpr float kLightningFork = 0.3f;
// A branch stops once its scale falls to 450. MainBolt hands over at most 475 and Branch shrinks
// that before its first piece, to 451.25 at most, so a branch has one piece or, rarely, two.
constexpr float kLightningBranchEnd = 0.9f * 500.0f;

}  // namespace

// Two flashes over the effect's life, each rising for three quarters of its half and falling in
// the last quarter. With duration 10 (one second) the peaks of 255 come at 0.375 s and 0.875 s.
// The floor of 0.1 keeps the level at 25 between flashes and outside the lifetime.
uint8_t LightningFlashLevel(float elapsed, int32_t duration) {
    if (duration == 0) return 255;
    const float c = std::clamp(elapsed / (kLightningTurnSeconds * static_cast<float>(duration)), 0.0f, 1.0f);
    const float twice = 2.0f * c;
    const float f = twice - std::floor(twice);
    const float flash = f < 0.75f ? f / 0.75f : (1.0f - f) * 4.0f;
    return static_cast<uint8_t>(std::max(0.1f, std::min(flash, 1.0f)) * 255.0f);
}

void CDisplayEffectLightning::Serialize(Tw::ISerializer*, uint32_t) {}

// Scales the raster's size so that its longer side is 1: 128 x 256 gives 0.5 and 1. Callers
// multiply by their scale to get world units.
CDisplayEffectLightning::SPiece CDisplayEffectLightning::PieceOf(uint32_t texture) const {
    const Kit::Texture* t = texture < m_Textures.size() ? m_Textures[texture] : nullptr;
    const Kit::Raster* raster = t != nullptr ? t->GetRaster() : nullptr;
    if (raster == nullptr || raster->GetWidth() <= 0 || raster->GetHeight() <= 0) return {};
    const auto w = static_cast<float>(raster->GetWidth()), h = static_cast<float>(raster->GetHeight());
    const float m = std::max(w, h);
    return {w / m, h / m};
}

uint32_t CDisplayEffectLightning::Rand() { return static_cast<uint32_t>(m_Random.Next()); }

float CDisplayEffectLightning::Rnd(float a, float b) {
    if (b <= a) return b;
    return a + static_cast<float>(Rand()) * (1.0f / 32767.0f) * (b - a);
}

uint32_t CDisplayEffectLightning::PickForkPiece() { return Rand() * 2 / 32768; }

// Textures 0 and 1 are forks, 2 and 3 belong to side 0, and the rest to side 1. With 8 textures a
// draw of 16384 gives 4 + 2 = 6. The subtraction is unsigned, so the list must not be shorter than
// four.
uint32_t CDisplayEffectLightning::PickSidePiece(int32_t side) {
    if (side == 0) return 2 + Rand() * 2 / 32768;
    const auto others = static_cast<uint32_t>(m_Textures.size()) - 4;
    return 4 + Rand() * others / 32768;
}

// Both callers pass the top edge as y0, which puts v = 0.01 at the top. x runs along m_Right and y
// is height above the origin.
bool CDisplayEffectLightning::AddSegment(float x0, float y0, float x1, float y1, uint32_t texture) {
    if (m_SegmentCount >= kMaxSegments) return false;
    const float corners[4][4] = {{x0, y0, 0.01f, 0.01f}, {x0, y1, 0.01f, 0.99f}, {x1, y1, 0.99f, 0.99f},
                                 {x1, y0, 0.99f, 0.01f}};
    // Indices are 16-bit and count from the start of the whole vertex list, so four times the
    // segment cap must fit in that range.
    const auto first = static_cast<uint16_t>(4 * m_SegmentCount);
    for (const auto& c : corners) {
        Kit::Im3DVertex v{};
        v.pos = {m_Origin.x + c[0] * m_Right.x, m_Origin.y + c[0] * m_Right.y, m_Origin.z + c[1]};
        v.normal = {0, 0, 1};
        v.argb = 0xFFFFFFFFu;
        v.u = c[2];
        v.v = c[3];
        m_Vertices.push_back(v);
        m_PlanePoints.push_back(c[0]);
        m_PlanePoints.push_back(c[1]);
    }
    m_Indices.insert(m_Indices.end(), {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2), first,
                                       static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
    m_SegmentTextures.push_back(texture);
    ++m_SegmentCount;
    return true;
}

void CDisplayEffectLightning::MainBolt(float a, float b, int32_t side, float scale) {
    do {
        const int32_t newSide = Rnd(0, 1) < kLightningSwitchSide ? 1 - side : side;
        const bool fork = Rnd(0, 1) < kLightningFork;
        const uint32_t texture = fork ? PickForkPiece() : PickSidePiece(side);
        const SPiece piece = PieceOf(texture);
        const float sw = piece.Width * scale, sh = piece.Height * scale;
        const float off = 20.0f * scale / kLightningBaseScale;
        // The piece is shifted so that its lower end meets a. At scale 500 a square piece on side
        // 0 with a = 0 spans -145 to 355, and the next piece starts from its centre, 105.
        const float x0 = side == 0 ? a - sw / 4 - off : a - 3 * sw / 4 + off;
        const float x1 = side == 0 ? a + 3 * sw / 4 - off : a + sw / 4 + off;
        AddSegment(x0, b + sh, x1, b, texture);
        if (fork && m_SegmentCount < kMaxSegments) {
            Branch(side == 0 ? a + sw / 2 - off : a - sw / 2 + off, b, side, Rnd(0.9f, 0.95f) * scale);
        }
        b += sh;
        a = (x0 + x1) / 2;
        // The new side counts only from the next piece; this one was placed and textured with the
        // old side. The segment cap also ends the loop when pieces add no height.
        side = newSide;
    } while (b < kMaxHeight && m_SegmentCount < kMaxSegments);
}

void CDisplayEffectLightning::Branch(float x, float y, int32_t side, float scale) {
    do {
        int32_t newSide = Rnd(0, 1) < kLightningSwitchSide ? 1 - side : side;
        scale = Rnd(0.9f, 0.95f) * scale;
        bool sidePiece = newSide == side && Rnd(0, 1) < kLightningFork;
        // The last piece is always a side piece and keeps its direction, so a branch does not end
        // in an open fork.
        if (scale <= kLightningBranchEnd) {
            sidePiece = true;
            newSide = side;
        }
        // A piece leaning the new way: group 2 for side 0, group 1 for side 1.
        const uint32_t texture = !sidePiece ? PickForkPiece() : PickSidePiece(newSide == 0 ? 1 : 0);
        const SPiece piece = PieceOf(texture);
        const float sw = piece.Width * scale, sh = piece.Height * scale;
        const float off = 20.0f * scale / kLightningBaseScale;
        AddSegment(x - sw / 2, y, x + sw / 2, y - sh, texture);
        x = newSide == 1 ? x - sw / 2 + off : x + sw / 2 - off;
        y -= sh;
        side = newSide;
    } while (scale > kLightningBranchEnd && m_SegmentCount < kMaxSegments);
}

void CDisplayEffectLightning::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    // The view is kept as a bare pointer and read again on every Update, so it must outlive this
    // effect or its last update.
    m_View = view;
    m_Vertices.reserve(4 * kMaxSegments);
    m_Indices.reserve(6 * kMaxSegments);
    if (props == nullptr || props->Textures.size() < kMinTextures) return;
    const SWeatherContext& context = GetWeatherContext();
    // Missing textures are kept as null entries so that the indices of the piece groups stay in
    // place.
    for (uint32_t id : props->Textures) m_Textures.push_back(context.EffectTexture ? context.EffectTexture(id) : nullptr);
    // The plane across the view, standing on the ground at the effect.
    SWeatherCamera camera;
    const bool seen = WeatherCamera(camera);
    const float dx = seen ? camera.At.x : 0.0f, dy = seen ? camera.At.y : 1.0f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The horizontal view direction turned by a right angle: looking along +y gives +x. A camera
    // looking straight down has no horizontal part and falls back to the x axis.
    m_Right = length > 0.0f ? Platform::Gfx::Vec3{dy / length, -dx / length, 0} : Platform::Gfx::Vec3{1, 0, 0};
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    if (view != nullptr) view->GetPlacement(startTurn, duration, x, y, orientation);
    m_Origin = {x, y, WeatherSurfaceHeight(x, y)};
    // Seeding from start turn and position gives the same effect the same shape each time, as long
    // as the order of random draws stays unchanged. The coordinates pass through a signed integer
    // because converting a negative float straight to unsigned is undefined.
    m_Random.Seed(static_cast<uint32_t>(startTurn) * 2654435761u ^ static_cast<uint32_t>(static_cast<int32_t>(x)) * 40503u ^
                  static_cast<uint32_t>(static_cast<int32_t>(y)));
    MainBolt(0.0f, 0.0f, 1, kLightningBaseScale);
}

void CDisplayEffectLightning::Update(uint32_t, float time) {
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    if (m_View != nullptr) m_View->GetPlacement(startTurn, duration, x, y, orientation);
    const uint32_t level = LightningFlashLevel(time - static_cast<float>(startTurn) * kLightningTurnSeconds, duration);
    // The blend in Render adds colour and ignores alpha, so the flash has to dim the colour
    // channels.
    const uint32_t argb = 0xFF000000u | level << 16 | level << 8 | level;
    for (Kit::Im3DVertex& v : m_Vertices) v.argb = argb;
}

void CDisplayEffectLightning::Render() {
    if (m_SegmentCount == 0) return;
    // All vertices are transformed in one go before any state changes, so a failure here leaves
    // the render states untouched.
    if (Kit::Im3D::Transform(m_Vertices.data(), static_cast<uint32_t>(m_Vertices.size()), nullptr,
                             Kit::IM3D_VERTEXXYZ | Kit::IM3D_VERTEXRGBA | Kit::IM3D_VERTEXUV | Kit::IM3D_NOCLIP) ==
        nullptr) {
        return;
    }
    Kit::RenderStateSet(Kit::RS::ShadeMode, Kit::SHADEMODE_GOURAUD);
    Kit::RenderStateSet(Kit::RS::SrcBlend, Kit::BLEND_SRCCOLOR);
    Kit::RenderStateSet(Kit::RS::DestBlend, Kit::BLEND_ONE);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 0);
    for (uint32_t k = 0; k < m_SegmentCount; ++k) {
        const Kit::Texture* texture = m_SegmentTextures[k] < m_Textures.size() ? m_Textures[m_SegmentTextures[k]] : nullptr;
        Kit::RenderStateSet(Kit::RS::TextureRaster,
                            reinterpret_cast<uintptr_t>(texture != nullptr ? texture->GetRaster() : nullptr));
        Kit::Im3D::RenderIndexedPrimitive(Kit::PRIM_TRILIST, m_Indices.data() + 6 * k, 6);
    }
    Kit::Im3D::End();
    // Puts back alpha blending and depth writes for whatever is drawn next; the shade mode and the
    // last texture stay set.
    Kit::RenderStateSet(Kit::RS::SrcBlend, Kit::BLEND_SRCALPHA);
    Kit::RenderStateSet(Kit::RS::DestBlend, Kit::BLEND_INVSRCALPHA);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 1);
}

TW_REGISTER_CLASS(ED::CDisplayEffectLightning, CDisplayEffectLightning::kClassId);

}  // namespace ED
