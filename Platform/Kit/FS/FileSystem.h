#pragma once
// File systems of the kit.  A file system is a record of ten callbacks and
// 32 file slots; the file-system manager keeps the registered ones and the
// default one, through which every file the kit reads or writes is opened
// (models, textures, images).  Until a program registers one and makes it
// the default, the kit uses the host file system (backslashes in names act
// as folder separators; writes go to a temporary file that replaces the
// target only when it was written in full).
//
// Access bits: READ 1, WRITE 2, CREATE 4, APPEND 8.  Seek origins: 1 from the
// beginning, 2 from the current position, 3 from the end.  An open callback
// answers FS_RESULT_OK (1) with the slot's state set to FS_FILE_OPEN, or
// FS_RESULT_FAILED (3).  A file system with all 32 slots open refuses the
// next open.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Kit {

inline constexpr uint32_t FS_ACCESS_READ = 1, FS_ACCESS_WRITE = 2, FS_ACCESS_CREATE = 4, FS_ACCESS_APPEND = 8;
inline constexpr int FS_SEEK_BEGIN = 1, FS_SEEK_CURRENT = 2, FS_SEEK_END = 3;
inline constexpr int FS_RESULT_OK = 1, FS_RESULT_FAILED = 3;
inline constexpr uint32_t FS_FILE_CLOSED = 1, FS_FILE_OPEN = 2;
inline constexpr int kFileSlots = 32;

struct FileSystem;

struct FSFile {
    FileSystem* fs;
    uint32_t state;   // FS_FILE_CLOSED or FS_FILE_OPEN
    uint32_t result;  // 1 ok, 2 failed (the last operation)
    void* user;
};

struct FileSystem {
    char name[32];
    int (*open)(FileSystem* fs, FSFile* file, const char* name, uint32_t access);
    void (*close)(FSFile* file);
    uint32_t (*read)(FSFile* file, void* buffer, uint32_t bytes);  // bytes read (a short read is allowed)
    uint32_t (*write)(FSFile* file, const void* buffer, uint32_t bytes);
    bool (*seek)(FSFile* file, int32_t offset, int origin);
    uint32_t (*tell)(FSFile* file);
    bool (*eof)(FSFile* file);
    bool (*exists)(FileSystem* fs, const char* name);
    bool (*flush)(FSFile* file);
    int (*error)(FSFile* file);  // 0: none
    FSFile files[kFileSlots];
    void* user;
};

// Sets every slot closed and pointing back to `fs` (call once the callbacks
// are filled in).
void InitFileSystem(FileSystem* fs, const char* name);

// The manager's Open, Register and SetDefault appear in Engine::CallLog() as
// "FSManagerOpen(<limit>,ok)", "FSManagerRegister(<name>)" and
// "FSManagerSetDefault(<name>)".  Open is the fail point
// "kit.fsmanager.open".
namespace FSManager {
// maxFileSystems -1: unlimited.
bool Open(int maxFileSystems);
bool IsOpen();
bool Register(FileSystem* fs);
bool Unregister(FileSystem* fs);
bool SetDefault(FileSystem* fs);
// The default file system: the one set, else the host file system.
FileSystem* GetDefault();
FileSystem* Find(const char* name);
// Forgets the registered file systems; the host one is the default again.
void Close();
}  // namespace FSManager

// The host file system (always available, never registered by the kit).
FileSystem* HostFileSystem();

// Files through the default file system.  Failures answer null / false /
// 0 with the kit's last error set.
namespace FS {
FSFile* Open(const char* name, uint32_t access);
void Close(FSFile* file);
uint32_t Read(FSFile* file, void* buffer, uint32_t bytes);
uint32_t Write(FSFile* file, const void* buffer, uint32_t bytes);
bool Seek(FSFile* file, int32_t offset, int origin);
uint32_t Tell(FSFile* file);
bool Eof(FSFile* file);
bool Exists(const char* name);
// The whole file; refuses files larger than `limit` bytes.
bool ReadWholeFile(const char* name, std::vector<uint8_t>* out, uint64_t limit);
bool WriteWholeFile(const char* name, const void* data, size_t size);
}  // namespace FS

}  // namespace Platform::Kit
