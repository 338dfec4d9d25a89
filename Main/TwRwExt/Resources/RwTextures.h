#pragma once
// Kit textures by name: a resource manager whose proxies read the kit
// texture of their name on first resolve and destroy it on unload.

#include "Platform/Kit/Raster/Texture.h"
#include "TwRwExt/Engine/EngineServices.h"
#include "TwRwExt/Resources/ResourceManager.h"

namespace TwRw {

using CRwTextureProxyRef = Tw::TResourceProxyRef<Platform::Kit::Texture*>;

// Names registered (with proxies) at construction.
inline constexpr const char* kStaticTextureNames[] = {"Water/ShoreWave", "Selection", "Selection_Hero",
                                                     "B_BuildAidArea"};

class CRwTextures final : public IRwTextures, public Tw::TResourceManager<Platform::Kit::Texture*> {
public:
    CRwTextures();
    ~CRwTextures() override;

    Platform::Kit::Texture* LoadResource(const char* name) override;
    void UnloadResource(Platform::Kit::Texture* texture) override;
};

// The engine's maker.
IRwTextures* CreateRwTextures();

}  // namespace TwRw
