#pragma once
// ED::CWeather: turns the logic's seasons and weather into what the display
// needs: fading rain, snow and ice strengths, the season blend of the
// environment settings (two layers fed with the climate zone's season
// sets), wind, the scattering coefficients and timed sequence runs.  The
// weather override, when active, stands in for the logic.

#include <cstdint>
#include <deque>

#include "EDisplay/Services/Environment/IWeather.h"

namespace EGL {
class ISeasonsDisplay;
}

namespace ED {

class CClimateZoneMgr;
class CDisplayProps;
class CEnvironmentSettingsMgr;
class CSeasonEnvironmentSettings;

// Seconds of display time per logic turn.
inline constexpr float kWeatherSecondsPerTurn = 0.1f;
// Seconds since an event that never happened.
inline constexpr float kWeatherNeverSeconds = 1000000.0f;

// The fade of a weather event switched on `on` and off `off` seconds ago:
// fading in over `inTime`, then, once off, held for `delay` and faded out
// over `outTime`.
float WeatherFade(float on, float off, float inTime, float outTime, float delay);

class CWeather final : public IWeather {
public:
    // `seasons` is the logic's (may be null: no weather, Summer).  Resolves
    // the named values on first use and resets the override to inactive.
    CWeather(CEnvironmentSettingsMgr& settings, const CClimateZoneMgr& zones, const CDisplayProps& props,
             const EGL::ISeasonsDisplay* seasons);
    ~CWeather() override;
    CWeather(const CWeather&) = delete;
    CWeather& operator=(const CWeather&) = delete;

    void SetSeasonsDisplay(const EGL::ISeasonsDisplay* seasons) { m_Seasons = seasons; }

    void Release() override { delete this; }
    void UpdateWeather(float time) override;

    float GetWindAt(float time) override;
    float GetWindScaledAt(float time) override { return GetWindAt(time) / 20.0f; }
    float GetWindStrength() override;
    TwRw::CRwV3d GetParticleHazeCoefficient() override;
    TwRw::CRwV3d GetAirHazeCoefficient() override;
    TwRw::CRwV3d GetSunColor(float intensity) override;
    float GetPhaseAsymmetry() override;
    float GetDistanceFactor() override;
    TwRw::CRwV3d GetScatterLightDirection() override;

    bool IsIce() const override;
    float GetRainStrength() const override;
    float GetSnowStrength() const override;
    float GetIceStrength() const override;
    SSeasonState GetSeasonState() const override;

    void EnableCloseUpSettings() override { m_CloseUp = true; }
    void DisableCloseUpSettings() override { m_CloseUp = false; }
    bool IsCloseUpSettings() const override { return m_CloseUp; }

    void StartSettingsTransition(int32_t sequenceIndex, float duration) override;
    void StopSettingsTransitions() override;
    size_t GetTransitionCount() const { return m_Transitions.size(); }

private:
    struct STransition {
        int32_t Handle = 0;  // 0 until started
        int32_t SequenceIndex = 0;
        float StartTime = 0.0f;
        float Duration = 0.0f;
    };

    const CSeasonEnvironmentSettings& SeasonSets(int32_t season) const;
    void AdvanceTransitions(float time);

    CEnvironmentSettingsMgr& m_Settings;
    const CClimateZoneMgr& m_Zones;
    const CDisplayProps& m_Props;
    const EGL::ISeasonsDisplay* m_Seasons;
    bool m_Rain = false;
    bool m_Snow = false;
    bool m_Ice = false;
    float m_SinceRainOn = kWeatherNeverSeconds;
    float m_SinceRainOff = kWeatherNeverSeconds;
    float m_SinceSnowOn = kWeatherNeverSeconds;
    float m_SinceSnowOff = kWeatherNeverSeconds;
    float m_SinceIceOn = kWeatherNeverSeconds;
    float m_SinceIceOff = kWeatherNeverSeconds;
    bool m_CloseUp = false;
    std::deque<STransition> m_Transitions;
};

// Clears the process-wide weather state for a test: the named-value IDs,
// the sequence handle counter, the override and the season visibility switch.
void ResetWeatherForTests();

}  // namespace ED
