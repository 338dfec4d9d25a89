#pragma once
// Device capabilities, adapter identity, gamma ramp, and the capability
// profiles that fix what a device answers.
//
// A profile (Platform::Profile) holds the keys below.  Named presets:
// - "default": vertex shader 3.0 (0xFFFE0300), pixel shader 3.0
//   (0xFFFF0300), declaration types UBYTE4, UBYTE4N, SHORT2N (0x4) and
//   SHORT4N (0x8), 8 texture stages, 4096 x 4096 textures, anisotropy 16,
//   512 MB texture memory, 256 MB local video memory, multisampling up to 4
//   samples; formats D16 (also as depth texture), NULL, INST, DXT1-5 and L8
//   supported, DF24 and DF16 not; EVENT queries yes, resource-manager
//   queries (type 5) no;
// - "ps14": pixel shader 1.4 (0xFFFF0104) with vertex shader 1.1, the card
//   class that runs the reduced effect set;
// - "noInst": shader model 2.0 (vertex and pixel) without the INST format,
//   a card that cannot instance;
// - "noShort4n": "default" without SHORT4N;
// - "maxTexture1024": "default" limited to 1024 x 1024 textures;
// - "golden": "default" without multisampling, anisotropy 1 and fixed memory
//   figures, for golden-image tests.
// Tests derive their own profiles from a preset with Profile::Set*.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Common/Profile.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

struct Caps {
    uint32_t VertexShaderVersion;
    uint32_t PixelShaderVersion;
    uint32_t MaxSimultaneousTextures;  // texture stages (SetTexture stage limit)
    uint32_t MaxTextureWidth;
    uint32_t MaxTextureHeight;
    uint32_t MaxAnisotropy;
    uint32_t DeclTypes;  // DTCAPS_* bits
    float MaxPointSize;
    uint32_t MaxUserClipPlanes;
    uint32_t NumSimultaneousRTs;
    uint32_t MaxStreams;
    uint32_t MaxVertexShaderConst;  // float registers of vertex programs
    uint32_t MaxVertexIndex;
    uint32_t MaxPrimitiveCount;
};

struct AdapterIdentifier {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    uint64_t DriverVersion;
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
};

struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};

// Profile keys of the graphics stand-in.
namespace ProfileKey {
inline constexpr std::string_view VertexShaderVersion = "gfx.VertexShaderVersion";
inline constexpr std::string_view PixelShaderVersion = "gfx.PixelShaderVersion";
inline constexpr std::string_view MaxSimultaneousTextures = "gfx.MaxSimultaneousTextures";
inline constexpr std::string_view MaxTextureWidth = "gfx.MaxTextureWidth";
inline constexpr std::string_view MaxTextureHeight = "gfx.MaxTextureHeight";
inline constexpr std::string_view MaxAnisotropy = "gfx.MaxAnisotropy";
inline constexpr std::string_view DeclTypes = "gfx.DeclTypes";
inline constexpr std::string_view MaxPointSize = "gfx.MaxPointSize";
inline constexpr std::string_view MaxUserClipPlanes = "gfx.MaxUserClipPlanes";
inline constexpr std::string_view NumSimultaneousRTs = "gfx.NumSimultaneousRTs";
inline constexpr std::string_view MaxStreams = "gfx.MaxStreams";
inline constexpr std::string_view MaxVertexShaderConst = "gfx.MaxVertexShaderConst";
inline constexpr std::string_view TextureMemory = "gfx.TextureMemory";          // bytes
inline constexpr std::string_view LocalVideoMemory = "gfx.LocalVideoMemory";    // bytes
inline constexpr std::string_view MaxMultiSample = "gfx.MaxMultiSample";        // samples; 0 none
inline constexpr std::string_view AdapterDescription = "gfx.AdapterDescription";
inline constexpr std::string_view AdapterDriver = "gfx.AdapterDriver";
inline constexpr std::string_view VendorId = "gfx.VendorId";
inline constexpr std::string_view DeviceId = "gfx.DeviceId";
inline constexpr std::string_view SubSysId = "gfx.SubSysId";
inline constexpr std::string_view Revision = "gfx.Revision";
inline constexpr std::string_view DriverVersion = "gfx.DriverVersion";
// "gfx.format.<name>" (name as FormatName gives it) = 1 or 0.
inline constexpr std::string_view FormatPrefix = "gfx.format.";
// "gfx.query.<type number>" = 1 or 0.
inline constexpr std::string_view QueryPrefix = "gfx.query.";
}  // namespace ProfileKey

// A preset by name ("default", "ps14", "noInst", "noShort4n",
// "maxTexture1024", "golden"); empty for an unknown name.
std::optional<Platform::Profile> MakeProfile(std::string_view name);
std::vector<std::string_view> ProfileNames();

// What a profile says; missing keys take the "default" preset's values.
Caps CapsFromProfile(const Platform::Profile& profile);
AdapterIdentifier AdapterFromProfile(const Platform::Profile& profile);
bool ProfileSupportsFormat(const Platform::Profile& profile, uint32_t format);
bool ProfileSupportsQuery(const Platform::Profile& profile, uint32_t type);
// Sets the format's key.
void SetProfileFormat(Platform::Profile& profile, uint32_t format, bool supported);

}  // namespace Platform::Gfx
