/*
 * Puts a DDS reader in front of the texture read callback that was there before, which is kept in
 * a single function-local static.
 */
#include "TwRwExt/FileSystem/TextureReadCallback.h"

#include <cstring>

namespace TwRw {
namespace {

Platform::Kit::Texture::ReadCallBack& PreviousReadCallBack() {
    static Platform::Kit::Texture::ReadCallBack previous = nullptr;
    return previous;
}

// The comparison is case-sensitive, so "stone.DDS" does not match. The length test keeps the
// pointer inside short names such as "dds".
bool EndsWithDds(const char* name) {
    const size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".dds") == 0;
}

}  // namespace

Platform::Kit::Texture* OurTextureCallBackRead(const char* name, const char* mask) {
    if (name == nullptr) return nullptr;
    if (EndsWithDds(name)) {
        if (Platform::Kit::Texture* texture = Platform::Kit::Texture::D3D9DDSRead(name, mask)) return texture;
    }
    const Platform::Kit::Texture::ReadCallBack previous = PreviousReadCallBack();
    // Also reached when the DDS reader returned null for a matching name.
    return previous != nullptr ? previous(name, mask) : nullptr;
}

void SetPreviousTextureReadCallBack(Platform::Kit::Texture::ReadCallBack callback) {
    // Never chain to ourselves: a second install would loop.
    PreviousReadCallBack() = callback == &OurTextureCallBackRead ? nullptr : callback;
}

Platform::Kit::Texture::ReadCallBack GetPreviousTextureReadCallBack() { return PreviousReadCallBack(); }

}  // namespace TwRw
