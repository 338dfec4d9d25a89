#pragma once
// ID-list files: a top element "root" with one child per name, the name as
// the child's text and an optional attribute "Value" with the requested
// number.  Names are registered in file order (the next free number when no
// number is requested).  Requested numbers above kMaxTypeNumber are refused,
// since the numbers index the tables of the type data.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace GGlue {

// Reads the list file into the manager; a missing file throws the file
// system's error.  Nothing happens for a null manager or an empty path.
void LoadIDListFile(Tw::CIDManager* manager, Tw::IFileSystem& fileSystem, const Tw::CStr& path, const char* itemName);

// The same for an optional file: answers false (reading nothing) when the
// path does not name an existing file.
bool LoadIDListFileIfExists(Tw::CIDManager* manager, Tw::IFileSystem& fileSystem, const Tw::CStr& path,
                            const char* itemName);

// The collection loop on an open reader (collection name, then items).
void ReadIDList(Tw::CIDManager& manager, Tw::ISerializer& reader, const char* collection, const char* itemName,
                const char* fileName);

}  // namespace GGlue
