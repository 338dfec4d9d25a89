#pragma once
// Mip chains by box filter: each level half the size of the one above (never
// below 1), each pixel the rounded mean of the pixels of the level above
// that it covers.  Sides of odd length give their last row or column to the
// last pixel, so no source pixel is left out; a side of 1 stays 1 while the
// other goes on halving.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// The next level of an image (RGBA; a palettised image is expanded first).
Image DownsampleBox(const Image& image);

// The image and its smaller levels, `levels` in all (0: the full chain down
// to 1 x 1; more than the full chain gives the full chain).  Level 0 is the
// image as RGBA.
std::vector<Image> BuildMipChain(const Image& image, uint32_t levels = 0);

}  // namespace Platform::Gfx
