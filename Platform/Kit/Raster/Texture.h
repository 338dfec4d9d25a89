#pragma once
// Textures: a raster with a name, a mask name, a filter mode and addressing,
// reference counted (Destroy drops one reference; the last one destroys the
// raster too).
//
// Read(name, mask) asks the find callback first (by default a cache by name,
// so one texture exists per name while it is alive), then the read callback
// (by default DefaultRead); a texture the read callback gives is named and
// cached.  DefaultRead tries, for each folder of the image path
// (Image::SetPath), "name.dds" through the DDS reader and then "name.<ext>"
// for each registered image format with a reader; a mask image's red channel
// becomes the alpha.  D3D9DDSRead reads a DDS file ("name" or "name.dds"
// under each folder) and leaves out the top GetTextureQualityReduction()
// mip levels when the file has more levels than that.

#include <cstdint>
#include <string>

#include "Platform/Kit/Core/Globals.h"
#include "Platform/Kit/Raster/Raster.h"

namespace Platform::Kit {

inline constexpr int FILTER_NEAREST = 1, FILTER_LINEAR = 2, FILTER_MIPNEAREST = 3, FILTER_MIPLINEAR = 4,
                     FILTER_LINEARMIPNEAREST = 5, FILTER_LINEARMIPLINEAR = 6;
// Addressing modes: the device's numbers.
inline constexpr int ADDRESS_WRAP = 1, ADDRESS_MIRROR = 2, ADDRESS_CLAMP = 3, ADDRESS_BORDER = 4;

class Texture {
public:
    // Takes ownership of `raster` (may be null: a texture known only by its
    // name).
    static Texture* Create(Raster* raster);
    static bool Destroy(Texture* texture);
    Texture* AddRef();
    int RefCount() const { return m_RefCount; }

    static Texture* Read(const char* name, const char* mask);

    Raster* GetRaster() const { return m_Raster; }
    Texture* SetRaster(Raster* raster);
    const char* GetName() const { return m_Name.c_str(); }
    Texture* SetName(const char* name);
    const char* GetMaskName() const { return m_Mask.c_str(); }
    Texture* SetMaskName(const char* mask);
    Texture* SetFilterMode(int mode);
    int GetFilterMode() const { return m_Filter; }
    Texture* SetAddressingU(int mode);
    Texture* SetAddressingV(int mode);
    int GetAddressingU() const { return m_AddressU; }
    int GetAddressingV() const { return m_AddressV; }

    using ReadCallBack = Texture* (*)(const char* name, const char* mask);
    using FindCallBack = Texture* (*)(const char* name);
    static ReadCallBack GetReadCallBack();
    // Fail point "kit.texture.setreadcallback" (the callback stays).
    static bool SetReadCallBack(ReadCallBack callback);
    static FindCallBack GetFindCallBack();
    static void SetFindCallBack(FindCallBack callback);
    // The default find callback: the cached texture of the name, counted up.
    static Texture* FindCached(const char* name);
    static Texture* D3D9DDSRead(const char* name, const char* mask);
    static Texture* DefaultRead(const char* name, const char* mask);

private:
    friend void Detail::ResetTextureGlobals();
    Texture() = default;
    ~Texture();

    Raster* m_Raster = nullptr;
    std::string m_Name;
    std::string m_Mask;
    int m_Filter = FILTER_LINEAR;
    int m_AddressU = ADDRESS_WRAP;
    int m_AddressV = ADDRESS_WRAP;
    int m_RefCount = 1;
    bool m_Cached = false;
};

}  // namespace Platform::Kit
