// Running a script file read through the file system.

#include <vector>

#include "Script/Lua/LuaState.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace EScr {

// The result tells whether the file could be opened, not how the script fared: an empty file runs
// nothing and still gives true, and the outcome of DoBuffer is not passed on. DoBuffer gets the
// bytes actually read.
bool CLuaState::DoFile(const char* path, uint32_t flags) {
    if (path == nullptr) return false;
    Tw::CFileStreamEx file;
    const uint32_t openFlags = (flags & ChunkQuietMissingFile) != 0 ? Tw::kOpenFlagsReadQuiet
                                                                     : Tw::kOpenFlagsReadExisting;
    if (!file.Open(Tw::CStr(path), openFlags)) return false;
    const uint32_t size = file.GetSize();
    std::vector<char> bytes(size);
    const uint32_t read = size > 0 ? file.Read(bytes.data(), size, 0) : 0;
    file.Close();
    if (read > 0) DoBuffer(bytes.data(), read, path, flags);
    return true;
}

}  // namespace EScr
