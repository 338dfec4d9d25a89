#pragma once
// Factories of the serializers: a reader chosen by the head of a stream
// (gzip, "bin1" binary or lean binary, XML with or without a UTF-8 byte-order
// mark), a writer chosen by a mode, and gzip-wrapped writers.

#include <cstdint>

#include "TwLib/Serialization/Serializer.h"

namespace Tw {

class CMemoryStream;
class IFileSystem;

enum ESerializationMode : uint32_t {
    SerializationModeXml = 0,
    SerializationModeBinary = 1,
    SerializationModeLeanBinary = 2,
};

// Inflates a gzip buffer into a memory stream; answers success.
using GzipInflaterFunction = bool (*)(CMemoryStream& target, const void* data, uint32_t size);

// Registers the inflater used for gzip input (null refuses gzip input).  The
// library registers GzipInflate at start-up.
void SetGzipInflater(GzipInflaterFunction inflater);
GzipInflaterFunction GetGzipInflater();

// A reader for the stream's content.  With ownsStream the reader takes the
// stream over (also when this throws).  withMapping selects the binary
// readers that map older member layouts through the file's footer.
ISerializationReader* CreateSerializationReader(CMemoryStream* stream, bool ownsStream, bool withMapping);
// Copies any stream into a memory stream first.
ISerializationReader* CreateSerializationReaderFromStream(IStream& stream, bool withMapping);
// Opens the file through the file system; null when it is missing and
// dontThrowWhenMissing is set (otherwise the file system's error).  A
// maxSize above 0 refuses a larger file before any of it is read.
ISerializationReader* CreateSerializationReaderFromFile(IFileSystem& fileSystem, const CStr& path,
                                                        bool dontThrowWhenMissing, bool withMapping,
                                                        uint64_t maxSize = 0);
// The same in two steps, which may run on different threads: the file's
// bytes read into bytes (its name, position 0; false when it is missing and
// dontThrowWhenMissing is set), then the reader of those bytes.  An XML
// reader keeps a copy of its own, leaving the bytes to be used again; a
// binary or gzip reader takes them over, leaving bytes empty.
bool ReadWholeFileForReader(IFileSystem& fileSystem, const CStr& path, bool dontThrowWhenMissing, uint64_t maxSize,
                            CMemoryStream& bytes);
ISerializationReader* CreateSerializationReaderOfBytes(CMemoryStream& bytes, bool withMapping);

// A writer on the stream (mode 0 XML, 1 binary, 2 lean binary) after the
// form's header.  The caller deletes the writer when done; call Finish()
// first to complete the output where failures can be handled.
ISerializationWriter* CreateSerializationWriter(uint32_t mode, IStream* stream, bool writeMemberDescriptions);
// A writer whose whole output is gzip-compressed into target on Finish()
// (or deletion).  A failed compression throws; it never writes nothing.
ISerializationWriter* CreateGzipSerializationWriter(bool binary, IStream* target, bool writeMemberDescriptions);

// Reads an object from an XML (or any readable) file: the top block of the
// given name (minimum version 1, the object's version) holds the object.
void LoadObjectFromXml(IObject* object, IFileSystem& fileSystem, const CStr& path, const char* topBlockName);
// The same from a stream that is already open.
void LoadObjectFromStream(IObject* object, IStream& stream, const char* topBlockName);

// Puts a text on the clipboard through the user-notify sink; answers 1.
int32_t CopyTextToClipboard(const char* text);

// The four numbers of a program file's version.  Program files here carry
// no version resource, so every number stays 0 (as for a missing resource).
struct SFileVersionNumbers {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};
SFileVersionNumbers GetFileVersionNumbers(const char16_t* path);
SFileVersionNumbers GetFileVersionNumbers(const CStr& path);

}  // namespace Tw
