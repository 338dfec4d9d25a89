/*
 * Turns the game logic's season and precipitation state, or the weather override, into blended
 * environment settings and fade strengths. UpdateWeather has to run first in each display step: it
 * stores the current time in the override record, refreshes the seconds since each weather event,
 * feeds settings layers 0 and 1, and then advances the timed sequences. The strength and season
 * getters compute their results on demand from those stored times, while the wind, haze and sun
 * getters read the effective settings that the layers feed. The override record and the resolved
 * value IDs are process-wide, so every CWeather shares them.
 */
#include "EDisplay/Services/Environment/Weather.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {
namespace {

constexpr double kPiDouble = 3.14159265358979323846;

// The named values the weather reads, resolved once per process.
struct SWeatherValueIDs {
    bool Resolved = false;
    uint32_t WindStrength = 0;
    uint32_t ParticleHaze = 0;
    uint32_t AirHaze = 0;
    uint32_t SunIntensity = 0;
    uint32_t DistanceFactor = 0;
    uint32_t ScatterLightDirection = 0;
    uint32_t HenyeyGreenstein = 0;
};

// Filled by the first CWeather constructor and shared by later ones. The getters below pass these
// IDs on unchecked, so they rely on a constructor having run since the last reset.
SWeatherValueIDs g_IDs;

void ResolveValueIDs() {
    if (g_IDs.Resolved) return;
    Tw::CIDManager& names = GetEnvironmentSettingNames();
    g_IDs.WindStrength = names.RegisterID("WindStrength");
    g_IDs.ParticleHaze = names.RegisterID("ParticleHaze");
    g_IDs.AirHaze = names.RegisterID("AirHaze");
    g_IDs.SunIntensity = names.RegisterID("SunIntensity");
    g_IDs.DistanceFactor = names.RegisterID("DistanceFactor");
    g_IDs.ScatterLightDirection = names.RegisterID("ScatterLightDirection");
    g_IDs.HenyeyGreenstein = names.RegisterID("HenyeyGreenstein");
    g_IDs.Resolved = true;
}

// The comparison is written so that NaN falls through to 0.
float Clamp01(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// Converts a logic turn to display seconds ago: at time 12, turn 100 lies at 10 s, so the result
// is 2. A turn ahead of the display time counts as just happened (0), and an event that never took
// place gets the large "never" value.
float SecondsSince(float time, int32_t turn) {
    if (turn == EGL::ISeasonsDisplay::NeverTurn) return kWeatherNeverSeconds;
    return std::max(0.0f, time - static_cast<float>(turn) * kWeatherSecondsPerTurn);
}

// The fade of one kind of weather: from the override's on and off times
// while it is active, else from the seconds since the logic's events.
float WeatherKindFade(float overrideOn, float overrideOff, float sinceOn, float sinceOff, float inTime,
                      float outTime, float delay) {
    // Event times are measured against CurrentTime, which UpdateWeather stores, so the override's
    // fades move on with the updates.
    const SWeatherOverride& o = GetWeatherOverride();
    if (o.Active) return WeatherFade(o.CurrentTime - overrideOn, o.CurrentTime - overrideOff, inTime, outTime, delay);
    return WeatherFade(sinceOn, sinceOff, inTime, outTime, delay);
}

}  // namespace

// Both times are ages, so off > on means the last start is newer than the last stop and the
// weather is on. With inTime 10, on 4 and off 50 give 0.4. With delay 5 and outTime 10, a stop 8 s
// ago gives 1 - 3 / 10 = 0.7, and 15 s ago gives 0. Equal ages count as off. The >= tests come
// before the divisions, so a zero inTime or outTime switches at once instead of dividing by zero.
// A negative `on` gives a negative result, which is why UpdateWeather clamps.
float WeatherFade(float on, float off, float inTime, float outTime, float delay) {
    if (off > on) return on >= inTime ? 1.0f : on / inTime;
    if (off >= outTime + delay) return 0.0f;
    if (off > delay) return 1.0f - (off - delay) / outTime;
    return 1.0f;
}

// Settings, zones and props are kept as references and the seasons as a plain pointer. None is
// owned, so all must outlive this object.
CWeather::CWeather(CEnvironmentSettingsMgr& settings, const CClimateZoneMgr& zones, const CDisplayProps& props,
                   const EGL::ISeasonsDisplay* seasons)
    : m_Settings(settings), m_Zones(zones), m_Props(props), m_Seasons(seasons) {
    ResolveValueIDs();
    GetWeatherOverride().Active = false;
}

CWeather::~CWeather() = default;

// Picks the close-up or the standard sets of the climate season. UpdateWeather is what reads them,
// so switching close-up mode takes effect at the next update.
const CSeasonEnvironmentSettings& CWeather::SeasonSets(int32_t season) const {
    const CClimateSeason& record = m_Zones.GetSeasonSettings(static_cast<uint32_t>(season));
    return m_CloseUp ? record.CloseUp : record.Standard;
}

void CWeather::UpdateWeather(float time) {
    SWeatherOverride& override = GetWeatherOverride();
    // Stored even while the override is inactive, because GetSeasonState also measures the logic's
    // own season progress against it.
    override.CurrentTime = time;

    if (override.Active) {
        m_Rain = override.Rain;
        m_Snow = override.Snow;
        m_Ice = override.Ice;
    } else if (m_Seasons != nullptr) {
        const int32_t kind = m_Seasons->GetPrecipitationState();
        m_Rain = kind == 1;
        m_Snow = kind == 2;
        m_Ice = m_Seasons->IsWaterFrozen();
    } else {
        m_Rain = m_Snow = m_Ice = false;
    }

    // Without a logic these values stand: the same season twice and an empty turn range, which
    // leads to the steady branch below.
    int32_t s1 = kSeasonSummer;
    int32_t s2 = kSeasonSummer;
    int32_t startTurn = 0;
    int32_t endTurn = 0;
    // The logic's times are refreshed even while the override is active, so the fades are up to
    // date as soon as the override is switched off.
    if (m_Seasons != nullptr) {
        s1 = m_Seasons->GetSeasonOfMonth(m_Seasons->GetMonth());
        s2 = m_Seasons->GetSeasonOfMonth(m_Seasons->GetNextMonth());
        startTurn = m_Seasons->GetSeasonTransitionStartTurn();
        endTurn = m_Seasons->GetSeasonTransitionEndTurn();
        m_SinceRainOn = SecondsSince(time, m_Seasons->GetLastRainStartTurn());
        m_SinceRainOff = SecondsSince(time, m_Seasons->GetRainStopTurn());
        m_SinceSnowOn = SecondsSince(time, m_Seasons->GetLastSnowStartTurn());
        m_SinceSnowOff = SecondsSince(time, m_Seasons->GetSnowStopTurn());
        m_SinceIceOn = SecondsSince(time, m_Seasons->GetLastIceFreezeTurn());
        m_SinceIceOff = SecondsSince(time, m_Seasons->GetLastIceThawTurn());
    } else {
        // Equal on and off ages make WeatherFade take its "off" path, so with ordinary fade times
        // nothing is falling or frozen.
        m_SinceRainOn = m_SinceRainOff = m_SinceSnowOn = m_SinceSnowOff = kWeatherNeverSeconds;
        m_SinceIceOn = m_SinceIceOff = kWeatherNeverSeconds;
    }

    const float wetTime = m_Zones.GetRainTransitionTime();
    // The stronger of rain and snow counts, so the wetness does not drop to zero when one takes
    // over from the other. Both fade in and out over the same zone time, with no delay.
    const float wet = std::max(Clamp01(WeatherFade(m_SinceRainOn, m_SinceRainOff, wetTime, wetTime, 0.0f)),
                               Clamp01(WeatherFade(m_SinceSnowOn, m_SinceSnowOff, wetTime, wetTime, 0.0f)));

    // The turns are subtracted in 64 bits because the difference of two int32 values can overflow.
    const float length = kWeatherSecondsPerTurn * static_cast<float>(static_cast<int64_t>(endTurn) - startTurn);
    if (s1 != s2 && startTurn < endTurn && length > 0.0f) {
        // With turns 100 to 300 the change starts at 10 s and lasts 20 s, so at time 15 the
        // progress is 0.25. The clamp holds it at 0 before the start and at 1 after the end.
        const float progress = Clamp01((time - kWeatherSecondsPerTurn * static_cast<float>(startTurn)) / length);
        m_Settings.SetLayer(0, SeasonSets(s1).DefaultIndex, SeasonSets(s2).DefaultIndex, progress);
        m_Settings.SetLayer(1, SeasonSets(s1).RainIndex, SeasonSets(s2).RainIndex, wet);
    } else {
        // With no season change both ends of each layer name the same set, so the blend weight
        // cannot bring in another season.
        m_Settings.SetLayer(0, SeasonSets(s1).DefaultIndex, SeasonSets(s1).DefaultIndex, 0.0f);
        m_Settings.SetLayer(1, SeasonSets(s1).RainIndex, SeasonSets(s1).RainIndex, wet);
    }

    // Runs after the logic's layers were set, so during an override transition these calls are the
    // last ones for both layers. Progress and seasons then come from the override, and the wetness
    // from its own on and off times.
    if (override.Active) {
        const SSeasonState state = override.GetSeasonState();
        if (state.InTransition) {
            const float overrideWet =
                std::max(WeatherFade(time - override.RainOnTime, time - override.RainOffTime, wetTime, wetTime, 0.0f),
                         WeatherFade(time - override.SnowOnTime, time - override.SnowOffTime, wetTime, wetTime, 0.0f));
            m_Settings.SetLayer(0, SeasonSets(state.Current).DefaultIndex, SeasonSets(state.Next).DefaultIndex,
                                state.Progress);
            m_Settings.SetLayer(1, SeasonSets(state.Current).RainIndex, SeasonSets(state.Next).RainIndex, overrideWet);
        }
    }

    AdvanceTransitions(time);
}

// Starts queued sequences, moves running ones along and drops finished ones. A record with Handle
// 0 at the end of the loop is swept out, which covers finished records, a sequence index of 0 and
// a start that returned no handle.
void CWeather::AdvanceTransitions(float time) {
    for (STransition& record : m_Transitions) {
        if (record.SequenceIndex == 0) continue;
        if (record.Handle == 0) {
            record.Handle = m_Settings.StartSequence(record.SequenceIndex);
            // The clock starts at this update and not when the transition was requested, so a new
            // sequence begins at fraction 0.
            record.StartTime = time;
        }
        // Fraction of the run: started at 10 with duration 4, time 11 gives 0.25.
        // StartSettingsTransition raises short durations to 0.2, which keeps a zero out of the
        // division.
        const float f = (time - record.StartTime) / record.Duration;
        // Reached when the display time steps back before the start; the sequence is then held at
        // its beginning.
        if (f < 0.0f) {
            m_Settings.SetSequenceTime(record.Handle, 0.0f);
        } else if (f < 1.0f) {
            m_Settings.SetSequenceTime(record.Handle, f);
        } else {
            m_Settings.StopSequence(record.Handle);
            // Clears the handle to mark the record for removal. Erasing it here would invalidate
            // the iterators of the running loop.
            record = STransition();
        }
    }
    m_Transitions.erase(std::remove_if(m_Transitions.begin(), m_Transitions.end(),
                                       [](const STransition& record) { return record.Handle == 0; }),
                        m_Transitions.end());
}

// Just queues the run. The sequence itself starts in the next UpdateWeather, though
// GetTransitionCount includes it at once.
void CWeather::StartSettingsTransition(int32_t sequenceIndex, float duration) {
    STransition record;
    record.SequenceIndex = sequenceIndex;
    record.Duration = std::max(duration, 0.2f);
    m_Transitions.push_back(record);
}

// Records still waiting for their first update have no handle, so there is nothing to stop for
// them and they are simply dropped.
void CWeather::StopSettingsTransitions() {
    for (const STransition& record : m_Transitions)
        if (record.Handle != 0 && record.SequenceIndex != 0) m_Settings.StopSequence(record.Handle);
    m_Transitions.clear();
}

float CWeather::GetWindStrength() {
    return m_Settings.GetEffectiveEnvironmentSettings().FindFloatByID(g_IDs.WindStrength);
}

// The outer sine lies in -1..1, so for a positive strength w the wind swings between 9.5 * w and
// 19.5 * w, and strength 0 gives no wind. GetWindScaledAt divides by 20, which keeps it below 1
// for strengths up to 1.
float CWeather::GetWindAt(float time) {
    const float w = GetWindStrength();
    return (std::sin(std::sin(time) * w + std::cos(2.0f * time + 0.2f)) + 0.9f) * 5.0f * w + 10.0f * w;
}

// The three components share one factor c, linear in the haze setting, and differ by their
// constants. c crosses zero at haze 0.651 / 0.6544, about 0.995, and is negative below that. The
// work is done in double and narrowed at the end.
TwRw::CRwV3d CWeather::GetParticleHazeCoefficient() {
    const double haze = m_Settings.GetEffectiveEnvironmentSettings().FindFloatByID(g_IDs.ParticleHaze);
    const double c = (haze * 0.6544 - 0.651) * 1e-16 * 0.434 * kPiDouble;
    return TwRw::CRwV3d{static_cast<float>(c * 979415.0 * 979415.0 * 0.68455),
                        static_cast<float>(c * 1043639.0 * 1043639.0 * 0.681771),
                        static_cast<float>(c * 1340252.125 * 1340252.125 * 0.6691485)};
}

// Grows in proportion to the haze setting and is the same for all three components: haze 0 gives 0
// and haze 1 gives about 2.44e-5.
TwRw::CRwV3d CWeather::GetAirHazeCoefficient() {
    const double haze = m_Settings.GetEffectiveEnvironmentSettings().FindFloatByID(g_IDs.AirHaze);
    const double k = haze * 6.105 / 5.755;
    const double n = 0.0006001896 * 0.0006001896 * kPiDouble * kPiDouble * kPiDouble * 8.0;
    const double wavelength4 = std::pow(4.75e-7, 4.0);
    const float value = static_cast<float>(n / (wavelength4 * 7.635e25) * k);
    return TwRw::CRwV3d{value, value, value};
}

TwRw::CRwV3d CWeather::GetSunColor(float intensity) {
    const TwRw::CRwV3d sun = m_Settings.GetEffectiveEnvironmentSettings().FindVectorByID(g_IDs.SunIntensity);
    // Because of the half, an intensity of 2 returns the SunIntensity setting unchanged.
    const float scale = intensity * 0.5f;
    return TwRw::CRwV3d{sun.x * scale, sun.y * scale, sun.z * scale};
}

// The sign is flipped on the way out: a setting of 0.8 is returned as -0.8.
float CWeather::GetPhaseAsymmetry() {
    return -m_Settings.GetEffectiveEnvironmentSettings().FindFloatByID(g_IDs.HenyeyGreenstein);
}

float CWeather::GetDistanceFactor() {
    return m_Settings.GetEffectiveEnvironmentSettings().FindFloatByID(g_IDs.DistanceFactor);
}

TwRw::CRwV3d CWeather::GetScatterLightDirection() {
    return m_Settings.GetEffectiveEnvironmentSettings().FindVectorByID(g_IDs.ScatterLightDirection);
}

// Reads the override directly, so a change to its ice flag shows before the next UpdateWeather
// copies it to m_Ice.
bool CWeather::IsIce() const {
    const SWeatherOverride& override = GetWeatherOverride();
    return override.Active ? override.Ice : m_Ice;
}

// The override supplies its own on and off times here but shares the fade durations from the
// display properties. The fade is returned as it is, not squared as for snow.
float CWeather::GetRainStrength() const {
    const SWeatherOverride& o = GetWeatherOverride();
    return WeatherKindFade(o.RainOnTime, o.RainOffTime, m_SinceRainOn, m_SinceRainOff, m_Props.WetTransitionTime,
                           m_Props.DryTime, m_Props.DryDelay);
}

float CWeather::GetSnowStrength() const {
    // WeatherKindFade tests the override again and ignores the other pair of times, so zeros are
    // passed for the unused pair.
    const SWeatherOverride& o = GetWeatherOverride();
    // The override brings its own snow times.
    const float fade =
        o.Active ? WeatherKindFade(o.SnowOnTime, o.SnowOffTime, 0.0f, 0.0f, o.SnowTransitionTime, o.SnowThawTime,
                                   o.SnowDelay)
                 : WeatherKindFade(0.0f, 0.0f, m_SinceSnowOn, m_SinceSnowOff, m_Props.SnowTransitionTime,
                                   m_Props.SnowThawTime, m_Props.SnowThawDelay);
    // Squaring keeps 0 and 1 but makes thin snow weaker: a fade of 0.5 gives 0.25.
    return fade * fade;
}

float CWeather::GetIceStrength() const {
    const SWeatherOverride& o = GetWeatherOverride();
    return WeatherKindFade(o.IceOnTime, o.IceOffTime, m_SinceIceOn, m_SinceIceOff, m_Props.IceTransitionTime,
                           m_Props.IceThawTime, m_Props.IceThawDelay);
}

// The override answers first. Otherwise the state comes from the logic, and without a logic it is
// a default SSeasonState.
SSeasonState CWeather::GetSeasonState() const {
    const SWeatherOverride& o = GetWeatherOverride();
    if (o.Active) return o.GetSeasonState();
    SSeasonState state;
    if (m_Seasons == nullptr) return state;
    state.Current = m_Seasons->GetSeasonOfMonth(m_Seasons->GetMonth());
    // Outside a transition Next equals Current, so callers that look at Next alone still get a
    // real season.
    state.Next = state.Current;
    const int32_t start = m_Seasons->GetSeasonTransitionStartTurn();
    const int32_t end = m_Seasons->GetSeasonTransitionEndTurn();
    if (start < end) {
        state.InTransition = true;
        state.Next = m_Seasons->GetSeasonOfMonth(m_Seasons->GetNextMonth());
        const float length = kWeatherSecondsPerTurn * static_cast<float>(static_cast<int64_t>(end) - start);
        // With turns 50 to 150 the change starts at 5 s and lasts 10 s, so a CurrentTime of 7.5
        // gives 0.25.
        state.Progress =
            length > 0.0f ? (o.CurrentTime - kWeatherSecondsPerTurn * static_cast<float>(start)) / length : 0.0f;
    }
    return state;
}

// Clearing the IDs leaves an existing CWeather reading its settings by ID 0, so a test should
// construct a new one after this call.
void ResetWeatherForTests() {
    g_IDs = SWeatherValueIDs();
    ResetEnvironmentSequenceHandlesForTests();
    ResetWeatherOverride();
    ResetSeasonVisibilityForTests();
}

}  // namespace ED
