#pragma once
// Where a map's files lie.  A map is either a map folder (a plain folder of
// files) or a map archive (one data archive whose files sit in the folder
// "Maps\ExternalMap\<file title>" inside it).  Archives carry the extension
// ".kmmap", or ".kmxmap" while add-on 1 is active.

#include <cstdint>

#include "TwLib/Strings/Str.h"

constexpr const char* kMapArchiveExtension = ".kmmap";
constexpr const char* kMapArchiveExtensionAddOn1 = ".kmxmap";
constexpr const char* kArchiveMapFolder = "Maps\\ExternalMap";

// The archive extension of the add-on (with its dot).
const char* GetMapArchiveExtension(uint32_t addOn);
// True when the path's extension is the add-on's archive extension, in any
// case.  Any other path names a map folder.
bool IsMapArchivePath(const Tw::CStr& path, uint32_t addOn);
// The path an archive is saved to: the path, with the add-on's extension
// appended unless it ends in it already (in any case).
Tw::CStr GetMapArchivePath(const Tw::CStr& path, uint32_t addOn);
// "Maps\ExternalMap\<file title of the path>", the folder inside the
// archive; throws Tw::CException for a path without a file title.
Tw::CStr GetArchiveMapFolder(const Tw::CStr& path);
