#pragma once
// CLandscapeResources: what every terrain region draws with: the terrain
// texture table, the vertex-buffer pool of the regions' layer meshes, the
// terrain vertex declaration (grid positions in stream 0, the region's
// height stream in stream 1), the shared 33 x 33 grid with its index
// buffer, the "Parvement" texture and the climate zone's fog-of-war
// texture, read on first use.

#include <cstdint>
#include <functional>
#include <memory>

#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Utils/IndexBufferHolder.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Resources/VBPool.h"

namespace Tw {
class CIDManager;
}

namespace ED {

class CRenderQualityOptions;
class CTerrainProps;

// The layer-mesh vertex format: position, normal, one texture pair.
inline constexpr uint32_t kTerrainRegionFVF = 274;
inline constexpr uint32_t kTerrainGridSide = 33;
inline constexpr uint32_t kTerrainGridIndices = 32 * 32 * 6;

// The static effect IDs of the five landscape effects (effect file names).
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainFast;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainReflection;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingColor;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingFX;
extern const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainBakingMerge;

// The five effects the resources hold.
enum ELandscapeEffect : uint32_t {
    LandscapeEffectTerrainFast,
    LandscapeEffectTerrainReflection,
    LandscapeEffectTerrainBakingColor,
    LandscapeEffectTerrainBakingFX,
    LandscapeEffectTerrainBakingMerge,
    LandscapeEffectCount
};

struct SLandscapeResourcesParams {
    Platform::Gfx::IDevice* Device = nullptr;
    const CTerrainProps* Terrain = nullptr;
    CRenderQualityOptions* Quality = nullptr;
    KitTextureReader Reader = nullptr;  // null: the kit's DDS reader
    int32_t EngineStartValue1 = 0;      // buckets of the pool (0: 24)
    // The current climate zone's fog-of-war texture ID (0: none yet) and
    // the texture names it is one of.
    std::function<uint32_t()> FogOfWarTextureID;
    Tw::CIDManager* TextureNames = nullptr;
    // The effect manager the five landscape effects come from (null: none).
    TwRw::IEffects* Effects = nullptr;
};

class CLandscapeResources {
public:
    explicit CLandscapeResources(const SLandscapeResourcesParams& params);
    ~CLandscapeResources();
    CLandscapeResources(const CLandscapeResources&) = delete;
    CLandscapeResources& operator=(const CLandscapeResources&) = delete;

    CTerrainTextures& GetTerrainTextures() { return *m_Textures; }
    const CTerrainTextures& GetTerrainTextures() const { return *m_Textures; }
    Platform::Gfx::IDevice* GetDevice() const { return m_Params.Device; }
    // The effect, loaded now when needed; null without the manager or when
    // it cannot be loaded.
    TwRw::CEffect* GetEffect(ELandscapeEffect effect);
    TwRw::CVBPool* GetVertexPool() const { return m_Pool; }
    const TwRw::SVBPoolDesc& GetVertexPoolDesc() const { return m_PoolDesc; }
    Platform::Gfx::IVertexDeclaration* GetTerrainDeclaration() const { return m_Declaration.Get(); }
    Platform::Gfx::IVertexBuffer* GetGridVertices() const { return m_Grid.Get(); }
    CIndexBufferHolder& GetGridIndices() { return m_GridIndices; }
    Platform::Kit::Texture* GetParvement() const { return m_Parvement; }

    // Read on the first call with a zone texture ID other than 0, then kept.
    Platform::Kit::Texture* GetFogOfWarTexture();
    // The declaration, the grid as stream 0 (stride 12) and its indices.
    void BindTerrainGrid();

    // Device calls of the landscape's drawing: through the kit's state
    // caches when the kit draws on this device (so that the caches stay
    // true), else straight to the device.
    void SetStreamSource(uint32_t stream, Platform::Gfx::IVertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void SetIndices(Platform::Gfx::IIndexBuffer* buffer);
    void SetVertexFormat(uint32_t fvf);
    void SetVertexDeclaration(Platform::Gfx::IVertexDeclaration* declaration);
    void SetRenderState(uint32_t state, uint32_t value);

private:
    SLandscapeResourcesParams m_Params;
    std::unique_ptr<CTerrainTextures> m_Textures;
    TwRw::SVBPoolDesc m_PoolDesc;
    TwRw::CVBPool* m_Pool = nullptr;
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> m_Declaration;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Grid;
    CIndexBufferHolder m_GridIndices;
    Platform::Kit::Texture* m_Parvement = nullptr;
    Platform::Kit::Texture* m_FogOfWar = nullptr;
    TwRw::CEffectProxyRef m_Effects[LandscapeEffectCount];
};

}  // namespace ED
