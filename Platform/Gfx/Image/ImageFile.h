#pragma once
// Image files of any of the supported kinds (DDS, PNG, BMP), told apart by
// their first bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// IFF_UNKNOWN when the bytes start like none of the supported files.
ImageFileFormat DetectImageFileFormat(const void* data, size_t size);

// Size, levels and pixel format of a file.  Formats: DDS files report their
// pixel format (DXT2 and DXT4 included); PNG files A8R8G8B8 when they carry
// alpha, else X8R8G8B8; BMP files P8, R8G8B8 or X8R8G8B8 (A8R8G8B8 when a
// 32-bit file carries alpha).  ERR_INVALIDDATA with a message in `error`
// for anything else.
Result GetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info, std::string* error = nullptr);

// The top level of a file: palettised for 8-bit BMP files, RGBA otherwise.
Result DecodeImageFile(const void* data, size_t size, Image* out, std::string* error = nullptr);

}  // namespace Platform::Gfx
