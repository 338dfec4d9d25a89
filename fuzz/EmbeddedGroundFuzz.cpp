// The ground of embedded entities from outside input: a model file whose
// seam (its key-coloured ring) becomes a footprint on a small sloped map
// with a hole and flagged corners, and the ground mesh from it (band pieces
// or one polygon, cliff repair, tile quads); or two rings read straight
// from the bytes into the band's tessellation.  However the rings cross,
// repeat or fold, the tessellation must end with triangles over the input's
// vertices, never crash or run away.  The first byte picks the form ('M' a
// model, anything else rings).  Seeds: the sample data's pit model, and
// rings of a square around an octagon, a ring folded over itself and a
// ring of repeated points.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EDisplay/Services/DisplayEntities/EmbeddedFootprint.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedGroundMesh.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace Kit = Platform::Kit;

// The map's queries: heights from the hi-res grid, flag 0 on the hole's
// tile, flag 1 on every third corner.
class CFuzzGround final : public ED::IEmbeddedGroundQueries {
public:
    explicit CFuzzGround(const ED::CLandscape& landscape) : m_Landscape(landscape) {}
    float GetTerrainHeight(float x, float y) const override { return m_Landscape.GetHeight(x, y); }
    Kit::Vec3 GetNormal(int32_t, int32_t) const override { return {0, 0, 1}; }
    bool HasTileFlag0(int32_t x, int32_t y) const override { return x == 16 && y == 16; }
    bool HasTileFlag1(int32_t x, int32_t y) const override { return (x + 2 * y) % 3 == 0; }

private:
    const ED::CLandscape& m_Landscape;
};

void AppendRing(std::string& out, const std::vector<std::pair<int16_t, int16_t>>& ring, int16_t z) {
    out.push_back(static_cast<char>(ring.size()));
    for (const auto& [x, y] : ring) {
        for (const int16_t v : {x, y, z}) out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
}

void GroundSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    const std::string pit = TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "graphics" / "models" / "d_pit.dff");
    if (!pit.empty()) TwFuzz::WriteSeed(folder, "pit.bin", "M" + pit);
    std::string rings = "R";
    AppendRing(rings, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {300, 100}, {300, 200}, {300, 300}, {200, 300},
                       {100, 300}, {0, 300}, {0, 200}, {0, 100}}, 0);
    AppendRing(rings, {{150, 80}, {210, 110}, {220, 150}, {210, 190}, {150, 220}, {90, 190}, {80, 150}, {90, 110}}, 150);
    TwFuzz::WriteSeed(folder, "square-octagon.bin", rings);
    std::string folded = "R";
    AppendRing(folded, {{0, 0}, {300, 300}, {300, 0}, {0, 300}, {150, 400}, {-50, 150}}, 0);
    AppendRing(folded, {{100, 100}, {200, 100}, {100, 200}, {200, 200}}, -300);
    TwFuzz::WriteSeed(folder, "folded.bin", folded);
    std::string repeated = "R";
    AppendRing(repeated, {{5, 5}, {5, 5}, {5, 5}, {6, 5}, {5, 5}}, 0);
    AppendRing(repeated, {{0, 0}, {0, 0}, {0, 0}}, 0);
    TwFuzz::WriteSeed(folder, "repeated.bin", repeated);
    std::exit(0);
}

// A ring: a count byte, then that many (x, y, z) of 16-bit values.
std::vector<ED::SOutlinePoint> ReadRing(const uint8_t*& data, size_t& size) {
    std::vector<ED::SOutlinePoint> ring;
    if (size < 1) return ring;
    const size_t count = data[0];
    ++data, --size;
    for (size_t i = 0; i < count && size >= 6; ++i) {
        int16_t v[3];
        std::memcpy(v, data, sizeof v);
        data += 6, size -= 6;
        ED::SOutlinePoint p;
        p.x = v[0], p.y = v[1], p.z = v[2];
        p.nz = 1.0f;
        p.flag = static_cast<uint8_t>(v[2] & 1);
        ring.push_back(p);
    }
    return ring;
}

void CheckMesh(const ED::SGroundMesh& mesh) {
    for (const ED::TessTriangle& t : mesh.Triangles) {
        for (const uint16_t v : t)
            if (v >= mesh.Vertices.size()) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GroundSeeds();
    Kit::Texture::SetReadCallBack([](const char*, const char*) -> Kit::Texture* { return nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    static EGL::CTerrainHiRes hiRes = [] {
        EGL::CTerrainHiRes grid(33, 33);
        for (int32_t y = -1; y <= 33; ++y)
            for (int32_t x = -1; x <= 33; ++x) grid.SetHeight(x, y, static_cast<uint16_t>(1000 + 40 * x + (y % 5) * 90));
        return grid;
    }();
    static EGL::CTerrainLowRes lowRes(9, 9);
    static ED::CLandscape landscape(nullptr, &hiRes, &lowRes);
    const CFuzzGround ground(landscape);
    ED::SGroundMesh mesh;

    if (data[0] == 'M') {
        Kit::Stream* stream = Kit::Stream::OpenMemory(data + 1, static_cast<uint32_t>(size - 1));
        Kit::Clump* clump = Kit::Clump::StreamRead(stream);
        stream->Close();
        if (clump == nullptr) return 0;
        ED::CModelOutline outline = ED::CreateModelOutline(clump, "Fuzzed");
        Kit::Clump::Destroy(clump);
        ED::SOutlineTerrain terrain;
        terrain.Landscape = &landscape;
        terrain.LowRes = &lowRes;
        for (const float angle : {0.0f, 2.3f}) {
            ED::SEmbeddedFootprint footprint;
            if (!ED::BuildEmbeddedFootprint(outline, 1650.0f, 1620.0f, angle, terrain, ground, footprint)) continue;
            if (ED::BuildEmbeddedGroundMesh(footprint, ground, mesh)) CheckMesh(mesh);
        }
        return 0;
    }
    ++data, --size;
    ED::SEmbeddedFootprint footprint;
    footprint.Terrain = ReadRing(data, size);
    footprint.Seam = ReadRing(data, size);
    footprint.SeamIndex = size > 0 ? static_cast<int8_t>(data[0]) : -1;
    footprint.Tiles = {{3, 3}, {16, 16}, {4, 3}};
    if (ED::BuildEmbeddedGroundMesh(footprint, ground, mesh)) CheckMesh(mesh);
    return 0;
}
