/*
 * Loads the program's image resources from PNG files and turns them into wx images, cursors, icons
 * and image list tiles. LoadResourceImage does the reading and checking for all of them, and the
 * other functions look up a declaration, call it and add what their kind needs. Failures come back
 * as a message, which the cursor, icon and image list code prints before falling back or returning
 * false. Image list strips are kept in a cache by resource number, so each file is read once per
 * cache.
 */
#include "Platform/Win/Backends/Wx/WxImages.h"

#include <wx/wx.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/ImageFile.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Image.h"

namespace Platform::Win::Wx {
namespace {

// No picture of ours comes near this; a larger file is refused unread.
constexpr std::streamoff kMaxImageFileBytes = 16 << 20;
// Compared before decoding, so other formats are refused even if the decoder could read them.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

// On failure *error is set and *picture is left as it was; on success *picture is replaced whole
// and *error is not touched.
bool LoadResourceImage(const Resources::SImage& image, wxImage* picture, std::string* error) {
    const std::string path = Resources::ImagePath(image);
    const auto fail = [&](const std::string& why) {
        *error = (path.empty() ? std::string(image.file) : path) + ": " + why;
        return false;
    };
    if (path.empty()) return fail("no data folder is set for the program's images");
    // Opened at the end so that tellg gives the size at once; the read below has to seek back to
    // the start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot be read");
    const std::streamoff size = in.tellg();
    if (size < 0) return fail("cannot be read");
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxImageFileBytes) return fail("is too large for an image (" + std::to_string(size) + " bytes)");
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail("cannot be read");
    // The length comes first, so that memcmp never reads past a file shorter than the signature.
    if (bytes.size() < sizeof(kPngSignature) || std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) != 0) {
        return fail("is not a PNG file");
    }
    Gfx::Image decoded;
    std::string why;
    if (Gfx::DecodeImageFile(bytes.data(), bytes.size(), &decoded, &why) != S_OK) return fail(why);
    // The declaration also carries the hot spot, which would point to the wrong place in a picture
    // of another size.
    if (decoded.width != image.width || decoded.height != image.height) {
        return fail("is " + std::to_string(decoded.width) + " x " + std::to_string(decoded.height) + ", declared " +
                    std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    const Gfx::Image rgba = decoded.ToRgba();
    wxImage result(static_cast<int>(rgba.width), static_cast<int>(rgba.height), false);
    // GetAlpha returns null until the alpha plane exists, so this must come first.
    result.InitAlpha();
    unsigned char* rgb = result.GetData();
    unsigned char* alpha = result.GetAlpha();
    // wx keeps colour and alpha in separate planes. Pixel 2 is read from bytes 8 to 11, and goes
    // to colour bytes 6 to 8 and alpha byte 2.
    for (size_t i = 0; i < size_t(rgba.width) * rgba.height; ++i) {
        rgb[i * 3] = rgba.pixels[i * 4];
        rgb[i * 3 + 1] = rgba.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = rgba.pixels[i * 4 + 2];
        alpha[i] = rgba.pixels[i * 4 + 3];
    }
    *picture = result;
    return true;
}

bool CursorPicture(int id, wxImage* picture, std::string* error) {
    const Resources::SImage* image = Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageCursor);
    if (image == nullptr) {
        *error = "no cursor resource " + std::to_string(id);
        return false;
    }
    if (!LoadResourceImage(*image, picture, error)) return false;
    // Set after loading, because LoadResourceImage replaces the whole image and its options with
    // it.
    picture->SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, image->hotX);
    picture->SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, image->hotY);
    return true;
}

wxCursor ResourceCursor(int id) {
    wxImage picture;
    std::string error;
    if (!CursorPicture(id, &picture, &error)) {
        std::fprintf(stderr, "cursor %d: %s\n", id, error.c_str());
        return wxCursor(wxCURSOR_ARROW);
    }
    // wxCursor takes the hot spot from the options CursorPicture has set.
    return wxCursor(picture);
}

bool ResourceIcon(int id, wxIcon* icon) {
    const Resources::SImage* image = Resources::FindImage(static_cast<uint32_t>(id), Resources::ImageIcon);
    wxImage picture;
    // Prepared for a missing resource; a failed load overwrites it with its own message.
    std::string error = "no icon resource " + std::to_string(id);
    if (image == nullptr || !LoadResourceImage(*image, &picture, &error)) {
        std::fprintf(stderr, "icon %d: %s\n", id, error.c_str());
        return false;
    }
    icon->CopyFromBitmap(wxBitmap(picture));
    return true;
}

// With a list, its icon size replaces the width and height passed in. Any step that fails ends at
// the framed square, so the caller gets a bitmap in every case.
wxBitmap CImageListPictures::Picture(HIMAGELIST list, int index, int width, int height) {
    if (list != nullptr) ImageList_GetIconSize(list, &width, &height);
    SImageSource source;
    if (list != nullptr && ImageList_GetImageSource(list, index, &source) && source.resourceId != 0) {
        auto found = m_Strips.find(source.resourceId);
        if (found == m_Strips.end()) {
            wxImage strip;
            std::string error;
            const auto* image = Resources::FindImage(static_cast<uint32_t>(source.resourceId), Resources::ImageBitmap);
            if (image != nullptr && !LoadResourceImage(*image, &strip, &error)) {
                std::fprintf(stderr, "image list: %s\n", error.c_str());
            }
            // A failed load is stored too, as an invalid image: the file is not tried again and
            // the message is printed once, not at every paint.
            found = m_Strips.emplace(source.resourceId, strip).first;
        }
        // Tiles lie side by side in one row: index 3 at width 16 starts at x = 48.
        const wxRect part(source.indexInBitmap * width, 0, width, height);
        // The tile must fit completely. In a strip 40 wide with tiles of 16, index 2 would need
        // columns 32 to 47, so it gets the placeholder.
        if (found->second.IsOk() && wxRect(found->second.GetSize()).Contains(part)) {
            wxImage picture = found->second.GetSubImage(part);
            if (source.masked) {
                // The mask colour is to decide alone what is transparent, so the alpha plane from
                // loading goes. GetSubImage made a copy, and the cached strip keeps its own.
                picture.ClearAlpha();
                picture.SetMaskColour(GetRValue(source.maskColour), GetGValue(source.maskColour),
                                      GetBValue(source.maskColour));
            }
            return wxBitmap(picture);
        }
    }
    wxBitmap bitmap(std::max(1, width), std::max(1, height));
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    // Released from the DC before the bitmap is handed out.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace Platform::Win::Wx
