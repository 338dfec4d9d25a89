/*
 * Binds sliders, buttons and check boxes to the environment settings, the sky dome and the weather
 * override. Slider values are stateless types with a static Get and Set that look up their target
 * on each call; without an environment, setters that need one drop the value. Cloud values are
 * read from the sky dome but written into the explicit settings, and one component of a vector or
 * colour is changed by reading the whole, replacing one part and writing it back. Each dialog
 * constructor adds its controls in a fixed order, which decides their control numbers, and ends
 * with FinishConstruction.
 */
#include "EDisplay/Services/Tuning/TuningDialogs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Sky/SkyDome.h"
#include "Platform/Common/Utf16.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {

namespace {

// Pi in radians: the azimuth slider spans a full turn, from -pi to pi.
constexpr float kTuningAngle = 3.1415927f;
// The upper limit stays about 0.063 below a quarter turn (1.5708). Straight up, the direction has
// no horizontal part, so the azimuth could not be read back from the vector.
constexpr float kTuningMinElevation = 0.25f, kTuningMaxElevation = 1.5079645f;

// Null without a display base, without a sky dome, or when the dome is not a CSkyDome; callers
// test for it.
CSkyDome* TuningSkyDome() {
    const CGlobalsBaseEx* base = GetGlobalsBase();
    return base != nullptr ? dynamic_cast<CSkyDome*>(base->SkyDome) : nullptr;
}

// The integer part of value * 255 + 0.5, within a byte (0 for no number).
uint8_t TuningByte(float value) {
    // Adding a half before truncation rounds to nearest: 0.5 gives 128.0 and so 128, while a byte
    // of 96 read as 96/255 gives 96.5 and returns as 96.
    const float scaled = value * 255.0f + 0.5f;
    // The negated test also catches NaN, for which every ordered comparison is false; a plain "<=
    // 0" would let it reach the cast.
    if (!(scaled > 0.0f)) return 0;
    // Capped before the cast, because converting a float outside the byte's range is undefined.
    // 1.0 gives 255.5 and ends here as 255.
    return scaled >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(scaled);
}

}  // namespace

// Name is the address of a character array, so each setting is a type of its own. The bodies live
// in this source file, so other files rely on the explicit instantiations at its end.
template <const char* Name>
float SExplicitFloatValue<Name>::Get() {
    const CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    return environment != nullptr ? environment->GetExplicitFloat(Name) : 0.0f;
}

template <const char* Name>
void SExplicitFloatValue<Name>::Set(float value) {
    if (CEnvironmentSettingsMgr* environment = GetTuningEnvironment()) environment->SetExplicitFloat(Name, value);
}

// Channel 0 is x, 1 is y and any other value z; Set uses the same mapping.
template <int Channel>
float SGetSunIntensity<Channel>::Get() {
    const CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    if (environment == nullptr) return 0.0f;
    const TwRw::CRwV3d sun = environment->GetExplicitVector("SunIntensity");
    return Channel == 0 ? sun.x : Channel == 1 ? sun.y : sun.z;
}

template <int Channel>
void SGetSunIntensity<Channel>::Set(float value) {
    CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    if (environment == nullptr) return;
    // The whole vector is read first so that the other two components survive: (10, 11, 12) with
    // channel 1 set to 20 becomes (10, 20, 12).
    TwRw::CRwV3d sun = environment->GetExplicitVector("SunIntensity");
    (Channel == 0 ? sun.x : Channel == 1 ? sun.y : sun.z) = value;
    environment->SetExplicitVector("SunIntensity", sun);
}

float SGetScatterLightAzimuth::Get() {
    const CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    return environment != nullptr ? LightAzimuth(environment->GetExplicitVector("ScatterLightDirection")) : 0.0f;
}

void SGetScatterLightAzimuth::Set(float value) {
    CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    if (environment == nullptr) return;
    // The elevation is taken from the old vector before it is replaced. Only the two angles go
    // into the new vector, so the old one's length is not carried over.
    const float elevation = LightElevation(environment->GetExplicitVector("ScatterLightDirection"));
    environment->SetExplicitVector("ScatterLightDirection", LightDirectionFromAngles(elevation, value));
}

float SGetScatterLightElevation::Get() {
    const CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    return environment != nullptr ? LightElevation(environment->GetExplicitVector("ScatterLightDirection")) : 0.0f;
}

void SGetScatterLightElevation::Set(float value) {
    CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    if (environment == nullptr) return;
    // The counterpart of the azimuth setter: here the azimuth is recovered from the stored vector
    // and the elevation replaced.
    const float azimuth = LightAzimuth(environment->GetExplicitVector("ScatterLightDirection"));
    environment->SetExplicitVector("ScatterLightDirection", LightDirectionFromAngles(value, azimuth));
}

template <int Layer, int Channel>
float SCloudColorValue<Layer, Channel>::Get() {
    // Zeroed first, so a missing sky dome reads as 0 in each channel.
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (CSkyDome* sky = TuningSkyDome()) sky->GetCloudColor(colour, Layer);
    return colour[Channel];
}

template <int Layer, int Channel>
void SCloudColorValue<Layer, Channel>::Set(float value) {
    CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    if (environment == nullptr) return;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Fills all four channels with what the sky dome reports, so the untouched ones, alpha
    // included, are copied into the explicit colour. With (64, 96, 160, 200), setting red to 0.5
    // stores (128, 96, 160, 200). Without a sky dome the others are stored as 0.
    if (CSkyDome* sky = TuningSkyDome()) sky->GetCloudColor(colour, Layer);
    colour[Channel] = value;
    const TwRw::CRwRGBA packed{TuningByte(colour[0]), TuningByte(colour[1]), TuningByte(colour[2]),
                               TuningByte(colour[3])};
    // The setting's name carries the layer, as in "CloudColor1" for layer 1.
    environment->SetExplicitColor(CloudValueName("CloudColor", Layer).c_str(), packed);
}

namespace {
constexpr const char* CloudScalarName(ECloudValue value) {
    return value == ECloudValue::Cover ? "CloudCover" : value == ECloudValue::Speed ? "CloudSpeed" : "CloudTilingFactor";
}
}  // namespace

template <int Layer, ECloudValue Value>
float SCloudScalarValue<Layer, Value>::Get() {
    CSkyDome* sky = TuningSkyDome();
    if (sky == nullptr) return 0.0f;
    // Value is a template constant, so one case applies per instantiation; the default serves
    // TilingFactor and gives every path a return.
    switch (Value) {
        case ECloudValue::Cover: return sky->GetCloudCover(Layer);
        case ECloudValue::Speed: return sky->GetCloudSpeed(Layer);
        default: return sky->GetCloudTilingFactor(Layer);
    }
}

// Writes the explicit setting, for example "CloudSpeed1", while Get asks the sky dome; a read
// after a write can therefore differ while the explicit settings are not in use.
template <int Layer, ECloudValue Value>
void SCloudScalarValue<Layer, Value>::Set(float value) {
    if (CEnvironmentSettingsMgr* environment = GetTuningEnvironment())
        environment->SetExplicitFloat(CloudValueName(CloudScalarName(Value), Layer).c_str(), value);
}

// Goes straight to the shared override, so this slider works without an environment.
float SGetSeasonTransitionTime::Get() { return GetWeatherOverride().SeasonTransitionLength; }
void SGetSeasonTransitionTime::Set(float value) { GetWeatherOverride().SeasonTransitionLength = value; }

template <int Index>
float SLightDialogValue<Index>::Get() {
    const CEnvironmentSettingsMgr* environment = GetTuningEnvironment();
    // Index is not checked against the table here; the light dialog instantiates 0 to 13.
    return environment != nullptr ? GetLightDialogSliders()[Index].Get(*environment) : 0.0f;
}

template <int Index>
void SLightDialogValue<Index>::Set(float value) {
    if (CEnvironmentSettingsMgr* environment = GetTuningEnvironment()) GetLightDialogSliders()[Index].Set(*environment, value);
}

void CSaveToXMLButton::OnEvent() {
    if (CEnvironmentSettingsMgr* environment = GetTuningEnvironment())
        environment->SaveScriptSettings(Tw::CStr("EnvironmentSettings.xml"));
}

// Keeps a plain pointer to the dialog, which must outlive the button, and the number of the static
// to update.
CSeasonSwitchButton::CSeasonSwitchButton(Platform::InViewGui::Dialog& dialog, int& nextID, const std::u16string& text,
                                         int x, int y, int width, int nameStatic)
    : CSettingDialogButton(dialog, nextID, text, x, y, width), m_Dialog(&dialog), m_NameStatic(nameStatic) {}

void CSeasonSwitchButton::OnEvent() {
    SWeatherOverride& override = GetWeatherOverride();
    // Must come before the state is read, or the label would lag one press behind. From winter, a
    // press makes the season spring with the blend heading for summer, so the label reads
    // "Summer".
    override.NextSeason();
    // The season the blend arrives at.
    const int32_t arrival = override.GetSeasonState().Next;
    // Stays empty when no season ID manager is registered, which clears the label.
    std::string name;
    if (const Tw::CIDManager* seasons = Tw::GetIDManagerByKey(kSeasonIDManagerKey)) name = seasons->GetName(arrival).c_str();
    std::u16string text = Platform::Utf8ToUtf16(name);
    if (text.size() > 1023) text.resize(1023);
    // The static is looked up by number at each press; if it is not found, the season has still
    // moved on.
    if (Platform::InViewGui::Static* label = m_Dialog->GetStatic(m_NameStatic)) label->SetText(text);
}

// Active is flipped directly, while rain, snow and ice go through setters that also record the
// switching time. The handlers negate the override's own flag and ignore the box's checked state,
// so the two can differ.
void CActivateCheckBox::OnEvent() { GetWeatherOverride().Active = !GetWeatherOverride().Active; }
void CToggleRainCheckBox::OnEvent() { GetWeatherOverride().SetRain(!GetWeatherOverride().Rain); }
void CToggleSnowCheckBox::OnEvent() { GetWeatherOverride().SetSnow(!GetWeatherOverride().Snow); }
void CToggleIceCheckBox::OnEvent() { GetWeatherOverride().SetIce(!GetWeatherOverride().Ice); }

// The title takes number 1 and each slider three (label, slider, value text), so labels are 2, 5,
// 8 and so on, and the save button after fourteen sliders is 44. Inserting a control shifts every
// later number.
CScatterParameterDialog::CScatterParameterDialog(IGUIManager* manager) : CParameterDialog(manager) {
    AddStatic(u"Scattering Parameters:", 0, 0, 300, 24);
    Add<CSliderCtrl<SGetScatterLightAzimuth>>(u"Light Azimuth:", 0, 30, -kTuningAngle, kTuningAngle);
    Add<CSliderCtrl<SGetScatterLightElevation>>(u"Light Elevation:", 0, 60, kTuningMinElevation, kTuningMaxElevation);
    // A track has 200 steps: position 100 writes 1 + 0.5 * 199 = 100.5.
    Add<CSliderCtrl<SGetParticleHaze>>(u"Particle Haze:", 0, 90, 1.0f, 200.0f);
    Add<CSliderCtrl<SGetHenyeyGreenstein>>(u"Direct.:", 0, 120, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetAirHaze>>(u"Air Haze:", 0, 150, 1.0f, 500.0f);
    Add<CSliderCtrl<SGetDistanceFactor>>(u"Distance:", 0, 180, 1.0f, 10.0f);
    Add<CSliderCtrl<SGetSunIntensity<0>>>(u"Sun Strength R:", 0, 210, 1.0f, 20.0f);
    Add<CSliderCtrl<SGetSunIntensity<1>>>(u"Sun Strength G:", 0, 240, 1.0f, 20.0f);
    Add<CSliderCtrl<SGetSunIntensity<2>>>(u"Sun Strength B:", 0, 270, 1.0f, 20.0f);
    Add<CSliderCtrl<SGetWindStrength>>(u"Wind:", 0, 300, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetRainStrength>>(u"Rain:", 0, 330, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetSnowStrength>>(u"Snow:", 0, 360, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetLightsEnable>>(u"LightsEnable:", 0, 390, 0.0f, 1.0f);
    Add<CSliderCtrl<SGetMonsunWater>>(u"MonsunWater:", 0, 420, 0.0f, 1.0f);
    Add<CSaveToXMLButton>(u"Save To XML", 50, 450, 200);
    FinishConstruction();
}

template <int Layer>
CCloudLayerParameterDialog<Layer>::CCloudLayerParameterDialog(IGUIManager* manager) : CParameterDialog(manager) {
    // Six slider rows, the last at y + 180, fit within the 240 given to a layer, so the three
    // dialogs can be open together.
    const int y = 240 * Layer;
    AddStatic(u"Cloud Layer Parameters:", 700, y, 300, 24);
    this->template Add<CSliderCtrl<SGetCloudColorR<Layer>>>(u"Color R:", 700, y + 30, 0.0f, 1.0f);
    this->template Add<CSliderCtrl<SGetCloudColorG<Layer>>>(u"Color G:", 700, y + 60, 0.0f, 1.0f);
    this->template Add<CSliderCtrl<SGetCloudColorB<Layer>>>(u"Color B:", 700, y + 90, 0.0f, 1.0f);
    this->template Add<CSliderCtrl<SGetCloudCover<Layer>>>(u"Cover:", 700, y + 120, 0.0f, 4.0f);
    this->template Add<CSliderCtrl<SGetCloudSpeed<Layer>>>(u"Speed:", 700, y + 150, 0.0f, 0.3f);
    this->template Add<CSliderCtrl<SGetCloudTilingFactor<Layer>>>(u"Tiling:", 700, y + 180, 0.0f, 2.0f);
    FinishConstruction();
}

// The constructor is defined in this file, so each layer used elsewhere needs its line here.
template class CCloudLayerParameterDialog<0>;
template class CCloudLayerParameterDialog<1>;
template class CCloudLayerParameterDialog<2>;

CWeatherOverrideDialog::CWeatherOverrideDialog(IGUIManager* manager) : CParameterDialog(manager) {
    AddStatic(u"Override Weather:", 350, 30, 300, 24);
    // A fixed starting text, not read from the override; the season button replaces it.
    AddStatic(u"Spring", 510, 180, 100, 24);
    // Must equal the number of the static added second; adding a control before it would make the
    // button write to the wrong one.
    constexpr int kSeasonName = 2;
    Add<CActivateCheckBox>(u"Toggle Override", 350, 60, 200);
    Add<CToggleRainCheckBox>(u"Rain", 350, 90, 200);
    Add<CToggleSnowCheckBox>(u"Snow", 350, 120, 200);
    Add<CToggleIceCheckBox>(u"Ice", 350, 150, 200);
    Add<CSeasonSwitchButton>(u"Next Season", 350, 180, 150, kSeasonName);
    Add<CSliderCtrl<SGetSeasonTransitionTime>>(u"Transition:", 350, 210, 0.1f, 20.0f);
    FinishConstruction();
}

CLightParameterDialog::CLightParameterDialog(IGUIManager* manager) : CParameterDialog(manager) {
    AddStatic(u"Lighting Parameters:", 350, 0, 300, 24);
    const auto& sliders = GetLightDialogSliders();
    // Widens each char to one UTF-16 unit, which is right for ASCII labels only.
    const auto label = [&](int i) {
        const std::string text = sliders[static_cast<size_t>(i)].Label;
        return std::u16string(text.begin(), text.end());
    };
    // Index has to be a template argument because it selects the type SLightDialogValue<Index>, so
    // a run-time loop cannot do this. Index 2 lands at y = 90 with label number 8.
    const auto add = [&]<int Index>() {
        const SLightDialogSlider& slider = sliders[Index];
        Add<CSliderCtrl<SLightDialogValue<Index>>>(label(Index), 350, 30 + 30 * Index, slider.Minimum, slider.Maximum);
    };
    // The comma fold runs left to right, so rows and control numbers follow the table's order. The
    // count 14 must not exceed the table's size.
    [&]<int... Index>(std::integer_sequence<int, Index...>) {
        (add.template operator()<Index>(), ...);
    }(std::make_integer_sequence<int, 14>{});
    FinishConstruction();
}

// The values the dialogs bind, for whoever reads them outside this file.
template struct SExplicitFloatValue<kTuningParticleHaze>;
// A new named setting needs its own line here, or other files using its Get or Set fail to link.
template struct SExplicitFloatValue<kTuningHenyeyGreenstein>;
template struct SExplicitFloatValue<kTuningAirHaze>;
template struct SExplicitFloatValue<kTuningDistanceFactor>;
template struct SExplicitFloatValue<kTuningWindStrength>;
template struct SExplicitFloatValue<kTuningRainStrength>;
template struct SExplicitFloatValue<kTuningSnowStrength>;
template struct SExplicitFloatValue<kTuningLightsEnable>;
template struct SExplicitFloatValue<kTuningMonsunWater>;
template struct SGetSunIntensity<0>;
template struct SGetSunIntensity<1>;
template struct SGetSunIntensity<2>;

}  // namespace ED
