#pragma once
// The map-wide weather effects, rain ("FXRain") and snow ("FXSnow").  Their
// activity follows the graphics-set transitions the render settings signal:
// each graphics set has a status record per effect (start fraction, end
// fraction, on when above 0) that says when in a transition the effect
// starts or stops.  Each owns a view without logic effect and makes its
// display effect on its first update (through the class factory, from the
// display props of the effect type of its name); the display updates it
// every time it updates and renders it in the frame's effects step.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/Effects/Effect.h"
#include "TwLib/Events/Signal.h"

namespace ED {

class CRenderSettings;
struct CGfxSetTransitionStatus;

struct SGlobalEffectStatus {
    float StartFraction = 0.0f;
    float EndFraction = 0.0f;
    float On = 0.0f;
};

// Status records per graphics set; starts with one (0, 0, 0) record.
// Indices above the graphics-set limit (64) are ignored like negative ones.
class CGlobalEffectStatusTable {
public:
    CGlobalEffectStatusTable() : m_Records(1) {}
    // Set 0's record when the index is beyond the table (or negative).
    SGlobalEffectStatus Get(int32_t set) const;
    void Set(int32_t set, const SGlobalEffectStatus& status);
    // Copies set `from` (set 0 when beyond the table) into set `to`;
    // nothing when either is negative.
    void Clone(int32_t to, int32_t from);
    size_t GetSize() const { return m_Records.size(); }

private:
    std::vector<SGlobalEffectStatus> m_Records;
};

// (first turn, last turn): (0, 0) inactive, last -1 open-ended.
using ActiveInterval = std::pair<int32_t, int32_t>;
ActiveInterval ComputeActiveInterval(const CGlobalEffectStatusTable& table, const CGfxSetTransitionStatus& status);

class CGlobalEffect {
public:
    // Listens to the settings' transitions (none without settings).
    CGlobalEffect(std::string effectName, CRenderSettings* settings);
    ~CGlobalEffect();
    CGlobalEffect(const CGlobalEffect&) = delete;
    CGlobalEffect& operator=(const CGlobalEffect&) = delete;

    void OnTransition(const CGfxSetTransitionStatus& status);
    const std::string& GetEffectName() const { return m_EffectName; }
    ActiveInterval GetActiveInterval() const { return m_Active; }
    CGlobalEffectStatusTable& Status() { return m_Status; }

    // The first call makes the display effect; every call updates it.
    void Update(uint32_t turn, float time);
    void Render();
    // Null until made, or when the type has no display effect.
    IEffect* GetEffect() const { return m_Effect.get(); }

private:
    std::string m_EffectName;
    std::unique_ptr<CEffectDisplay> m_View;
    std::unique_ptr<IEffect> m_Effect;
    bool m_Made = false;
    CRenderSettings* m_Settings;
    ActiveInterval m_Active{0, 0};
    CGlobalEffectStatusTable m_Status;
};

class CGlobalEffects {
public:
    // Creates rain, then snow; each display notification creates both anew.
    CGlobalEffects(CRenderSettings* settings, Tw::TSignal1<bool>* notification);
    ~CGlobalEffects();
    CGlobalEffects(const CGlobalEffects&) = delete;
    CGlobalEffects& operator=(const CGlobalEffects&) = delete;

    void OnNotification(bool value);
    void Update(uint32_t turn, float time);
    void Render();
    CGlobalEffect& Rain() { return *m_Rain; }
    CGlobalEffect& Snow() { return *m_Snow; }

private:
    void Create();

    CRenderSettings* m_Settings;
    Tw::TSignal1<bool>* m_Notification;
    std::unique_ptr<CGlobalEffect> m_Rain;
    std::unique_ptr<CGlobalEffect> m_Snow;
};

}  // namespace ED
