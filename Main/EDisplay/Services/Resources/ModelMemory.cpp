/*
 * Adds up what loaded models, textures and terrain types cost, by asking the display's live
 * objects. For an entity type the path runs from its props to the model IDs, to the models already
 * in the resource manager's list, and through each clump's atomics to geometry and materials. The
 * terrain functions start from the landscape held by the logic globals instead. Where a link of
 * these chains is absent, the result is empty or zero rather than an error. Textures are returned
 * as plain pointers that stay owned elsewhere.
 */
#include "EDisplay/Services/Resources/ModelMemory.h"

#include <algorithm>
#include <set>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

void ModelMemoryAddTexture(Kit::Texture* texture, std::vector<Kit::Texture*>& textures) {
    // The search compares pointers, so a texture shared by several materials or models enters
    // once, in the order first met. Null is dropped here, which lets callers pass a lookup's
    // result unchecked.
    if (texture != nullptr && std::find(textures.begin(), textures.end(), texture) == textures.end()) {
        textures.push_back(texture);
    }
}

uint64_t ModelMemoryBitsPerTexel(Platform::Gfx::Format format) {
    switch (format) {
        case Platform::Gfx::FMT_DXT1: return 4;
        case Platform::Gfx::FMT_DXT2:
        case Platform::Gfx::FMT_DXT3:
        case Platform::Gfx::FMT_DXT4:
        case Platform::Gfx::FMT_DXT5: return 8;
        default: return 32;
    }
}

}  // namespace

void AddClumpMemory(const Kit::Clump& clump, SModelMemory& memory) {
    for (const Kit::Atomic* atomic : clump.Atomics()) {
        const Kit::Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
        if (geometry == nullptr) continue;
        // A negative count is raised to 0 before the cast; cast directly, it would become a huge
        // unsigned number and spoil the total.
        memory.Vertices += static_cast<uint64_t>(std::max(0, geometry->GetNumVertices()));
        for (int index = 0; index < geometry->GetNumMaterials(); ++index) {
            const Kit::Material* material = geometry->GetMaterial(index);
            if (material == nullptr) continue;
            for (int slot = 0; slot < 4; ++slot) ModelMemoryAddTexture(material->GetTexture(slot), memory.Textures);
        }
    }
}

SModelMemory GetEntityModelMemory(IResourceManager& resources, uint32_t entityType) {
    SModelMemory memory;
    // The cast gives null both when there is no factory and when it is of another class; either
    // way the lookups below fall through to the empty result.
    auto* factory = dynamic_cast<CDisplayEntityFactory*>(GetDisplayEntityFactory());
    const CEntitiesProps* types = factory != nullptr ? factory->GetContext().EntitiesProps : nullptr;
    const CEntityProps* props = types != nullptr ? types->GetProps(entityType) : nullptr;
    if (props == nullptr) return memory;
    // A set, so a model that the props name more than once adds its vertices only once.
    std::set<uint32_t> models;
    props->CollectModelIDs(models);
    for (const uint32_t id : models) {
        // Only what the manager holds: asking here loads nothing.
        const IDisplayModel* model = resources.GetModelList().GetModelAt(id);
        const Kit::Clump* clump = model != nullptr ? model->GetClump() : nullptr;
        if (clump != nullptr) AddClumpMemory(*clump, memory);
    }
    return memory;
}

SModelMemory GetEntityModelMemory(uint32_t entityType) {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals == nullptr || globals->ResourceManager == nullptr) return {};
    return GetEntityModelMemory(*globals->ResourceManager, entityType);
}

uint64_t GetTextureMemory(Kit::Texture* texture) {
    Kit::Raster* raster = texture != nullptr ? texture->GetRaster() : nullptr;
    if (raster == nullptr) return 0;
    const uint64_t bits = ModelMemoryBitsPerTexel(raster->GetD3DFormat());
    uint64_t bytes = 0;
    // A raster that reports no levels still counts its full-size image.
    const int levels = std::max(1, raster->GetNumLevels());
    // Each level halves both sides, and neither drops below 1. An 8 x 2 raster of four levels at 8
    // bits a texel gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so 16 + 4 + 2 + 1 = 23 bytes.
    for (int level = 0; level < levels; ++level) {
        const uint64_t width = static_cast<uint64_t>(std::max(1, raster->GetWidth() >> level));
        const uint64_t height = static_cast<uint64_t>(std::max(1, raster->GetHeight() >> level));
        bytes += bits * width * height / 8;
    }
    return bytes;
}

std::vector<Kit::Texture*> GetTerrainTypeTextures(uint32_t terrainType) {
    std::vector<Kit::Texture*> textures;
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    auto* landscape = logic != nullptr ? dynamic_cast<CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    if (landscape == nullptr) return textures;
    CTerrainTextures& table = landscape->GetResources().GetTerrainTextures();
    table.EnsureTextures(terrainType);
    const STerrainTextureRecord& record = table.GetRecord(terrainType);
    // The three IDs may repeat or have no texture; the helper drops both cases, so the result
    // holds from zero to three textures.
    for (const uint32_t id : {record.BaseTexture, record.BaseBumpTexture, record.TransitionsTexture}) {
        ModelMemoryAddTexture(table.GetTexture(id), textures);
    }
    return textures;
}

std::vector<uint32_t> GetTerrainTypeQuadCounts() {
    std::vector<uint32_t> counts;
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    auto* landscape = logic != nullptr ? dynamic_cast<CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    if (landscape == nullptr) return counts;
    const std::vector<uint32_t> quads = landscape->GetLandscapeRegions().CountTerrainQuads();
    const std::vector<uint32_t>& remap = landscape->GetResources().GetTerrainTextures().GetRemap();
    counts.resize(remap.size(), 0);
    // The quads are counted by remapped index, so each type looks its count up through the remap.
    // With remap {0, 2, 2} and quads {5, 1, 7} the result is {5, 7, 7}: types sharing an index
    // each report the full count, so adding up the result can count quads twice. An index beyond
    // the counted ones leaves 0.
    for (size_t type = 0; type < remap.size(); ++type) {
        if (remap[type] < quads.size()) counts[type] = quads[remap[type]];
    }
    return counts;
}

STerrainTypeTiling GetTerrainTypeTiling(uint32_t terrainType) {
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    auto* landscape = logic != nullptr ? dynamic_cast<CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    const CTerrainProps* props = landscape != nullptr ? landscape->GetSource().Terrain : nullptr;
    // The range test must precede the indexing below, since the type number comes straight from
    // the caller.
    if (props == nullptr || terrainType >= props->GetTerrainTypes().size()) return {};
    const CTerrainTypeProps& type = props->GetTerrainTypes()[terrainType];
    return STerrainTypeTiling{type.Quads < 1 ? 4 : type.Quads, type.BaseTexture};
}

}  // namespace ED
