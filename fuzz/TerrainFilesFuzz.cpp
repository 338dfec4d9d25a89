// Feeds arbitrary bytes to the landscape's file readers: the map's
// "TerrainData.bin" and "WaterFlow.bin", and the saved game's
// "GlobalLandscape.bin" with its pathing, and the water-flow calculator's
// "WaterFlowCalculator.xml" over a small lake, and the clutter file
// "Clutter.bin".  The first byte selects the
// reader; the rest is the file (plain binary, as the gzip wrapping only
// checks and inflates).  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace {

// Puts the selector byte before the body, the layout LLVMFuzzerTestOneInput takes apart again. The
// file name depends on the selector alone, so a second seed for the same reader would replace the
// first. A file that cannot be opened is skipped silently.
void TerrainFuzzWriteSeed(const char* folder, uint8_t selector, const Tw::CMemoryStream& body) {
    const std::string path = std::string(folder) + "/terrain-" + std::to_string(selector);
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(&selector, 1, 1, file);
        fwrite(body.GetData(), 1, body.GetSize(), file);
        fclose(file);
    }
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes one seed per reader (made by our own
// writers from a small shaped map) and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return 0;
    EGL::CLandscape landscape(nullptr, 33, 33);
    landscape.GetTerrainHiRes()->SetHeight(4, 5, 2100);
    landscape.GetTerrainLowRes()->SetWaterHeight(EGL::CTerrainCursorLowRes(2, 2), 2300);
    // The heights are set before this pass so that the blocking grid, which is scanned for water
    // cells further down, takes them into account.
    landscape.RecomputeAllTerrainBlocking();
    landscape.FinishPathfindingUpdate();
    landscape.GetWaterFlowAt(3, 3)->X = 1.0f;
    Tw::CMemoryStream terrain;
    EGL::WriteTerrainDataFile(terrain, *landscape.GetTerrainHiRes(), *landscape.GetTerrainLowRes(), false);
    TerrainFuzzWriteSeed(folder, 0, terrain);
    Tw::CMemoryStream flow;
    EGL::WriteWaterFlowFile(flow, *landscape.GetWaterFlow(), EGL::kWaterFlowBlockName, false);
    TerrainFuzzWriteSeed(folder, 1, flow);
    Tw::CMemoryStream saved;
    landscape.Save(saved);
    TerrainFuzzWriteSeed(folder, 2, saved);
    const auto& grid = landscape.GetGrid();
    // Looks for up to two water cells that accept an arrow. A cell index splits into column and
    // row, so with a side of 64 cell 130 is column 2, row 2. The first arrow points to (1, 0) and
    // the second to (1, 0.5); a refused cell leaves the count alone, and the same direction is
    // tried at the next water cell.
    for (int32_t i = 0, arrows = 0; i < grid.GetCellCount() && arrows < 2; ++i) {
        if ((grid.GetCellAt(i) & EGL::CWaterFlowCalculator::kWaterMask) == 0) continue;
        arrows += landscape.GetWaterFlowCalculator()->AddDirection(i % grid.GetSide(), i / grid.GetSide(),
                                                                   EGL::C2DVector(1, 0.5f * arrows))
                      ? 1
                      : 0;
    }
    Tw::CMemoryStream arrows;
    {
        // The inner scope destroys the writer before the stream's bytes are taken for the seed.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &arrows, false));
        landscape.GetWaterFlowCalculator()->Serialize(writer.get());
        writer->Finish();
    }
    TerrainFuzzWriteSeed(folder, 3, arrows);
    EGL::CClutterRegionArray clutter(65, 65);
    Tw::CRandom16 random;
    clutter.GetRegion(1)->AddClutter(0, EGL::C2DVector(4000, 1000), 900, 0.3f, 0xFF336699, random);
    Tw::CMemoryStream clutterFile;
    clutter.WriteToStream(clutterFile, false);
    TerrainFuzzWriteSeed(folder, 4, clutterFile);
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At least the selector byte is needed, and the 4 MiB limit also keeps the cast of the size to
    // 32 bits lossless.
    if (size < 1 || size > (4u << 20)) return 0;
    Tw::CMemoryStream stream;
    stream.Write(data + 1, static_cast<uint32_t>(size - 1));
    // Writing left the position at the end, so without this the readers would start after the last
    // byte.
    stream.SetPosition(0);
    try {
        // The remainder gives every first byte a reader: 0 to 4 stand for themselves, and 7 acts
        // like 2, which falls to the default case.
        switch (data[0] % 5) {
            case 0: {
                EGL::STerrainData terrain = EGL::ReadTerrainDataFile(stream);
                EGL::CLandscape landscape(nullptr);
                landscape.SetTerrain(std::move(terrain.HiRes), std::move(terrain.LowRes));
                // Blocking and pathing are rebuilt from the heights just read, so values that
                // parse but are unusual get worked on too.
                landscape.RecomputeAllTerrainBlocking();
                landscape.FinishPathfindingUpdate();
                break;
            }
            case 1: {
                EGL::CTerrainWaterFlow flow(32);
                EGL::ReadWaterFlowFile(stream, flow);
                break;
            }
            case 3: {
                EGL::CLandscape landscape(nullptr, 33, 33);
                // The same water height at the same point as in the seed writer, computed before
                // the read, so that the seed's arrows meet a matching lake.
                landscape.GetTerrainLowRes()->SetWaterHeight(EGL::CTerrainCursorLowRes(2, 2), 2300);
                landscape.RecomputeAllTerrainBlocking();
                landscape.FinishPathfindingUpdate();
                std::unique_ptr<Tw::ISerializationReader> reader(
                    Tw::CreateSerializationReaderFromStream(stream, false));
                landscape.GetWaterFlowCalculator()->Serialize(reader.get());
                break;
            }
            case 4: {
                EGL::CClutterRegionArray clutter(65, 65);
                clutter.ReadFromStream(stream);
                break;
            }
            default: {
                // Reached by remainder 2 only. The landscape gets no size here, unlike the one in
                // case 3, as its content comes from Load.
                EGL::CLandscape landscape(nullptr);
                landscape.Load(stream);
                landscape.RecomputeAllTerrainBlocking();
                landscape.FinishPathfindingUpdate();
                break;
            }
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
