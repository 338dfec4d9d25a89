/*
 * Passes the level straight to the kit, which holds the only copy of it.
 */
#include "TwRwExt/Engine/TextureQuality.h"

#include "Platform/Kit/D3D9/Driver.h"

namespace TwRw {

int GetTextureQualityLevel() { return Platform::Kit::D3D9::GetTextureQualityReduction(); }

void SetTextureQualityLevel(int level) { Platform::Kit::D3D9::SetTextureQualityReduction(level); }

}  // namespace TwRw
