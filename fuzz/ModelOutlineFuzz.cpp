// Feeds arbitrary bytes to the kit's model reader and builds the ground
// outline and the footprint of every model that reads, placed at a few spots
// and angles on a small map.  However broken the key-coloured rings are, the
// outline's walks must end (bounded by the vertices and squares), never
// crash or grow without bound.  Seeds: grid models from the kit's writer
// whose border carries the red key colour (closed), half red and half green
// (open), or a few scattered key vertices.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ModelWriter.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace Kit = Platform::Kit;

// Every border vertex of the grid model takes the colour the function gives.
void SaveGridSeed(const char* folder, const std::string& name, Kit::RGBA (*color)(int x, int y, int side)) {
    Kit::Clump* clump = Kit::Testing::MakeGridClump(64);
    if (clump == nullptr) return;
    Kit::Geometry* g = clump->Atomics()[0]->GetGeometry();
    g->Lock(Kit::GEO_LOCK_ALL);
    const int side = 8;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) g->GetPreLightColors()[y * side + x] = color(x, y, side);
    g->Unlock();
    const std::vector<uint8_t> bytes = Kit::Writer::WriteModel(clump);
    Kit::Clump::Destroy(clump);
    TwFuzz::WriteSeed(folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool OnBorder(int x, int y, int side) { return x == 0 || y == 0 || x == side - 1 || y == side - 1; }

void OutlineSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SaveGridSeed(folder, "red-ring.dff", [](int x, int y, int side) {
        return OnBorder(x, y, side) ? Kit::RGBA{255, 0, 0, 255} : Kit::RGBA{128, 128, 128, 255};
    });
    SaveGridSeed(folder, "red-green.dff", [](int x, int y, int side) {
        if (!OnBorder(x, y, side)) return Kit::RGBA{128, 128, 128, 255};
        return y < side / 2 ? Kit::RGBA{255, 0, 0, 255} : Kit::RGBA{0, 255, 0, 255};
    });
    SaveGridSeed(folder, "scattered.dff", [](int x, int y, int) {
        return (x * 3 + y) % 5 == 0 ? Kit::RGBA{255, 0, 0, 255} : Kit::RGBA{0, 255, 0, 255};
    });
    std::exit(0);
}

// Adds each square it is handed and its centre, and flips the mode now and
// then, as the entity display's handlers do.
class CCollectingCases : public ED::IOutlineCaseTable {
public:
    CCollectingCases() {
        m_Case.Outside = [](ED::SOutlineHandlerArgs& a) {
            a.Squares->push_back(a.Square);
            a.Points->push_back({a.Square.x * 100.0f + 50.0f, a.Square.y * 100.0f + 50.0f, 0, 0, 0, 1, 0});
            return a.Walk->IsGridPointInside(a.Square.x, a.Square.y);
        };
        m_Case.Inside = [](ED::SOutlineHandlerArgs& a) {
            a.Squares->push_back(a.Square);
            return !a.Walk->IsGridPointInside(a.Square.x + 1, a.Square.y);
        };
        m_Case.Next = {1, 2};
    }
    const ED::SOutlineCase* Find(const ED::SSidePair&, uint8_t previous, uint8_t next) const override {
        return previous == next ? nullptr : &m_Case;
    }

private:
    ED::SOutlineCase m_Case;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OutlineSeeds();
    Kit::Texture::SetReadCallBack([](const char*, const char*) -> Kit::Texture* { return nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    Kit::Stream* stream = Kit::Stream::OpenMemory(data, static_cast<uint32_t>(size));
    Kit::Clump* clump = Kit::Clump::StreamRead(stream);
    stream->Close();
    if (clump == nullptr) return 0;
    ED::CModelOutline record = ED::CreateModelOutline(clump, "Fuzzed");
    Kit::Clump::Destroy(clump);

    static EGL::CTerrainHiRes hiRes(33, 33);
    static EGL::CTerrainLowRes lowRes(9, 9);
    static ED::CLandscape landscape(nullptr, &hiRes, &lowRes);
    ED::SOutlineTerrain terrain;
    terrain.Landscape = &landscape;
    terrain.LowRes = &lowRes;
    const CCollectingCases cases;
    for (const float angle : {0.0f, 0.7f, 3.14159265f}) {
        for (const float at : {1600.0f, 350.0f}) {
            ED::SFootprint footprint;
            ED::ComputeFootprint(record, at, at, angle, terrain, cases, footprint, true);
            (void)ED::GetPlacedBounds(record, at, at, angle, terrain);
        }
    }
    return 0;
}
