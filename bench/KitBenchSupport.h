#pragma once

// What the kit benchmarks share: the kit started on the recording device
// with its trace and draw history off, and a temporary folder of effect
// files mounted into the virtual file system.

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace KitBench {

inline bool StartRecordingKit() {
    namespace Kit = Platform::Kit;
    namespace Gfx = Platform::Gfx;
    Kit::Engine::SetDeviceBackend(Gfx::BackendKind::Recording, nullptr);
    Kit::EngineOpenParams open{};
    if (!Kit::Engine::Init(nullptr, 0, 16u << 20) || !Kit::Engine::Open(&open) || !Kit::Engine::Start()) return false;
    auto* device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    device->GetTrace().SetMode(Platform::Trace::Mode::Off);
    device->SetDrawHistory(Gfx::Recording::Device::History::Off);
    return true;
}

// A sample model of the data root (TW_DATA_ROOT, else dataDir), read without
// its textures; null when it cannot be read.
inline Platform::Kit::Clump* ReadSampleModel(const char* dataDir, const char* file) {
    namespace Kit = Platform::Kit;
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string path = std::string(root != nullptr ? root : dataDir) + "/base/shr/graphics/models/" + file;
    std::vector<uint8_t> bytes;
    if (!Kit::FS::ReadWholeFile(path.c_str(), &bytes, Kit::ModelFormat::kMaxClumpBytes)) return nullptr;
    Kit::Texture::SetReadCallBack([](const char*, const char*) -> Kit::Texture* { return nullptr; });
    Kit::Stream* stream = Kit::Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Kit::Clump* clump = stream != nullptr ? Kit::Clump::StreamRead(stream) : nullptr;
    if (stream != nullptr) stream->Close();
    return clump;
}

inline void StopKit() {
    Platform::Kit::Engine::Stop();
    Platform::Kit::Engine::Close();
    Platform::Kit::Engine::Term();
}

// Removed, and everything unmounted, when it goes.
class CEffectFolder {
public:
    explicit CEffectFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/graphics/effects");
    }
    ~CEffectFolder() {
        Tw::GetFileSystemMgr()->UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }
    CEffectFolder(const CEffectFolder&) = delete;
    CEffectFolder& operator=(const CEffectFolder&) = delete;
    void Add(const std::string& name, const std::string& text) {
        std::ofstream(m_Root + "/graphics/effects/" + name, std::ios::binary) << text;
    }
    bool Mount() { return Tw::GetFileSystemMgr()->MountDirectory(m_Root.c_str(), false, {}); }

private:
    std::string m_Root;
};

}  // namespace KitBench
