/*
 * Combines script limits, user choices and hardware limits into one effective quality record, and
 * works out the hardware limits from a video-memory estimate. The constructor first fills the
 * records with defaults, then derives the limits, then calls Update; later setters change one
 * record and call Update again. The Max functions share one scheme: add up what the other features
 * take, let Budget return what is left, and step down from the highest level the texture width
 * allows until one fits. The skinning limit is a file-level global shared by all objects.
 */
#include "EDisplay/Services/Quality/RenderQualityOptions.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwRwExt/Effects/EffectOptions.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace ED {
namespace {

constexpr int64_t kMB = 0x100000;
// Values follow the order of EQualityOption. The record serves as the starting value, as the upper
// clamp in Update and as the value a toggle switches to, so a change here affects all three.
const SRenderQuality kBest{{2, 1, 2, 4, 2, 2, 4, 2, 4, 2}};
const SRenderQuality kLowest{};
int32_t g_SkinningLimit = 56;

}  // namespace

// Entry i names Values[i] in the member table, so this order has to match the enum.
const char* const kQualityOptionNames[QualityOptionCount] = {
    "Reflections",      "ObjectQuality", "OcclusionEffect", "ShadowMapSize", "TerrainQuality",
    "AnimationQuality", "Anisotropy",    "TwoPassAlpha",    "Clutter",       "Shader"};

void SRenderQuality::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and then shared by all records, which works because it holds
    // offsets, not addresses. The step of 4 is the size of one int32_t value.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        for (int i = 0; i < QualityOptionCount; ++i) {
            Tw::InitMemberDescInt32(b.Next(), static_cast<uint32_t>(TW_MEMBER_OFFSET(SRenderQuality, Values) + 4 * i),
                                    kQualityOptionNames[i], Tw::SerializationFlagOptional);
        }
    });
    table.Serialize(serializer, this);
}

const SRenderQuality& GetBestQuality() { return kBest; }
const SRenderQuality& GetLowestQuality() { return kLowest; }

int32_t GetSkinningLimit() { return g_SkinningLimit; }
void SetSkinningLimit(int32_t limit) { g_SkinningLimit = limit; }

// Options not listed here, ObjectQuality among them, go to the script record when set through
// SetUserOption.
bool IsUserRecordOption(EQualityOption option) {
    return option == QualityOcclusionEffect || option == QualityShadowMapSize || option == QualityTerrainQuality;
}

// Fields whose source is absent keep the defaults of SQualityHardware, for example 256 MB of video
// memory without an engine.
SQualityHardware ReadQualityHardware() {
    SQualityHardware hardware;
    if (Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice()) {
        Platform::Gfx::Caps caps{};
        device->GetDeviceCaps(&caps);
        hardware.PixelShader20 = caps.PixelShaderVersion >= Platform::Gfx::PixelShaderVersion(2, 0);
        hardware.MaxAnisotropy = caps.MaxAnisotropy;
        hardware.MaxTextureWidth = caps.MaxTextureWidth;
    }
    if (TwRw::CEngine* engine = TwRw::GetEngine()) {
        int32_t width = 0;
        int32_t height = 0;
        int32_t depth = 32;
        engine->GetScreenSize(&width, &height, &depth);
        hardware.DisplayDepth = depth;
        hardware.UsableVideoMemory = engine->m_UsableVideoMemory;
        hardware.LocalVideoMemory = engine->m_LocalVideoMemory;
        hardware.ScreenHeight = engine->m_ScreenHeight;
        hardware.BestTextureQuality = engine->m_BestTextureQuality;
    }
    hardware.TextureQuality = TwRw::GetTextureQualityLevel();
    TwRw::CEngine* engine = TwRw::GetEngine();
    // With display globals and an effects object, the mode in force there decides. Otherwise it is
    // derived from PixelShader20, which therefore has to be read from the device first.
    if (GetDisplayGlobals() != nullptr && engine != nullptr && engine->m_Effects != nullptr) {
        hardware.LowShader = engine->m_Effects->m_ForcePS13;
    } else {
        hardware.LowShader = !hardware.PixelShader20 || TwRw::GetForcePS13();
    }
    if (SDisplayGlobals* globals = GetDisplayGlobals()) hardware.ScreenshotMode = globals->ScreenshotMode;
    return hardware;
}

// A screen-dependent base plus a texture share that shrinks as the level number rises. A negative
// quality means the level in use. At height 600 and level 3 this is 6 + 51 = 57 MB; levels above 3
// cost the same as 3.
int64_t EstimateTextureMemory(const SQualityHardware& hardware, int32_t quality) {
    const int64_t base = hardware.ScreenHeight <= 768 ? 6 * kMB : hardware.ScreenHeight <= 960 ? 9 * kMB : 12 * kMB;
    if (quality < 0) quality = hardware.TextureQuality;
    switch (quality) {
        case 0: return base + 267 * kMB;
        case 1: return base + 101 * kMB;
        case 2: return base + 61 * kMB;
        default: return base + 51 * kMB;
    }
}

int64_t EstimateFixedMemory(bool flag) { return flag ? 65536 : 0x1D4000; }

// Level 0 is not free: it still takes 13 MB, or 16 MB in screenshot mode. Values other than 1 and
// 2 count as level 0.
int64_t EstimateTerrainMemory(int32_t n, bool screenshot) {
    if (screenshot) return n == 1 ? 64 * kMB : n == 2 ? 254 * kMB : 16 * kMB;
    return n == 1 ? 49 * kMB : n == 2 ? 194 * kMB : 13 * kMB;
}

// Each level above 1 takes four times the memory of the one below: 1, 4, 16, 64 MB.
int64_t EstimateShadowMapMemory(int32_t n) {
    switch (n) {
        case 0: return 0;
        case 1: return kMB;
        case 2: return 4 * kMB;
        case 3: return 16 * kMB;
        default: return 64 * kMB;
    }
}

int64_t EstimateReflectionMemory(int32_t n) { return static_cast<int64_t>(n) * 2 * kMB; }

// The effectOptions pointer is kept and used by each Update, so what it points to must outlive
// this object. The limits must be computed before Update, which cuts the effective record to
// m_HardwareMax.
CRenderQualityOptions::CRenderQualityOptions(const SQualityHardware& hardware, TwRw::IEffectOptions* effectOptions)
    : m_Hardware(hardware), m_EffectOptions(effectOptions) {
    m_Spare = m_Effective = m_HardwareMin = m_HardwareMax = m_Script = m_User = kBest;
    m_User[QualityOcclusionEffect] = 0;
    m_User[QualityShadowMapSize] = 2;
    ComputeHardwareLimits();
    Update();
}

void CRenderQualityOptions::ComputeHardwareLimits() {
    m_HardwareMin = kLowest;
    m_HardwareMax = kBest;
    if (!m_Hardware.PixelShader20) {
        // This writes the global, so the object constructed last decides the limit.
        SetSkinningLimit(24);
        for (EQualityOption option : {QualityReflections, QualityAnimationQuality, QualityClutter, QualityShader}) {
            m_HardwareMax[option] = 0;
        }
    } else {
        SetSkinningLimit(56);
    }
    const bool budgetFlag = m_Hardware.LowShader || !m_Hardware.PixelShader20;
    // The root is truncated: 16 gives 4, 8 gives 2. A reported 0 would give 0 and is raised to 1.
    const auto anisotropy = static_cast<int32_t>(std::sqrt(static_cast<double>(m_Hardware.MaxAnisotropy)));
    m_HardwareMax[QualityAnisotropy] = std::max(anisotropy, 1);
    if (m_Hardware.DisplayDepth != 32) m_HardwareMax[QualityOcclusionEffect] = 0;
    m_HardwareMax[QualityTerrainQuality] = MaxTerrainQuality(m_Hardware.BestTextureQuality, budgetFlag);
    // Shadow maps and reflections are measured against texture level 3 and terrain level 0, the
    // cheapest companions. Each maximum thus holds for that option by itself, not for all maxima
    // together.
    m_HardwareMax[QualityShadowMapSize] = MaxShadowMapSize(3, 0, budgetFlag);
    m_HardwareMax[QualityReflections] = MaxReflections(3, 0, 0, budgetFlag);
}

void CRenderQualityOptions::SetUserOptions(const SRenderQuality& user) {
    m_User = user;
    Update();
}

void CRenderQualityOptions::SetUserOption(EQualityOption option, int32_t value) {
    if (option < 0 || option >= QualityOptionCount) return;
    SRenderQuality& record = IsUserRecordOption(option) ? m_User : m_Script;
    const int32_t best = kBest[option];
    // The toggle looks at the stored record, not at the effective value, so an option the hardware
    // holds at 0 still flips between 0 and best.
    if (value < 0) {
        value = record[option] == 0 ? best : 0;
    } else if (value > best) {
        value = best;
    }
    record[option] = value;
    Update();
}

// The lower of script and user value wins, and the hardware maximum is applied last so that
// nothing exceeds it. Clamping to the best value is written back to the records, while the
// hardware cut shows only in the effective record. A user anisotropy of 9 is stored as 4 and, with
// a hardware maximum of 2, takes effect as 2.
void CRenderQualityOptions::Update() {
    for (int i = 0; i < QualityOptionCount; ++i) {
        m_Script.Values[i] = std::clamp(m_Script.Values[i], kLowest.Values[i], kBest.Values[i]);
        m_User.Values[i] = std::clamp(m_User.Values[i], kLowest.Values[i], kBest.Values[i]);
        int32_t value = std::min(m_Script.Values[i], m_User.Values[i]);
        value = std::max(value, m_HardwareMin.Values[i]);
        m_Effective.Values[i] = std::min(value, m_HardwareMax.Values[i]);
    }
    if (m_EffectOptions != nullptr) {
        m_EffectOptions->SetOption("RenderReflections", m_Effective[QualityReflections] != 0 ? 1 : 0);
    }
    // Emitted after the records and the effect option are finished, so listeners read the new
    // state. It fires even when no value changed.
    Tw::InvokeSlots0(m_Changed);
}

// Takes the memory already spoken for and returns what is left, at most the local memory. With 128
// MB usable, 64 MB local and 57 MB taken, the remaining 71 MB are cut to 64 MB. An overdrawn
// budget gives 0 rather than a negative number.
int64_t CRenderQualityOptions::Budget(int64_t sum) const {
    if (sum >= m_Hardware.UsableVideoMemory) return 0;
    return std::min(m_Hardware.UsableVideoMemory - sum, m_Hardware.LocalVideoMemory);
}

// A level must cost strictly less than the budget, so an exact match is refused. Level 0 is
// returned without a check, even when its own memory does not fit.
int32_t CRenderQualityOptions::MaxTerrainQuality(int32_t textureQuality, bool flag) const {
    const int64_t budget = Budget(EstimateTextureMemory(m_Hardware, textureQuality) + EstimateFixedMemory(flag));
    int32_t n = m_Hardware.MaxTextureWidth > 2047 ? 2 : m_Hardware.MaxTextureWidth > 1023 ? 1 : 0;
    while (n > 0 && EstimateTerrainMemory(n, m_Hardware.ScreenshotMode) >= budget) --n;
    return n;
}

int32_t CRenderQualityOptions::MaxShadowMapSize(int32_t textureQuality, int32_t terrainQuality, bool flag) const {
    const int64_t budget = Budget(EstimateTextureMemory(m_Hardware, textureQuality) +
                                  EstimateTerrainMemory(terrainQuality, m_Hardware.ScreenshotMode) +
                                  EstimateFixedMemory(flag));
    const uint32_t w = m_Hardware.MaxTextureWidth;
    // Width 2048 starts at level 3. With texture level 3 at height 600, terrain 0 and the flag
    // set, about 70 MB are taken; of 128 MB usable some 58 MB remain, and the 16 MB of level 3
    // fit.
    int32_t n = w > 4095 ? 4 : w > 2047 ? 3 : w >= 1024 ? 2 : 1;
    while (n > 0 && EstimateShadowMapMemory(n) >= budget) --n;
    return n;
}

int32_t CRenderQualityOptions::MaxReflections(int32_t textureQuality, int32_t terrainQuality, int32_t shadowMapSize,
                                              bool flag) const {
    // The low shader mode rules reflections out whatever the memory, which is why the fixed share
    // below can always use false.
    if (flag) return 0;
    const int64_t budget = Budget(EstimateTextureMemory(m_Hardware, textureQuality) +
                                  EstimateTerrainMemory(terrainQuality, m_Hardware.ScreenshotMode) +
                                  EstimateShadowMapMemory(shadowMapSize) + EstimateFixedMemory(false));
    int32_t n = 2;
    while (n > 0 && EstimateReflectionMemory(n) >= budget) --n;
    return n;
}

}  // namespace ED
