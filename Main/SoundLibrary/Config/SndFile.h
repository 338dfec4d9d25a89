#pragma once
// The sound library's only way to files: five callbacks that the host binds
// to its own file system.  An unbound callback makes its operation answer
// false or null.  Exceptions thrown by a callback reach the caller as they
// are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundLibrary/Util/SndCallback.h"

// A whole file (a text file with a terminating zero byte), or null.
using SndBuffer = std::shared_ptr<const std::vector<uint8_t>>;
// An open operating-system file; kSndNoFile is none (0 is a valid file).
using SndFileHandle = int;
constexpr SndFileHandle kSndNoFile = -1;

class CSndFile {
public:
    template <class O>
    static void BindFileExists(const CSndUtlCallback1R<O, const char*, bool>& cb) { cb.Export(Table().fileExists); }
    template <class O>
    static void BindLoadFile(const CSndUtlCallback1R<O, const char*, SndBuffer>& cb) { cb.Export(Table().loadFile); }
    template <class O>
    static void BindLoadTextFile(const CSndUtlCallback1R<O, const char*, SndBuffer>& cb) {
        cb.Export(Table().loadTextFile);
    }
    template <class O>
    static void BindOpenStream(const CSndUtlCallback3<O, const char*, SndFileHandle&, int64_t&>& cb) {
        cb.Export(Table().openStream);
    }
    template <class O>
    static void BindCloseStream(const CSndUtlCallback1<O, SndFileHandle>& cb) { cb.Export(Table().closeStream); }
    static void Unbind() { Table() = {}; }

    static bool FileExists(const char* path);
    static SndBuffer LoadFile(const char* path);
    // The file followed by kTextPadding zero bytes.
    static constexpr size_t kTextPadding = 8;
    static SndBuffer LoadTextFile(const char* path);
    // Fills an open file positioned at the file's data and the data's size;
    // false (handle kSndNoFile) when it cannot.
    static bool OpenStream(const char* path, SndFileHandle& handle, int64_t& size);
    static void CloseStream(SndFileHandle handle);

private:
    struct SEntries {
        SSndExported<bool, const char*> fileExists;
        SSndExported<SndBuffer, const char*> loadFile;
        SSndExported<SndBuffer, const char*> loadTextFile;
        SSndExported<void, const char*, SndFileHandle&, int64_t&> openStream;
        SSndExported<void, SndFileHandle> closeStream;
    };
    static SEntries& Table();
};
