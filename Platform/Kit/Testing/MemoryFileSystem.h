#pragma once
// A kit file system over files held in memory, for tests, fuzz targets and
// tools: names are compared with backslashes as slashes, case-sensitively.
// Writes replace a file when it is closed.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Kit/FS/FileSystem.h"

namespace Platform::Kit::Testing {

class MemoryFileSystem {
public:
    explicit MemoryFileSystem(const char* name = "memory");
    ~MemoryFileSystem();
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    FileSystem* Get() { return &m_System; }
    // Opens the file-system manager when needed, registers this file system
    // and makes it the default.
    bool Install();

    void Set(std::string_view name, std::vector<uint8_t> bytes);
    void Set(std::string_view name, std::string_view bytes);
    void Remove(std::string_view name);
    bool Has(std::string_view name) const;
    // The bytes of a file (empty when missing).
    const std::vector<uint8_t>& Bytes(std::string_view name) const;
    // Names opened, in order (to check which paths a reader tried).
    const std::vector<std::string>& Opened() const { return m_Opened; }
    void ClearOpened() { m_Opened.clear(); }
    int OpenCount() const;

    static std::string Key(std::string_view name);

private:
    struct OpenFile;
    static int DoOpen(FileSystem* fs, FSFile* file, const char* name, uint32_t access);
    static void DoClose(FSFile* file);
    static uint32_t DoRead(FSFile* file, void* buffer, uint32_t bytes);
    static uint32_t DoWrite(FSFile* file, const void* buffer, uint32_t bytes);
    static bool DoSeek(FSFile* file, int32_t offset, int origin);
    static uint32_t DoTell(FSFile* file);
    static bool DoEof(FSFile* file);
    static bool DoExists(FileSystem* fs, const char* name);
    static bool DoFlush(FSFile* file);
    static int DoError(FSFile* file);

    FileSystem m_System;
    std::map<std::string, std::vector<uint8_t>> m_Files;
    std::vector<std::string> m_Opened;
};

}  // namespace Platform::Kit::Testing
