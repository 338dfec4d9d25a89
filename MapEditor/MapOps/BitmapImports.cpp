/*
 * Sets the terrain's heights or texture types from 8-bit BMP images that have exactly the size of
 * the map grid. An import runs from the file dialog and the confirmation through reading, decoding
 * and checking to a walk over the pixels, and nothing on the map changes before the checks have
 * passed. The height import uses the red part of a pixel's palette colour, while the texture
 * import uses the palette index itself as the number of a texture group. Group files are read when
 * their number first turns up and are kept for the rest of that import.
 */
#include "MapEditor/MapOps/BitmapImports.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/Shell/ShellServices.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Gfx/Image/Bmp.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

TW_REGISTER_CLASS(Editor::CHelper_LoadTextureMapGroup, Editor::CHelper_LoadTextureMapGroup::kClassId);

namespace Editor {

namespace W = Platform::Win;

// Serves both directions: when writing, the count passed in is the number of names, and when
// reading, the count returned says how many follow.
void CHelper_LoadTextureMapGroup::Serialize(Tw::ISerializer* serializer, uint32_t) {
    const uint32_t count =
        serializer->BeginOfCollection("TextureNames", static_cast<uint32_t>(TextureNames.size()), 0);
    if (serializer->IsReading()) {
        // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation.
        if (count > kMaxTextureGroupNames) {
            Tw::ThrowFormattedError("%u texture names in a texture group, at most %u are allowed", count,
                                    kMaxTextureGroupNames);
        }
        // The names go into a local vector first, so an exception halfway leaves the old ones
        // untouched.
        std::vector<Tw::CWStr> names(count);
        for (Tw::CWStr& name : names) serializer->SerializeWStr(name, "TextureName", 0);
        TextureNames = std::move(names);
    } else {
        for (Tw::CWStr& name : TextureNames) serializer->SerializeWStr(name, "TextureName", 0);
    }
    serializer->EndOfCollection();
}

namespace {

// The whole file, or false when it is missing, unreadable or too large.
bool ReadDiskFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) {
    // Opening at the end makes tellg give the file size, which is checked before memory is
    // reserved.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxSize) return false;
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    // A short read fails the stream and gives false. An empty file counts as read.
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size)) || size == 0;
}

void ShowError(const std::u16string& text) { EditorMessageBox(text, u"Error", W::MB_OK); }

}  // namespace

bool LoadTextureGroupFromBytes(CHelper_LoadTextureMapGroup& group, const void* data, size_t size) {
    // Set before the attempt, so a group that cannot be read counts as loaded and empty and is not
    // tried again for each pixel.
    group.Loaded = true;
    group.TextureNames.clear();
    try {
        auto* stream = new Tw::CMemoryStream();
        stream->Write(data, static_cast<uint32_t>(size));
        // Writing leaves the position at the end, so the reader would find nothing without this.
        stream->Seek(0, Tw::SeekStart);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
        // Reading goes into a separate object, and its names are moved over only after the block
        // has ended properly. A file that breaks off therefore leaves the group empty, not half
        // filled.
        CHelper_LoadTextureMapGroup read;
        reader->BeginOfBlock("root", 1, read.GetSerializationVersion(), 0);
        read.Serialize(reader.get(), read.GetSerializationVersion());
        reader->EndOfBlock();
        group.TextureNames = std::move(read.TextureNames);
        return true;
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("A texture group could not be read: %s\n", e.GetMessage().c_str());
    }
    return false;
}

bool LoadTextureGroup(CHelper_LoadTextureMapGroup& group, const std::string& diskPath) {
    std::vector<uint8_t> bytes;
    if (!ReadDiskFile(diskPath, kMaxTextureGroupFileSize, bytes)) {
        // A missing or oversized file is treated like a damaged one: loaded, but without names. No
        // log line is written here.
        group.Loaded = true;
        group.TextureNames.clear();
        return false;
    }
    const bool read = LoadTextureGroupFromBytes(group, bytes.data(), bytes.size());
    if (!read) Tw::LogPrintf("The texture group %s is not used.\n", diskPath.c_str());
    return read;
}

CTextureGroups::CTextureGroups(std::string folder) : m_Folder(std::move(folder)) {}

// Picks a random terrain type from the numbered group, or gives 0 when the group has no names.
// Being a byte, the number covers the same 0 to 255 as a palette index.
uint32_t CTextureGroups::GetTextureForGroup(uint8_t number) {
    CHelper_LoadTextureMapGroup& group = m_Groups[number];
    std::vector<uint32_t>& types = m_Types[number];
    if (!group.Loaded) {
        char name[32];
        // The number is padded to three digits: 7 gives TextureGroup_007.tgp.
        std::snprintf(name, sizeof name, "TextureGroup_%03i.tgp", static_cast<int>(number));
        LoadTextureGroup(group, m_Folder.empty() ? std::string(name) : m_Folder + "/" + name);
        // The names are looked up once per group, not once per pixel.
        const EGL::CTerrainProps* props = EGL::GetLogicPointers().TerrainProps;
        const Tw::CIDManager* names = props != nullptr ? props->GetTerrainTypeIDManager() : nullptr;
        types.clear();
        for (const Tw::CWStr& textureName : group.TextureNames) {
            // Each name keeps its own entry, so a name listed twice has two places in the draw.
            // Without an ID manager the entries are 0, which the import skips.
            types.push_back(names != nullptr ? names->GetIDByName(textureName.ToUtf8()) : 0);
        }
    }
    // An empty list has no last index to draw up to.
    if (types.empty()) return 0;
    const int32_t last = static_cast<int32_t>(types.size()) - 1;
    return types[static_cast<size_t>(RandomInRange(0, last))];
}

// Cuts the fraction off: red 1 gives 1521 and red 255 gives 6978, well within 16 bits. Red 0
// stands apart with height 0.
uint16_t HeightFromRed(uint8_t red) {
    return red == 0 ? 0 : static_cast<uint16_t>(std::trunc(21.484375 * red + 1500.0));
}

namespace {

// The image fits the map: a palettised image of the hi-res grid's size.
bool CheckImage(const Platform::Gfx::Image& image) {
    if (!image.IsPalettised()) {
        ShowError(u"Bitmap must be 8 bit.");
        return false;
    }
    const int32_t width = MapGridWidth();
    const int32_t height = MapGridHeight();
    // The walk indexes pixels and palette without further checks, so a short pixel buffer or a
    // palette under 256 colours is refused here as well, with the same message as a wrong size.
    if (image.width != static_cast<uint32_t>(width) || image.height != static_cast<uint32_t>(height) ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height || image.palette.size() < 256) {
        char text[96];
        std::snprintf(text, sizeof text, "%s (%i * %i)", "Bitmap size must be:", width, height);
        ShowError(Platform::Utf8ToUtf16(text));
        return false;
    }
    return true;
}

// Calls the function with each map position and its palette index, row by
// row from map row 0 (the image's last row), with the progress.
template <typename Function>
void ForEachPixel(IMapOperationsHost& host, const char16_t* title, const Platform::Gfx::Image& image,
                  Function function) {
    const int32_t width = static_cast<int32_t>(image.width);
    const int32_t height = static_cast<int32_t>(image.height);
    WithoutRecording(host, [&] {
        host.StartProgress(title, height);
        for (int32_t y = 0; y < height; ++y) {
            // BMP rows are turned upside down here: with a height of 4, map row 0 reads image row
            // 3.
            const uint8_t* row = image.pixels.data() + static_cast<size_t>(height - 1 - y) * image.width;
            for (int32_t x = 0; x < width; ++x) function(x, y, row[x]);
            // Reports finished rows, so the last call reaches the height given to StartProgress.
            host.SetProgress(y + 1);
        }
        host.CloseProgress();
    });
}

bool ReadBitmap(const std::string& diskPath, Platform::Gfx::Image& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadDiskFile(diskPath, kMaxBitmapFileSize, bytes) ||
        !Platform::Succeeded(Platform::Gfx::DecodeBmp(bytes.data(), bytes.size(), &image, &error))) {
        // The error text is filled by the decoder, so a file that could not be read at all shows
        // the message box but writes no log line.
        if (!error.empty()) Tw::LogPrintf("%s: %s\n", diskPath.c_str(), error.c_str());
        ShowError(u"Cannot Load Bitmap");
        return false;
    }
    return true;
}

}  // namespace

bool ImportHeightMapImage(IMapOperationsHost& host, const Platform::Gfx::Image& image) {
    if (!CheckImage(image)) return false;
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    if (terrain == nullptr) return false;
    ForEachPixel(host, u"Load height map...", image, [&](int32_t x, int32_t y, uint8_t index) {
        const uint8_t red = image.palette[index].r;
        // Red 0 means no change: the point keeps the height it had.
        if (red != 0) terrain->SetHeight(x, y, HeightFromRed(red));
    });
    return true;
}

bool ImportTextureMapImage(IMapOperationsHost& host, const Platform::Gfx::Image& image, CTextureGroups& groups) {
    if (!CheckImage(image)) return false;
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const EGL::CTerrainProps* props = EGL::GetLogicPointers().TerrainProps;
    const Tw::CIDManager* names = props != nullptr ? props->GetTerrainTypeIDManager() : nullptr;
    if (terrain == nullptr || names == nullptr) return false;
    ForEachPixel(host, u"Load texture map...", image, [&](int32_t x, int32_t y, uint8_t index) {
        // A new draw for each pixel, so an area of one colour gets a mixture of its group's
        // textures.
        const uint32_t type = groups.GetTextureForGroup(index);
        // Four by four grid points share one texture type, so 16 pixels write to the same cell and
        // the last valid draw stays. For cell (0, 0) that is normally pixel (3, 3). Type 0 and
        // unknown IDs leave the cell alone.
        if (type != 0 && names->IsValidID(type)) terrain->SetType(x / 4, y / 4, type);
    });
    return true;
}

bool ImportHeightMapFile(IMapOperationsHost& host, const std::string& diskPath) {
    Platform::Gfx::Image image;
    return ReadBitmap(diskPath, image) && ImportHeightMapImage(host, image);
}

bool ImportTextureMapFile(IMapOperationsHost& host, const std::string& diskPath, const std::string& groupFolder) {
    Platform::Gfx::Image image;
    if (!ReadBitmap(diskPath, image)) return false;
    // The groups live for this import alone, so group files changed on disk are read anew by the
    // next one.
    CTextureGroups groups(groupFolder);
    return ImportTextureMapImage(host, image, groups);
}

namespace {

// The chosen bitmap, confirmed; empty when cancelled.
std::string ChooseBitmap(W::HWND parent, IMapOperationsHost& host) {
    // The filter is a list of strings separated by zeros. The literal's own final zero follows the
    // written one and gives the double zero that ends the list.
    W::CFileDialog dialog(true, nullptr, nullptr, W::OFN_HIDEREADONLY, u"BMP Files\0*.bmp\0", parent);
    if (dialog.DoModal(parent) != W::IDOK) return std::string();
    // Asked after a file has been chosen, so cancelling the file dialog brings no second question.
    // Refusing gives the same empty path as cancelling.
    if (!host.ConfirmIrreversibleOperation()) return std::string();
    return Platform::Utf16ToUtf8(dialog.m_szFileName);
}

}  // namespace

void ImportHeightMap(W::HWND parent, IMapOperationsHost& host) {
    const std::string path = ChooseBitmap(parent, host);
    // The result is not needed here, since an unreadable or unsuitable bitmap has already shown
    // its message.
    if (!path.empty()) ImportHeightMapFile(host, path);
}

void ImportTextureMap(W::HWND parent, IMapOperationsHost& host, const std::string& groupFolder) {
    const std::string path = ChooseBitmap(parent, host);
    if (!path.empty()) ImportTextureMapFile(host, path, groupFolder);
}

}  // namespace Editor
