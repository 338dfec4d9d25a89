#pragma once
// The landscape's files in a map folder: "TerrainData.bin" (stored as
// "TerrainData.bin.gz": a gzip-wrapped binary stream with the blocks
// "TerrainHiRes" and "TerrainLowRes") and "WaterFlow.bin.gz" (one block
// with the water flow).  Every size read is checked against the map limits
// and the landscape before anything is allocated or indexed; bad files
// throw Tw::CException.

#include <memory>

#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
class IStream;
}  // namespace Tw

namespace EGL {

class CTerrainHiRes;
class CTerrainLowRes;
class CTerrainWaterFlow;

constexpr const char* kTerrainDataFileName = "TerrainData.bin.gz";
constexpr const char* kWaterFlowFileName = "WaterFlow.bin.gz";
// The block names of the water flow: the map writer's and the script's.
constexpr const char* kWaterFlowBlockName = "WaterFlow";
constexpr const char* kScriptWaterFlowBlockName = "CTerrainWaterFlow";

struct STerrainData {
    std::unique_ptr<CTerrainHiRes> HiRes;
    std::unique_ptr<CTerrainLowRes> LowRes;
};

// gzip-wrapped as maps store it; plain for tools and tests.
void WriteTerrainDataFile(Tw::IStream& target, CTerrainHiRes& hiRes, CTerrainLowRes& lowRes, bool gzip = true);
// Both grids, checked as a supported map (CLandscape::CheckTerrainSizes).
STerrainData ReadTerrainDataFile(Tw::IStream& source);

// gzip-wrapped for map folders, plain for the saved game's
// "GlobalWaterFlow.bin".
void WriteWaterFlowFile(Tw::IStream& target, CTerrainWaterFlow& flow, const char* blockName, bool gzip);
// Reads the one block (of either name) into the flow grid; a stored size
// other than the grid's throws.
void ReadWaterFlowFile(Tw::IStream& source, CTerrainWaterFlow& flow);
// The map load: reads "<mapFolder>\WaterFlow.bin.gz" through the file
// system when it exists and answers whether it did; a missing file leaves
// the flow as it is.
bool LoadMapWaterFlow(Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder, CTerrainWaterFlow& flow);

// The disk folder of the current map, below which map scripts may write
// (empty: none, and script writes are refused).  The map document sets it
// when a map is opened or saved.
void SetScriptMapFolder(const Tw::CStr& diskFolder);
const Tw::CStr& GetScriptMapFolder();
// The script function's save: "WaterFlow.bin.gz" with the block
// "CTerrainWaterFlow" into a folder given relative to the current map's
// folder (no absolute path, drive or ".." segment; the folder must exist,
// and links in its path must not lead out of the map folder).  The file is
// written as a new file beside the target (never through a link) and
// renamed over it, so a failed save keeps the old file.  Answers success;
// refusals are logged.
bool SaveWaterFlowToMapFolder(CTerrainWaterFlow& flow, const char* relativeFolder);

}  // namespace EGL
