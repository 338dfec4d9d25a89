#pragma once
// The sample map of the build's data: a 257 x 257-node map folder with a
// river valley between two players' towns (SampleLand.h, SampleWorld.h),
// their territories, a quest, a cutscene and the two map scripts, made
// through the game logic and written by the editor's map writer.
// Everything is made from code, so every run writes the same map but for
// the GUID, which every save renews.

#include <string>

namespace EGL {
class CGameLogic;
}

namespace SampleMap {

// Where the map lies in the data folders, and its folder below a data root.
constexpr const char* kSampleMapPath = "maps\\sample";
constexpr const char* kSampleMapFolder = "base/shr/maps/sample";
// The map's cutscene (its file is this name with ".cs").
constexpr const char* kSampleCutsceneName = "SampleFlight";

// The map made in a logic that has the sample type data (its entities'
// types by name); the logic gets the map, which is then written into the
// disk folder.  Throws Tw::CException.
void MakeSampleMap(EGL::CGameLogic& logic, const std::string& folder);

// Enters the data root and mounts its data as the editor does (the current
// folder stays the data root).  Throws Tw::CException.
void MountSampleData(const std::string& dataRoot);

// The whole run over a data root (its type data loaded, a logic made and
// destroyed again): the map written to mapFolder and the map templates to
// templatesFolder (the data's own is <dataRoot>/kSampleTemplatesFolder).
// Throws Tw::CException.
void WriteSampleMap(const std::string& dataRoot, const std::string& mapFolder, const std::string& templatesFolder);

}  // namespace SampleMap
