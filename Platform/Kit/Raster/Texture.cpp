/*
 * Finds, loads, names and shares reference-counted textures. Texture::Read asks the find callback,
 * then the read callback, and enters what the reader gives into a process-wide map keyed by
 * lower-case name. The built-in readers walk the image path folders and fill a managed device
 * texture, either level by level from a DDS file or from a decoded image through a raster lock.
 * The map holds plain pointers and no references, so a cached texture takes its own entry out when
 * it is renamed or destroyed.
 */
#include "Platform/Kit/Raster/Texture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/Raster/Image.h"

namespace Platform::Kit {

namespace {

// 64 << 20 is 67,108,864 bytes, handed to ReadWholeFile as the limit for one DDS file.
constexpr uint64_t kTextureFileLimit = 64ull << 20;

// The member initialisers are the default state, so assigning a fresh TextureGlobals restores both
// callbacks and empties the cache.
struct TextureGlobals {
    Texture::ReadCallBack read = &Texture::DefaultRead;
    Texture::FindCallBack find = &Texture::FindCached;
    // Pointers that own nothing: an entry does not keep its texture alive. Each entry's texture
    // has m_Cached set, which tells it to erase the entry later.
    std::map<std::string, Texture*> cache;
};

// The static is built on the first call, so it does not depend on the order in which source files
// are initialised.
TextureGlobals& KitTextures() {
    static TextureGlobals globals;
    return globals;
}

// A null name gives the empty key. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF, which a plain char may hold.
std::string TextureKey(const char* name) {
    std::string key = name != nullptr ? name : "";
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The size test comes first because size() - 4 would wrap for a shorter name. For "a.DDS" the
// substring from index 1 is ".DDS", which matches after lower-casing.
bool TextureEndsWithDds(const std::string& name) {
    return name.size() >= 4 && TextureKey(name.substr(name.size() - 4).c_str()) == ".dds";
}

// Copies row by row because the device's pitch may differ from the source's. With a source pitch
// of 12 and a locked pitch of 16, row 2 goes from byte 24 to byte 32, and the 4 bytes of padding
// stay unwritten.
bool TextureWriteLevel(Gfx::ITexture* texture, uint32_t level, const uint8_t* bytes, uint32_t sourcePitch,
                       uint32_t rows) {
    Gfx::LockedRect locked{};
    if (Failed(texture->LockRect(level, &locked, nullptr, 0))) return false;
    const uint32_t copy = std::min<uint32_t>(sourcePitch, static_cast<uint32_t>(locked.Pitch));
    for (uint32_t r = 0; r < rows; ++r) {
        std::memcpy(static_cast<uint8_t*>(locked.Bits) + size_t{r} * static_cast<size_t>(locked.Pitch),
                    bytes + size_t{r} * sourcePitch, copy);
    }
    texture->UnlockRect(level);
    return true;
}

// A texture of the DDS file at `path` with the top `reduction` levels left
// out (as many as the file has beyond its last one).
Texture* TextureFromDdsFile(const std::string& path, int reduction) {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) {
        SetError(0, ERR_NO_DEVICE, "textures need a started engine");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!FS::ReadWholeFile(path.c_str(), &bytes, kTextureFileLimit)) return nullptr;
    Gfx::DdsFile dds;
    std::string error;
    if (Failed(Gfx::ParseDds(bytes.data(), bytes.size(), &dds, &error))) {
        SetError(0, ERR_BAD_DATA, "\"" + path + "\": " + error);
        return nullptr;
    }
    // The last level is always kept. With 6 levels a reduction of 2 skips 2 and leaves 4, while a
    // reduction of 9 skips 5 and leaves 1; a negative reduction counts as 0.
    const uint32_t skip = std::min<uint32_t>(static_cast<uint32_t>(std::max(reduction, 0)), dds.levels - 1);
    const uint32_t levels = dds.levels - skip;
    const Gfx::DdsFile::Level& top = dds.levelData[skip];
    ComPtr<Gfx::ITexture> texture;
    bool ok = Succeeded(device->CreateTexture(top.width, top.height, levels, 0, dds.format, Gfx::POOL_MANAGED,
                                              texture.ReleaseAndGetAddressOf()));
    // Only a refused creation leads to the decoding branch. A level that fails to write here ends
    // in the error below.
    if (ok) {
        for (uint32_t i = 0; i < levels && ok; ++i) {
            const Gfx::DdsFile::Level& l = dds.levelData[skip + i];
            ok = TextureWriteLevel(texture.Get(), i, bytes.data() + l.offset, Gfx::RowPitch(dds.format, l.width),
                                   Gfx::RowCount(dds.format, l.height));
        }
    } else if (Gfx::IsDecodableFormat(dds.format)) {
        // The device does not take the file's format: decoded colours.
        ok = Succeeded(device->CreateTexture(top.width, top.height, levels, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED,
                                             texture.ReleaseAndGetAddressOf()));
        // Each level is decoded to RGBA and encoded again at 4 bytes a pixel without row padding,
        // hence the source pitch of width * 4.
        for (uint32_t i = 0; i < levels && ok; ++i) {
            Gfx::Image level;
            ok = Succeeded(Gfx::DecodeDds(bytes.data(), bytes.size(), skip + i, &level, &error));
            if (!ok) break;
            std::vector<uint8_t> encoded(size_t{level.width} * level.height * 4);
            Gfx::EncodeRgbaLevel(Gfx::FMT_A8R8G8B8, level.pixels.data(), level.width, level.height, encoded.data(),
                                 level.width * 4);
            ok = TextureWriteLevel(texture.Get(), i, encoded.data(), level.width * 4, level.height);
        }
    }
    if (!ok) {
        SetError(0, ERR_DEVICE, "the device refused the texture of \"" + path + "\"");
        return nullptr;
    }
    // The raster holds its own reference to the texture, so the local one may go when the function
    // returns.
    Raster* raster = Raster::FromD3DTexture(texture.Get());
    return raster != nullptr ? Texture::Create(raster) : nullptr;
}

// A managed A8R8G8B8 texture with the image's colours.
Raster* TextureRasterFromImage(const Image& image) {
    Raster* raster = Raster::Create(image.GetWidth(), image.GetHeight(), 32, RASTER_TEXTURE | RFMT_8888);
    if (raster == nullptr) return nullptr;
    const Gfx::Image rgba = image.ToGfx().ToRgba();
    // NOFETCH fits because the encoder below overwrites the whole level. The stride is read only
    // after the lock has succeeded.
    uint8_t* bits = raster->Lock(0, RASTER_LOCK_WRITE | RASTER_LOCK_NOFETCH);
    if (bits == nullptr) {
        Raster::Destroy(raster);
        return nullptr;
    }
    Gfx::EncodeRgbaLevel(Gfx::FMT_A8R8G8B8, rgba.pixels.data(), rgba.width, rgba.height, bits,
                         static_cast<uint32_t>(raster->GetStride()));
    raster->Unlock();
    return raster;
}

// The first registered image of `name` in `folder`, or null.
Image* TextureFindImage(const std::string& folder, const char* name) {
    // Registration order decides between files of the same name: with png registered before bmp,
    // "sky.png" wins over "sky.bmp". A file its reader rejects does not end the search; the next
    // extension is tried.
    for (const std::string& extension : Image::RegisteredFormats()) {
        const Image::Reader reader = Image::FindReader(extension.c_str());
        if (reader == nullptr) continue;
        // Nothing is put between folder and name, so the folder string must end with its own
        // separator.
        const std::string path = folder + name + "." + extension;
        if (!FS::Exists(path.c_str())) continue;
        if (Image* image = reader(path.c_str())) return image;
    }
    return nullptr;
}

}  // namespace

Texture* Texture::Create(Raster* raster) {
    auto* texture = new Texture;
    texture->m_Raster = raster;
    return texture;
}

// Only a texture that is itself in the cache erases the entry, so an uncached one of the same name
// leaves it alone.
Texture::~Texture() {
    if (m_Cached) KitTextures().cache.erase(TextureKey(m_Name.c_str()));
    Raster::Destroy(m_Raster);
}

// True means that a reference was dropped, not that the texture is gone. The caller must not use
// the pointer afterwards unless it holds another reference.
bool Texture::Destroy(Texture* texture) {
    if (texture == nullptr) return false;
    if (--texture->m_RefCount == 0) delete texture;
    return true;
}

Texture* Texture::AddRef() {
    ++m_RefCount;
    return this;
}

// Takes ownership of the new raster and destroys the old one. The comparison keeps setting the
// same raster again from destroying it.
Texture* Texture::SetRaster(Raster* raster) {
    if (raster != m_Raster) Raster::Destroy(m_Raster);
    m_Raster = raster;
    return this;
}

// The entry must go before m_Name changes, as its key is computed from the old name. The renamed
// texture is not entered again under the new one.
Texture* Texture::SetName(const char* name) {
    if (m_Cached) {
        KitTextures().cache.erase(TextureKey(m_Name.c_str()));
        m_Cached = false;
    }
    m_Name = name != nullptr ? name : "";
    return this;
}

Texture* Texture::SetMaskName(const char* mask) {
    m_Mask = mask != nullptr ? mask : "";
    return this;
}

Texture* Texture::SetFilterMode(int mode) {
    m_Filter = mode;
    return this;
}

Texture* Texture::SetAddressingU(int mode) {
    m_AddressU = mode;
    return this;
}

Texture* Texture::SetAddressingV(int mode) {
    m_AddressV = mode;
    return this;
}

Texture::ReadCallBack Texture::GetReadCallBack() { return KitTextures().read; }
bool Texture::SetReadCallBack(ReadCallBack callback) {
    if (FailPoints::Hit("kit.texture.setreadcallback")) {
        return SetError(0, ERR_FAILED, "the texture read callback could not be set");
    }
    // Null is accepted: Read then gives only what the find callback returns.
    KitTextures().read = callback;
    return true;
}
Texture::FindCallBack Texture::GetFindCallBack() { return KitTextures().find; }
void Texture::SetFindCallBack(FindCallBack callback) { KitTextures().find = callback; }

// The caller owns the added reference and must drop it with Destroy. Case does not matter: "Sky"
// and "sky" give the same texture.
Texture* Texture::FindCached(const char* name) {
    const auto it = KitTextures().cache.find(TextureKey(name));
    return it != KitTextures().cache.end() ? it->second->AddRef() : nullptr;
}

Texture* Texture::Read(const char* name, const char* mask) {
    if (name == nullptr || name[0] == '\0') {
        SetError(0, ERR_INVALID_ARGUMENT, "a texture needs a name");
        return nullptr;
    }
    TextureGlobals& g = KitTextures();
    if (g.find != nullptr) {
        // `mask` plays no part in the lookup, so a texture found here keeps the mask name it
        // already has.
        if (Texture* found = g.find(name)) return found;
    }
    // An old message would look like the reader's own below and suppress the "no texture" error.
    ClearLastError();
    Texture* texture = g.read != nullptr ? g.read(name, mask) : nullptr;
    if (texture == nullptr) {
        if (GetLastErrorMessage().empty()) SetError(0, ERR_NOT_FOUND, std::string("no texture \"") + name + "\"");
        return nullptr;
    }
    // D3D9DDSRead names its texture itself, DefaultRead leaves that to this line.
    if (texture->m_Name.empty()) texture->SetName(name);
    if (texture->m_Mask.empty() && mask != nullptr) texture->SetMaskName(mask);
    // The key comes from the texture's own name, which a reader may have set to something other
    // than `name`.
    const std::string key = TextureKey(texture->m_Name.c_str());
    // An existing entry is never replaced; a second texture of that name stays uncached. Entering
    // one adds no reference, so the caller's Destroy can still be the last.
    if (!texture->m_Cached && g.cache.count(key) == 0) {
        g.cache[key] = texture;
        texture->m_Cached = true;
    }
    return texture;
}

Texture* Texture::D3D9DDSRead(const char* name, const char* mask) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    std::string file = name;
    if (!TextureEndsWithDds(file)) file += ".dds";
    for (const std::string& folder : Image::PathFolders()) {
        const std::string path = folder + file;
        if (!FS::Exists(path.c_str())) continue;
        if (Texture* texture = TextureFromDdsFile(path, D3D9::GetTextureQualityReduction())) {
            std::string base = name;
            // The extension is cut from the name: "Sky.DDS" has 7 characters and is resized to 3,
            // giving "Sky".
            if (TextureEndsWithDds(base)) base.resize(base.size() - 4);
            texture->SetName(base.c_str());
            texture->SetMaskName(mask);
            return texture;
        }
        return nullptr;  // the file is there but cannot be read: the error says why
    }
    SetError(0, ERR_NOT_FOUND, "no file \"" + file + "\" in the image path");
    return nullptr;
}

// Folder order comes before format: any readable image in the first folder wins over a DDS file in
// the second. A DDS file that exists ends the search even when it fails to load, whereas an
// unreadable image lets it go on.
Texture* Texture::DefaultRead(const char* name, const char* mask) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const std::string& folder : Image::PathFolders()) {
        const std::string dds = folder + name + ".dds";
        if (FS::Exists(dds.c_str())) {
            Texture* texture = TextureFromDdsFile(dds, D3D9::GetTextureQualityReduction());
            if (texture != nullptr) texture->SetMaskName(mask);
            return texture;
        }
        Image* image = TextureFindImage(folder, name);
        if (image == nullptr) continue;
        if (mask != nullptr && mask[0] != '\0') {
            if (Image* maskImage = TextureFindImage(folder, mask)) {
                // A mask of another size is ignored and the image is used with its own alpha.
                if (maskImage->GetWidth() == image->GetWidth() && maskImage->GetHeight() == image->GetHeight()) {
                    Image* rgba = Image::FromGfx(image->ToGfx().ToRgba());
                    const Gfx::Image m = maskImage->ToGfx();
                    for (int y = 0; y < rgba->GetHeight(); ++y) {
                        for (int x = 0; x < rgba->GetWidth(); ++x) {
                            // ToRgba gives 4 bytes a pixel, with alpha at offset 3. In an image 4
                            // wide, pixel (1, 2) has its alpha at (2 * 4 + 1) * 4 + 3 = 39.
                            rgba->GetPixels()[(static_cast<size_t>(y) * rgba->GetWidth() + x) * 4 + 3] =
                                m.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)).r;
                        }
                    }
                    Image::Destroy(image);
                    // From here `image` is the merged copy, so the single Destroy after the upload
                    // frees whichever image was used.
                    image = rgba;
                }
                Image::Destroy(maskImage);
            }
        }
        Raster* raster = TextureRasterFromImage(*image);
        Image::Destroy(image);
        if (raster == nullptr) return nullptr;
        Texture* texture = Texture::Create(raster);
        texture->SetMaskName(mask);
        return texture;
    }
    SetError(0, ERR_NOT_FOUND, std::string("no texture file for \"") + name + "\" in the image path");
    return nullptr;
}

namespace Detail {
// Textures still alive are not destroyed, only marked as uncached. Otherwise their later
// destruction could erase the entry of a newer texture with the same name.
void ResetTextureGlobals() {
    for (auto& [key, texture] : KitTextures().cache) texture->m_Cached = false;
    KitTextures() = TextureGlobals{};
}
}  // namespace Detail

}  // namespace Platform::Kit
