/*
 * Gives wind values a test can work out by hand: the wind getters compute from the two constructor
 * arguments, and the other getters return zero, false or an empty value. The update, release and
 * transition calls do nothing, so no call changes the object and the order of calls does not
 * matter.
 */
#pragma once
// A weather for the sway tests: a scaled wind that grows by 0.01 a second
// from its start value, and a fixed wind strength; the rest neutral.

#include "EDisplay/Services/Environment/IWeather.h"

namespace EDSwayTest {

class CSwayWeather final : public ED::IWeather {
public:
    CSwayWeather(float scaled, float strength) : m_Scaled(scaled), m_Strength(strength) {}
    void Release() override {}
    void UpdateWeather(float) override {}
    // The time is ignored here: a scaled value of 0.5 gives 10 at whatever moment is asked.
    float GetWindAt(float) override { return m_Scaled * 20.0f; }
    // Starting from 0.5, a time of 10 gives 0.5 + 0.1 = 0.6.
    float GetWindScaledAt(float time) override { return m_Scaled + 0.01f * time; }
    float GetWindStrength() override { return m_Strength; }
    TwRw::CRwV3d GetParticleHazeCoefficient() override { return {}; }
    TwRw::CRwV3d GetAirHazeCoefficient() override { return {}; }
    TwRw::CRwV3d GetSunColor(float) override { return {}; }
    float GetPhaseAsymmetry() override { return 0.0f; }
    float GetDistanceFactor() override { return 0.0f; }
    TwRw::CRwV3d GetScatterLightDirection() override { return {}; }
    bool IsIce() const override { return false; }
    float GetRainStrength() const override { return 0.0f; }
    float GetSnowStrength() const override { return 0.0f; }
    float GetIceStrength() const override { return 0.0f; }
    ED::SSeasonState GetSeasonState() const override { return {}; }
    void EnableCloseUpSettings() override {}
    void DisableCloseUpSettings() override {}
    bool IsCloseUpSettings() const override { return false; }
    void StartSettingsTransition(int32_t, float) override {}
    void StopSettingsTransitions() override {}

private:
    float m_Scaled, m_Strength;
};

}  // namespace EDSwayTest
