#pragma once
// ED::CRenderSettings and ED::CRenderSettingsEx: the display-wide switches
// that scripts, the editor and the frame change at run time: the render
// flags, the viewing player, far-clip limits, fixed-function fog, the
// sky-box offset, the graphics-set transition the weather drives, and the
// fog and snow parameter tables per graphics set.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Settings/RenderFlags.h"
#include "TwLib/Events/Signal.h"

namespace ED {

struct CGfxSetTransitionStatus {
    int32_t TargetSet = 0;
    int32_t SourceSet = 0;
    int32_t StartTurn = 0;
    int32_t DurationTurns = 0;
    float Progress = 0.0f;
};

struct SSnowStatus {
    float Values[3] = {0.0f, 0.0f, 0.0f};
};

struct SFogParams {
    float First = 0.0f;
    float Second = 0.0f;
    uint32_t Enabled = 1;  // a bool stored in four bytes
    float Red = 0.0f;
    float Green = 0.0f;
    float Blue = 0.0f;
    float Alpha = 1.0f;
    float FogStart = 5000.0f;
    float FogEnd = 15000.0f;
};

// Graphics-set indices from scripts above this are ignored, so a script
// cannot grow the tables without bound.
inline constexpr int32_t kMaxGraphicsSetIndex = 64;
inline constexpr float kDefaultFarClipMax = 1000000.0f;
inline constexpr float kDisplayTurnLength = 0.1f;

class CRenderSettings {
public:
    CRenderSettings();
    virtual ~CRenderSettings();
    CRenderSettings(const CRenderSettings&) = delete;
    CRenderSettings& operator=(const CRenderSettings&) = delete;

    virtual void Release() { delete this; }
    virtual void SetGfxSetTransition(int32_t target, int32_t source, int32_t startTurn, int32_t durationTurns) = 0;
    virtual void UpdateTransition(float time, float elapsed) = 0;

    bool IsFlagSet(uint32_t bit) const;
    void SetFlag(uint32_t bit, bool set);
    // The script rule: above 0 clears the bit (the pass is on), 0 sets it,
    // below 0 toggles it.
    void ApplyScriptFlagValue(uint32_t bit, int32_t value);
    const uint32_t* GetFlagWords() const { return m_Flags; }

    // The reset list; then the viewing-player signal.  Runs at construction
    // and on every display notification.
    virtual void Reset();

    // A new viewing player is told to the viewing-player signal's slots.
    void SetViewingPlayer(uint32_t player);
    void SetFarClipPlaneMinAndMax(float minimum, float maximum);
    void SetFogColor(int32_t red, int32_t green, int32_t blue);
    void SetFogStartAndEnd(float start, float end);

    uint32_t m_ViewingPlayer = 1;
    Tw::CSignal0 m_ViewingPlayerSignal;
    float m_FarClipMin = 0.0f;
    float m_FarClipMax = kDefaultFarClipMax;
    uint32_t m_FogColor = 0;
    float m_FogStart = 5000.0f;
    float m_FogEnd = 15000.0f;
    float m_SkyBoxZOffset = 2000.0f;
    // Buildings blend their dirt into their colour instead of handing it to
    // their effects (kept through resets).
    bool m_ColourDirt = false;
    Tw::TSignal1<const CGfxSetTransitionStatus&> m_TransitionSignal;

protected:
    void ResetBase();

private:
    uint32_t m_Flags[2] = {0, 0};
};

class CRenderSettingsEx final : public CRenderSettings {
public:
    CRenderSettingsEx();

    void SetGfxSetTransition(int32_t target, int32_t source, int32_t startTurn, int32_t durationTurns) override;
    void UpdateTransition(float time, float elapsed) override;
    void Reset() override;

    // Script operations (a negative index, or one above the cap, does
    // nothing).
    void SetFogParams(int32_t index, const SFogParams& params);
    void CloneFogParams(int32_t to, int32_t from);
    void SetSnowStatus(int32_t index, float a, float b, float c);
    void CloneSnowStatus(int32_t to, int32_t from);

    const std::vector<SFogParams>& GetFogTable() const { return m_FogTable; }
    const std::vector<SSnowStatus>& GetSnowTable() const { return m_SnowTable; }
    const CGfxSetTransitionStatus& GetTransitionRequest() const { return m_Request; }

    // Connects a listener to the display's notification signal: each
    // emission resets the settings.
    void ListenTo(Tw::CSignal0& notification);
    void OnNotification() { Reset(); }
    // The display's notification carries a value the settings ignore.
    void OnNotificationValue(bool) { Reset(); }

private:
    CGfxSetTransitionStatus m_Request;
    std::vector<SSnowStatus> m_SnowTable;
    std::vector<SFogParams> m_FogTable;
};

}  // namespace ED
