#pragma once
// What the display holds of the models and terrain types in use, for the
// editor's statistics: the vertices and textures of an entity type's
// models as far as the resource manager has loaded them (a model it has
// not loaded counts nothing), the textures a terrain type is drawn with,
// the bytes a texture takes, and how many landscape quads each terrain
// type is drawn on.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Clump;
class Texture;
}  // namespace Platform::Kit

namespace ED {

class IResourceManager;

struct SModelMemory {
    uint64_t Vertices = 0;
    // Each texture once.
    std::vector<Platform::Kit::Texture*> Textures;
};

// Adds the clump's vertices and the textures of its materials.
void AddClumpMemory(const Platform::Kit::Clump& clump, SModelMemory& memory);
// The loaded models among the type's display models (those of its display
// props); nothing without the display's entity factory.
SModelMemory GetEntityModelMemory(IResourceManager& resources, uint32_t entityType);
// The same through the display's own resource manager (nothing without a
// display).
SModelMemory GetEntityModelMemory(uint32_t entityType);
// Every level of the texture's raster, width x height x bits / 8: 4 bits
// a texel for "DXT1", 8 for "DXT2" to "DXT5", 32 for any other format; 0
// without a raster.
uint64_t GetTextureMemory(Platform::Kit::Texture* texture);
// The base, bump and transitions textures of the terrain type, read first
// when they are not yet; none without the display's landscape.
std::vector<Platform::Kit::Texture*> GetTerrainTypeTextures(uint32_t terrainType);
// By terrain type: the landscape quads the display draws with the type's
// texture over the whole map (CLandscapeRegions::CountTerrainQuads); empty
// without the display's landscape.
std::vector<uint32_t> GetTerrainTypeQuadCounts();
// The type's quad size (its `Quads`, 4 when it gives none) and its base
// texture; 0 and 0 without the display's landscape or for a type beyond
// its table.
struct STerrainTypeTiling {
    int32_t Quads = 0;
    uint32_t BaseTexture = 0;
};
STerrainTypeTiling GetTerrainTypeTiling(uint32_t terrainType);

}  // namespace ED
