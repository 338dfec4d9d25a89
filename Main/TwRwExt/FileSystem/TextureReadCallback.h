#pragma once
// The engine's texture read callback: names ending in ".dds" are read by the
// kit's DDS reader first; what that does not give, and every other name, goes
// to the read callback that was installed before (nothing when there was
// none).

#include "Platform/Kit/Raster/Texture.h"

namespace TwRw {

Platform::Kit::Texture* OurTextureCallBackRead(const char* name, const char* mask);

// The callback OurTextureCallBackRead hands on to.
void SetPreviousTextureReadCallBack(Platform::Kit::Texture::ReadCallBack callback);
Platform::Kit::Texture::ReadCallBack GetPreviousTextureReadCallBack();

}  // namespace TwRw
