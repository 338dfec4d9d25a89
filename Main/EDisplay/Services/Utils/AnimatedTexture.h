#pragma once
// Animated textures: an entry of a texture animation table (e.g. the
// water types) with its frames "graphics\textures\<name><frame:04>.dds",
// loaded on demand, and the set of them over a texture list by ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Platform::Kit {
class Raster;
}

namespace ED {

class CTextureListByID;

struct STextureAnimationEntry {
    Tw::CStr Name;
    uint32_t FrameCount = 0;
    float Period = 0.0f;      // seconds
    uint32_t TextureID = 0;   // the still texture of the entry
};

// The engine's texture loader by default; tests give their own.
using FrameLoader = Platform::Kit::Raster* (*)(const char* path);

// The frame shown at time t: floor(max(t, 0) / (p > 0 ? p : 1) x n) mod n;
// -1 without frames.
int32_t SelectAnimationFrame(float time, float period, uint32_t frameCount);

class CAnimatedTexture {
public:
    explicit CAnimatedTexture(const STextureAnimationEntry& entry) : m_Entry(entry) {}
    ~CAnimatedTexture();
    CAnimatedTexture(const CAnimatedTexture&) = delete;
    CAnimatedTexture& operator=(const CAnimatedTexture&) = delete;

    // Loads every frame (once) with multisampling suspended.
    void LoadFrames(FrameLoader loader);
    void Update(float time);
    Platform::Kit::Raster* GetFrame() const { return m_Current; }
    const std::vector<Platform::Kit::Raster*>& GetFrames() const { return m_Frames; }
    const STextureAnimationEntry& GetEntry() const { return m_Entry; }

private:
    STextureAnimationEntry m_Entry;
    Platform::Kit::Raster* m_Current = nullptr;
    std::vector<Platform::Kit::Raster*> m_Frames;
};

// The name whose texture stands in for a missing one.
const char* GetDefaultAnimatedTextureName();  // "D_NE_Cliffs_Set03" at start
void SetDefaultAnimatedTextureName(const char* name);

class CAnimatedTextureSet {
public:
    CAnimatedTextureSet(CTextureListByID& textures, const std::vector<STextureAnimationEntry>& table);
    CAnimatedTextureSet(const CAnimatedTextureSet&) = delete;
    CAnimatedTextureSet& operator=(const CAnimatedTextureSet&) = delete;

    void Select(uint32_t entry);
    Platform::Kit::Raster* GetFrame(uint32_t entry) const;
    void Update(float time);
    uint32_t GetDefaultTextureID() const { return m_DefaultTextureID; }
    void SetFrameLoader(FrameLoader loader) { m_Loader = loader; }

private:
    CTextureListByID& m_Textures;
    uint32_t m_DefaultTextureID;
    std::vector<std::unique_ptr<CAnimatedTexture>> m_Animated;
    FrameLoader m_Loader;
};

}  // namespace ED
