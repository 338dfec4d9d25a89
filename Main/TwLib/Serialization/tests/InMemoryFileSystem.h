/*
 * Keeps whole files as strings in a map keyed by path, so code that takes a file system can be
 * tested without a disk. A test fills the map first; a lookup then needs the exact path text,
 * letter case and backslashes included. Opening copies the bytes into a new memory stream, and the
 * whole-file read goes through that opening, so both treat a missing file alike.
 */
#pragma once
// A file system over files held in memory, for tests of code that opens
// files through a file system.

#include <map>
#include <memory>
#include <string>

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Streams/FileException.h"

namespace TwTest {

class CInMemoryFileSystem final : public Tw::IFileSystem {
public:
    std::map<std::string, std::string> files;

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const auto it = files.find(path.c_str());
        if (it != files.end()) {
            info.Exists = true;
            info.Size = static_cast<uint32_t>(it->second.size());
        }
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t openFlags) override {
        const auto it = files.find(path.c_str());
        if (it == files.end()) {
            if ((openFlags & Tw::OpenQuiet) != 0) return nullptr;
            throw Tw::CFileException(Tw::FileErrorNotFound, path);
        }
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        // The write leaves the position at the end, where a reader would find nothing.
        stream->SetPosition(0);
        stream->SetName(path.c_str());
        return stream;
    }
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t openFlags) override {
        std::unique_ptr<Tw::IStream> file = OpenFile(path, openFlags);
        // Only a quiet opening gets here with null; otherwise the exception passes through.
        if (file == nullptr) return false;
        output.LoadFromStream(*file, 0);
        return true;
    }
};

}  // namespace TwTest
