#pragma once
// The height-map and texture-map imports: an 8-bit palettised bitmap of
// exactly the map's hi-res size sets the terrain heights (the palette
// entry's red byte) or the terrain types (the palette index names a texture
// group, one of whose terrain types is drawn at random).  The bitmap's last
// row is map row 0.  Neither import can be undone.
//
// Texture groups are files "TextureGroup_%03i.tgp" in the editor's
// texture-group folder: a serialized object file whose block "root" holds
// the collection "TextureNames" of wide strings "TextureName", each the
// name of a terrain type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Win/Ui/Types.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Strings/WStr.h"

namespace Platform::Gfx {
struct Image;
}

namespace Editor {

class IMapOperationsHost;

// A texture-group file larger than this is refused unread.
inline constexpr uint64_t kMaxTextureGroupFileSize = 1u << 20;
inline constexpr uint32_t kMaxTextureGroupNames = 4096;
// A bitmap file larger than this is refused unread.
inline constexpr uint64_t kMaxBitmapFileSize = 64u << 20;

class CHelper_LoadTextureMapGroup : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x8DCC7AA3;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // Throws Tw::CException for a list longer than kMaxTextureGroupNames.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    std::vector<Tw::CWStr> TextureNames;
    bool Loaded = false;
};

// Reads the group from the disk file.  A missing or unreadable file (the
// reason logged) leaves no names; either way the group counts as loaded,
// so it is not looked for again.  True when the file was read.
bool LoadTextureGroup(CHelper_LoadTextureMapGroup& group, const std::string& diskPath);
// The same from the bytes of a file (the fuzz target's entry).
bool LoadTextureGroupFromBytes(CHelper_LoadTextureMapGroup& group, const void* data, size_t size);

// The 256 groups of one import, each loaded on first use.
class CTextureGroups {
public:
    // folder: the disk folder of the group files.
    explicit CTextureGroups(std::string folder);
    // A terrain type of the group's, at random; 0 when it names none.
    uint32_t GetTextureForGroup(uint8_t group);
    const CHelper_LoadTextureMapGroup& Group(uint8_t group) const { return m_Groups[group]; }

private:
    std::string m_Folder;
    std::array<CHelper_LoadTextureMapGroup, 256> m_Groups;
    // Each group's names as terrain types (0 for an unknown name).
    std::array<std::vector<uint32_t>, 256> m_Types;
};

// The height a palette red value gives (0: the height stays).
uint16_t HeightFromRed(uint8_t red);

// Checks the image against the map (a message box, caption "Error", when it
// does not fit) and imports it.  False when refused.
bool ImportHeightMapImage(IMapOperationsHost& host, const Platform::Gfx::Image& image);
bool ImportTextureMapImage(IMapOperationsHost& host, const Platform::Gfx::Image& image, CTextureGroups& groups);

// Reads the bitmap file (a message box when it is no bitmap) and imports
// it.  False when refused.
bool ImportHeightMapFile(IMapOperationsHost& host, const std::string& diskPath);
bool ImportTextureMapFile(IMapOperationsHost& host, const std::string& diskPath, const std::string& groupFolder);

// The menu commands: a file dialog ("BMP Files"), the warning, the import.
void ImportHeightMap(Platform::Win::HWND parent, IMapOperationsHost& host);
void ImportTextureMap(Platform::Win::HWND parent, IMapOperationsHost& host, const std::string& groupFolder);

}  // namespace Editor
