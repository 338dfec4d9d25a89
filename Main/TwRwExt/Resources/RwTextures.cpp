/*
 * Supplies the kit's read and destroy calls to the resource manager template, which decides when a
 * texture is loaded.
 */
#include "TwRwExt/Resources/RwTextures.h"

namespace Kit = Platform::Kit;

namespace TwRw {

CRwTextures::CRwTextures() {
    for (const char* name : kStaticTextureNames) GetProxyByName(name);
}

// Unloading has to happen here, because the base destructor can no longer reach this class's
// UnloadResource.
CRwTextures::~CRwTextures() { UnloadAllResources(); }

Kit::Texture* CRwTextures::LoadResource(const char* name) { return Kit::Texture::Read(name, nullptr); }

void CRwTextures::UnloadResource(Kit::Texture* texture) {
    if (texture != nullptr) Kit::Texture::Destroy(texture);
}

IRwTextures* CreateRwTextures() { return new CRwTextures(); }

}  // namespace TwRw
