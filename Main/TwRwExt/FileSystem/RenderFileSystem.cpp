/*
 * Serves the kit's file calls from streams of the virtual file system. One process-wide record
 * carries the callbacks, and a successful open leaves a stream in the slot's user field, which the
 * slot owns until RfsClose deletes it. Reading, writing, seeking and telling work on that stream
 * and give a plain answer when there is none. A Tw::CException from the stream work is turned into
 * a failed result before it reaches the kit, and RfsError reports it from the slot's result field.
 */
#include "TwRwExt/FileSystem/RenderFileSystem.h"

#include <memory>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/MemoryStream.h"

namespace TwRw {
namespace {

using Platform::Kit::FileSystem;
using Platform::Kit::FSFile;

constexpr uint32_t kResultOk = 1, kResultFailed = 2;

// The cast is valid because RfsOpen stores exactly a Tw::IStream pointer in user, not one of a
// derived type.
Tw::IStream* StreamOf(FSFile* file) { return static_cast<Tw::IStream*>(file->user); }

// Works on a slot without a stream too, since deleting null does nothing. It leaves result alone,
// so a failure can still be read after closing.
void RfsClose(FSFile* file) {
    delete StreamOf(file);
    file->user = nullptr;
    file->state = Platform::Kit::FS_FILE_CLOSED;
}

std::unique_ptr<Tw::IStream> RfsOpenStream(const char* name, uint32_t access) {
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    // One writing bit is enough, so a read and write access also takes this path and not the
    // in-memory one.
    if ((access & (Platform::Kit::FS_ACCESS_WRITE | Platform::Kit::FS_ACCESS_CREATE |
                   Platform::Kit::FS_ACCESS_APPEND)) != 0) {
        return files->OpenFile(name, RenderFileSystemWriteFlags(access));
    }
    auto stream = std::make_unique<Tw::CMemoryStream>();
    if (!files->ReadWholeFile(*stream, name, kRenderFileSystemReadFlags)) return nullptr;
    return stream;
}

int RfsOpen(FileSystem* fs, FSFile* file, const char* name, uint32_t access) {
    // The distance from the first slot is the slot's index. A record outside the table is refused
    // without being changed.
    const ptrdiff_t slot = file - fs->files;
    if (slot < 0 || slot >= Platform::Kit::kFileSlots || name == nullptr) return Platform::Kit::FS_RESULT_FAILED;
    std::unique_ptr<Tw::IStream> stream;
    try {
        stream = RfsOpenStream(name, access);
    } catch (const Tw::CException&) {
        // A thrown open and a null stream end in the same failure path.
        stream = nullptr;
    }
    if (stream == nullptr) {
        RfsClose(file);
        file->result = kResultFailed;
        return Platform::Kit::FS_RESULT_FAILED;
    }
    // Overwrites user without deleting anything, so the slot must not hold a stream when it is
    // opened.
    file->user = stream.release();
    file->state = Platform::Kit::FS_FILE_OPEN;
    file->result = kResultOk;
    return Platform::Kit::FS_RESULT_OK;
}

uint32_t RfsRead(FSFile* file, void* buffer, uint32_t bytes) {
    Tw::IStream* stream = StreamOf(file);
    if (stream == nullptr) return 0;
    try {
        // Near the end of the file this returns the bytes that are left instead of throwing.
        return stream->Read(buffer, bytes, Tw::ReadAllowShort);
    } catch (const Tw::CException&) {
        // The failure stays until the next successful open; later good reads or writes do not
        // clear it.
        file->result = kResultFailed;
        return 0;
    }
}

uint32_t RfsWrite(FSFile* file, const void* buffer, uint32_t bytes) {
    Tw::IStream* stream = StreamOf(file);
    if (stream == nullptr) return 0;
    try {
        stream->Write(buffer, bytes);
    } catch (const Tw::CException&) {
        file->result = kResultFailed;
        return 0;
    }
    return bytes;
}

bool RfsSeek(FSFile* file, int32_t offset, int origin) {
    Tw::IStream* stream = StreamOf(file);
    if (stream == nullptr) return false;
    // Any origin other than begin and current counts as the end.
    const int32_t streamOrigin = origin == Platform::Kit::FS_SEEK_BEGIN     ? Tw::SeekStart
                                 : origin == Platform::Kit::FS_SEEK_CURRENT ? Tw::SeekCurrent
                                                                            : Tw::SeekEnd;
    try {
        stream->Seek(offset, streamOrigin);
    } catch (const Tw::CException&) {
        file->result = kResultFailed;
        return false;
    }
    return true;
}

uint32_t RfsTell(FSFile* file) {
    Tw::IStream* stream = StreamOf(file);
    return stream != nullptr ? stream->GetPosition() : 0;
}

// Without a stream the answer is true, so a loop that reads until the end stops.
bool RfsEof(FSFile* file) {
    Tw::IStream* stream = StreamOf(file);
    return stream == nullptr || stream->GetPosition() >= stream->GetSize();
}

bool RfsExists(FileSystem*, const char* name) {
    if (name == nullptr) return false;
    try {
        return Tw::Exists(*Tw::GetFileSystemMgr(), name, Tw::ExistsNoDirectories);
    } catch (const Tw::CException&) {
        return false;
    }
}

bool RfsFlush(FSFile*) { return true; }

int RfsError(FSFile* file) { return file->result == kResultFailed ? 1 : 0; }

void FillRenderFileSystem(FileSystem& fs) {
    fs.open = &RfsOpen;
    fs.close = &RfsClose;
    fs.read = &RfsRead;
    fs.write = &RfsWrite;
    fs.seek = &RfsSeek;
    fs.tell = &RfsTell;
    fs.eof = &RfsEof;
    fs.exists = &RfsExists;
    fs.flush = &RfsFlush;
    fs.error = &RfsError;
    // The slots point back to the record, so it is filled where it lives.
    Platform::Kit::InitFileSystem(&fs, kRenderFileSystemName);
}

}  // namespace

// Append is tested before create, so write with both bits opens or creates the file and does not
// empty it. The open mode is added only with the write bit.
uint32_t RenderFileSystemWriteFlags(uint32_t access) {
    uint32_t flags = Tw::OpenQuiet | Tw::OpenShareRead;
    if ((access & Platform::Kit::FS_ACCESS_WRITE) != 0) {
        flags |= Tw::OpenWrite;
        flags |= (access & Platform::Kit::FS_ACCESS_APPEND) != 0   ? Tw::OpenModeOpenOrCreate
                 : (access & Platform::Kit::FS_ACCESS_CREATE) != 0 ? Tw::OpenModeCreateAlways
                                                                   : Tw::OpenModeOpenExisting;
    }
    if ((access & Platform::Kit::FS_ACCESS_READ) != 0) flags |= Tw::OpenRead;
    return flags;
}

FileSystem* GetRenderFileSystem() {
    static FileSystem fs{};
    // The static's initialiser runs the filling exactly once, on the first call, after fs has been
    // zeroed.
    static const bool filled = (FillRenderFileSystem(fs), true);
    (void)filled;
    return &fs;
}

void CloseRenderFileSystemFiles() {
    for (FSFile& file : GetRenderFileSystem()->files) {
        if (file.state == Platform::Kit::FS_FILE_OPEN || file.user != nullptr) RfsClose(&file);
    }
}

}  // namespace TwRw
