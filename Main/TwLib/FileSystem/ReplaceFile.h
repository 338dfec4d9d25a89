#pragma once
// Writing a disk file so that a failed write never destroys the file that
// was there: the bytes go into a new file beside the target (target +
// ".part", never through a link of that name) and the new file is renamed
// over the target only when it is complete.

#include <cstddef>
#include <string>

namespace Tw {

class CMemoryStream;

// Throws CException when the file cannot be written or moved into place;
// the target is then as it was and no ".part" file is left.
void WriteFileReplacing(const std::string& diskPath, const CMemoryStream& bytes);

// Writes a new file (never over one that exists, never through a link) and
// flushes it to the disk.  Answers 0, or the errno of what failed; a failed
// write leaves no file behind.
int WriteNewFile(const std::string& diskPath, const void* data, size_t size);

// Flushes the folder that holds the path to the disk, so that a rename into
// it outlasts a crash.  Failures are ignored (not every file system can).
void SyncFolderOf(const std::string& diskPath);

}  // namespace Tw
