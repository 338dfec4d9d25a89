#pragma once
// RenderOptions: the display's ten quality levels, read from the game's
// options file (section "Display") and limited by what the graphics card
// and the display allow.

#include <cstdint>

namespace Tw {
class IniFile;
}

struct SRenderLevels {
    int32_t Reflections = 0;
    int32_t Ornamental = 0;
    int32_t Occlusion = 0;
    int32_t ShadowMapSize = 0;
    int32_t Terrain = 0;
    int32_t AnimationQuality = 0;
    int32_t Anisotropy = 0;
    int32_t EdgeSmoothing = 0;
    int32_t Clutter = 0;
    int32_t Shader = 0;

    bool operator==(const SRenderLevels&) const = default;
};

// What the display answers about the card: its lowest and highest levels
// and the three limits that depend on other levels.  textureLevel is 3
// minus the options' "TextureResolution".
class IRenderLimits {
public:
    virtual ~IRenderLimits() = default;
    // The device's pixel shaders are older than version 2.0.
    virtual bool IsPixelShaderBelow2() const = 0;
    virtual void GetLevelRange(bool lowEnd, SRenderLevels& minimum, SRenderLevels& maximum) const = 0;
    // The render setting that the default texture resolution (3 minus it)
    // is made from.
    virtual int32_t GetTextureResolutionSetting() const = 0;
    virtual int32_t GetTerrainLimit(int32_t textureLevel, bool noShader) const = 0;
    virtual int32_t GetShadowLimit(int32_t textureLevel, int32_t terrain, bool noShader) const = 0;
    virtual int32_t GetReflectionLimit(int32_t textureLevel, int32_t terrain, int32_t shadowMapSize,
                                       bool noShader) const = 0;
};

class RenderOptions {
public:
    explicit RenderOptions(const IRenderLimits& limits) : m_Limits(&limits) {}

    // Defaults by the low-end flag (the options' "Shader" is 0, or the card's
    // pixel shaders are older than 2.0), then the options file's values,
    // then Limit.
    RenderOptions& ReadFromOptions(const Tw::IniFile& options);
    void Limit(const Tw::IniFile& options);

    const SRenderLevels& GetLevels() const { return m_Levels; }
    SRenderLevels& GetLevels() { return m_Levels; }
    bool IsLowEnd() const { return m_LowEnd; }

private:
    const IRenderLimits* m_Limits;
    SRenderLevels m_Levels;
    bool m_LowEnd = false;
};
