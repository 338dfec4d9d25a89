// Feeds arbitrary bytes to the readers of small files the editor and the
// logic take from the disk or the data folders.  The first byte chooses:
// 0 the map preview's template image ("MapEditor\DefaultMap.png"), which is
//   decoded and composed with a preview;
// 1 the game's options file ("Options.ini", a disk file), mapped to the
//   display's quality levels and limited by a card's limits;
// 2 the turn clock's saved record ("GlobalGameInfo.bin");
// 3 and 4 an image the 3D kit reads from the disk (PNG, then BMP with an
//   image gamma of 2.2).
// Bad input must end in a refusal (false, null, an exception of the
// system's own), never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Core/TurnClock.h"
#include "FuzzSupport.h"
#include "MapEditor/Files/MapPreviewImage.h"
#include "MapEditor/Settings/DisplayOptionsFile.h"
#include "MapEditor/Settings/RenderOptions.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Kit/Raster/Image.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Settings/IniFile.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace Kit = Platform::Kit;

TwFuzz::CFuzzFileSystem* g_DiskFilesInput = nullptr;

// A card with the full range of levels and limits of its own.
class CDiskFilesLimits final : public IRenderLimits {
public:
    bool IsPixelShaderBelow2() const override { return false; }
    void GetLevelRange(bool lowEnd, SRenderLevels& minimum, SRenderLevels& maximum) const override {
        minimum = SRenderLevels{};
        maximum = lowEnd ? SRenderLevels{1, 1, 0, 1, 1, 0, 1, 0, 1, 0} : SRenderLevels{3, 1, 1, 3, 2, 1, 4, 2, 3, 2};
    }
    int32_t GetTextureResolutionSetting() const override { return 1; }
    int32_t GetTerrainLimit(int32_t textureLevel, bool noShader) const override {
        return noShader ? 0 : 2 - (textureLevel & 1);
    }
    int32_t GetShadowLimit(int32_t textureLevel, int32_t terrain, bool) const override {
        return 3 - ((textureLevel + terrain) & 1);
    }
    int32_t GetReflectionLimit(int32_t, int32_t terrain, int32_t shadowMapSize, bool) const override {
        return terrain + shadowMapSize > 3 ? 1 : 3;
    }
};

void ReadTemplate(std::string_view bytes) {
    g_DiskFilesInput->Clear();
    g_DiskFilesInput->Set(kDefaultMapImagePath, bytes);
    MapPreviewImage preview;
    preview.ComposeFromFile();
}

void ReadDisplayOptions(std::string_view bytes) {
    static const std::string path = TwFuzz::WriteTempFile(kDisplayOptionsFileName, "");
    TwFuzz::ReplaceDiskFile(path, bytes);
    Tw::IniFile options;
    LoadDisplayOptions(path, options);
    static const CDiskFilesLimits limits;
    RenderOptions render(limits);
    render.ReadFromOptions(options);
}

void ReadTurnClock(std::string_view bytes) {
    Tw::CMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SetPosition(0);
    stream.SetName("GlobalGameInfo.bin");
    EGL::CTurnClock clock;
    clock.Load(stream);
}

void ReadKitImage(std::string_view bytes, const char* name, float gamma) {
    static const std::string folder = TwFuzz::TempFolder().string();
    const std::string path = folder + "/" + name;
    TwFuzz::ReplaceDiskFile(path, bytes);
    Kit::Image::SetGamma(gamma);
    if (Kit::Image* image = Kit::Image::Read(path.c_str())) Kit::Image::Destroy(image);
    Kit::Image::SetGamma(1.0f);
}

void WriteDiskFilesSeeds(const char* folder) {
    const std::string png = TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "mapeditor" / "defaultmap.png");
    TwFuzz::WriteSeed(folder, "template.png", std::string(1, '\0') + png);
    TwFuzz::WriteSeed(folder, "options.ini",
                      std::string(1, '\1') +
                          "[Display]\r\nShader=1\r\nTextureResolution=1\r\nReflections=2\r\nTerrain=2\r\n"
                          "ShadowMapSize=3\r\nOcclusion=1\r\nOrnamental=1\r\nAnimationQuality=1\r\nAnisotropy=4\r\n"
                          "EdgeSmoothing=2\r\nClutter=3\r\n[Sound]\r\nVolume=80\r\n");
    Tw::CMemoryStream clock;
    EGL::CTurnClock turns;
    turns.CurrentTurn = 1234;
    turns.GlobalMoveSpeedModifier = 1.5f;
    turns.Save(clock);
    TwFuzz::WriteSeed(folder, "turn-clock.bin",
                      std::string(1, '\2') + std::string(reinterpret_cast<const char*>(clock.GetData()), clock.GetSize()));
    TwFuzz::WriteSeed(folder, "kit-image.png", std::string(1, '\3') + png);
    Platform::Gfx::Image decoded;
    std::string error;
    std::vector<uint8_t> bmp;
    if (Platform::Gfx::DecodePng(png.data(), png.size(), &decoded, &error) == Platform::S_OK &&
        Platform::Gfx::EncodeBmp(decoded, &bmp, &error) == Platform::S_OK) {
        TwFuzz::WriteSeed(folder, "kit-image.bmp",
                          std::string(1, '\4') + std::string(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        WriteDiskFilesSeeds(folder);
        exit(0);
    }
    Kit::Image::RegisterImageFormat("png", &Kit::Image::PNGRead, nullptr);
    Kit::Image::RegisterImageFormat("bmp", &Kit::Image::BMPRead, nullptr);
    auto input = std::make_unique<TwFuzz::CFuzzFileSystem>();
    g_DiskFilesInput = input.get();
    Tw::GetFileSystemMgr()->UnmountAll();
    Tw::GetFileSystemMgr()->Mount(std::move(input), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0: ReadTemplate(bytes); break;
            case 1: ReadDisplayOptions(bytes); break;
            case 2: ReadTurnClock(bytes); break;
            case 3: ReadKitImage(bytes, "image.png", 1.0f); break;
            default: ReadKitImage(bytes, "image.bmp", 2.2f); break;
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
