/*
 * Turns a device profile, a set of keyed numbers, flags and texts, into capability and adapter
 * structures. A named profile starts as a full copy of the defaults and overrides some entries.
 * The readers fall back to the same defaults for keys that a profile lacks, so a sparse profile
 * still gives complete answers. Each reader keeps its own copy of the defaults, made on first use.
 * Format and query support are flags whose keys are built by the same helper for writing and
 * reading.
 */
#include "Platform/Gfx/Caps.h"

#include <cstring>
#include <string>

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/VertexFormat.h"

namespace Platform::Gfx {
namespace {

constexpr uint64_t kCapsMegabyte = 1024ull * 1024ull;

std::string CapsFormatKey(uint32_t format) { return std::string(ProfileKey::FormatPrefix) + FormatName(format); }
std::string CapsQueryKey(uint32_t type) { return std::string(ProfileKey::QueryPrefix) + std::to_string(type); }

// A key that CapsFromProfile reads needs an entry here, because the defaults are looked up without
// a further fallback.
Platform::Profile CapsDefaultProfile() {
    Platform::Profile p("default");
    p.SetNumber(ProfileKey::VertexShaderVersion, VertexShaderVersion(3, 0));
    p.SetNumber(ProfileKey::PixelShaderVersion, PixelShaderVersion(3, 0));
    p.SetNumber(ProfileKey::MaxSimultaneousTextures, 8);
    p.SetNumber(ProfileKey::MaxTextureWidth, 4096);
    p.SetNumber(ProfileKey::MaxTextureHeight, 4096);
    p.SetNumber(ProfileKey::MaxAnisotropy, 16);
    p.SetNumber(ProfileKey::DeclTypes, DTCAPS_UBYTE4 | DTCAPS_UBYTE4N | DTCAPS_SHORT2N | DTCAPS_SHORT4N);
    p.SetFloat(ProfileKey::MaxPointSize, 64.0f);
    p.SetNumber(ProfileKey::MaxUserClipPlanes, 6);
    p.SetNumber(ProfileKey::NumSimultaneousRTs, 1);
    p.SetNumber(ProfileKey::MaxStreams, 16);
    p.SetNumber(ProfileKey::MaxVertexShaderConst, 256);
    p.SetNumber(ProfileKey::TextureMemory, 512 * kCapsMegabyte);
    p.SetNumber(ProfileKey::LocalVideoMemory, 256 * kCapsMegabyte);
    p.SetNumber(ProfileKey::MaxMultiSample, 4);
    p.SetText(ProfileKey::AdapterDescription, "Kelmarsh recording adapter");
    p.SetText(ProfileKey::AdapterDriver, "twrecording");
    p.SetNumber(ProfileKey::VendorId, 0);
    p.SetNumber(ProfileKey::DeviceId, 0);
    p.SetNumber(ProfileKey::SubSysId, 0);
    p.SetNumber(ProfileKey::Revision, 0);
    p.SetNumber(ProfileKey::DriverVersion, 0x0001000000000000ull);
    // Formats outside this list count as unsupported, because ProfileSupportsFormat ends at false.
    for (uint32_t f : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_A4R4G4B4,
                       FMT_R3G3B2, FMT_A8, FMT_L8, FMT_A8L8, FMT_D16, FMT_D24S8, FMT_D24X8, FMT_D32, FMT_INDEX16,
                       FMT_INDEX32, FMT_R32F, FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5, FMT_NULL,
                       FMT_INST}) {
        SetProfileFormat(p, f, true);
    }
    SetProfileFormat(p, FMT_DF16, false);
    SetProfileFormat(p, FMT_DF24, false);
    p.SetFlag(CapsQueryKey(QUERYTYPE_EVENT), true);
    p.SetFlag(CapsQueryKey(QUERYTYPE_OCCLUSION), true);
    p.SetFlag(CapsQueryKey(QUERYTYPE_RESOURCEMANAGER), false);
    return p;
}

// Profile numbers are 64 bits wide and the upper half is cut off here: 0x100000005 would come out
// as 5.
uint32_t CapsNumber(const Platform::Profile& p, std::string_view key, uint64_t fallback) {
    return static_cast<uint32_t>(p.GetNumber(key, fallback));
}

// Long text is cut to leave room for the terminator: 10 characters into 8 bytes keep 7 plus the
// null. The capacity must be at least 1, since capacity - 1 would wrap around at 0.
void CapsCopyText(char* target, size_t capacity, const std::string& text) {
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

// Names are matched exactly, case included, and an unknown one gives nullopt instead of the
// defaults. A new branch must also set the name, as the copy is still called default, and needs an
// entry in ProfileNames.
std::optional<Platform::Profile> MakeProfile(std::string_view name) {
    Platform::Profile p = CapsDefaultProfile();
    if (name == "default") return p;
    // What is not overridden keeps its default, so this profile still has 16 streams and 6 clip
    // planes.
    if (name == "ps14") {
        p.SetName("ps14");
        p.SetNumber(ProfileKey::VertexShaderVersion, VertexShaderVersion(1, 1));
        p.SetNumber(ProfileKey::PixelShaderVersion, PixelShaderVersion(1, 4));
        p.SetNumber(ProfileKey::MaxSimultaneousTextures, 6);
        p.SetNumber(ProfileKey::MaxTextureWidth, 2048);
        p.SetNumber(ProfileKey::MaxTextureHeight, 2048);
        p.SetNumber(ProfileKey::MaxVertexShaderConst, 96);
        p.SetNumber(ProfileKey::TextureMemory, 128 * kCapsMegabyte);
        p.SetNumber(ProfileKey::LocalVideoMemory, 64 * kCapsMegabyte);
        SetProfileFormat(p, FMT_INST, false);
        return p;
    }
    if (name == "noInst") {
        p.SetName("noInst");
        p.SetNumber(ProfileKey::VertexShaderVersion, VertexShaderVersion(2, 0));
        p.SetNumber(ProfileKey::PixelShaderVersion, PixelShaderVersion(2, 0));
        SetProfileFormat(p, FMT_INST, false);
        return p;
    }
    if (name == "noShort4n") {
        p.SetName("noShort4n");
        // Clears one bit and leaves the other declaration types alone. The constant is widened
        // before the complement so that the mask is also set in bits 32 to 63.
        p.SetNumber(ProfileKey::DeclTypes, p.GetNumber(ProfileKey::DeclTypes) & ~uint64_t{DTCAPS_SHORT4N});
        return p;
    }
    if (name == "maxTexture1024") {
        p.SetName("maxTexture1024");
        p.SetNumber(ProfileKey::MaxTextureWidth, 1024);
        p.SetNumber(ProfileKey::MaxTextureHeight, 1024);
        return p;
    }
    if (name == "golden") {
        p.SetName("golden");
        p.SetNumber(ProfileKey::MaxMultiSample, 0);
        p.SetNumber(ProfileKey::MaxAnisotropy, 1);
        p.SetNumber(ProfileKey::TextureMemory, 256 * kCapsMegabyte);
        p.SetNumber(ProfileKey::LocalVideoMemory, 128 * kCapsMegabyte);
        return p;
    }
    return std::nullopt;
}

// The list is kept by hand beside the branches of MakeProfile; a name without a branch there would
// yield nullopt.
std::vector<std::string_view> ProfileNames() {
    return {"default", "ps14", "noInst", "noShort4n", "maxTexture1024", "golden"};
}

Caps CapsFromProfile(const Platform::Profile& p) {
    static const Platform::Profile defaults = CapsDefaultProfile();
    const auto number = [&](std::string_view key) {
        return CapsNumber(p, key, defaults.GetNumber(key));
    };
    Caps caps{};
    caps.VertexShaderVersion = number(ProfileKey::VertexShaderVersion);
    caps.PixelShaderVersion = number(ProfileKey::PixelShaderVersion);
    caps.MaxSimultaneousTextures = number(ProfileKey::MaxSimultaneousTextures);
    caps.MaxTextureWidth = number(ProfileKey::MaxTextureWidth);
    caps.MaxTextureHeight = number(ProfileKey::MaxTextureHeight);
    caps.MaxAnisotropy = number(ProfileKey::MaxAnisotropy);
    caps.DeclTypes = number(ProfileKey::DeclTypes);
    caps.MaxPointSize = p.GetFloat(ProfileKey::MaxPointSize, defaults.GetFloat(ProfileKey::MaxPointSize));
    caps.MaxUserClipPlanes = number(ProfileKey::MaxUserClipPlanes);
    caps.NumSimultaneousRTs = number(ProfileKey::NumSimultaneousRTs);
    caps.MaxStreams = number(ProfileKey::MaxStreams);
    caps.MaxVertexShaderConst = number(ProfileKey::MaxVertexShaderConst);
    // Fixed for all profiles at 2^24 - 1 = 16777215; no key changes this or the primitive count.
    caps.MaxVertexIndex = 0x00FFFFFF;
    caps.MaxPrimitiveCount = 0x00FFFFFF;
    // A profile can lower these four limits but not raise them past the fixed ceilings: 32 streams
    // come out as 16, while 4 stay 4. Only the upper end is held, so 0 passes through.
    if (caps.MaxSimultaneousTextures > kStageCount) caps.MaxSimultaneousTextures = kStageCount;
    if (caps.MaxStreams > 16) caps.MaxStreams = 16;
    if (caps.MaxVertexShaderConst > 256) caps.MaxVertexShaderConst = 256;
    if (caps.MaxUserClipPlanes > 6) caps.MaxUserClipPlanes = 6;
    return caps;
}

AdapterIdentifier AdapterFromProfile(const Platform::Profile& p) {
    static const Platform::Profile defaults = CapsDefaultProfile();
    AdapterIdentifier id{};
    CapsCopyText(id.Driver, sizeof(id.Driver),
                 p.GetText(ProfileKey::AdapterDriver, defaults.GetText(ProfileKey::AdapterDriver)));
    CapsCopyText(id.Description, sizeof(id.Description),
                 p.GetText(ProfileKey::AdapterDescription, defaults.GetText(ProfileKey::AdapterDescription)));
    CapsCopyText(id.DeviceName, sizeof(id.DeviceName), "\\\\.\\DISPLAY1");
    // Read directly and not through CapsNumber, which keeps 32 bits: the default
    // 0x0001000000000000 would become 0.
    id.DriverVersion = p.GetNumber(ProfileKey::DriverVersion, defaults.GetNumber(ProfileKey::DriverVersion));
    id.VendorId = CapsNumber(p, ProfileKey::VendorId, 0);
    id.DeviceId = CapsNumber(p, ProfileKey::DeviceId, 0);
    id.SubSysId = CapsNumber(p, ProfileKey::SubSysId, 0);
    id.Revision = CapsNumber(p, ProfileKey::Revision, 0);
    return id;
}

bool ProfileSupportsFormat(const Platform::Profile& p, uint32_t format) {
    static const Platform::Profile defaults = CapsDefaultProfile();
    const std::string key = CapsFormatKey(format);
    // Three steps decide: the profile's own flag, then the default's, then false. A profile that
    // sets a format to false therefore wins over a default of true.
    return p.GetFlag(key, defaults.GetFlag(key, false));
}

bool ProfileSupportsQuery(const Platform::Profile& p, uint32_t type) {
    static const Platform::Profile defaults = CapsDefaultProfile();
    const std::string key = CapsQueryKey(type);
    return p.GetFlag(key, defaults.GetFlag(key, false));
}

// MakeProfile and the defaults go through here, so that the key matches the one
// ProfileSupportsFormat looks up.
void SetProfileFormat(Platform::Profile& p, uint32_t format, bool supported) {
    p.SetFlag(CapsFormatKey(format), supported);
}

}  // namespace Platform::Gfx
