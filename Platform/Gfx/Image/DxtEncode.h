#pragma once
// Encoding of the block-compressed formats DXT1, DXT3 and DXT5 (the
// decoders are in Dxt.h).
//
// Colours: the two end points are fitted to each block's colours (the
// extremes along the block's main axis, then a least-squares refinement),
// rounded to 5:6:5, and each texel takes the nearest of the palette the
// decoder builds; the better of the candidate pairs is kept.  A block whose
// colours are two 5:6:5 colours therefore decodes exactly, and a block whose
// texels differ never decodes to one colour.  DXT1 texels with alpha below
// 128 become transparent (the three-colour mode); DXT3 keeps 4 bits of
// alpha a texel; DXT5 fits its two alpha end points the same way, in the
// eight- or the six-value mode, whichever is closer.  The result depends
// only on the input: no state, no time, no uninitialised bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Gfx/Image/Image.h"

namespace Platform::Gfx {

// Texels in rows: texels[y * 4 + x].
void EncodeDxt1Block(const Rgba8 texels[16], uint8_t out[8]);
void EncodeDxt3Block(const Rgba8 texels[16], uint8_t out[16]);
void EncodeDxt5Block(const Rgba8 texels[16], uint8_t out[16]);

// Tightly packed RGBA rows of `width` x `height` texels into block rows
// (RowPitch of the format apart).  Blocks past the right or bottom edge
// repeat the last column or row.  False for a format other than DXT1, DXT3
// and DXT5 or an empty level.
bool EncodeDxtLevel(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>* out);

}  // namespace Platform::Gfx
