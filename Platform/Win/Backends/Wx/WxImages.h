#pragma once
// The pictures of the program's image resources, read at run time from
// their files (Resources::ImagePath).  The files are outside input: a file
// that is missing, unreadable, too large, no PNG, broken, or of another
// size than its declaration fails the load with a message that names it.

#include <map>
#include <string>

#include <wx/bitmap.h>
#include <wx/image.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include "Platform/Win/Resources/ResourceTables.h"
#include "Platform/Win/Ui/Types.h"

class wxCursor;
class wxIcon;
class wxImage;

namespace Platform::Win::Wx {

bool LoadResourceImage(const Resources::SImage& image, wxImage* picture, std::string* error);
// The cursor resource's picture, its hot spot in the picture's cursor
// options.
bool CursorPicture(int id, wxImage* picture, std::string* error);
// The cursor resource with its hot spot; the arrow (and a line on standard
// error) when its picture cannot be loaded.
wxCursor ResourceCursor(int id);
// The icon resource's picture; false (and a line on standard error) when
// there is none or it cannot be loaded.
bool ResourceIcon(int id, wxIcon* icon);

// The pictures of an image list's images, each cut from the bitmap
// resource it came from (its transparent colour masked out).  An image
// with no picture is a framed grey square of the list's image size (of
// width x height when there is no list).
class CImageListPictures {
public:
    wxBitmap Picture(HIMAGELIST list, int index, int width, int height);

private:
    std::map<int, wxImage> m_Strips;  // bitmap resource -> its picture
};

}  // namespace Platform::Win::Wx
