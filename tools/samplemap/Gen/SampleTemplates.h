#pragma once
// The map templates of the build's data ("mapeditor\" beside the
// hand-written Templates.xml): pattern files, each with its ID mapping,
// that the template painter repeats across a map and that fill a new map
// of their climate.  They are cut from a small map made through the game
// logic with the editor's copy buffer, so they hold the sample type data's
// terrain and entity types by name.

#include <string>

namespace EGL {
class CGameLogic;
}

namespace SampleMap {

// Where the templates go below a data root.
constexpr const char* kSampleTemplatesFolder = "base/shr/mapeditor";
// Their file names, as Templates.xml names them.
constexpr const char* kSampleTemplateFiles[] = {"hills.bin", "forest.bin", "dunes.bin"};

// The logic gets a new map, from which the templates are written into the
// disk folder.  Throws Tw::CException.
void MakeSampleTemplates(EGL::CGameLogic& logic, const std::string& folder);

}  // namespace SampleMap
