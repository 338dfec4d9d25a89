#pragma once
// The tree pictures of the tools' dialogs: bitmap 207 cut into 16-pixel
// images, magenta transparent (0 folder, 1 open folder, 2 terrain type,
// 4 water type).

#include "Platform/Win/Ui/Image.h"

inline constexpr int kToolTreeBitmap = 207;
inline constexpr int kToolTreeImageWidth = 16;

// A 24-bit masked image list of the bitmap's images of the width; false
// (the list left empty) when there is no such bitmap.
bool LoadImageListFromBitmap(Platform::Win::CImageList& images, int bitmap, int imageWidth);
