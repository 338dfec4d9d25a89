#pragma once
// Shared pieces of the fuzz targets: the sample game data, seed files, and a
// file system that serves the input under a fixed name.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"

namespace TwFuzz {

// A reader of the serialized input (any of the stored forms); the reader owns
// its copy of the bytes.
inline std::unique_ptr<Tw::ISerializationReader> OpenSerializedInput(const uint8_t* data, size_t size) {
    auto* stream = new Tw::CMemoryStream();
    stream->SetName("fuzz");
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReader(stream, true, false));
}

// The stored forms a serialized seed is written in.
inline constexpr uint32_t kSerializationModes[] = {Tw::SerializationModeXml, Tw::SerializationModeBinary,
                                                   Tw::SerializationModeLeanBinary};

// The bytes of one block in `mode`; `serialize` writes the block's members.
template <class Serialize>
std::string WriteSerializedBlock(const char* block, uint32_t mode, Serialize&& serialize) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock(block, 1, 1, 0);
        serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Registers the ID managers of `keys` not there yet, each naming "First" and
// "Second"; `owner` names the managers.
template <size_t N>
void RegisterTwoNameIDManagers(const uint32_t (&keys)[N], const char* owner) {
    for (uint32_t key : keys) {
        if (Tw::FindIDManagerIndex(key) == 0) {
            auto* ids = new Tw::CIDManager(key, owner);
            ids->RegisterID("First");
            ids->RegisterID("Second");
        }
    }
}

// The bytes of `object` in `mode` as a "root" block of version 1.
template <class T>
std::string WriteRootBlock(T& object, uint32_t mode) {
    return WriteSerializedBlock("root", mode, [&](Tw::ISerializationWriter* writer) { object.Serialize(writer, 1); });
}

// Reads a "root" block of version 1 from the input, `serialize` reading its
// members; false when the input is bad (a Tw::CException).
template <class Serialize>
bool ReadRootBlockWith(const uint8_t* data, size_t size, Serialize&& serialize) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = OpenSerializedInput(data, size);
        reader->BeginOfBlock("root", 1, 1, 0);
        serialize(reader.get());
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Reads `object` from a "root" block of version 1; false when the input is bad.
template <class T>
bool ReadRootBlock(const uint8_t* data, size_t size, T& object) {
    return ReadRootBlockWith(data, size, [&](Tw::ISerializationReader* reader) { object.Serialize(reader, 1); });
}

// Writes `object` in the XML and the binary form and reads each into `again`;
// aborts when a read fails or `same(object, again)` says they differ.
template <class T, class Same>
void RootBlockRoundTrip(T& object, T& again, Same&& same) {
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = WriteRootBlock(object, mode);
        if (!ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !same(object, again)) {
            abort();
        }
    }
}

// The sample game data (TW_DATA_ROOT, else the repository's Data folder).
inline std::filesystem::path SampleDataFolder() {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root != nullptr && root[0] != '\0' ? std::filesystem::path(root)
                                              : std::filesystem::path(TW_SOURCE_DIR) / "Data";
}

inline std::filesystem::path SampleSharedFolder() { return SampleDataFolder() / "base" / "shr"; }

// Takes the message boxes and the rest of what the code under fuzzing tells
// the user, and shows nothing.
class CSilentNotify final : public Tw::IUserNotifySink {
public:
    void ShowMessageBox(const char*, const char*, uint32_t) override {}
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

// Runs with the working folder in another folder for its lifetime and puts
// it back at the end.  A target never leaves the working folder changed:
// libFuzzer writes its logs and artifacts there.
class CScopedWorkingFolder {
public:
    explicit CScopedWorkingFolder(const std::filesystem::path& folder) {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(folder, error);
    }
    ~CScopedWorkingFolder() {
        std::error_code ignored;
        if (!m_Previous.empty()) std::filesystem::current_path(m_Previous, ignored);
    }
    CScopedWorkingFolder(const CScopedWorkingFolder&) = delete;
    CScopedWorkingFolder& operator=(const CScopedWorkingFolder&) = delete;

private:
    std::filesystem::path m_Previous;
};

// The folder seeds go to when TW_FUZZ_WRITE_SEEDS is set, else null.
inline const char* SeedFolder() { return std::getenv("TW_FUZZ_WRITE_SEEDS"); }

inline void WriteSeed(const char* folder, const std::string& name, std::string_view bytes) {
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// A fresh folder of this run's own below the temporary folder.  libFuzzer
// ends a run without the exit handlers, so each run removes the folders of
// runs whose process is gone ("tw-fuzz-<pid>-...").
inline const std::filesystem::path& TempFolder() {
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        const std::filesystem::path parent(base != nullptr && base[0] == '/' ? base : "/tmp");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, 8, "tw-fuzz-") != 0) continue;
            const long owner = std::strtol(name.c_str() + 8, nullptr, 10);
            if (owner > 0 && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
        std::string pattern = (parent / ("tw-fuzz-" + std::to_string(getpid()) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            fprintf(stderr, "fuzz: no temporary folder\n");
            exit(1);
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Puts the bytes into a disk file, made when missing.  The file is written
// over and then cut to length, never emptied first: the file system would
// write an emptied file's old blocks out at once, for every input.
inline void ReplaceDiskFile(const std::string& path, std::string_view bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (ftruncate(file, static_cast<off_t>(done)) != 0) done = 0;
    close(file);
}

// Writes the bytes to a file below TempFolder() (its folders made) and
// answers its disk path.
inline std::string WriteTempFile(const std::string& relativePath, std::string_view bytes) {
    const std::filesystem::path path = TempFolder() / relativePath;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    ReplaceDiskFile(path.string(), bytes);
    return path.string();
}

inline std::string ReadDiskFile(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        fclose(file);
    }
    return bytes;
}

// Puts an input in place of a file's bytes (CFuzzFileSystem::At) for its
// lifetime, and the file back at the end: the files around it are never
// copied.
class CSwappedBytes {
public:
    CSwappedBytes(std::string& served, std::string& input) : m_Served(served), m_Input(input) {
        m_Served.swap(m_Input);
    }
    ~CSwappedBytes() { m_Served.swap(m_Input); }
    CSwappedBytes(const CSwappedBytes&) = delete;
    CSwappedBytes& operator=(const CSwappedBytes&) = delete;

private:
    std::string& m_Served;
    std::string& m_Input;
};

// A file system holding files in memory under data paths (any case, either
// separator), so a target can put its input where a reader looks for it.
class CFuzzFileSystem final : public Tw::IFileSystem {
public:
    void Set(const char* path, std::string_view bytes) { m_Files[Key(path)] = std::string(bytes); }
    // The bytes held under the path (made empty when missing), to be
    // swapped with an input's without copying the files around it.
    std::string& At(const char* path) { return m_Files[Key(path)]; }
    void Clear() { m_Files.clear(); }
    // Every file below folder that was not set holds these bytes (none: no
    // such files).
    void SetFallback(const char* folder, std::string_view bytes) {
        m_FallbackFolder = Key(folder);
        m_Fallback = std::string(bytes);
    }

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        if (const std::string* bytes = Find(path)) {
            info.Exists = true;
            info.Size = static_cast<uint32_t>(bytes->size());
        }
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t openFlags) override {
        const std::string* bytes = Find(path);
        if (bytes == nullptr) {
            if (openFlags != Tw::kOpenFlagsDefault && (openFlags & Tw::OpenQuiet) != 0) return nullptr;
            throw Tw::CFileException(Tw::FileErrorNotFound, path);
        }
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(bytes->data(), static_cast<uint32_t>(bytes->size()));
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
    const std::string* Find(const Tw::CStr& path) const {
        const std::string key = Key(path.c_str());
        const auto it = m_Files.find(key);
        if (it != m_Files.end()) return &it->second;
        if (!m_FallbackFolder.empty() && !m_Fallback.empty() && key.size() > m_FallbackFolder.size() &&
            key.compare(0, m_FallbackFolder.size(), m_FallbackFolder) == 0) {
            return &m_Fallback;
        }
        return nullptr;
    }
    static std::string Key(const char* path) {
        Tw::CStr key(path);
        Tw::NormalizePath(key);
        return key.c_str();
    }
    std::map<std::string, std::string> m_Files;
    std::string m_FallbackFolder;
    std::string m_Fallback;
};

}  // namespace TwFuzz
