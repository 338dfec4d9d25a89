/*
 * Builds the readers and writers of the serialization forms. Input is brought whole into memory,
 * then its first bytes pick the reader: gzip is inflated first, "bin1" leads to the binary reader,
 * "<?xm" to the XML reader with its parsed document. For output the header or prolog is written
 * before the writer is created, so that a reader can recognise the form later. Shared state is the
 * gzip inflater, one for the process, and one read buffer per thread.
 */
#include "TwLib/Serialization/SerializerFactory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "TwLib/Compression/Gzip.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Serialization/Binary/BinaryFactory.h"
#include "TwLib/Serialization/GzipSerializationWriters.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Strings/Utf.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Xml/XmlSerializationWriter.h"

namespace Tw {
namespace {

bool InflateGzip(CMemoryStream& target, const void* data, uint32_t size) { return GzipInflate(target, data, size); }

// Read again for every gzip stream, so a change by SetGzipInflater holds from the next reader on.
GzipInflaterFunction g_GzipInflater = &InflateGzip;

constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

// Each number goes out lowest byte first, whatever the machine's own order. 0x316E6962 thus
// becomes 62 69 6E 31, the letters "bin1" that CreateSerializationReader compares; then come the
// format version and the lean flag.
void WriteBinaryHeader(IStream& stream, bool lean) {
    const uint32_t header[3] = {0x316E6962u /* "bin1" */, 1u, lean ? 1u : 0u};
    uint8_t bytes[12];
    for (int i = 0; i < 3; ++i) {
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(header[i] >> (8 * b));
    }
    stream.Write(bytes, sizeof bytes);
}

uint32_t ReadUInt32(CMemoryStream& stream) {
    uint8_t bytes[4];
    stream.Read(bytes, 4, 0);
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

ISerializationReader* CreateXmlReader(const CMemoryStream& stream, uint32_t offset) {
    auto document = std::make_unique<CXmlDocument>();
    document->Parse(reinterpret_cast<const char*>(stream.GetData()) + offset, stream.GetSize() - offset,
                    stream.GetName());
    // The unique_ptr lets go only after the constructor has returned; if that throws, the document
    // is still deleted here.
    auto* reader = new CXmlSerializationReader(document.get(), true);
    document.release();
    return reader;
}

// Whole streams are read into this buffer, kept from one to the next: an
// XML document keeps a copy of its own, so the buffer is free again once it
// is parsed.  Binary and gzip streams take the buffer over.
constexpr uint32_t kMaxKeptReadBuffer = 16u << 20;

CMemoryStream& ReadBuffer() {
    thread_local CMemoryStream buffer;
    return buffer;
}

// As LoadFromStream(source, 4): the name, the whole stream from its first
// byte, position 0, room for 4 more bytes.  A disk file that was just opened
// for this is read with one pread, at the size it had when it was opened.
void LoadWholeStream(CMemoryStream& target, IStream& source, bool justOpened) {
    target.Resize(0, false);
    target.SetPosition(0);
    target.SetName(source.GetName().c_str());
    auto* file = justOpened ? dynamic_cast<CFileStream*>(&source) : nullptr;
    uint32_t size = 0;
    if (file != nullptr) {
        CheckWholeReadSize(file->GetSizeAtOpen(), source.GetName());
        size = static_cast<uint32_t>(file->GetSizeAtOpen());
    } else {
        size = GetWholeReadSize(source);
    }
    // Added in 64 bits, because size + 4 can pass the 32-bit range: for 0xFFFFFFFE it is
    // 0x100000002, and the capacity is then held at 0xFFFFFFFF.
    const uint64_t wanted = uint64_t{size} + 4;
    if (target.GetCapacity() < wanted) target.SetCapacity(wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted));
    target.Resize(size, false);
    try {
        if (file == nullptr) {
            source.SetPosition(0);
            source.Read(target.GetData(), size, 0);
            return;
        }
        uint32_t done = 0;
        while (done < size) {
            // pread is given its offset, so the file's own position is neither used nor moved. It
            // may return fewer bytes than asked, hence the loop.
            const ssize_t got = pread(file->GetHandle(), target.GetData() + done, size - done, done);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError(errno, source.GetName());
            }
            if (got == 0) ThrowEndOfFile(source.GetName());
            done += static_cast<uint32_t>(got);
        }
    } catch (...) {
        // The buffer can outlive this call, so a partly filled one is emptied before the error
        // goes on.
        target.Resize(0, false);
        throw;
    }
}

// Whether CreateSerializationReader takes the stream for XML (no gzip, no "bin1").
bool IsXmlStream(const CMemoryStream& stream) {
    // These tests must stay in step with those of CreateSerializationReader, since the answer
    // decides who owns the bytes. Unknown data answers false as well and is refused there.
    const uint8_t* data = stream.GetData();
    const uint32_t size = stream.GetSize();
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) return false;
    if (size >= 4 && memcmp(data, "bin1", 4) == 0) return false;
    if (size >= 4 && memcmp(data, "<?xm", 4) == 0) return true;
    return size >= 7 && memcmp(data, kUtf8Bom, 3) == 0 && memcmp(data + 3, "<?xm", 4) == 0;
}

// The whole stream in target (as LoadWholeStream).  A stream in memory that
// was opened for this (an archive's entry) is taken as it is: the same
// bytes, name and room as a copy.
void LoadOpenedStream(CMemoryStream& target, IStream& stream, bool justOpened) {
    auto* memory = justOpened ? dynamic_cast<CMemoryStream*>(&stream) : nullptr;
    if (memory == nullptr) {
        LoadWholeStream(target, stream, justOpened);
        return;
    }
    // The opened stream is left with whatever target held before, which is why this is done only
    // for a stream nobody else will read.
    target.Swap(*memory);
    target.SetPosition(0);
    // 0xFFFFFFFB is the largest size to which 4 can be added in 32 bits.
    if (target.GetCapacity() < uint64_t{target.GetSize()} + 4 && target.GetSize() <= 0xFFFFFFFBu) {
        target.SetCapacity(target.GetSize() + 4);
    }
}

// XML is parsed straight from the buffer, which can then be filled again. Any other form moves
// into a new stream that the reader owns, leaving the buffer empty; gzip goes this way even with
// XML inside.
ISerializationReader* ReaderOfLoadedBytes(CMemoryStream& buffer, bool withMapping) {
    if (!IsXmlStream(buffer)) {
        auto owned = std::make_unique<CMemoryStream>();
        owned->Swap(buffer);
        return CreateSerializationReader(owned.release(), true, withMapping);
    }
    ISerializationReader* reader = nullptr;
    try {
        reader = CreateSerializationReader(&buffer, false, withMapping);
    } catch (...) {
        // A buffer that grew past 16 MiB is given back on failure as on success, so one huge
        // document doesn't hold its memory for the life of the thread.
        if (buffer.GetCapacity() > kMaxKeptReadBuffer) buffer.Clear();
        throw;
    }
    if (buffer.GetCapacity() > kMaxKeptReadBuffer) buffer.Clear();
    return reader;
}

ISerializationReader* CreateReaderOfWholeStream(IStream& stream, bool withMapping, bool justOpened) {
    CMemoryStream& buffer = ReadBuffer();
    LoadOpenedStream(buffer, stream, justOpened);
    return ReaderOfLoadedBytes(buffer, withMapping);
}

// The file opened for reading it whole (null when it is missing and
// dontThrowWhenMissing is set); a maxSize above 0 refuses a larger file.
std::unique_ptr<IStream> OpenForWholeRead(IFileSystem& fileSystem, const CStr& path, bool dontThrowWhenMissing,
                                          uint64_t maxSize) {
    const uint32_t flags = dontThrowWhenMissing ? kOpenFlagsReadQuiet : kOpenFlagsReadExisting;
    std::unique_ptr<IStream> file = fileSystem.OpenFile(path, flags);
    if (file == nullptr) {
        if (dontThrowWhenMissing) return nullptr;
        ThrowFormattedError("File not found: %s", path.c_str());
    }
    if (maxSize != 0) {
        // For a disk file the limit is applied to the size at opening, the same number
        // LoadWholeStream reads by, so a file growing meanwhile can't get past it.
        const auto* diskFile = dynamic_cast<const CFileStream*>(file.get());
        const uint64_t size = diskFile != nullptr ? diskFile->GetSizeAtOpen() : file->GetSize();
        if (size > maxSize) {
            ThrowFormattedError("%s is too large (%llu bytes; at most %llu are read)", path.c_str(),
                                static_cast<unsigned long long>(size), static_cast<unsigned long long>(maxSize));
        }
    }
    return file;
}

}  // namespace

void SetGzipInflater(GzipInflaterFunction inflater) { g_GzipInflater = inflater; }

GzipInflaterFunction GetGzipInflater() { return g_GzipInflater; }

// owned holds whichever stream this function must delete: the caller's with ownsStream, or the
// inflated one. Without ownsStream a binary reader works on the caller's own stream, which has to
// outlive it.
ISerializationReader* CreateSerializationReader(CMemoryStream* stream, bool ownsStream, bool withMapping) {
    std::unique_ptr<CMemoryStream> owned(ownsStream ? stream : nullptr);
    if (stream == nullptr) ThrowFormattedError("Invalid stream (none)");
    CMemoryStream* current = stream;

    // gzip: inflate first; the inflated stream belongs to the reader.
    if (current->GetSize() >= 2 && current->GetData()[0] == 0x1F && current->GetData()[1] == 0x8B) {
        if (g_GzipInflater == nullptr) ThrowFormattedError("Gzip compressed streams aren't supported");
        auto inflated = std::make_unique<CMemoryStream>();
        inflated->SetName(current->GetName().c_str());
        bool ok = false;
        try {
            ok = g_GzipInflater(*inflated, current->GetData(), current->GetSize());
        } catch (const CException&) {
            ok = false;
        }
        if (!ok) ThrowFormattedError("Invalid gzip compressed stream %s", current->GetName().c_str());
        // This also deletes the compressed stream if it was owned. Only one layer is inflated:
        // gzip inside gzip matches no header below and is refused.
        owned = std::move(inflated);
        current = owned.get();
    }

    current->SetPosition(0);
    uint8_t head[7] = {};
    const uint32_t headLength = current->Read(head, 4, ReadAllowShort);
    if (headLength == 4 && memcmp(head, "bin1", 4) == 0) {
        ReadUInt32(*current);  // format version, not checked
        const uint32_t lean = ReadUInt32(*current);
        // Noted before release sets owned to null. It is true for inflated data even when the
        // caller kept its stream.
        const bool ownsCurrent = owned != nullptr;
        owned.release();
        return CreateBinarySerializationReader(current, ownsCurrent, lean != 0, withMapping);
    }
    if (headLength == 4 && memcmp(head, "<?xm", 4) == 0) return CreateXmlReader(*current, 0);

    current->SetPosition(0);
    const uint32_t bomLength = current->Read(head, 7, ReadAllowShort);
    if (bomLength == 7 && memcmp(head, kUtf8Bom, 3) == 0 && memcmp(head + 3, "<?xm", 4) == 0) {
        return CreateXmlReader(*current, 3);
    }
    ThrowFormattedError("Invalid stream %s (no valid header)", current->GetName().c_str());
}

ISerializationReader* CreateSerializationReaderFromStream(IStream& stream, bool withMapping) {
    // The last argument is false because the stream is the caller's: its bytes are copied, not
    // swapped away, though its position moves.
    return CreateReaderOfWholeStream(stream, withMapping, false);
}

ISerializationReader* CreateSerializationReaderFromFile(IFileSystem& fileSystem, const CStr& path,
                                                        bool dontThrowWhenMissing, bool withMapping,
                                                        uint64_t maxSize) {
    std::unique_ptr<IStream> file = OpenForWholeRead(fileSystem, path, dontThrowWhenMissing, maxSize);
    if (file == nullptr) return nullptr;
    return CreateReaderOfWholeStream(*file, withMapping, true);
}

bool ReadWholeFileForReader(IFileSystem& fileSystem, const CStr& path, bool dontThrowWhenMissing, uint64_t maxSize,
                            CMemoryStream& bytes) {
    std::unique_ptr<IStream> file = OpenForWholeRead(fileSystem, path, dontThrowWhenMissing, maxSize);
    if (file == nullptr) return false;
    LoadOpenedStream(bytes, *file, true);
    return true;
}

// The 16 MiB limit holds for bytes too: after a larger XML document it is cleared.
ISerializationReader* CreateSerializationReaderOfBytes(CMemoryStream& bytes, bool withMapping) {
    bytes.SetPosition(0);
    return ReaderOfLoadedBytes(bytes, withMapping);
}

ISerializationWriter* CreateSerializationWriter(uint32_t mode, IStream* stream, bool writeMemberDescriptions) {
    if (stream == nullptr) ThrowFormattedError("Invalid stream (none)");
    // The header goes to the stream ahead of the writer's own output. An unknown mode throws
    // before anything is written.
    switch (mode) {
        case SerializationModeXml:
            stream->Write(GetXmlProlog(), GetXmlPrologLength());
            return new CXmlSerializationWriter(stream);
        case SerializationModeBinary:
        case SerializationModeLeanBinary: {
            const bool lean = mode == SerializationModeLeanBinary;
            WriteBinaryHeader(*stream, lean);
            return CreateBinarySerializationWriter(stream, lean, writeMemberDescriptions);
        }
        default:
            ThrowFormattedError("Invalid serialization mode %u", mode);
    }
}

// The header goes into the buffer and not to target, so it is compressed with the rest and found
// again after inflating. The lean flag is always 0 here.
ISerializationWriter* CreateGzipSerializationWriter(bool binary, IStream* target, bool writeMemberDescriptions) {
    if (target == nullptr) ThrowFormattedError("Invalid stream (none)");
    auto buffer = std::make_unique<CMemoryStream>();
    if (binary) {
        WriteBinaryHeader(*buffer, false);
        return CreateBinarySerializationWriterGZip(target, std::move(buffer), writeMemberDescriptions);
    }
    buffer->Write(GetXmlProlog(), GetXmlPrologLength());
    return new CXmlSerializationWriterGZip(target, std::move(buffer));
}

// With a null object the version passed is 0 and the block is only opened and closed. When
// Serialize throws, EndOfBlock is not reached and the reader is just deleted.
void LoadObjectFromStream(IObject* object, IStream& stream, const char* topBlockName) {
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromStream(stream, true));
    const uint32_t version =
        reader->BeginOfBlock(topBlockName, 1, object != nullptr ? object->GetSerializationVersion() : 0, 0);
    if (object != nullptr) object->Serialize(reader.get(), version);
    reader->EndOfBlock();
}

void LoadObjectFromXml(IObject* object, IFileSystem& fileSystem, const CStr& path, const char* topBlockName) {
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromFile(fileSystem, path, false, true));
    const uint32_t version =
        reader->BeginOfBlock(topBlockName, 1, object != nullptr ? object->GetSerializationVersion() : 0, 0);
    if (object != nullptr) object->Serialize(reader.get(), version);
    reader->EndOfBlock();
}

int32_t CopyTextToClipboard(const char* text) {
    // A null text is put there as an empty one.
    GetUserNotifySink().SetClipboardText(text != nullptr ? text : "");
    return 1;
}

SFileVersionNumbers GetFileVersionNumbers(const char16_t* /*path*/) { return SFileVersionNumbers{}; }

SFileVersionNumbers GetFileVersionNumbers(const CStr& path) {
    const std::u16string wide = Utf8ToUtf16(path.View());
    return GetFileVersionNumbers(wide.c_str());
}

}  // namespace Tw
