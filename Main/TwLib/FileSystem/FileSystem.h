#pragma once
// Tw::IFileSystem: one source of files for the virtual file system (the disk,
// a mounted folder, a data archive).  Relative paths use "\\" or "/" and any
// letter case; sources compare them normalised (lower case, "\\").

#include <cstdint>
#include <memory>
#include <set>

#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Streams/Stream.h"
#include "TwLib/Strings/Str.h"

namespace Tw {

// A system file handle answered by OpenRaw (a file descriptor).
using RawFileHandle = int;
constexpr RawFileHandle kInvalidRawFileHandle = -1;

enum EEnumerateFlags : uint32_t {
    EnumerateNoDirectories = 1,
    EnumerateNoFiles = 2,
};

struct SFileInfo {
    uint64_t Time = 0;  // last write, Windows file-time units
    uint32_t Size = 0;  // low 32 bits of the size
    bool Exists = false;
    bool IsDirectory = false;
};

// Ordered set of bare, lower-cased names filled by Enumerate.
using FileNameSet = std::set<CStr>;

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // Adds the bare names (lower case) of the entries of a folder.
    virtual void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) = 0;
    // All fields zero when the path is not found.  The resolved name, when
    // asked for, receives the disk path of the file for sources that have one.
    virtual SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) = 0;
    // A new stream owned by the caller, or null (open flags as for streams).
    virtual std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) = 0;
    // A system handle positioned at the file's first byte and the file's
    // size; kInvalidRawFileHandle and 0 on failure.  Close with CloseRawFile.
    virtual bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) = 0;
    // Fills the memory stream with the whole file, position 0.
    virtual bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) = 0;
};

}  // namespace Tw
