#pragma once
// The pictures of the program's image resources, read at run time from
// their files (Resources::ImagePath).  The files are outside input: a file
// that is missing, unreadable, too large, no PNG, broken, or of another
// size than its declaration fails the load with a message that names it.

#include <string>

#include "Platform/Win/Resources/ResourceTables.h"

class wxCursor;
class wxImage;

namespace Platform::Win::Wx {

bool LoadResourceImage(const Resources::SImage& image, wxImage* picture, std::string* error);
// The cursor resource's picture, its hot spot in the picture's cursor
// options.
bool CursorPicture(int id, wxImage* picture, std::string* error);
// The cursor resource with its hot spot; the arrow (and a line on standard
// error) when its picture cannot be loaded.
wxCursor ResourceCursor(int id);

}  // namespace Platform::Win::Wx
