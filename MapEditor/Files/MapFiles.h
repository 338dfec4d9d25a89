#pragma once
// The map's files as the editor writes and reads them: the game logic's
// files, the map information, the water-flow arrows, the preview and the
// sound points, in a map folder or a map archive.
//
// Writing, in this order, with the progress steps reported on the way:
//   (0) "MapData.xml" (1) "Territory.bin.gz" (2) "Info.xml" (3)
//   "TerrainData.bin.gz" "Clutter.bin.gz" (4) "WaterFlow.bin.gz"
//   "WaterFlowCalculator.xml" "Quests.xml" (5) "MapPreview.png" (when a
//   preview is given) "SoundPoints.xml", and in an archive "MapScript.lua",
//   "LocalMapScript.lua" and "QuestSystemBehavior.lua" (each only when its
//   text is not empty); the map put in place (6).
//
// Reading: the map information, the key check, the logic's map load, the
// water-flow arrows, the sound points; an archive also supplies the three
// scripts (a map folder leaves the caller's texts alone, but its
// "QuestSystemBehavior.lua" is read when it has one).

#include <cstdint>
#include <functional>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace EGL {
class CGameLogic;
class CMapInfo;
}  // namespace EGL
namespace Platform::Gfx {
struct Image;
}

class IMapFileSink;

constexpr const char* kWaterFlowCalculatorFileName = "WaterFlowCalculator.xml";
constexpr const char* kMapScriptFileName = "MapScript.lua";
constexpr const char* kLocalMapScriptFileName = "LocalMapScript.lua";
constexpr const char* kQuestScriptFileName = "QuestSystemBehavior.lua";
constexpr int32_t kMapWriteSteps = 7;

struct SMapScripts {
    Tw::CStr Map;
    Tw::CStr LocalMap;
    Tw::CStr Quest;
};

using MapWriteProgress = std::function<void(int32_t step)>;

// Writes the logic's map into the sink (scripts: those an archive carries,
// null for a folder) and commits it.  The map information's Version becomes
// 2, its GUID new and its keys the given ones before it is written.  Throws
// Tw::CException (the sink then drops what it wrote).
void WriteMapFiles(EGL::CGameLogic& logic, IMapFileSink& sink, EGL::CMapInfo& info, const std::vector<uint32_t>& keys,
                   const SMapScripts* scripts, const Platform::Gfx::Image* preview, const MapWriteProgress& progress);

// Writes the map as a folder at the path, or as an archive at the path with
// the add-on's archive extension; answers the path written.
Tw::CStr WriteMap(EGL::CGameLogic& logic, const Tw::CStr& path, uint32_t addOn, bool asArchive, EGL::CMapInfo& info,
                  const std::vector<uint32_t>& keys, const SMapScripts& scripts, const Platform::Gfx::Image* preview,
                  const MapWriteProgress& progress);

// What a map may need of the world reading it: every key the map lists
// must be among the world's keys, and a map without keys needs a world
// without keys.
bool AreMapKeysAccepted(const std::vector<int32_t>& mapKeys, const std::vector<uint32_t>& worldKeys);

enum class EMapReadResult {
    Read,            // every object of the map was made
    ReadWithMissing, // read, but at least one object could not be made
    Refused,         // the keys do not fit, or a file is missing or bad
};

// Reads the map at the path (an archive when its extension is the add-on's
// archive extension, else a folder) into the logic, which should hold no
// map yet.  An archive is mounted only while it is read.  Never throws for
// the map's files: a missing or bad file refuses the map (the message goes
// to the log).  Once the map's description is read and accepted, and before
// the logic reads the map, the mounted callback (when given) is called with
// the folder of the map's files (inside the archive while it is mounted) and
// the description: what reads further files of the map reads them there.
using MapMountedCallback = std::function<void(const Tw::CStr& location, const EGL::CMapInfo& info)>;
EMapReadResult ReadMap(EGL::CGameLogic& logic, const Tw::CStr& path, uint32_t addOn,
                       const std::vector<uint32_t>& worldKeys, EGL::CMapInfo& info, SMapScripts& scripts,
                       const MapMountedCallback& mounted = {});
