#pragma once
// The texture quality level in use, 0 (best: the largest textures) to 3,
// chosen at engine start to fit the video memory.  It is the kit's texture
// quality reduction, so every texture the kit reads follows it.

namespace TwRw {

int GetTextureQualityLevel();
// Clamped to 0 .. 3.
void SetTextureQualityLevel(int level);

}  // namespace TwRw
