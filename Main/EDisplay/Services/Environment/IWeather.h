#pragma once
// ED::IWeather: what the display reads of the weather: the season state,
// rain, snow and ice strengths that fade in and out, wind and the
// scattering coefficients, and the timed runs of environment sequences.

#include <cstdint>

#include "TwRwExt/Utils/RwMembers.h"

namespace ED {

// Season IDs of the type data.
inline constexpr int32_t kSeasonWinter = 1;
inline constexpr int32_t kSeasonSpring = 2;
inline constexpr int32_t kSeasonSummer = 3;
inline constexpr int32_t kSeasonFall = 4;

struct SSeasonState {
    int32_t Current = kSeasonSummer;
    int32_t Next = kSeasonSummer;  // equals Current without a transition
    bool InTransition = false;
    float Progress = 0.0f;
};

class IWeather {
public:
    virtual ~IWeather() = default;
    virtual void Release() = 0;

    // Once per display update with the display time in seconds.
    virtual void UpdateWeather(float time) = 0;

    virtual float GetWindAt(float time) = 0;
    virtual float GetWindScaledAt(float time) = 0;
    virtual float GetWindStrength() = 0;
    // The scattering's particle (beta_P) and air (beta_A) haze per channel.
    virtual TwRw::CRwV3d GetParticleHazeCoefficient() = 0;
    virtual TwRw::CRwV3d GetAirHazeCoefficient() = 0;
    // The sun's scattering colour for the sun light's intensity.
    virtual TwRw::CRwV3d GetSunColor(float intensity) = 0;
    virtual float GetPhaseAsymmetry() = 0;
    virtual float GetDistanceFactor() = 0;
    virtual TwRw::CRwV3d GetScatterLightDirection() = 0;

    virtual bool IsIce() const = 0;
    // 0..1; the snow strength is the squared fade.
    virtual float GetRainStrength() const = 0;
    virtual float GetSnowStrength() const = 0;
    virtual float GetIceStrength() const = 0;
    virtual SSeasonState GetSeasonState() const = 0;

    // The close-up view uses the zones' CloseUp season sets.
    virtual void EnableCloseUpSettings() = 0;
    virtual void DisableCloseUpSettings() = 0;
    virtual bool IsCloseUpSettings() const = 0;

    // Plays an environment sequence from 0 to 1 over `duration` seconds
    // (at least 0.2), starting at the next update.
    virtual void StartSettingsTransition(int32_t sequenceIndex, float duration) = 0;
    // Stops every sequence started that way.
    virtual void StopSettingsTransitions() = 0;
};

}  // namespace ED
