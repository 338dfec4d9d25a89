#pragma once
// The display's answer to the editor's render options: the quality
// options' hardware ranges and budget limits for a given card, so the
// editor builds its render options from "Options.ini" once the engine has
// started.

#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "MapEditor/Settings/RenderOptions.h"

class CDisplayRenderLimits final : public IRenderLimits {
public:
    // The card as the engine reports it (ED::ReadQualityHardware after the
    // engine's start).
    explicit CDisplayRenderLimits(const ED::SQualityHardware& hardware) : m_Hardware(hardware) {}

    bool IsPixelShaderBelow2() const override { return !m_Hardware.PixelShader20; }
    void GetLevelRange(bool lowEnd, SRenderLevels& minimum, SRenderLevels& maximum) const override;
    int32_t GetTextureResolutionSetting() const override { return m_Hardware.BestTextureQuality; }
    int32_t GetTerrainLimit(int32_t textureLevel, bool noShader) const override;
    int32_t GetShadowLimit(int32_t textureLevel, int32_t terrain, bool noShader) const override;
    int32_t GetReflectionLimit(int32_t textureLevel, int32_t terrain, int32_t shadowMapSize,
                               bool noShader) const override;

private:
    ED::SQualityHardware m_Hardware;
};

// The editor's levels as a quality record (same order, the edge smoothing
// being the two-pass alpha) and back.
ED::SRenderQuality ToRenderQuality(const SRenderLevels& levels);
SRenderLevels ToRenderLevels(const ED::SRenderQuality& quality);
