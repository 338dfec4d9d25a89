#pragma once
// The render quality options: how much of each optional display feature is
// drawn.  Three sources meet: what the card affords (hardware limits from
// the device and the video memory), what the user chose (the editor's
// display settings and three script setters) and limits set by scripts.
// The effective record E is what the display's parts read; every change
// emits the change signal.

#include <cstdint>

#include "TwLib/Events/Signal.h"

namespace TwRw {
class IEffectOptions;
}

namespace ED {

enum EQualityOption : int32_t {
    QualityReflections = 0,
    QualityObjectQuality,
    QualityOcclusionEffect,
    QualityShadowMapSize,
    QualityTerrainQuality,
    QualityAnimationQuality,
    QualityAnisotropy,
    QualityTwoPassAlpha,
    QualityClutter,
    QualityShader,
    QualityOptionCount,
};

struct SRenderQuality {
    int32_t Values[QualityOptionCount] = {};

    int32_t& operator[](EQualityOption option) { return Values[option]; }
    int32_t operator[](EQualityOption option) const { return Values[option]; }
    bool operator==(const SRenderQuality&) const = default;

    // Member table "Reflections" .. "Shader" (registered; no file uses it).
    void Serialize(class Tw::ISerializer* serializer, uint32_t version);
};

// The member names in record order.
extern const char* const kQualityOptionNames[QualityOptionCount];

const SRenderQuality& GetBestQuality();    // 2, 1, 2, 4, 2, 2, 4, 2, 4, 2
const SRenderQuality& GetLowestQuality();  // all 0

// What the quality limits are computed from: the device, the engine's
// video memory and the display.
struct SQualityHardware {
    bool PixelShader20 = true;
    uint32_t MaxAnisotropy = 16;
    int32_t DisplayDepth = 32;
    int64_t UsableVideoMemory = 256 * 0x100000LL;  // V: local plus at most 32 MB AGP
    int64_t LocalVideoMemory = 256 * 0x100000LL;   // L
    int32_t ScreenHeight = 600;                    // h
    uint32_t MaxTextureWidth = 4096;               // W
    int32_t BestTextureQuality = 0;                // the engine's best level
    int32_t TextureQuality = 0;                    // the level in use
    bool LowShader = false;                        // the pixel-shader 1.3 mode
    bool ScreenshotMode = false;
};

// Reads the device and engine (defaults where no engine runs).
SQualityHardware ReadQualityHardware();

// The skinning limit the model set-up hands to the bone reduction: 24
// without pixel shader 2.0, else 56.
int32_t GetSkinningLimit();
void SetSkinningLimit(int32_t limit);

// The video-memory budget (bytes, 64-bit).
int64_t EstimateTextureMemory(const SQualityHardware& hardware, int32_t quality);
int64_t EstimateFixedMemory(bool flag);
int64_t EstimateTerrainMemory(int32_t n, bool screenshot);
int64_t EstimateShadowMapMemory(int32_t n);
int64_t EstimateReflectionMemory(int32_t n);

class CRenderQualityOptions {
public:
    // effectOptions may be null: then "RenderReflections" is not touched
    // (the temporary objects of the maximum queries).
    CRenderQualityOptions(const SQualityHardware& hardware, TwRw::IEffectOptions* effectOptions);
    CRenderQualityOptions(const CRenderQualityOptions&) = delete;
    CRenderQualityOptions& operator=(const CRenderQualityOptions&) = delete;

    void SetUserOptions(const SRenderQuality& user);
    // A negative value toggles between 0 and the best value; above the best
    // it is cut.  Writes U or S as each option's setter does.
    void SetUserOption(EQualityOption option, int32_t value);
    void Update();

    int32_t MaxTerrainQuality(int32_t textureQuality, bool flag) const;
    int32_t MaxShadowMapSize(int32_t textureQuality, int32_t terrainQuality, bool flag) const;
    int32_t MaxReflections(int32_t textureQuality, int32_t terrainQuality, int32_t shadowMapSize, bool flag) const;

    const SRenderQuality& GetEffective() const { return m_Effective; }
    int32_t Get(EQualityOption option) const { return m_Effective[option]; }
    const SRenderQuality& GetHardwareMin() const { return m_HardwareMin; }
    const SRenderQuality& GetHardwareMax() const { return m_HardwareMax; }
    const SRenderQuality& GetScriptLimits() const { return m_Script; }
    const SRenderQuality& GetUser() const { return m_User; }
    const SQualityHardware& GetHardware() const { return m_Hardware; }

    Tw::CSignal0 m_Changed;

private:
    int64_t Budget(int64_t sum) const;
    void ComputeHardwareLimits();

    SQualityHardware m_Hardware;
    TwRw::IEffectOptions* m_EffectOptions;
    SRenderQuality m_Spare;
    SRenderQuality m_Effective;
    SRenderQuality m_HardwareMin;
    SRenderQuality m_HardwareMax;
    SRenderQuality m_Script;
    SRenderQuality m_User;
};

// Whether the option's setter writes the user record (else the script
// limits).
bool IsUserRecordOption(EQualityOption option);

}  // namespace ED
