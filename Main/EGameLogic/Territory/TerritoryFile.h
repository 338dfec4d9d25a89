#pragma once
// The map's territory file, "Territory.bin.gz": the territory manager in
// the XML form, gzip-compressed, as the block "Territories" of version 3.
// Maps are outside input: a bad file is refused with Tw::CException and the
// manager keeps what it held.

#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
class IStream;
}  // namespace Tw

namespace EGL {

class CTerritoryManager;

extern const char* const kTerritoryFileName;   // "Territory.bin.gz"
extern const char* const kTerritoryBlockName;  // "Territories"

void WriteTerritoryFile(CTerritoryManager& manager, Tw::IStream& target);
// Reads any serialized form, gzip-wrapped or not.
void ReadTerritoryFile(CTerritoryManager& manager, Tw::IStream& source);
// The file of a map folder, through the file system.
void ReadTerritoryFile(CTerritoryManager& manager, Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder);

}  // namespace EGL
