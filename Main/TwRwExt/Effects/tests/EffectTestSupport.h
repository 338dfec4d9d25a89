/*
 * Lets an effect test decide what the effect manager reads and look at what it sends to the
 * device. SetUp clears the process-wide state, opens a log and mounts the in-memory folder, but
 * does not start the kit; a test can therefore still change m_Profile or the files until it calls
 * Create. Load needs the manager that Create makes, and Device needs the started kit.
 * ResetEffectWorld runs at both ends of a test, so one that stopped half way leaves nothing behind
 * for the next.
 */
#pragma once
// The effect tests' fixture: the kit started on the recording device with a
// profile the test chooses, an in-memory effect folder behind the virtual
// file system (with the build's shared include files), the log in a fresh
// file, and every process-wide value of the effects cleared before and
// after each test.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"

namespace TwRwTest {

// Files by their full path in the virtual file system; counts the reads.
class CEffectFolder final : public Tw::IFileSystem {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;

    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    // A path that is not in the map gives the default SFileInfo rather than an error.
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const auto it = files.find(path.c_str());
        if (it != files.end()) {
            info.Exists = true;
            info.Size = static_cast<uint32_t>(it->second.size());
        }
        return info;
    }
    // The read is counted before the lookup, so a failed attempt counts too. A missing file gives
    // null under OpenQuiet and throws otherwise.
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t flags) override {
        ++reads[path.c_str()];
        const auto it = files.find(path.c_str());
        if (it == files.end()) {
            if ((flags & Tw::OpenQuiet) != 0) return nullptr;
            throw Tw::CFileException(Tw::FileErrorNotFound, path);
        }
        lastFlags = flags;
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
        // Rewound so the reader starts at the first byte of the text, not after it.
        stream->SetPosition(0);
        return stream;
    }
    // An entry has no file on disk behind it, so a raw open is refused.
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    // Goes through OpenFile, so the read is counted there as well, and a missing file without
    // OpenQuiet throws instead of returning false.
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t flags) override {
        std::unique_ptr<Tw::IStream> file = OpenFile(path, flags);
        if (file == nullptr) return false;
        output.LoadFromStream(*file, 0);
        return true;
    }
    uint32_t lastFlags = 0;
};

// A file that cannot be opened gives an empty string, not a failure.
inline std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The build's shared include files, under the names the effects include.
inline std::string DataCommonInclude() { return ReadSourceFile("Data/base/shr/graphics/effects/common.fxh"); }

// A "Default" that declares every shared parameter and a bool to switch.
inline std::string TestDefaultEffect() {
    return "// tw-effect 1\n#include \"Common.fxh\"\nshared bool g_SharedSwitch = false;\n"
           "technique T { pass P0 { } }\n";
}

// The engine goes first because its own shutdown still stops and closes the kit. The folder is
// unmounted last, when nothing is left that could read from it.
inline void ResetEffectWorld() {
    if (TwRw::GetEngine() != nullptr) TwRw::GetEngine()->Release();
    Platform::Kit::Testing::ShutKitDown();
    TwRw::Testing::ResetEngineGlobals();
    TwRw::Testing::ResetEffectGlobals();
    Tw::GetFileSystemMgr()->UnmountAll();
}

class CEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEffectWorld();
        m_Profile = *Platform::Gfx::MakeProfile("default");
        std::string path = ::testing::TempDir() + "tw_effects_log_XXXXXX";
        // mkstemp writes the real name over the X's in path. The descriptor is closed at once
        // because the log opens the file again by name.
        const int fd = mkstemp(path.data());
        ASSERT_GE(fd, 0);
        close(fd);
        m_LogPath = path;
        ASSERT_TRUE(Tw::OpenLogFile(m_LogPath.c_str(), 0));
        auto folder = std::make_unique<CEffectFolder>();
        // Mount takes the ownership, so the plain pointer is fetched before the move and is for
        // use only while the folder is mounted.
        m_Folder = folder.get();
        Tw::GetFileSystemMgr()->Mount(std::move(folder), true);
        AddBoth("Common.fxh", DataCommonInclude());
        AddBoth("Default.fx", TestDefaultEffect());
    }
    void TearDown() override {
        // The manager was made on the kit's device and so goes before the kit. The log is closed
        // after the reset so that messages of the shutdown still have a file.
        if (m_Effects != nullptr) m_Effects->Release();
        m_Effects = nullptr;
        ResetEffectWorld();
        Tw::CloseLog();
        unlink(m_LogPath.c_str());
    }

    // A file in the ps20 folder.
    void Add(const std::string& name, const std::string& text) {
        m_Folder->files[std::string(TwRw::kEffectFolder) + name] = text;
    }
    void AddBoth(const std::string& name, const std::string& text) {
        Add(name, text);
        m_Folder->files[std::string(TwRw::kEffectFolderPS13) + name] = text;
    }
    // Takes away the kEffectFolder copy only; one that AddBoth put in the PS13 folder stays.
    void Remove(const std::string& name) { m_Folder->files.erase(std::string(TwRw::kEffectFolder) + name); }

    // Starts the kit on the recording device and makes the manager.
    TwRw::IEffects* Create() {
        EXPECT_TRUE(Platform::Kit::Testing::StartKit(&m_Profile));
        m_Effects = TwRw::CreateEffects(Platform::Kit::Engine::GetDevice());
        return m_Effects;
    }

    TwRw::CEffect* Load(const char* name) {
        return Tw::ResolveResourceProxy(m_Effects->GetProxyByName(name));
    }

    static Platform::Gfx::Recording::Device* Device() {
        return Platform::Gfx::Recording::Device::From(Platform::Kit::Engine::GetDevice());
    }
    static Platform::Trace& DeviceTrace() { return Device()->GetTrace(); }

    // Carriage returns are dropped so that expected texts can be written with plain line feeds.
    std::string Log() const {
        std::ifstream in(m_LogPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string folded;
        for (char c : text) {
            if (c != '\r') folded += c;
        }
        return folded;
    }

    Platform::Profile m_Profile;
    std::string m_LogPath;
    CEffectFolder* m_Folder = nullptr;
    TwRw::IEffects* m_Effects = nullptr;
};

}  // namespace TwRwTest
