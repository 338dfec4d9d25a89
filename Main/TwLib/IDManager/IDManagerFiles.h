#pragma once
// Saving and loading every registered ID manager at once, and filling one
// manager from a list of names.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CIDManager;
class IFileSystem;
class IStream;

// Writes block "IDManagers" with the collection "AllIDManagers": one
// "Manager" block (value "ManagerID" = key, then the names) per live
// registered manager, in the binary form or as XML.
void SaveAllIDManagers(IStream& stream, bool binary);

// Reads such a file and gives each live manager a remap table from the
// numbers stored in the file to the numbers the same names have now (0 for a
// name that is gone).  Never registers names.
void LoadAllIDManagers(IStream& stream);

// Fills the manager from a list of names (collection "root", items named
// itemName with the optional attribute "Value").  Nothing happens for a null
// manager or an empty path.
void LoadIDManagerFile(CIDManager* manager, IFileSystem& fileSystem, const CStr& path, const char* itemName = "ID");
void LoadIDManagerStream(CIDManager* manager, IStream& stream, const char* itemName = "ID");

}  // namespace Tw
