#pragma once
// The game's options file "Options.ini" in the user's Config folder: its
// section "Display" holds the display's choices (shader, texture
// resolution, refresh rate ...) and the quality levels that RenderOptions
// reads.

#include <string>

#include "TwLib/Strings/Str.h"

namespace Tw {
class IniFile;
}

constexpr const char* kDisplayOptionsFileName = "Options.ini";

// "<config folder>\Options.ini".
Tw::CStr DisplayOptionsPath(const Tw::CStr& configFolder);

// Replaces the options by the file's contents.  A missing file leaves them
// empty without a message (every value then takes its default); a file that
// cannot be read is logged and leaves them empty too.  Answers whether the
// file was read.
bool LoadDisplayOptions(const std::string& diskPath, Tw::IniFile& options);
