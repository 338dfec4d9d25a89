#pragma once
// The sample map of the build's data: a 64 x 64 map folder with entities
// of several sample types, two players with a territory each, a quest and
// the two map scripts, made through the game logic and written by the
// editor's map writer.  Everything is made from code, so every run writes
// the same map but for the GUID, which every save renews.

#include <string>

namespace EGL {
class CGameLogic;
}

namespace SampleMap {

// Where the map lies in the data folders, and its folder below a data root.
constexpr const char* kSampleMapPath = "maps\\sample";
constexpr const char* kSampleMapFolder = "base/shr/maps/sample";

// The map made in a logic that has the sample type data (its entities'
// types by name); the logic gets the map, which is then written into the
// disk folder.  Throws Tw::CException.
void MakeSampleMap(EGL::CGameLogic& logic, const std::string& folder);

// The whole run over a data root (its type data loaded, a logic made and
// destroyed again): the map written to the folder.  Throws Tw::CException.
void WriteSampleMap(const std::string& dataRoot, const std::string& folder);

}  // namespace SampleMap
