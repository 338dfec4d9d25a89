#pragma once
// The map's cutscenes beside the map: the cutscene manager reads them from
// the map folder when a map is opened and writes them into it after the map
// is saved.  A map archive carries none, so opening one leaves no cutscenes.

#include "TwLib/Strings/Str.h"

namespace ECam {
class ICutsceneManager;
}

namespace Editor {

// False (and logged) when a cutscene file could not be read; the cutscenes
// read before it stay, and the file itself stays untouched on the disk.
bool LoadMapCutscenes(ECam::ICutsceneManager& cutscenes, const Tw::CStr& mapPath);
// False when any cutscene could not be written.
bool SaveMapCutscenes(ECam::ICutsceneManager& cutscenes, const Tw::CStr& mapPath);

}  // namespace Editor
