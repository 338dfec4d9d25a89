/*
 * Works out the display's quality levels in three passes: presets chosen by the low-end flag, then
 * the values of the options file, then the limits reported by IRenderLimits. Each pass builds on
 * the levels left by the one before. Limit uses the low-end flag that ReadFromOptions sets, and
 * reads the texture resolution from the options itself.
 */
#include "MapEditor/Settings/RenderOptions.h"

#include "TwLib/Settings/IniFile.h"

namespace {

constexpr const char* kDisplaySection = "Display";

// Below the minimum: the minimum; otherwise at most the maximum.
int32_t ClampLevel(int32_t value, int32_t minimum, int32_t maximum) {
    // The minimum is tested first, so crossed bounds still give a defined result: with minimum 1
    // and maximum 0, the value 0 gives 1 and the value 2 gives 0.
    if (value < minimum) return minimum;
    return value > maximum ? maximum : value;
}

}  // namespace

RenderOptions& RenderOptions::ReadFromOptions(const Tw::IniFile& options) {
    // A missing "Shader" reads as 1 here, so only an explicit 0 asks for the low-end presets.
    const bool lowShader = options.GetInt(kDisplaySection, "Shader", 1) == 0;
    m_LowEnd = lowShader || m_Limits->IsPixelShaderBelow2();
    const int32_t c = m_LowEnd ? 0 : 1;
    SRenderLevels& l = m_Levels;
    // The presets are 0 on the low end and 1 otherwise, except for three levels: ShadowMapSize is
    // 1 or 3, Clutter 0 or 3, and Shader 0 or 2.
    l.Reflections = l.Ornamental = l.Occlusion = l.Terrain = l.AnimationQuality = l.Anisotropy = l.EdgeSmoothing = c;
    l.ShadowMapSize = m_LowEnd ? 1 : 3;
    l.Clutter = 3 * c;
    l.Shader = 2 * c;

    // Each preset is passed as the fallback, so a key missing from the file keeps it. The presets
    // must therefore be set before these reads.
    l.Reflections = options.GetInt(kDisplaySection, "Reflections", l.Reflections);
    l.Terrain = options.GetInt(kDisplaySection, "Terrain", l.Terrain);
    l.ShadowMapSize = options.GetInt(kDisplaySection, "ShadowMapSize", l.ShadowMapSize);
    l.Occlusion = options.GetInt(kDisplaySection, "Occlusion", l.Occlusion);
    l.Ornamental = options.GetInt(kDisplaySection, "Ornamental", l.Ornamental);
    l.AnimationQuality = options.GetInt(kDisplaySection, "AnimationQuality", l.AnimationQuality);
    l.Anisotropy = options.GetInt(kDisplaySection, "Anisotropy", l.Anisotropy);
    l.EdgeSmoothing = options.GetInt(kDisplaySection, "EdgeSmoothing", l.EdgeSmoothing);
    l.Clutter = options.GetInt(kDisplaySection, "Clutter", l.Clutter);
    l.Shader = options.GetInt(kDisplaySection, "Shader", l.Shader);
    Limit(options);
    return *this;
}

void RenderOptions::Limit(const Tw::IniFile& options) {
    SRenderLevels minimum;
    SRenderLevels maximum;
    m_Limits->GetLevelRange(m_LowEnd, minimum, maximum);
    SRenderLevels& l = m_Levels;
    l.Occlusion = ClampLevel(l.Occlusion, minimum.Occlusion, maximum.Occlusion);
    l.Ornamental = ClampLevel(l.Ornamental, minimum.Ornamental, maximum.Ornamental);
    l.AnimationQuality = ClampLevel(l.AnimationQuality, minimum.AnimationQuality, maximum.AnimationQuality);
    l.Anisotropy = ClampLevel(l.Anisotropy, minimum.Anisotropy, maximum.Anisotropy);
    l.EdgeSmoothing = ClampLevel(l.EdgeSmoothing, minimum.EdgeSmoothing, maximum.EdgeSmoothing);
    l.Clutter = ClampLevel(l.Clutter, minimum.Clutter, maximum.Clutter);
    l.Shader = ClampLevel(l.Shader, minimum.Shader, maximum.Shader);

    // The fallback and the next line cancel out: with no entry in the file, a setting of 1 gives
    // resolution 2 and texture level 1 again. An entry of 1 gives level 2.
    const int32_t textureResolution =
        options.GetInt(kDisplaySection, "TextureResolution", 3 - m_Limits->GetTextureResolutionSetting());
    const int32_t textureLevel = 3 - textureResolution;
    // Taken from the clamped Shader level, so a range that forces it to 0 counts too.
    // AnimationQuality then drops to 0 whatever its own minimum is.
    const bool noShader = l.Shader == 0;
    if (noShader) l.AnimationQuality = 0;
    // The order matters from here on: the shadow limit depends on the clamped terrain level, and
    // the reflection limit on both clamped levels.
    l.Terrain = ClampLevel(l.Terrain, minimum.Terrain, m_Limits->GetTerrainLimit(textureLevel, noShader));
    l.ShadowMapSize = ClampLevel(l.ShadowMapSize, minimum.ShadowMapSize,
                                 m_Limits->GetShadowLimit(textureLevel, l.Terrain, noShader));
    l.Reflections = ClampLevel(l.Reflections, minimum.Reflections,
                               m_Limits->GetReflectionLimit(textureLevel, l.Terrain, l.ShadowMapSize, noShader));
}
