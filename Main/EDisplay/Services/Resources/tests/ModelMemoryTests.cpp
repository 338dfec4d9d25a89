// The statistics' memory figures: a texture's bytes over all its levels by
// its format, and a clump's vertices and textures (each texture once).

#include <gtest/gtest.h>

#include <algorithm>

#include "EDisplay/Services/Resources/ModelMemory.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

class ModelMemory : public Kit::Testing::KitDeviceTest {};

TEST_F(ModelMemory, ATextureCountsEveryLevelByItsFormat) {
    struct SCase {
        Gfx::Format Format;
        uint64_t Bits;  // a texel
    };
    const SCase cases[] = {
        {Gfx::FMT_DXT1, 4}, {Gfx::FMT_DXT3, 8}, {Gfx::FMT_DXT5, 8}, {Gfx::FMT_A8R8G8B8, 32},
        {Gfx::FMT_L8, 32},  // any other format counts 32 bits
    };
    for (const SCase& c : cases) {
        Kit::Raster* raster = Kit::Raster::CreateD3D9(64, 32, c.Format, 4);
        ASSERT_NE(raster, nullptr);
        Kit::Texture* texture = Kit::Texture::Create(raster);
        // 64 x 32, then each level half as wide and high, down to 1 x 1.
        const uint64_t sides[][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
        uint64_t expected = 0;
        ASSERT_LE(raster->GetNumLevels(), 7);
        for (int level = 0; level < std::max(1, raster->GetNumLevels()); ++level) {
            expected += sides[level][0] * sides[level][1] * c.Bits / 8;
        }
        EXPECT_EQ(ED::GetTextureMemory(texture), expected) << c.Format;
        Kit::Texture::Destroy(texture);
    }
    EXPECT_EQ(ED::GetTextureMemory(nullptr), 0u);
}

TEST_F(ModelMemory, AClumpCountsItsVerticesAndEachTextureOnce) {
    Kit::Raster* raster = Kit::Raster::CreateD3D9(16, 16, Gfx::FMT_DXT1, 4);
    Kit::Texture* shared = Kit::Texture::Create(raster);
    Kit::Clump* clump = Kit::Clump::Create();
    for (const int vertices : {30, 12}) {
        Kit::Geometry* geometry = Kit::Geometry::Create(vertices, 2, 0);
        Kit::Material* material = Kit::Material::Create();
        material->SetTexture(shared);
        geometry->AddMaterial(material);
        Kit::Material::Destroy(material);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(geometry, 0);
        Kit::Geometry::Destroy(geometry);
        clump->AddAtomic(atomic);
    }
    ED::SModelMemory memory;
    ED::AddClumpMemory(*clump, memory);
    EXPECT_EQ(memory.Vertices, 42u);
    ASSERT_EQ(memory.Textures.size(), 1u);
    EXPECT_EQ(memory.Textures.front(), shared);
    // A second model with the same texture adds its vertices only.
    ED::AddClumpMemory(*clump, memory);
    EXPECT_EQ(memory.Vertices, 84u);
    EXPECT_EQ(memory.Textures.size(), 1u);
    Kit::Clump::Destroy(clump);
    Kit::Texture::Destroy(shared);
}

}  // namespace
