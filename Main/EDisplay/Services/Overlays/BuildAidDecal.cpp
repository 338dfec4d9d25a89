/*
 * Shows the state of a building site on the ground by drawing coloured quads into an off-screen
 * texture, which a terrain decal then displays. The constructor prepares the target, the two
 * effects and the device callbacks. Place makes the decal, and each Update moves it and redraws
 * the texture through Draw. A lost device drops both target and decal, and the next Update makes
 * the decal again. The two source textures are shared by all instances and stay loaded until
 * ReleaseSharedTextures.
 */
#include "EDisplay/Services/Overlays/BuildAidDecal.h"

#include <string>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/OverlayBuffers.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_BuildAidSimple("BuildAidSimple");
const TwRw::CStaticEffectID g_EffectID_BuildAid("BuildAid");

constexpr uint32_t kBuildAidVertexFormat = Gfx::FVF_XYZ | Gfx::FVF_DIFFUSE | Gfx::FVF_TEX1;
constexpr float kBuildAidDepth = 0.5f;

// Members follow the order that kBuildAidVertexFormat prescribes: position, diffuse colour, one
// texture coordinate pair. That is 12 + 4 + 8 = 24 bytes, also the stride handed to
// DrawPrimitiveUP, so format and struct must change together.
struct SBuildAidVertex {
    float X, Y, Z;
    uint32_t Colour;  // ARGB
    float U, V;
};
static_assert(sizeof(SBuildAidVertex) == 24);

// The two textures every build-aid decal draws with, read once.
struct SBuildAidTextures {
    // Set once the display properties were there to read from, even if a texture came back null,
    // so a failed read is not repeated for every new decal.
    bool Loaded = false;
    Kit::Texture* ApproachPoint = nullptr;
    Kit::Texture* BuildingArea = nullptr;
};
SBuildAidTextures& BuildAidTextures() {
    static SBuildAidTextures textures;
    return textures;
}

// A texture named by one of the display properties' effect-texture IDs.
Kit::Texture* BuildAidReadTexture(uint32_t id) {
    const Tw::CIDManager* ids = Tw::GetIDManagerByKey(kEffectTexturesIDManagerKey);
    // ID 0 counts as "no texture", and the range check keeps an ID beyond the table from reaching
    // GetName.
    if (id == 0 || ids == nullptr || id >= ids->GetNameCount()) return nullptr;
    const std::string name = ids->GetName(id).c_str();
    return name.empty() ? nullptr : Kit::Texture::Read(name.c_str(), nullptr);
}

// Returns without setting Loaded while the display properties do not exist yet, so the next decal
// constructed tries again.
void BuildAidLoadTextures() {
    SBuildAidTextures& textures = BuildAidTextures();
    if (textures.Loaded) return;
    const CGlobalsBaseEx* base = GetGlobalsBase();
    const CDisplayProps* props = base != nullptr ? base->DisplayProps : nullptr;
    if (props == nullptr) return;
    textures.Loaded = true;
    textures.ApproachPoint = BuildAidReadTexture(props->ApproachPointTexture);
    textures.BuildingArea = BuildAidReadTexture(props->BuildingAreaTextureId);
}

// A null texture, or one without a raster, clears stage 0 instead of leaving the previous texture
// bound.
void BuildAidSetTexture(Kit::Texture* texture) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    Kit::Raster* raster = texture != nullptr ? texture->GetRaster() : nullptr;
    if (device != nullptr) device->SetTexture(0, raster != nullptr ? raster->GetD3DTexture() : nullptr);
}

// One quad as a strip of its four corners in the given order.
void BuildAidDrawQuad(const SBuildAidQuad& quad, uint32_t rgb, bool textured) {
    // Corners 0 and 1 form one edge (u = 1) and corners 2 and 3 the opposite one (u = 0), as a
    // strip needs. Corners listed around the perimeter would give a folded quad.
    static constexpr float kUV[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    // Textured quads get full vertex alpha, plain ones about half, and any alpha in the given
    // colour is masked off. An untextured 0xFF0000 becomes 0x80FF0000.
    const uint32_t colour = (textured ? 0xFF000000u : 0x80000000u) | (rgb & 0xFFFFFFu);
    SBuildAidVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {quad.Corners[i][0], quad.Corners[i][1], kBuildAidDepth, colour, kUV[i][0], kUV[i][1]};
    }
    if (Gfx::IDevice* device = Kit::Engine::GetDevice()) {
        device->DrawPrimitiveUP(Gfx::PT_TRIANGLESTRIP, 2, vertices, sizeof(SBuildAidVertex));
    }
}

// Converts ground units to fractions of the decal's size. With scale 1/40, a corner at 20 lands at
// 0.5. No position is subtracted, so corners have to be offsets from the decal's centre already.
SBuildAidQuad BuildAidScaled(const SBuildAidQuad& quad, float scale) {
    SBuildAidQuad out = quad;
    for (auto& corner : out.Corners) corner = {corner[0] * scale, corner[1] * scale};
    return out;
}

}  // namespace

// The first match wins, so the order of the tests is the ranking: flags 0 and 3, then 1, 2 and 4,
// and green if none is set. Flags 2 and 4 together give yellow.
uint32_t BuildAidAreaColour(const SBuildAidFlags& flags) {
    if (flags.Flags[0] || flags.Flags[3]) return kBuildAidDarkRed;
    if (flags.Flags[1]) return kBuildAidOrange;
    if (flags.Flags[2]) return kBuildAidYellow;
    if (flags.Flags[4]) return kBuildAidRed;
    return kBuildAidGreen;
}

CBuildAidDecal::CBuildAidDecal(ITerrainDecals* decals, TwRw::IEffects* effects) : m_Decals(decals), m_Effects(effects) {
    if (m_Effects == nullptr) {
        const CGlobalsBaseEx* base = GetGlobalsBase();
        m_Effects = base != nullptr ? base->Effects : nullptr;
    }
    CreateTarget();
    if (m_Effects != nullptr) {
        m_Simple = m_Effects->GetResourceProxyByID(g_EffectID_BuildAidSimple.GetID());
        m_Area = m_Effects->GetResourceProxyByID(g_EffectID_BuildAid.GetID());
    }
    BuildAidLoadTextures();
    if (TwRw::CEngine* engine = TwRw::GetEngine()) {
        // The signals' addresses are kept so that the destructor disconnects from the same ones
        // without asking for the engine again.
        m_DeviceLost = &engine->m_DeviceLost;
        m_DeviceRestored = &engine->m_DeviceRestored;
        Tw::Connect(*m_DeviceLost, this, &CBuildAidDecal::OnDeviceLost);
        Tw::Connect(*m_DeviceRestored, this, &CBuildAidDecal::OnDeviceRestored);
    }
}

// Disconnects first, so that no device callback can reach an object being torn down, then deletes
// the decal before the texture it was created with.
CBuildAidDecal::~CBuildAidDecal() {
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_DeviceRestored, this);
    DestroyDecal();
    DestroyTarget();
}

void CBuildAidDecal::ReleaseSharedTextures() {
    SBuildAidTextures& textures = BuildAidTextures();
    for (Kit::Texture* texture : {textures.ApproachPoint, textures.BuildingArea}) {
        if (texture != nullptr) Kit::Texture::Destroy(texture);
    }
    // Resetting Loaded lets the next decal constructed read the textures again. Draw fetches the
    // pointers from here each time, so a decal still alive finds null, not a destroyed texture.
    textures = SBuildAidTextures{};
}

// Without an explicit object the global one is looked up on every call, which is how Update
// notices that it has been replaced.
ITerrainDecals* CBuildAidDecal::Decals() const {
    if (m_Decals != nullptr) return m_Decals;
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    return logic != nullptr ? logic->TerrainDecals.get() : nullptr;
}

void CBuildAidDecal::CreateTarget() {
    m_Camera = Kit::Camera::Create();
    if (m_Camera == nullptr) return;
    Kit::Frame* frame = Kit::Frame::Create();
    Kit::Raster* depth = Kit::Raster::Create(kBuildAidTargetSize, kBuildAidTargetSize, 0, Kit::RASTER_ZBUFFER);
    Kit::Raster* colour = Kit::Raster::CreateD3D9(kBuildAidTargetSize, kBuildAidTargetSize, Gfx::FMT_A8R8G8B8,
                                                  Kit::RASTER_CAMERATEXTURE);
    if (frame != nullptr) m_Camera->SetFrame(frame);
    if (depth != nullptr) m_Camera->SetZRaster(depth);
    if (colour != nullptr) {
        m_Camera->SetRaster(colour);
        m_Texture = Kit::Texture::Create(colour);
    }
    // The target is all or nothing: if a part is missing the rest is torn down, and a null
    // m_Camera tells the other methods there is no target.
    if (frame == nullptr || depth == nullptr || m_Texture == nullptr) DestroyTarget();
}

void CBuildAidDecal::DestroyTarget() {
    if (m_Camera != nullptr) {
        // Fetched before the camera lets go of it, since no member holds the depth raster. The
        // colour raster is only detached here; the texture made from it is destroyed below.
        Kit::Raster* depth = m_Camera->GetZRaster();
        m_Camera->SetRaster(nullptr);
        m_Camera->SetZRaster(nullptr);
        if (depth != nullptr) Kit::Raster::Destroy(depth);
        if (Kit::Frame* frame = m_Camera->GetFrame()) {
            m_Camera->SetFrame(nullptr);
            Kit::Frame::Destroy(frame);
        }
        Kit::Camera::Destroy(m_Camera);
        m_Camera = nullptr;
    }
    if (m_Texture != nullptr) Kit::Texture::Destroy(m_Texture);
    m_Texture = nullptr;
}

void CBuildAidDecal::DestroyDecal() {
    delete m_Decal;
    m_Decal = nullptr;
    m_DecalOwner = nullptr;
}

// The old decal goes first, so m_Decal stays null if there is no terrain decals object or no
// target texture. The extents passed are half the size: 20 and 20 for a size of 40.
void CBuildAidDecal::CreateDecal() {
    DestroyDecal();
    ITerrainDecals* decals = Decals();
    if (decals == nullptr || m_Texture == nullptr) return;
    const float half = m_Size * 0.5f;
    m_Decal = decals->CreateDecal(TerrainDecalBuildAid, m_Texture, m_X, m_Y, half, half, 0, 1.0f, 0.0f);
    m_DecalOwner = m_Decal != nullptr ? decals : nullptr;
}

void CBuildAidDecal::Place(float x, float y, float size) {
    m_X = x, m_Y = y;
    // Anything not above zero, NaN included, falls back to the default, because Draw divides by
    // m_Size.
    m_Size = size > 0.0f ? size : kBuildAidDefaultSize;
    CreateDecal();
    Update(x, y);
}

// Direct3D 9 cannot reset a device while render targets are still held, so they are released here.
// With m_Decal null, m_Recreate is what makes Update build the decal again.
void CBuildAidDecal::OnDeviceLost() {
    DestroyDecal();
    DestroyTarget();
    m_Recreate = true;
}

void CBuildAidDecal::OnDeviceRestored() {
    if (m_Camera == nullptr) CreateTarget();
}

void CBuildAidDecal::Update(float x, float y, const TBuildAidQuads& footprint, const TBuildAidQuads& marked,
                            const SBuildAidFlags& flags) {
    // Stored before the check below because CreateDecal places the new decal at m_X, m_Y.
    m_X = x, m_Y = y;
    // A new terrain decals object (a map loaded since) or a lost device:
    // the decal is made again on the current one.
    if (m_Recreate || (m_Decal != nullptr && (m_DecalOwner != Decals() || m_Decal->GetOwner() == nullptr))) {
        if (m_Camera == nullptr) CreateTarget();
        CreateDecal();
        m_Recreate = false;
    }
    if (m_Decal != nullptr) m_Decal->Move(x, y, 0.0f);
    Draw(footprint, marked, flags);
}

// Returns true once the target has been cleared and its update completed, even if neither effect
// was drawable. m_Draws lists the quads of the latest call and is emptied even when it returns
// early.
bool CBuildAidDecal::Draw(const TBuildAidQuads& footprint, const TBuildAidQuads& marked, const SBuildAidFlags& flags) {
    m_Draws.clear();
    if (m_Camera == nullptr || m_Decal == nullptr || Kit::Engine::GetDevice() == nullptr) return false;
    // Drawing goes into the target while the camera drawing now waits.
    Kit::Camera* saved = Kit::Camera::GetCurrentCamera();
    if (saved != nullptr) saved->EndUpdate();
    const Kit::RGBA clear{0, 0, 0, 0};
    // Cleared to zero alpha, so an empty footprint wipes the previous picture.
    m_Camera->Clear(&clear, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z);
    if (m_Camera->BeginUpdate() == nullptr) {
        if (saved != nullptr) saved->BeginUpdate();
        return false;
    }
    // Alpha must be written too, as the target starts with zero alpha everywhere. The mask goes
    // back to red, green and blue only after the passes.
    Kit::D3D9::SetRenderState(Gfx::RS_COLORWRITEENABLE, 0xF);
    const float scale = 1.0f / m_Size;
    const SBuildAidTextures& textures = BuildAidTextures();
    const auto record = [this](SBuildAidDraw::EPass pass, uint32_t colour, bool approach, const SBuildAidQuad& quad) {
        m_Draws.push_back({pass, colour, approach, quad});
    };
    TwRw::CEffect* simple = Tw::ResolveResourceProxy(m_Simple);
    // BeginFirstPass is tested last, so End runs only for a pass that began. Marked quads are
    // skipped when the footprint is empty.
    if (simple != nullptr && simple->IsDrawable() && !footprint.empty() && simple->BeginFirstPass()) {
        Kit::D3D9::SetFVF(kBuildAidVertexFormat);
        Kit::D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
        Kit::D3D9::SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_ZERO);
        Kit::D3D9::SetRenderState(Gfx::RS_SRCBLEND, Gfx::BLEND_SRCALPHA);
        Kit::D3D9::SetRenderState(Gfx::RS_COLORVERTEX, 1);
        BuildAidSetTexture(textures.ApproachPoint);
        for (const SBuildAidQuad& quad : marked) {
            const SBuildAidQuad scaled = BuildAidScaled(quad, scale);
            BuildAidDrawQuad(scaled, kBuildAidRed, true);
            record(SBuildAidDraw::Simple, kBuildAidRed, true, scaled);
        }
        simple->End();
    }
    TwRw::CEffect* area = Tw::ResolveResourceProxy(m_Area);
    if (area != nullptr && area->IsDrawable() && area->BeginFirstPass()) {
        Kit::D3D9::SetFVF(kBuildAidVertexFormat);
        const uint32_t colour = BuildAidAreaColour(flags);
        // Runs backwards so that entry 0, the approach point, is drawn last: three quads go 2, 1,
        // 0. Its zero destination blend replaces what the area quads left beneath it.
        for (size_t i = footprint.size(); i-- > 0;) {
            const SBuildAidQuad scaled = BuildAidScaled(footprint[i], scale);
            Kit::D3D9::SetRenderState(Gfx::RS_ALPHABLENDENABLE, 1);
            Kit::D3D9::SetRenderState(Gfx::RS_SRCBLEND, Gfx::BLEND_SRCALPHA);
            if (i > 0) {
                Kit::D3D9::SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_INVSRCALPHA);
                Kit::D3D9::SetRenderState(Gfx::RS_COLORVERTEX, 1);
                BuildAidSetTexture(textures.BuildingArea);
                // Without the area texture the quad is drawn in plain colour at half alpha.
                BuildAidDrawQuad(scaled, colour, textures.BuildingArea != nullptr);
                record(SBuildAidDraw::Area, colour, false, scaled);
            } else {
                // The approach point: its texture as it is.
                Kit::D3D9::SetRenderState(Gfx::RS_DESTBLEND, Gfx::BLEND_ZERO);
                Kit::D3D9::SetRenderState(Gfx::RS_COLORVERTEX, 0);
                BuildAidSetTexture(textures.ApproachPoint);
                BuildAidDrawQuad(scaled, kBuildAidWhite, textures.ApproachPoint != nullptr);
                record(SBuildAidDraw::Area, kBuildAidWhite, true, scaled);
            }
        }
        area->End();
    }
    BuildAidSetTexture(nullptr);
    Kit::D3D9::SetRenderState(Gfx::RS_COLORWRITEENABLE, 0x7);
    m_Camera->EndUpdate();
    // The interrupted camera resumes only after the target's own update has ended, as the two
    // updates must not overlap.
    if (saved != nullptr) saved->BeginUpdate();
    return true;
}

}  // namespace ED
