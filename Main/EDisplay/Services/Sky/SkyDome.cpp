/*
 * Builds two half-sphere meshes, wraps each in a clump with one atomic and an effect, and draws
 * them around the camera. The constructor settles what stays the same: textures, effects and
 * geometry. RenderSky supplies what changes: it reads the cloud values by name from the effective
 * settings and the sun's direction from the global lighting, writes them into the effect's
 * parameters and then renders the dome that uses them. A missing dome or effect skips only its own
 * half of the drawing, and missing settings read as zeros.
 */
#include "EDisplay/Services/Sky/SkyDome.h"

#include <array>
#include <cmath>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Models/AtomicEffects.h"

namespace ED {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace {

const TwRw::CStaticEffectID g_EffectID_SkyDome("SkyDome");
const TwRw::CStaticEffectID g_EffectID_CloudLayer("CloudLayer");

// 40 steps make pi / 2, so ring 0 is the zenith and ring 40 the horizon.
constexpr float kSkyDomeStep = 0.03926991f;  // pi / 80 between rings
// 80 steps make a full turn, so segment 80 falls on segment 0 again and closes the dome with a
// doubled seam. Both steps are tied to kDomeRings and kDomeSegments and have to change with them.
constexpr float kSkySegmentStep = 0.07853982f;  // pi / 40 between segments
constexpr float kSkyByteScale = 0.003921569f;  // 1 / 255

// Looked up anew for each read and not kept, so a change of the effective settings shows in the
// next value. Null means that there is no environment yet.
const CEnvironmentSettings* SkyEffectiveSettings() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    if (globals == nullptr || globals->EnvironmentSettings == nullptr) return nullptr;
    return &globals->EnvironmentSettings->GetEffectiveEnvironmentSettings();
}

}  // namespace

std::string CloudValueName(const char* name, int32_t layer) {
    return std::string(name) + (layer == 1 ? "1" : layer == 2 ? "2" : "0");
}

void UnpackCloudColor(uint32_t packed, float color[4]) {
    // 0x80FF0000 gives 0 for red and green, 1 for blue (0xFF after a shift of 16) and about 0.502
    // for alpha (128 / 255).
    for (int channel = 0; channel < 4; ++channel)
        color[channel] = static_cast<float>((packed >> (8 * channel)) & 0xFFu) * kSkyByteScale;
}

SDomeMesh BuildDomeMesh(float radius, float base, float heightScale) {
    SDomeMesh mesh;
    mesh.Positions.reserve(kDomeRings * kDomeSegments);
    mesh.Normals.reserve(kDomeRings * kDomeSegments);
    for (int i = 0; i < kDomeRings; ++i) {
        const float theta = static_cast<float>(i) * kSkyDomeStep;
        const float ring = std::sin(theta) * radius;
        const float height = std::cos(theta) * radius;
        for (int j = 0; j < kDomeSegments; ++j) {
            const float phi = static_cast<float>(j) * kSkySegmentStep;
            // Still the offset from the sphere's centre, not yet of length 1. Base and height
            // scale are left out, so the normals are those of the round sphere even on a flattened
            // dome.
            const Kit::Vec3 normal{std::sin(phi) * ring, std::cos(phi) * ring, height};
            mesh.Positions.push_back({normal.x, normal.y, (height - base) * heightScale});
            const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
            // The length is the radius, so the upward fallback only serves a radius of 0.
            mesh.Normals.push_back(length > 0.0f ? Kit::Vec3{normal.x / length, normal.y / length, normal.z / length}
                                                 : Kit::Vec3{0.0f, 0.0f, 1.0f});
        }
    }
    mesh.Indices.reserve(size_t{kDomeRings - 1} * kDomeSegments * 6);
    for (int i = 0; i + 1 < kDomeRings; ++i) {
        for (int j = 0; j < kDomeSegments; ++j) {
            // c is the vertex on the upper ring and a the one straight below it, one ring on.
            const int c = kDomeSegments * i + j, a = c + kDomeSegments;
            // Two triangles a segment; a - 80 is c + 1, the 80 being kDomeSegments - 1. Band 0,
            // segment 1 has c = 1 and a = 82 and gives 82, 81, 1 and 82, 1, 2. At segment 0, a - 1
            // is the upper ring's last vertex, and at segment 80, a - 80 is the lower ring's
            // first; both lie on the seam, so these triangles have no area. The highest index is
            // 3320, which fits 16 bits.
            for (int index : {a, a - 1, c, a, c, a - 80}) mesh.Indices.push_back(static_cast<uint16_t>(index));
        }
    }
    return mesh;
}

Kit::Vec3 SunSkyDirection(const Kit::Vec3& light) {
    // The light travels away from the sun, hence the signs. The factor 0.4 brings the sun nearer
    // the horizon: light (0.6, 0, -0.8) gives (-0.6, 0, 0.32), of length 0.68, and so about
    // (-0.88, 0, 0.47), a height of 28 degrees instead of 53. A zero direction stays zero.
    Kit::Vec3 d{-light.x, -light.y, -0.4f * light.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    return d;
}

CSkyDome::CSkyDome(TwRw::IEffects* effects) : m_Effects(effects) {
    if (m_Effects != nullptr) {
        m_SkyEffect = m_Effects->GetResourceProxyByID(g_EffectID_SkyDome.GetID());
        m_CloudEffect = m_Effects->GetResourceProxyByID(g_EffectID_CloudLayer.GetID());
    }
    m_CloudTexture = Kit::Texture::Read("clouds2", nullptr);
    m_SunTexture = Kit::Texture::Read("Sun", nullptr);
    // The domes come last because BuildDome puts m_CloudTexture on the material and attaches the
    // effect passed in.
    m_Sky = BuildDome(100.0f, 90.0f, 1.0f, m_SkyEffect);
    m_Clouds = BuildDome(90.0f, 80.0f, 0.3f, m_CloudEffect);
}

CSkyDome::~CSkyDome() {
    // The clumps go before the textures, as their materials were given m_CloudTexture.
    if (m_Sky != nullptr) Kit::Clump::Destroy(m_Sky);
    if (m_Clouds != nullptr) Kit::Clump::Destroy(m_Clouds);
    if (m_CloudTexture != nullptr) Kit::Texture::Destroy(m_CloudTexture);
    if (m_SunTexture != nullptr) Kit::Texture::Destroy(m_SunTexture);
}

// Gives a finished clump that the caller owns, or null after destroying whatever had been made up
// to the failure.
Kit::Clump* CSkyDome::BuildDome(float radius, float base, float heightScale, const TwRw::CEffectProxyRef& effect) {
    const SDomeMesh mesh = BuildDomeMesh(radius, base, heightScale);
    const int vertices = static_cast<int>(mesh.Positions.size());
    const int triangles = static_cast<int>(mesh.Indices.size() / 3);
    Kit::Geometry* geometry =
        Kit::Geometry::Create(vertices, triangles, Kit::GEO_POSITIONS | Kit::GEO_NORMALS | Kit::GEO_TEXTURED, 1);
    if (geometry == nullptr) return nullptr;
    Kit::Material* material = Kit::Material::Create();
    if (material == nullptr) {
        Kit::Geometry::Destroy(geometry);
        return nullptr;
    }
    if (m_CloudTexture != nullptr) material->SetTexture(m_CloudTexture);
    // The vertex and triangle arrays are written only between this lock and the unlock below.
    geometry->Lock(Kit::GEO_LOCK_ALL);
    Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    Kit::Vec2* uvs = geometry->GetTexCoords(0);
    for (int v = 0; v < vertices; ++v) {
        target->positions[v] = mesh.Positions[static_cast<size_t>(v)];
        target->normals[v] = mesh.Normals[static_cast<size_t>(v)];
        // The geometry is created with texture coordinates, so they are filled, but they carry no
        // information.
        uvs[v] = {0.0f, 0.0f};
    }
    Kit::Triangle* list = geometry->GetTriangles();
    for (int t = 0; t < triangles; ++t) {
        const size_t at = static_cast<size_t>(t) * 3;
        geometry->TriangleSetVertexIndices(&list[t], mesh.Indices[at], mesh.Indices[at + 1], mesh.Indices[at + 2]);
        geometry->TriangleSetMaterial(&list[t], material);
    }
    geometry->Unlock();
    // Gives up this function's own hold on the material; the triangles go on using it.
    Kit::Material::Destroy(material);

    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* frame = Kit::Frame::Create();
    Kit::Atomic* atomic = Kit::Atomic::Create();
    // All three are created before the test, so each one that exists is destroyed singly. The
    // geometry is not yet attached to an atomic and needs its own call.
    if (clump == nullptr || frame == nullptr || atomic == nullptr) {
        if (atomic != nullptr) Kit::Atomic::Destroy(atomic);
        if (frame != nullptr) Kit::Frame::Destroy(frame);
        if (clump != nullptr) Kit::Clump::Destroy(clump);
        Kit::Geometry::Destroy(geometry);
        return nullptr;
    }
    clump->SetFrame(frame);
    atomic->SetGeometry(geometry, 0);
    Kit::Geometry::Destroy(geometry);  // the atomic keeps its reference
    // Clump and atomic share one frame, so moving the clump's frame in DrawDome moves the geometry
    // with it.
    atomic->SetFrame(frame);
    clump->AddAtomic(atomic);
    if (m_Effects != nullptr) TwRw::AssignAtomicEffect(m_Effects, atomic, effect);
    return clump;
}

float CSkyDome::Scalar(const char* name, int32_t layer) {
    const CEnvironmentSettings* settings = SkyEffectiveSettings();
    if (settings == nullptr) return 0.0f;
    // The temporary name lives until the end of this statement, long enough for the lookup.
    return settings->FindFloatByID(FindEnvironmentSettingID(CloudValueName(name, layer).c_str()));
}

void CSkyDome::GetCloudColor(float color[4], int32_t layer) {
    const CEnvironmentSettings* settings = SkyEffectiveSettings();
    TwRw::CRwRGBA rgba{};
    if (settings != nullptr) rgba = settings->FindColorByID(FindEnvironmentSettingID(CloudValueName("CloudColor", layer).c_str()));
    // Each byte is widened to 32 bits before its shift; alpha moved up by 24 could overflow a
    // signed int. Without settings the colour is zero in all four channels, alpha included.
    UnpackCloudColor(uint32_t{rgba.R} | uint32_t{rgba.G} << 8 | uint32_t{rgba.B} << 16 | uint32_t{rgba.A} << 24, color);
}

float CSkyDome::GetCloudCover(int32_t layer) { return Scalar("CloudCover", layer); }
float CSkyDome::GetCloudSpeed(int32_t layer) { return Scalar("CloudSpeed", layer); }
float CSkyDome::GetCloudTilingFactor(int32_t layer) { return Scalar("CloudTilingFactor", layer); }

void CSkyDome::DrawDome(Kit::Clump* dome, const Kit::Vec3& at) {
    // Replace sets the position outright; adding to the old one would make the dome drift further
    // with each draw.
    dome->GetFrame()->Translate(at, Kit::Combine::Replace);
    dome->Render();
}

void CSkyDome::RenderSky(Kit::Camera* camera, bool updateMatrices) {
    if (m_Effects == nullptr || camera == nullptr) return;
    if (updateMatrices) m_Effects->UpdateCameraMatrices();
    // The world position from the camera's LTM, so a camera attached to a moving parent is
    // followed too. A camera without a frame puts the domes at the origin.
    const Kit::Vec3 at = camera->GetFrame() != nullptr ? camera->GetFrame()->GetLTM()->pos : Kit::Vec3{};
    // Single values are passed as four floats with the value in x. The array is a temporary, so
    // its data() is valid only within the call it is written in.
    const auto scalar4 = [](float value) { return std::array<float, 4>{value, 0.0f, 0.0f, 0.0f}; };
    Kit::Texture* clouds = m_CloudTexture;
    Gfx::IBaseTexture* cloudTexture =
        clouds != nullptr && clouds->GetRaster() != nullptr ? clouds->GetRaster()->GetD3DTexture() : nullptr;
    if (m_Sky != nullptr) {
        if (TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_SkyEffect)) {
            Gfx::IBaseTexture* sun = m_SunTexture != nullptr && m_SunTexture->GetRaster() != nullptr
                                         ? m_SunTexture->GetRaster()->GetD3DTexture()
                                         : nullptr;
            // This dome and the cloud dome use the same parameter name but separate handles,
            // because each handle belongs to one effect.
            if (cloudTexture != nullptr) TwRw::SetEffectTextureByName(m_HandleSkyClouds, effect, "g_CloudTexture", cloudTexture);
            if (sun != nullptr) TwRw::SetEffectTextureByName(m_HandleSun, effect, "g_SunTexture", sun);
            // Light straight down, which puts the sun overhead when no lighting is available.
            Kit::Vec3 light{0.0f, 0.0f, -1.0f};
            if (const CGlobalsLogicEx* logic = GetGlobalsLogic(); logic != nullptr && logic->Lighting != nullptr) {
                const TwRw::CRwV3d direction = logic->Lighting->GetSunLight().GetDirection();
                light = {direction.x, direction.y, direction.z};
            }
            const Kit::Vec3 d = SunSkyDirection(light);
            // Height is z, so an up vector along z would be parallel to an overhead sun; y gives a
            // usable matrix there. Seen from the origin, the sun's direction ends up on the
            // matrix's +z axis.
            const Gfx::Vec3 eye{0.0f, 0.0f, 0.0f}, target{d.x, d.y, d.z}, up{0.0f, 1.0f, 0.0f};
            Gfx::Matrix sunTransform;
            Gfx::MatrixLookAtLH(&sunTransform, &eye, &target, &up);
            TwRw::SetEffectMatrixByName(m_HandleSunTransform, effect, "g_SunTransform", sunTransform);
            float colour[4];
            // The sky dome takes only colour and cover of layer 0; speed and tiling are sent for
            // layers 1 and 2 alone.
            GetCloudColor(colour, 0);
            TwRw::SetEffectVectorByName(m_HandleColor0, effect, "g_CloudColor0", colour);
            TwRw::SetEffectVectorByName(m_HandleCover0, effect, "g_CloudCover0", scalar4(GetCloudCover(0)).data());
            DrawDome(m_Sky, at);
        }
    }
    if (m_Clouds != nullptr) {
        if (TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_CloudEffect)) {
            if (cloudTexture != nullptr)
                TwRw::SetEffectTextureByName(m_HandleLayerClouds, effect, "g_CloudTexture", cloudTexture);
            // Both layers are written into the one effect before the single draw below, so they
            // appear in the same render of the dome.
            for (int32_t layer = 1; layer <= 2; ++layer) {
                // Layers 1 and 2 use handle slots 0 and 1.
                const size_t i = static_cast<size_t>(layer - 1);
                const std::string digit = std::to_string(layer);
                float colour[4];
                GetCloudColor(colour, layer);
                TwRw::SetEffectVectorByName(m_HandleColor[i], effect, ("g_CloudColor" + digit).c_str(), colour);
                TwRw::SetEffectVectorByName(m_HandleCover[i], effect, ("g_CloudCover" + digit).c_str(),
                                            scalar4(GetCloudCover(layer)).data());
                TwRw::SetEffectVectorByName(m_HandleSpeed[i], effect, ("g_CloudSpeed" + digit).c_str(),
                                            scalar4(GetCloudSpeed(layer)).data());
                // The names differ here: the setting "CloudTilingFactor1" feeds the parameter
                // "g_TilingFactor1".
                TwRw::SetEffectVectorByName(m_HandleTiling[i], effect, ("g_TilingFactor" + digit).c_str(),
                                            scalar4(GetCloudTilingFactor(layer)).data());
            }
            DrawDome(m_Clouds, at);
        }
    }
}

}  // namespace ED
