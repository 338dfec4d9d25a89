/*
 * Derives light colours, directions and shading from the effective environment set, and edits the
 * explicit set through slider functions. A CLightSource compares the set's direction with its
 * cached one on each geometry query and rebuilds its frame when they differ, so no separate update
 * call is needed. CLighting adds the diffuse part of its sources to a sky and ground ambient. The
 * slider functions convert between stored vectors or byte colours and plain floats; their edits
 * reach the lights while the manager uses the explicit settings.
 */
#include "EDisplay/Services/Environment/Lighting.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"

namespace ED {

namespace {

constexpr float kPi = 3.14159265358979f;

// A zero vector comes back as zero instead of dividing by zero. CLightSource::Update then turns it
// into straight down.
TwRw::CRwV3d Normalised(const TwRw::CRwV3d& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f) {
        return {};
    }
    return {v.x / length, v.y / length, v.z / length};
}

// Positive angles turn x towards y: (1, 0, 0) by a quarter turn gives (0, 1, 0).
TwRw::CRwV3d RotatedAboutZ(const TwRw::CRwV3d& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

CLightColor ColorOf(const TwRw::CRwRGBA& c) {
    return {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f};
}

CLightColor EffectiveColor(CEnvironmentSettingsMgr& settings, const char* name) {
    return ColorOf(settings.GetEffectiveEnvironmentSettings().FindColorByID(FindEnvironmentSettingID(name)));
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp holds 1.0, which reaches
// 255.5, at 255.
uint8_t ChannelByte(float value) {
    return static_cast<uint8_t>(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
}

const char* DirectionName(ELightDialogLight light) {
    return light == ELightDialogLight::Sun ? "LightDirection" : "ShadowLightDirection";
}

}  // namespace

// The names are resolved to IDs once here, so the getters look values up by ID.
CLightSource::CLightSource(CEnvironmentSettingsMgr& settings, ELightKind kind) : m_Settings(&settings) {
    const bool sun = kind == ELightKind::Sun;
    m_ColorID = FindEnvironmentSettingID(sun ? "LightColor" : "ShadowLightColor");
    m_DirectionID = FindEnvironmentSettingID(sun ? "LightDirection" : "ShadowLightDirection");
    m_IntensityID = FindEnvironmentSettingID(sun ? "LightIntensity" : "ShadowLightIntensity");
}

CLightColor CLightSource::GetColor() const {
    return ColorOf(m_Settings->GetEffectiveEnvironmentSettings().FindColorByID(m_ColorID));
}

float CLightSource::GetIntensity() const {
    return m_Settings->GetEffectiveEnvironmentSettings().FindFloatByID(m_IntensityID);
}

void CLightSource::Update() {
    const TwRw::CRwV3d direction = m_Settings->GetEffectiveEnvironmentSettings().FindVectorByID(m_DirectionID);
    // Compares the raw direction, before it is normalised or bent downwards. The m_Rebuilds test
    // makes the first call build a frame even if the direction equals the cached vector's initial
    // value.
    if (m_Rebuilds != 0 && direction.x == m_CachedDirection.x && direction.y == m_CachedDirection.y &&
        direction.z == m_CachedDirection.z) {
        return;
    }
    ++m_Rebuilds;
    m_CachedDirection = direction;
    TwRw::CRwV3d q = Normalised(direction);
    // A horizontal or rising direction keeps its compass bearing and is tilted down: (1, 0, 0)
    // becomes (1, 0, -1) and then about (0.707, 0, -0.707). From here on q.z is negative.
    if (q.z >= 0.0f) {
        q.z = -1.0f;  // the light always points down
        q = Normalised(q);
    }
    SLightFrame frame;
    // Close to vertical the bearing is ill-defined and the division by planar below would lose its
    // footing, so a fixed frame with heading 0 is used.
    if (q.z < -0.999f) {
        frame.Right = {1.0f, 0.0f, 0.0f};
        frame.Up = {0.0f, 1.0f, 0.0f};
        frame.At = {0.0f, 0.0f, -1.0f};
        m_Heading = 0.0f;
    } else {
        // Builds the frame as if the light travelled towards +y, with three unit axes at right
        // angles, and then turns it about z to the real bearing.
        const float horizontal = std::sqrt(std::max(0.0f, 1.0f - q.z * q.z));
        frame.At = {0.0f, horizontal, q.z};
        frame.Right = {-1.0f, 0.0f, 0.0f};
        frame.Up = {0.0f, q.z, -horizontal};
        const float planar = std::sqrt(q.x * q.x + q.y * q.y);
        const float b = q.x / planar, c = q.y / planar;
        float s;
        // Finds s with -sin(s) = b and cos(s) = c, the angle that turns +y onto the bearing (b,
        // c). The two outer cases also catch a b that rounding pushed past 1, where asin would
        // give NaN.
        if (b <= -1.0f) {
            s = kPi / 2.0f;
        } else if (b >= 1.0f) {
            s = 4.712389f;
        } else {
            const float h = std::asin(b);
            // asin covers half a circle, so the sign of c picks the other half. For b = 0.6 and c
            // = -0.8, h is 0.6435 and s is 3.785. The remaining cases keep s between 0 and a full
            // turn.
            if (c < 0.0f) {
                s = kPi + h;
            } else if (h > 0.0f) {
                s = 2.0f * kPi - h;
            } else {
                s = -h;
            }
        }
        frame.Right = RotatedAboutZ(frame.Right, s);
        frame.Up = RotatedAboutZ(frame.Up, s);
        frame.At = RotatedAboutZ(frame.At, s);
        m_Heading = s;
    }
    m_Frame = frame;
    // The sine of the light's elevation: 1 for straight down, near 0 for a grazing light.
    m_ElevationFactor = -q.z;
}

TwRw::CRwV3d CLightSource::GetDirection() {
    Update();
    return m_Frame.At;
}

float CLightSource::GetElevationFactor() {
    Update();
    return m_ElevationFactor;
}

float CLightSource::GetHeading() {
    Update();
    return m_Heading;
}

const SLightFrame& CLightSource::GetLightFrame() {
    Update();
    return m_Frame;
}

// Adds to rgb without an upper limit. The direction points away from the light, hence the minus:
// direction (0, 0, -1), normal (0, 0, 1) and intensity 2 give x = 2. Surfaces facing away get
// nothing.
void CLightSource::AddDiffuse(float rgb[3], const TwRw::CRwV3d& normal) {
    const TwRw::CRwV3d d = GetDirection();
    const float x = -(GetIntensity() * (d.x * normal.x + d.y * normal.y + d.z * normal.z));
    if (x > 0.0f) {
        const CLightColor color = GetColor();
        for (int i = 0; i < 3; ++i) {
            rgb[i] += x * color[i];
        }
    }
}

CLighting::CLighting(CEnvironmentSettingsMgr& settings)
    : m_Settings(settings),
      m_Lights{CLightSource(settings, ELightKind::Sun), CLightSource(settings, ELightKind::Sun),
               CLightSource(settings, ELightKind::Shadow)} {}

CLightColor CLighting::GetSkyColor() const { return EffectiveColor(m_Settings, "SkyColor"); }

CLightColor CLighting::GetGroundColor() const { return EffectiveColor(m_Settings, "GroundColor"); }

// Blends by the normal's z, which must lie in -1..1: 1 gives pure sky, -1 pure ground, and 0
// halfway, so ground 0.2 and sky 0.6 give 0.4.
CLightColor CLighting::GetAmbient(const TwRw::CRwV3d& normal) const {
    const CLightColor sky = GetSkyColor(), ground = GetGroundColor();
    const float t = normal.z * 0.5f + 0.5f;
    CLightColor result{};
    for (int i = 0; i < 3; ++i) {
        result[i] = ground[i] + (sky[i] - ground[i]) * t;
    }
    result[3] = 1.0f;
    return result;
}

// Sums the ambient and the sources at 0 and 1, which both read the sun's settings. The shadow
// source at 2 is not added.
CLightColor CLighting::ComputeLighting(const TwRw::CRwV3d& normal) {
    CLightColor result = GetAmbient(normal);
    m_Lights[0].AddDiffuse(result.data(), normal);
    m_Lights[1].AddDiffuse(result.data(), normal);
    result[3] = 1.0f;
    return result;
}

// The components are negated because the angle points towards the light, against the travel
// direction. The result lies in -pi..pi, as the azimuth sliders expect.
float LightAzimuth(const TwRw::CRwV3d& direction) { return std::atan2(-direction.y, -direction.x); }

// Direction (-1, 0, -1) gives atan(1) = 0.785. Without a horizontal part the result is a quarter
// turn, which avoids the division by zero.
float LightElevation(const TwRw::CRwV3d& direction) {
    const float planar = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    return planar > 1e-8f ? std::atan(-direction.z / planar) : 1.5707964f;
}

// Inverse of LightAzimuth and LightElevation. The result has unit length, so editing an angle
// drops the stored vector's former length.
TwRw::CRwV3d LightDirectionFromAngles(float elevation, float azimuth) {
    return {-std::cos(elevation) * std::cos(azimuth), -std::cos(elevation) * std::sin(azimuth),
            -std::sin(elevation)};
}

// Sliders have 201 positions: position 50 in the range 0 to 15 gives 3.75.
float SliderPositionToValue(int position, float minimum, float maximum) {
    return minimum + (maximum - minimum) * static_cast<float>(std::clamp(position, 0, 200)) / 200.0f;
}

int SliderValueToPosition(float value, float minimum, float maximum) {
    // An empty or reversed range would divide by zero or flip the scale, and lround has no defined
    // result for NaN or infinity.
    if (!(maximum > minimum) || !std::isfinite(value)) {
        return 0;
    }
    const float position = (value - minimum) / (maximum - minimum) * 200.0f;
    return static_cast<int>(std::lround(std::clamp(position, 0.0f, 200.0f)));
}

float GetExplicitLightAzimuth(const CEnvironmentSettingsMgr& settings, ELightDialogLight light) {
    return LightAzimuth(settings.GetExplicitVector(DirectionName(light)));
}

void SetExplicitLightAzimuth(CEnvironmentSettingsMgr& settings, ELightDialogLight light, float azimuth) {
    // The set stores a vector and not angles, so the other angle is recovered from it before it is
    // overwritten.
    const float elevation = GetExplicitLightElevation(settings, light);
    settings.SetExplicitVector(DirectionName(light), LightDirectionFromAngles(elevation, azimuth));
}

float GetExplicitLightElevation(const CEnvironmentSettingsMgr& settings, ELightDialogLight light) {
    return LightElevation(settings.GetExplicitVector(DirectionName(light)));
}

void SetExplicitLightElevation(CEnvironmentSettingsMgr& settings, ELightDialogLight light, float elevation) {
    const float azimuth = GetExplicitLightAzimuth(settings, light);
    settings.SetExplicitVector(DirectionName(light), LightDirectionFromAngles(elevation, azimuth));
}

float GetExplicitColorChannel(const CEnvironmentSettingsMgr& settings, const char* name, int channel) {
    return ColorOf(settings.GetExplicitColor(name))[static_cast<size_t>(std::clamp(channel, 0, 3))];
}

// Reads all four channels, replaces one and writes them back; the byte rounding leaves the others
// unchanged. The new value is stored in steps of 1/255, so 0.5 reads back as about 0.502.
void SetExplicitColorChannel(CEnvironmentSettingsMgr& settings, const char* name, int channel, float value) {
    CLightColor color = ColorOf(settings.GetExplicitColor(name));
    color[static_cast<size_t>(std::clamp(channel, 0, 3))] = value;
    settings.SetExplicitColor(name, {ChannelByte(color[0]), ChannelByte(color[1]), ChannelByte(color[2]),
                                     ChannelByte(color[3])});
}

namespace {

// The slider table holds plain function pointers of one signature, so the light, or the colour and
// channel, is fixed as a template argument.
template <ELightDialogLight L>
float GetAzimuth(const CEnvironmentSettingsMgr& s) { return GetExplicitLightAzimuth(s, L); }
template <ELightDialogLight L>
void SetAzimuth(CEnvironmentSettingsMgr& s, float v) { SetExplicitLightAzimuth(s, L, v); }
template <ELightDialogLight L>
float GetElevation(const CEnvironmentSettingsMgr& s) { return GetExplicitLightElevation(s, L); }
template <ELightDialogLight L>
void SetElevation(CEnvironmentSettingsMgr& s, float v) { SetExplicitLightElevation(s, L, v); }
float GetIntensity(const CEnvironmentSettingsMgr& s) { return s.GetExplicitFloat("LightIntensity"); }
void SetIntensity(CEnvironmentSettingsMgr& s, float v) { s.SetExplicitFloat("LightIntensity", v); }

// The order is the Which argument of GetChannel and SetChannel in the table below; reordering it
// would rewire the sliders.
constexpr const char* kColorNames[3] = {"LightColor", "SkyColor", "GroundColor"};
template <int Which, int Channel>
float GetChannel(const CEnvironmentSettingsMgr& s) { return GetExplicitColorChannel(s, kColorNames[Which], Channel); }
template <int Which, int Channel>
void SetChannel(CEnvironmentSettingsMgr& s, float v) { SetExplicitColorChannel(s, kColorNames[Which], Channel, v); }

constexpr float kAngle = 3.1415927f;
// The limits keep the angles recoverable. At the maximum, z is about -0.998, which stays short of
// the -0.999 where CLightSource::Update drops the bearing; at the minimum, z is about -0.247, so
// the light still points down.
constexpr float kMinElevation = 0.25f, kMaxElevation = 1.5079645f;

}  // namespace

const std::array<SLightDialogSlider, 14>& GetLightDialogSliders() {
    using L = ELightDialogLight;
    // Each row pairs a label and value range with its getter and setter, for use with the 0..200
    // position functions. Intensity therefore moves in steps of 15 / 200 = 0.075.
    static const std::array<SLightDialogSlider, 14> sliders{{
        {"Sun Azimuth:", -kAngle, kAngle, &GetAzimuth<L::Sun>, &SetAzimuth<L::Sun>},
        {"Shadow Azimuth:", -kAngle, kAngle, &GetAzimuth<L::Shadow>, &SetAzimuth<L::Shadow>},
        {"Sun Elevation:", kMinElevation, kMaxElevation, &GetElevation<L::Sun>, &SetElevation<L::Sun>},
        {"Shadow Elevation:", kMinElevation, kMaxElevation, &GetElevation<L::Shadow>, &SetElevation<L::Shadow>},
        {"Intensity:", 0.0f, 15.0f, &GetIntensity, &SetIntensity},
        {"Sun Color R:", 0.0f, 1.0f, &GetChannel<0, 0>, &SetChannel<0, 0>},
        {"Sun Color G:", 0.0f, 1.0f, &GetChannel<0, 1>, &SetChannel<0, 1>},
        {"Sun Color B:", 0.0f, 1.0f, &GetChannel<0, 2>, &SetChannel<0, 2>},
        {"Ambient Sky R:", 0.0f, 1.0f, &GetChannel<1, 0>, &SetChannel<1, 0>},
        {"Ambient Sky G:", 0.0f, 1.0f, &GetChannel<1, 1>, &SetChannel<1, 1>},
        {"Ambient Sky B:", 0.0f, 1.0f, &GetChannel<1, 2>, &SetChannel<1, 2>},
        {"Ambient Ground R:", 0.0f, 1.0f, &GetChannel<2, 0>, &SetChannel<2, 0>},
        {"Ambient Ground G:", 0.0f, 1.0f, &GetChannel<2, 1>, &SetChannel<2, 1>},
        {"Ambient Ground B:", 0.0f, 1.0f, &GetChannel<2, 2>, &SetChannel<2, 2>},
    }};
    return sliders;
}

}  // namespace ED
