/*
 * Collects what the terrain regions draw with when it is constructed, and hands it out until it is
 * destroyed. The constructor first settles the defaults, reads textures and takes effect proxies,
 * whether or not a device was given; only then, and only with a device, does it build the vertex
 * pool, the declaration, the grid and its indices. Effects are resolved and the fog-of-war texture
 * is read later, on request. Drawing code calls BindTerrainGrid and the setters, which decide on
 * each call between the kit's cached calls and the plain device.
 */
#include "EDisplay/Services/Landscape/LandscapeResources.h"

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

// A const object at namespace scope is local to its file by default; the extern declarations in
// the header give these external linkage, so that other files can use them.
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainFast("LandscapeTerrainFast");
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainReflection("LandscapeTerrainReflection");
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingColor("LandscapeTerrainBakingColor");
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingFX("LandscapeTerrainBakingFX");
const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingMerge("LandscapeTerrainBakingMerge");

CLandscapeResources::CLandscapeResources(const SLandscapeResourcesParams& params)
    : m_Params(params), m_GridIndices(params.Device) {
    // The default must be in place before the lines below, which pass on or call the reader
    // without testing it.
    if (m_Params.Reader == nullptr) m_Params.Reader = &Kit::Texture::D3D9DDSRead;
    // Static, so that a reference to it held by the texture table would outlive this constructor.
    static const CTerrainProps s_NoTerrain;
    m_Textures = std::make_unique<CTerrainTextures>(m_Params.Terrain != nullptr ? *m_Params.Terrain : s_NoTerrain,
                                                    m_Params.Quality, m_Params.Reader);
    m_Parvement = m_Params.Reader("Parvement", nullptr);
    if (m_Params.Effects != nullptr) {
        // The order must match ELandscapeEffect, because the position here becomes the slot in
        // m_Effects that GetEffect indexes with the enum value: LandscapeEffectTerrainBakingFX is
        // 3 and finds the fourth ID.
        const TwRw::CStaticEffectID* ids[LandscapeEffectCount] = {
            &g_EffectID_LandscapeTerrainFast, &g_EffectID_LandscapeTerrainReflection,
            &g_EffectID_LandscapeTerrainBakingColor, &g_EffectID_LandscapeTerrainBakingFX,
            &g_EffectID_LandscapeTerrainBakingMerge};
        for (uint32_t i = 0; i < LandscapeEffectCount; ++i)
            m_Effects[i] = m_Params.Effects->GetResourceProxyByID(ids[i]->GetID());
    }

    m_PoolDesc.Device = m_Params.Device;
    m_PoolDesc.VerticesPerBucket = 16384;
    // Zero and negative start values both give 24 buckets; a value of 10 gives 10.
    m_PoolDesc.Buckets = m_Params.EngineStartValue1 > 0 ? static_cast<uint32_t>(m_Params.EngineStartValue1) : 24u;
    m_PoolDesc.Stride = 0;  // from the format
    m_PoolDesc.FVF = kTerrainRegionFVF;
    Gfx::IDevice* device = m_Params.Device;
    // Without a device the pool, declaration and grid stay null, while the pool description above
    // is already filled in and can still be asked for.
    if (device == nullptr) return;
    m_Pool = new TwRw::CVBPool(m_PoolDesc);

    const Gfx::VertexElement elements[] = {
        {0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
        {1, 0, Gfx::DECLTYPE_FLOAT1, 0, Gfx::DECLUSAGE_TEXCOORD, 0},
        Gfx::DeclEnd(),
    };
    device->CreateVertexDeclaration(elements, m_Declaration.ReleaseAndGetAddressOf());

    // 33 x 33 positions in steps of 1/32, z 0.
    const uint32_t bytes = kTerrainGridSide * kTerrainGridSide * 12;
    if (device->CreateVertexBuffer(bytes, 0, 0, Gfx::POOL_MANAGED, m_Grid.ReleaseAndGetAddressOf()) == Platform::S_OK && m_Grid) {
        void* data = nullptr;
        if (m_Grid->Lock(0, bytes, &data, 0) == Platform::S_OK && data != nullptr) {
            float* out = static_cast<float*>(data);
            // 0.03125 is 1/32 and exact in binary, so the repeated addition gathers no rounding
            // error and the last row and column land on exactly 1.0.
            float y = 0.0f;
            for (uint32_t row = 0; row < kTerrainGridSide; ++row, y += 0.03125f) {
                float x = 0.0f;
                for (uint32_t column = 0; column < kTerrainGridSide; ++column, x += 0.03125f) {
                    *out++ = x;
                    *out++ = y;
                    *out++ = 0.0f;
                }
            }
            m_Grid->Unlock();
        }
    }
    if (m_GridIndices.Create(2048) && m_GridIndices.Lock(kTerrainGridIndices)) {
        uint16_t* out = m_GridIndices.GetLocked();
        for (uint32_t row = 0; row < 32; ++row) {
            for (uint32_t column = 0; column < 32; ++column) {
                // c is the cell's first corner and c + 33 the one a row further. Cell (0, 0) gives
                // the triangles 0, 1, 33 and 1, 34, 33; the last cell has c = 1054 and reaches
                // 1088, the last of the 1089 vertices, well within 16 bits.
                const uint32_t c = 33 * row + column;
                for (uint32_t index : {c, c + 1, c + 33, c + 1, c + 34, c + 33}) *out++ = static_cast<uint16_t>(index);
            }
        }
        m_GridIndices.Unlock();
    }
}

// The pool and the kit textures are raw pointers and must be given back here; the ComPtr members
// and the texture table are released after this body.
CLandscapeResources::~CLandscapeResources() {
    if (m_Pool != nullptr) m_Pool->Release();
    if (m_Parvement != nullptr) Kit::Texture::Destroy(m_Parvement);
    if (m_FogOfWar != nullptr) Kit::Texture::Destroy(m_FogOfWar);
}

// As long as the ID is 0, the name is empty or the reader returns null, nothing is kept and the
// next call tries again. Once a texture is held, a later change of the zone's ID does not replace
// it.
Kit::Texture* CLandscapeResources::GetFogOfWarTexture() {
    if (m_FogOfWar != nullptr || !m_Params.FogOfWarTextureID || m_Params.TextureNames == nullptr) return m_FogOfWar;
    const uint32_t id = m_Params.FogOfWarTextureID();
    if (id == 0) return nullptr;
    const Tw::CStr& name = m_Params.TextureNames->GetName(id);
    if (name.IsEmpty()) return nullptr;
    m_FogOfWar = m_Params.Reader(name.c_str(), nullptr);
    return m_FogOfWar;
}

TwRw::CEffect* CLandscapeResources::GetEffect(ELandscapeEffect effect) {
    return effect < LandscapeEffectCount ? Tw::ResolveResourceProxy(m_Effects[effect]) : nullptr;
}

// Stream 1 is not set here: the caller must bind the region's heights to it before drawing with
// this declaration.
void CLandscapeResources::BindTerrainGrid() {
    if (m_Params.Device == nullptr) return;
    SetVertexDeclaration(m_Declaration.Get());
    SetStreamSource(0, m_Grid.Get(), 0, 12);
    SetIndices(m_GridIndices.GetBuffer());
}

namespace {
// Asked anew on every setter call, so a change of the kit's device takes effect at once.
bool KitDrawsOn(Gfx::IDevice* device) { return device != nullptr && Kit::Engine::GetDevice() == device; }
}  // namespace

void CLandscapeResources::SetStreamSource(uint32_t stream, Gfx::IVertexBuffer* buffer, uint32_t offset,
                                          uint32_t stride) {
    if (KitDrawsOn(m_Params.Device))
        Kit::D3D9::SetStreamSource(stream, buffer, offset, stride);
    else if (m_Params.Device != nullptr)
        m_Params.Device->SetStreamSource(stream, buffer, offset, stride);
}

void CLandscapeResources::SetIndices(Gfx::IIndexBuffer* buffer) {
    if (KitDrawsOn(m_Params.Device))
        Kit::D3D9::SetIndices(buffer);
    else if (m_Params.Device != nullptr)
        m_Params.Device->SetIndices(buffer);
}

void CLandscapeResources::SetVertexFormat(uint32_t fvf) {
    if (KitDrawsOn(m_Params.Device))
        Kit::D3D9::SetFVF(fvf);
    else if (m_Params.Device != nullptr)
        m_Params.Device->SetFVF(fvf);
}

void CLandscapeResources::SetVertexDeclaration(Gfx::IVertexDeclaration* declaration) {
    if (KitDrawsOn(m_Params.Device))
        Kit::D3D9::SetVertexDeclaration(declaration);
    else if (m_Params.Device != nullptr)
        m_Params.Device->SetVertexDeclaration(declaration);
}

void CLandscapeResources::SetRenderState(uint32_t state, uint32_t value) {
    if (KitDrawsOn(m_Params.Device))
        Kit::D3D9::SetRenderState(state, value);
    else if (m_Params.Device != nullptr)
        m_Params.Device->SetRenderState(state, value);
}

}  // namespace ED
