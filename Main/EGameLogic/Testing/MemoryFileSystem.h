#pragma once
// Files in memory under data paths (any case, either separator), for the
// logic's tests (header only, never linked into the library).

#include <map>
#include <memory>
#include <string>

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace EGL::Testing {

class CMemoryFileSystem final : public Tw::IFileSystem {
public:
    void Set(const std::string& path, const std::string& bytes) { m_Files[Key(path)] = bytes; }
    void Erase(const std::string& path) { m_Files.erase(Key(path)); }
    bool Has(const std::string& path) const { return m_Files.count(Key(path)) != 0; }
    const std::string& Get(const std::string& path) const { return m_Files.at(Key(path)); }

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const auto found = m_Files.find(Key(path.c_str()));
        if (found != m_Files.end()) {
            info.Exists = true;
            info.Size = static_cast<uint32_t>(found->second.size());
        }
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t openFlags) override {
        const auto found = m_Files.find(Key(path.c_str()));
        if (found == m_Files.end()) {
            if (openFlags != Tw::kOpenFlagsDefault && (openFlags & Tw::OpenQuiet) != 0) return nullptr;
            throw Tw::CFileException(Tw::FileErrorNotFound, path);
        }
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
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
        if (file == nullptr) return false;
        output.LoadFromStream(*file, 0);
        output.SetPosition(0);
        return true;
    }

private:
    static std::string Key(const std::string& path) {
        Tw::CStr key(path.c_str());
        Tw::NormalizePath(key);
        return key.c_str();
    }
    std::map<std::string, std::string> m_Files;
};

}  // namespace EGL::Testing
