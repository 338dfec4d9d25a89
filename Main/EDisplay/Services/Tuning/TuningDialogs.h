#pragma once
// The tuning dialogs of the sky, light and weather: the scattering and
// weather values, the three cloud layers, the lighting and the weather
// override.  Sliders read and write the explicit environment settings
// (the cloud sliders read the sky dome's values, which are the effective
// ones), so what they change shows while the explicit settings are in use.

#include <cstdint>

#include "EDisplay/Services/Tuning/ParameterDialog.h"

namespace ED {

// A scalar of the explicit settings by name.
template <const char* Name>
struct SExplicitFloatValue {
    static float Get();
    static void Set(float value);
};

inline constexpr char kTuningParticleHaze[] = "ParticleHaze";
inline constexpr char kTuningHenyeyGreenstein[] = "HenyeyGreenstein";
inline constexpr char kTuningAirHaze[] = "AirHaze";
inline constexpr char kTuningDistanceFactor[] = "DistanceFactor";
inline constexpr char kTuningWindStrength[] = "WindStrength";
inline constexpr char kTuningRainStrength[] = "RainStrength";
inline constexpr char kTuningSnowStrength[] = "SnowStrength";
inline constexpr char kTuningLightsEnable[] = "LightsEnable";
inline constexpr char kTuningMonsunWater[] = "MonsunWater";

using SGetParticleHaze = SExplicitFloatValue<kTuningParticleHaze>;
using SGetHenyeyGreenstein = SExplicitFloatValue<kTuningHenyeyGreenstein>;
using SGetAirHaze = SExplicitFloatValue<kTuningAirHaze>;
using SGetDistanceFactor = SExplicitFloatValue<kTuningDistanceFactor>;
using SGetWindStrength = SExplicitFloatValue<kTuningWindStrength>;
using SGetRainStrength = SExplicitFloatValue<kTuningRainStrength>;
using SGetSnowStrength = SExplicitFloatValue<kTuningSnowStrength>;
using SGetLightsEnable = SExplicitFloatValue<kTuningLightsEnable>;
using SGetMonsunWater = SExplicitFloatValue<kTuningMonsunWater>;

// One component of the explicit vector "SunIntensity".
template <int Channel>
struct SGetSunIntensity {
    static float Get();
    static void Set(float value);
};

// The angles of the explicit vector "ScatterLightDirection" (the other
// angle kept when one is set).
struct SGetScatterLightAzimuth {
    static float Get();
    static void Set(float value);
};
struct SGetScatterLightElevation {
    static float Get();
    static void Set(float value);
};

// A cloud layer's values: read through the sky dome, written into the
// explicit settings.  A colour channel is written as the layer's packed
// colour with each channel's byte the integer part of value * 255 + 0.5.
template <int Layer, int Channel>
struct SCloudColorValue {
    static float Get();
    static void Set(float value);
};
template <int Layer>
using SGetCloudColorR = SCloudColorValue<Layer, 0>;
template <int Layer>
using SGetCloudColorG = SCloudColorValue<Layer, 1>;
template <int Layer>
using SGetCloudColorB = SCloudColorValue<Layer, 2>;

enum class ECloudValue { Cover, Speed, TilingFactor };
template <int Layer, ECloudValue Value>
struct SCloudScalarValue {
    static float Get();
    static void Set(float value);
};
template <int Layer>
using SGetCloudCover = SCloudScalarValue<Layer, ECloudValue::Cover>;
template <int Layer>
using SGetCloudSpeed = SCloudScalarValue<Layer, ECloudValue::Speed>;
template <int Layer>
using SGetCloudTilingFactor = SCloudScalarValue<Layer, ECloudValue::TilingFactor>;

// The weather override's season transition length.
struct SGetSeasonTransitionTime {
    static float Get();
    static void Set(float value);
};

// The light dialog's values, in its slider order.
template <int Index>
struct SLightDialogValue {
    static float Get();
    static void Set(float value);
};
using SGetLightAzimuth = SLightDialogValue<0>;
using SGetShadowLightAzimuth = SLightDialogValue<1>;
using SGetLightElevation = SLightDialogValue<2>;
using SGetShadowLightElevation = SLightDialogValue<3>;
using SGetIntensity = SLightDialogValue<4>;
using SGetLightR = SLightDialogValue<5>;
using SGetLightG = SLightDialogValue<6>;
using SGetLightB = SLightDialogValue<7>;
using SGetAmbientSkyR = SLightDialogValue<8>;
using SGetAmbientSkyG = SLightDialogValue<9>;
using SGetAmbientSkyB = SLightDialogValue<10>;
using SGetAmbientGroundR = SLightDialogValue<11>;
using SGetAmbientGroundG = SLightDialogValue<12>;
using SGetAmbientGroundB = SLightDialogValue<13>;

// "Save To XML": the effective settings into "EnvironmentSettings.xml" of
// the data folder's environment settings.
class CSaveToXMLButton final : public CSettingDialogButton {
public:
    using CSettingDialogButton::CSettingDialogButton;

protected:
    void OnEvent() override;
};

// "Next Season": the override's next season; the season-name static shows
// the season its blend arrives at.
class CSeasonSwitchButton final : public CSettingDialogButton {
public:
    CSeasonSwitchButton(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& text, int x, int y,
                        int width, int nameStatic);

protected:
    void OnEvent() override;

private:
    Platform::InViewGui::Dialog* m_Dialog;
    int m_NameStatic;
};

// The override's active flag and its rain, snow and ice (each switched
// to the opposite of its value, with the on or off time).
class CActivateCheckBox final : public CSettingDialogCheckBox {
public:
    using CSettingDialogCheckBox::CSettingDialogCheckBox;

protected:
    void OnEvent() override;
};
class CToggleRainCheckBox final : public CSettingDialogCheckBox {
public:
    using CSettingDialogCheckBox::CSettingDialogCheckBox;

protected:
    void OnEvent() override;
};
class CToggleSnowCheckBox final : public CSettingDialogCheckBox {
public:
    using CSettingDialogCheckBox::CSettingDialogCheckBox;

protected:
    void OnEvent() override;
};
class CToggleIceCheckBox final : public CSettingDialogCheckBox {
public:
    using CSettingDialogCheckBox::CSettingDialogCheckBox;

protected:
    void OnEvent() override;
};

class CScatterParameterDialog final : public CParameterDialog {
public:
    explicit CScatterParameterDialog(IGUIManager* manager);
};

// Layer 0, 1 or 2, at the height 0, 240 or 480.
template <int Layer>
class CCloudLayerParameterDialog final : public CParameterDialog {
public:
    explicit CCloudLayerParameterDialog(IGUIManager* manager);
};

class CWeatherOverrideDialog final : public CParameterDialog {
public:
    explicit CWeatherOverrideDialog(IGUIManager* manager);
};

class CLightParameterDialog final : public CParameterDialog {
public:
    explicit CLightParameterDialog(IGUIManager* manager);
};

}  // namespace ED
