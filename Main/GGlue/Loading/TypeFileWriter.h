#pragma once
// Writing type files.  A type file is written whole into memory first and
// then put on the disk beside the target under a temporary name, which is
// renamed over the target only once it is complete: a failed save leaves
// the file that was there untouched.

#include <cstdint>
#include <functional>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class CMemoryStream;
}  // namespace Tw

namespace GGlue {

// Runs write on an XML writer over a memory stream and answers the bytes.
void WriteXmlToMemory(Tw::CMemoryStream& output, const std::function<void(Tw::ISerializer&)>& write);

// Replaces the disk file at path (a disk path with either separator) by the
// bytes; throws the file errors when the temporary file cannot be written or
// renamed (the old file is then unchanged).
void ReplaceDiskFile(const Tw::CStr& path, const Tw::CMemoryStream& bytes);

// Both in one: the XML form of write, saved over path.
void SaveXmlFile(const Tw::CStr& path, const std::function<void(Tw::ISerializer&)>& write);

// Writes a typed-list collection: one item block per number from 1 to
// tableSize - 1 that the ID manager knows, with the attributes "id" (the
// name) and "value" (the number, so that a reread keeps the numbering),
// then the parts that writeParts writes.
void WriteTypedListCollection(Tw::ISerializer& writer, const Tw::CIDManager& ids, const char* collection,
                              const char* item, uint32_t tableSize,
                              const std::function<void(Tw::ISerializer&, uint32_t id)>& writeParts);

}  // namespace GGlue
