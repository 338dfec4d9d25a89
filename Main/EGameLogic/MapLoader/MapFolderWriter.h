#pragma once
// Writes the game logic's part of a map folder on disk: "Info.xml",
// "MapData.xml", "Territory.bin.gz", "TerrainData.bin.gz",
// "WaterFlow.bin.gz", "Quests.xml" and the two map scripts.  What LoadMap
// reads back gives the same map.
//
// The files are written into a new folder beside the target, which then
// takes the target's place; a write that fails leaves the folder that was
// there as it was.

#include "TwLib/Strings/Str.h"

namespace EGL {

constexpr const char* kMapDataFileName = "MapData.xml";

class CGameLogic;
class CMapInfo;

struct SMapFolderScripts {
    // The texts of "MapScript.lua" and "LocalMapScript.lua"; empty texts
    // write no file.
    Tw::CStr Global;
    Tw::CStr Local;
    // The file names in lower case, as the game's data folders keep them
    // (the file systems find a name in any case).
    bool LowerCaseNames = false;
};

// Throws Tw::CException when the logic has no map or a file cannot be
// written.
void WriteMapFolder(CGameLogic& logic, const Tw::CStr& diskFolder, const CMapInfo& info,
                    const SMapFolderScripts& scripts);

}  // namespace EGL
