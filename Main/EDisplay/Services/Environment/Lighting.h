#pragma once
// ED::CLighting: the sun light, the shadow light and the hemisphere
// ambient.  Nothing is stored but a cache: colours, directions and
// intensities are read from the effective environment settings on every
// query, so seasons, weather, sequences and the explicit set all show at
// once.  Also the angle and slider conversions of the light dialog.

#include <array>
#include <cstdint>

#include "TwRwExt/Utils/RwMembers.h"

namespace ED {

class CEnvironmentSettingsMgr;

using CLightColor = std::array<float, 4>;  // red, green, blue, alpha in 0..1

// An orthonormal light frame: its axes and position.
struct SLightFrame {
    TwRw::CRwV3d Right{1.0f, 0.0f, 0.0f};
    TwRw::CRwV3d Up{0.0f, 1.0f, 0.0f};
    TwRw::CRwV3d At{0.0f, 0.0f, 1.0f};
    TwRw::CRwV3d Pos{0.0f, 0.0f, 0.0f};
};

enum class ELightKind : int { Sun = 0, Shadow = 1 };

class CLightSource {
public:
    CLightSource(CEnvironmentSettingsMgr& settings, ELightKind kind);

    CLightColor GetColor() const;
    float GetIntensity() const;
    // The normalised, downward light direction (the frame's at vector).
    TwRw::CRwV3d GetDirection();
    float GetElevationFactor();
    // Radians in [0, 2*pi): the turn about Z that carries the frame's at
    // vector onto the direction.
    float GetHeading();
    const SLightFrame& GetLightFrame();
    // Adds -(intensity * dot(direction, normal)) * colour to `rgb` when positive.
    void AddDiffuse(float rgb[3], const TwRw::CRwV3d& normal);

    // How often the frame was rebuilt (it is only when the direction changes).
    uint32_t GetFrameRebuildCount() const { return m_Rebuilds; }

private:
    void Update();

    CEnvironmentSettingsMgr* m_Settings;
    uint32_t m_ColorID = 0;
    uint32_t m_DirectionID = 0;
    uint32_t m_IntensityID = 0;
    float m_Heading = 0.0f;
    float m_ElevationFactor = 1.0f;
    TwRw::CRwV3d m_CachedDirection;
    SLightFrame m_Frame;
    uint32_t m_Rebuilds = 0;
};

class ILighting {
public:
    virtual ~ILighting() = default;
    virtual void Release() = 0;
};

class CLighting : public ILighting {
public:
    explicit CLighting(CEnvironmentSettingsMgr& settings);
    void Release() override { delete this; }

    CLightColor GetSkyColor() const;
    CLightColor GetGroundColor() const;
    // ground + (sky - ground) * (normal.z * 0.5 + 0.5), alpha 1.
    CLightColor GetAmbient(const TwRw::CRwV3d& normal) const;
    // The ambient plus the diffuse terms of lights 0 and 1 (both the sun),
    // alpha 1, not clamped.
    CLightColor ComputeLighting(const TwRw::CRwV3d& normal);

    CLightSource& GetSunLight() { return m_Lights[0]; }
    CLightSource& GetShadowLight() { return m_Lights[2]; }

private:
    CEnvironmentSettingsMgr& m_Settings;
    std::array<CLightSource, 3> m_Lights;
};

// The light dialog's conversions.
float LightAzimuth(const TwRw::CRwV3d& direction);    // atan2(-y, -x)
float LightElevation(const TwRw::CRwV3d& direction);  // pi/2 for a vertical direction
TwRw::CRwV3d LightDirectionFromAngles(float elevation, float azimuth);
// A slider position 0..200 onto [minimum, maximum] and back (clamped).
float SliderPositionToValue(int position, float minimum, float maximum);
int SliderValueToPosition(float value, float minimum, float maximum);

// The explicit-set values the light dialog edits.  Azimuth and elevation
// rewrite a direction keeping the other angle; a colour channel write
// converts all four channels to bytes (value * 255 + 0.5, clamped).
enum class ELightDialogLight { Sun, Shadow };
float GetExplicitLightAzimuth(const CEnvironmentSettingsMgr& settings, ELightDialogLight light);
void SetExplicitLightAzimuth(CEnvironmentSettingsMgr& settings, ELightDialogLight light, float azimuth);
float GetExplicitLightElevation(const CEnvironmentSettingsMgr& settings, ELightDialogLight light);
void SetExplicitLightElevation(CEnvironmentSettingsMgr& settings, ELightDialogLight light, float elevation);
float GetExplicitColorChannel(const CEnvironmentSettingsMgr& settings, const char* name, int channel);
void SetExplicitColorChannel(CEnvironmentSettingsMgr& settings, const char* name, int channel, float value);

// One slider of the light dialog: its label, range and accessors.
struct SLightDialogSlider {
    const char* Label;
    float Minimum;
    float Maximum;
    float (*Get)(const CEnvironmentSettingsMgr&);
    void (*Set)(CEnvironmentSettingsMgr&, float);
};
// The 14 sliders in dialog order.
const std::array<SLightDialogSlider, 14>& GetLightDialogSliders();

}  // namespace ED
