/*
 * Routes file operations through tables of callbacks and supplies one such table built on C stdio.
 * FS::Open asks the manager for the default file system, takes its first slot that is not open and
 * passes that slot to the open callback. Later calls find their callbacks through the slot's own
 * fs pointer, so changing the default does not redirect files already open. The manager is one
 * static record of pointers it does not own. For host files, the slot's user pointer carries a
 * HostFile from HostOpen to HostClose, which decides whether a temporary file replaces its target.
 */
#include "Platform/Kit/FS/FileSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Common/FailPoints.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"

namespace Platform::Kit {

namespace {

// ---------------------------------------------------------------- host
struct HostFile {
    FILE* file = nullptr;
    std::string target;  // for writes: the file the temporary one replaces
    // Empty for files opened in place; HostClose renames or removes something only when this is
    // set.
    std::string temporary;
    // Set by a short HostWrite or by WriteWholeFile and not reset afterwards, so one bad write is
    // enough to keep the old target.
    bool failed = false;
};

std::string HostPath(const char* name) {
    std::string path = name != nullptr ? name : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Null until HostOpen succeeds and again after HostClose, because FS::Open clears the slot's user
// pointer first.
HostFile* HostOf(FSFile* file) { return static_cast<HostFile*>(file->user); }

// The access bits are tested in order: no writing bit means a plain read, APPEND wins over the
// other writing bits, and READ with WRITE but no CREATE edits an existing file in place. What is
// left, such as WRITE alone (2) or WRITE with CREATE (6), builds a new file under a temporary
// name.
int HostOpen(FileSystem*, FSFile* file, const char* name, uint32_t access) {
    const std::string path = HostPath(name);
    auto* host = new HostFile;
    if ((access & (FS_ACCESS_WRITE | FS_ACCESS_CREATE | FS_ACCESS_APPEND)) == 0) {
        host->file = std::fopen(path.c_str(), "rb");
    } else if ((access & FS_ACCESS_APPEND) != 0) {
        host->file = std::fopen(path.c_str(), (access & FS_ACCESS_READ) != 0 ? "a+b" : "ab");
    } else if ((access & FS_ACCESS_CREATE) == 0 && (access & FS_ACCESS_READ) != 0) {
        // The "r+b" mode keeps the contents and fails if the file is missing; these edits go
        // straight to the target.
        host->file = std::fopen(path.c_str(), "r+b");
    } else {
        // A new file replaces the old one only once it is complete.
        host->target = path;
        // The temporary file sits in the target's folder because rename works only within one
        // mounted file system. The process id keeps two processes writing the same path from
        // sharing it.
        host->temporary = path + ".tw-tmp-" + std::to_string(::getpid());
        host->file = std::fopen(host->temporary.c_str(), (access & FS_ACCESS_READ) != 0 ? "w+b" : "wb");
    }
    if (host->file == nullptr) {
        delete host;
        file->state = FS_FILE_CLOSED;
        return FS_RESULT_FAILED;
    }
    file->user = host;
    file->state = FS_FILE_OPEN;
    file->result = 1;
    return FS_RESULT_OK;
}

// Ends the HostFile's life. A temporary file is renamed to its target only if no write failed, the
// flush worked and stdio reports no error; otherwise it is removed and the old target stays as it
// was.
void HostClose(FSFile* file) {
    HostFile* host = HostOf(file);
    if (host == nullptr) return;
    // Writes are buffered, so a full disk may show up only in this flush. It has to come before
    // the rename decision, and ferror has to be read while the FILE is still open.
    const bool flushed = std::fflush(host->file) == 0 && std::ferror(host->file) == 0;
    std::fclose(host->file);
    if (!host->temporary.empty()) {
        if (host->failed || !flushed || std::rename(host->temporary.c_str(), host->target.c_str()) != 0) {
            std::remove(host->temporary.c_str());
        }
    }
    delete host;
    file->user = nullptr;
    file->state = FS_FILE_CLOSED;
}

uint32_t HostRead(FSFile* file, void* buffer, uint32_t bytes) {
    const size_t n = std::fread(buffer, 1, bytes, HostOf(file)->file);
    // A short read sets result 2 even when the cause is simply the end of the file.
    file->result = n == bytes ? 1 : 2;
    return static_cast<uint32_t>(n);
}

uint32_t HostWrite(FSFile* file, const void* buffer, uint32_t bytes) {
    const size_t n = std::fwrite(buffer, 1, bytes, HostOf(file)->file);
    if (n != bytes) HostOf(file)->failed = true;
    file->result = n == bytes ? 1 : 2;
    return static_cast<uint32_t>(n);
}

bool HostSeek(FSFile* file, int32_t offset, int origin) {
    // Anything other than BEGIN or CURRENT becomes SEEK_END here; FS::Seek has already turned away
    // unknown origins.
    const int whence = origin == FS_SEEK_BEGIN ? SEEK_SET : origin == FS_SEEK_CURRENT ? SEEK_CUR : SEEK_END;
    return std::fseek(HostOf(file)->file, offset, whence) == 0;
}

uint32_t HostTell(FSFile* file) {
    const long at = std::ftell(HostOf(file)->file);
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

// Peeks one byte, since feof would turn true only after a read had failed. With ten bytes and the
// position at 9, the byte is read, pushed back and the answer is false; at 10 it is true.
bool HostEof(FSFile* file) {
    FILE* f = HostOf(file)->file;
    const int c = std::fgetc(f);
    if (c == EOF) return true;
    std::ungetc(c, f);
    return false;
}

bool HostExists(FileSystem*, const char* name) { return ::access(HostPath(name).c_str(), F_OK) == 0; }

bool HostFlush(FSFile* file) { return std::fflush(HostOf(file)->file) == 0; }

int HostError(FSFile* file) { return HostOf(file) != nullptr && std::ferror(HostOf(file)->file) != 0 ? 1 : 0; }

// Built on first use and kept for the rest of the program, so its address can stand for "the host"
// in comparisons.
FileSystem& HostSystem() {
    static FileSystem fs = [] {
        FileSystem f{};
        f.open = HostOpen;
        f.close = HostClose;
        f.read = HostRead;
        f.write = HostWrite;
        f.seek = HostSeek;
        f.tell = HostTell;
        f.eof = HostEof;
        f.exists = HostExists;
        f.flush = HostFlush;
        f.error = HostError;
        InitFileSystem(&f, "host");
        return f;
    }();
    return fs;
}

// ---------------------------------------------------------------- manager
struct FSManagerGlobals {
    bool open = false;
    // Negative means no limit; 0 would refuse every registration.
    int limit = -1;
    std::vector<FileSystem*> systems;
    // Null stands for the host file system, which GetDefault then supplies.
    FileSystem* defaultSystem = nullptr;
};

FSManagerGlobals& KitFS() {
    static FSManagerGlobals globals;
    return globals;
}

}  // namespace

void InitFileSystem(FileSystem* fs, const char* name) {
    if (fs == nullptr) return;
    // The name field has 32 bytes, so snprintf keeps at most 31 characters and the terminator.
    // Find compares with this shortened name.
    std::snprintf(fs->name, sizeof fs->name, "%s", name != nullptr ? name : "");
    for (FSFile& f : fs->files) f = FSFile{fs, FS_FILE_CLOSED, 1, nullptr};
}

FileSystem* HostFileSystem() { return &HostSystem(); }

namespace FSManager {

bool Open(int maxFileSystems) {
    const std::string limit = std::to_string(maxFileSystems);
    if (KitFS().open) {
        Detail::LogKitCall("FSManagerOpen", limit + ",failed");
        return SetError(0, ERR_OUT_OF_ORDER, "the file-system manager is open already");
    }
    // Tested before any state changes, so a failure here leaves the manager closed and a later
    // Open can succeed.
    if (FailPoints::Hit("kit.fsmanager.open")) {
        Detail::LogKitCall("FSManagerOpen", limit + ",failed");
        return SetError(0, ERR_FAILED, "the file-system manager failed to open");
    }
    KitFS().open = true;
    KitFS().limit = maxFileSystems;
    Detail::LogKitCall("FSManagerOpen", limit + ",ok");
    return true;
}

bool IsOpen() { return KitFS().open; }

bool Register(FileSystem* fs) {
    FSManagerGlobals& m = KitFS();
    if (!m.open) return SetError(0, ERR_OUT_OF_ORDER, "the file-system manager is not open");
    // These three callbacks are required because FS::Open, Close and Read call them without a null
    // test. The others may be null, and the FS functions check for that.
    if (fs == nullptr || fs->open == nullptr || fs->close == nullptr || fs->read == nullptr) {
        return SetError(0, ERR_INVALID_ARGUMENT, "a file system needs its open, close and read callbacks");
    }
    // Registering twice counts as success. The test comes before the limit, so a repeat succeeds
    // even when the manager is full, and it adds no log entry.
    if (std::find(m.systems.begin(), m.systems.end(), fs) != m.systems.end()) return true;
    // With a limit of 1, the first call sees size 0 and passes; the second sees 1 >= 1 and is
    // refused.
    if (m.limit >= 0 && static_cast<int>(m.systems.size()) >= m.limit) {
        return SetError(0, ERR_LIMIT, "no room for another file system");
    }
    m.systems.push_back(fs);
    Detail::LogKitCall("FSManagerRegister", fs->name);
    return true;
}

bool Unregister(FileSystem* fs) {
    FSManagerGlobals& m = KitFS();
    const auto it = std::find(m.systems.begin(), m.systems.end(), fs);
    if (it == m.systems.end()) return SetError(0, ERR_NOT_FOUND, "file system not registered");
    m.systems.erase(it);
    // Without this the default would keep pointing at a file system its owner may now destroy.
    if (m.defaultSystem == fs) m.defaultSystem = nullptr;
    return true;
}

// Null is accepted and makes the host the default again; it is logged with an empty name.
bool SetDefault(FileSystem* fs) {
    FSManagerGlobals& m = KitFS();
    if (fs != nullptr && std::find(m.systems.begin(), m.systems.end(), fs) == m.systems.end()) {
        return SetError(0, ERR_NOT_FOUND, "only a registered file system can be the default");
    }
    m.defaultSystem = fs;
    Detail::LogKitCall("FSManagerSetDefault", fs != nullptr ? fs->name : "");
    return true;
}

FileSystem* GetDefault() { return KitFS().defaultSystem != nullptr ? KitFS().defaultSystem : &HostSystem(); }

// Searches in order of registration and returns the first exact match. The host is found only if a
// program has registered it.
FileSystem* Find(const char* name) {
    for (FileSystem* fs : KitFS().systems) {
        if (name != nullptr && std::strcmp(fs->name, name) == 0) return fs;
    }
    return nullptr;
}

// Assigning a fresh record resets the open flag, limit, list and default together. It neither
// deletes the file systems nor closes their files.
void Close() { KitFS() = FSManagerGlobals{}; }

}  // namespace FSManager

namespace FS {

// Returns a pointer into the file system's own slot array, so the caller must not free it and must
// end with Close. After that the slot may be handed out again for another file.
FSFile* Open(const char* name, uint32_t access) {
    if (name == nullptr || name[0] == '\0') {
        SetError(0, ERR_INVALID_ARGUMENT, "a file needs a name");
        return nullptr;
    }
    FileSystem* fs = FSManager::GetDefault();
    FSFile* slot = nullptr;
    for (FSFile& f : fs->files) {
        // Tests for "not open" instead of "closed", so a slot with state 0 also counts as free.
        if (f.state != FS_FILE_OPEN) {
            slot = &f;
            break;
        }
    }
    if (slot == nullptr) {
        SetError(0, ERR_LIMIT, std::string("all ") + std::to_string(kFileSlots) + " file slots of \"" + fs->name +
                                   "\" are open");
        return nullptr;
    }
    *slot = FSFile{fs, FS_FILE_CLOSED, 1, nullptr};
    // The slot was rebuilt just before this call, so the callback finds no user pointer from an
    // earlier file and later calls find the right fs.
    if (fs->open(fs, slot, name, access) != FS_RESULT_OK) {
        slot->state = FS_FILE_CLOSED;
        SetError(0, ERR_NOT_FOUND, std::string("cannot open \"") + name + "\"");
        return nullptr;
    }
    slot->state = FS_FILE_OPEN;
    return slot;
}

void Close(FSFile* file) {
    // A slot that is already closed returns here, so its close callback does not run twice.
    if (file == nullptr || file->state != FS_FILE_OPEN) return;
    file->fs->close(file);
    file->state = FS_FILE_CLOSED;
}

uint32_t Read(FSFile* file, void* buffer, uint32_t bytes) {
    if (file == nullptr || file->state != FS_FILE_OPEN || bytes == 0) return 0;
    return file->fs->read(file, buffer, bytes);
}

uint32_t Write(FSFile* file, const void* buffer, uint32_t bytes) {
    if (file == nullptr || file->state != FS_FILE_OPEN || file->fs->write == nullptr || bytes == 0) return 0;
    return file->fs->write(file, buffer, bytes);
}

bool Seek(FSFile* file, int32_t offset, int origin) {
    if (file == nullptr || file->state != FS_FILE_OPEN || file->fs->seek == nullptr) return false;
    if (origin != FS_SEEK_BEGIN && origin != FS_SEEK_CURRENT && origin != FS_SEEK_END) return false;
    return file->fs->seek(file, offset, origin);
}

uint32_t Tell(FSFile* file) {
    if (file == nullptr || file->state != FS_FILE_OPEN || file->fs->tell == nullptr) return 0;
    return file->fs->tell(file);
}

bool Eof(FSFile* file) {
    // With no eof callback the answer is true, so a loop that runs until the end stops.
    if (file == nullptr || file->state != FS_FILE_OPEN || file->fs->eof == nullptr) return true;
    return file->fs->eof(file);
}

bool Exists(const char* name) {
    FileSystem* fs = FSManager::GetDefault();
    return name != nullptr && fs->exists != nullptr && fs->exists(fs, name);
}

bool ReadWholeFile(const char* name, std::vector<uint8_t>* out, uint64_t limit) {
    if (out == nullptr) return SetError(0, ERR_INVALID_ARGUMENT, "no output for the file");
    out->clear();
    FSFile* file = Open(name, FS_ACCESS_READ);
    if (file == nullptr) return false;
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        const uint32_t n = Read(file, buffer, sizeof buffer);
        // Only a read of 0 bytes ends the loop, because a callback may return fewer bytes than
        // asked before the end.
        if (n == 0) break;
        // Checked before the bytes are added, so the output does not grow past the limit. A
        // ten-byte file with limit 4 fails at 0 + 10 > 4; a file of exactly the limit passes.
        if (out->size() + n > limit) {
            ok = SetError(0, ERR_BAD_DATA, std::string("\"") + name + "\" is larger than " + std::to_string(limit) +
                                               " bytes");
            break;
        }
        out->insert(out->end(), buffer, buffer + n);
    }
    Close(file);
    if (!ok) out->clear();
    return ok;
}

bool WriteWholeFile(const char* name, const void* data, size_t size) {
    FSFile* file = Open(name, FS_ACCESS_WRITE | FS_ACCESS_CREATE);
    if (file == nullptr) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // Write takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // becomes 1, 1 and 0.5. With size 0 the loop is skipped and an empty file results.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size - done, 1u << 30));
        const uint32_t n = Write(file, bytes + done, chunk);
        if (n != chunk) break;
        done += n;
    }
    const bool ok = done == size && (file->fs->error == nullptr || file->fs->error(file) == 0);
    // This must happen before Close, since HostClose reads the flag to choose between rename and
    // removal. The file system is compared first because only the host's user pointer is known to
    // be a HostFile.
    if (!ok) {
        // Tell a host temporary file not to replace the target.
        if (file->fs == HostFileSystem() && file->user != nullptr) static_cast<HostFile*>(file->user)->failed = true;
    }
    Close(file);
    return ok ? true : SetError(0, ERR_IO, std::string("cannot write \"") + name + "\"");
}

}  // namespace FS

namespace Detail {
void ResetFileSystemGlobals() { FSManager::Close(); }
}  // namespace Detail

}  // namespace Platform::Kit
