// The tuning dialogs as a developer uses them: opened through the
// "Display" functions, their sliders, buttons and check boxes worked with
// the mouse through the GUI manager, over a display attached to a logic
// whose environment is read from files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentFiles.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Tuning/ColorSetEditor.h"
#include "EDisplay/Services/Tuning/TuningDialogs.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

namespace Gui = Platform::InViewGui;
using EnvironmentTest::Color;
using EnvironmentTest::Scalar;
using EnvironmentTest::SetFile;
using EnvironmentTest::Vector;

// The slider of the control numbered `label` (label, slider, value text).
Gui::Slider* SliderOf(ED::CParameterDialog& dialog, int label) { return dialog.GetDialog().GetSlider(label + 1); }
std::u16string ValueTextOf(ED::CParameterDialog& dialog, int label) {
    Gui::Static* text = dialog.GetDialog().GetStatic(label + 2);
    return text != nullptr ? text->GetText() : u"<none>";
}

class TuningTest : public EDTest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ED::ResetWeatherOverride();
        m_Data.Write("config/EnvironmentSettings/Sunny.xml",
                     SetFile(Scalar("ParticleHaze", "40") + Scalar("HenyeyGreenstein", "0.5") + Scalar("AirHaze", "2") +
                                 Scalar("CloudCover1", "1.5") + Scalar("CloudSpeed1", "0.01") + Scalar("LightIntensity", "1"),
                             Color("CloudColor0", 10, 20, 30, 255) + Color("CloudColor1", 64, 96, 160, 200) +
                                 Color("LightColor", 255, 255, 255, 255),
                             Vector("ScatterLightDirection", -1, 0, -1) + Vector("SunIntensity", 10, 11, 12) +
                                 Vector("LightDirection", -1, 0, -1)));
        m_Data.Write("config/EnvironmentSettings/EmptySequence.xml",
                     EnvironmentTest::SequenceFile(""));
        m_Data.Write("config/EnvironmentSettings/ColorSets/Trees.xml",
                     std::string(EDConfigTest::kXmlHead) +
                         "<root><WetFactor>0.25</WetFactor><SpringColor><R>10</R><G>20</G><B>30</B><A>40</A></SpringColor>"
                         "<SummerColor><R>50</R><G>60</G><B>70</B><A>80</A></SummerColor>"
                         "<FallColor><R>90</R><G>100</G><B>110</B><A>120</A></FallColor>"
                         "<WinterColor><R>130</R><G>140</G><B>150</B><A>160</A></WinterColor></root>");
        // Where the game's saves go, as a data folder has it.
        std::filesystem::create_directories(std::filesystem::path(m_Data.Path()) /
                                            "base/shr/config/EnvironmentSettings/ColorSets");
        m_ColorSetNames.RegisterID("Trees");
        for (const char* season : {"Winter", "Spring", "Summer", "Fall"}) m_Seasons.RegisterID(season);
        Options.FileSystem = &m_Data.Files();
        Options.DataRoot = m_Data.Path().c_str();
        MakeDisplay();
        Display->AttachLogic(&Logic);
        // A development machine's GUI manager, on the kit's device.
        Base().GUIManager = new ED::CGUIManager(Platform::Kit::Engine::GetDevice());
        m_State = EScr::CreateLuaState(nullptr, 0);
        ED::RegisterDisplayScriptTable(m_State);
    }
    void TearDown() override {
        ED::SetDisplayScriptState(nullptr);
        EScr::CloseLuaState(m_State);
        Display.reset();
        ED::ResetWeatherOverride();
        DisplayTest::TearDown();
    }
    void Run(const std::string& command) { ASSERT_TRUE(m_State->RunString(command.c_str())) << command; }
    template <class T>
    T* Dialog(const char* name) {
        return dynamic_cast<T*>(Base().GUIManager->FindOwnedDialog(name));
    }
    ED::CEnvironmentSettingsMgr& Environment() { return *ED::GetGlobalsLogic()->EnvironmentSettings; }
    // Presses and releases the left button at a point of the view through
    // the display's GUI manager, as the view hands on its messages.
    // A press at (x, y), a drag to (toX, y) and the release there.
    bool ClickAt(int x, int y, int toX = -1) {
        const intptr_t at = Platform::Win::MakePointLParam(x, y);
        const intptr_t to = Platform::Win::MakePointLParam(toX >= 0 ? toX : x, y);
        const bool down = Display->HandleGUIMessage(Platform::Win::WM_LBUTTONDOWN, 0, at);
        Display->HandleGUIMessage(Platform::Win::WM_MOUSEMOVE, 0, to);
        Display->HandleGUIMessage(Platform::Win::WM_LBUTTONUP, 0, to);
        return down;
    }
    // The slider of a control of a dialog taken to position p: the track's
    // end (200) is reached by dragging past it.
    void SlideTo(ED::CParameterDialog& dialog, int label, int position) {
        const Gui::Slider* slider = SliderOf(dialog, label);
        ASSERT_NE(slider, nullptr);
        const int press = slider->X + std::min(position, slider->Width - 1);
        ASSERT_TRUE(ClickAt(press, slider->Y + slider->Height / 2, slider->X + position));
    }
    void Click(ED::CParameterDialog& dialog, int id) { Gui::Test::Click(dialog.GetDialog(), id); }
    // The files the saves wrote, as the game reads them ("base/shr" of the
    // data folder).
    Tw::IFileSystem& SavedFiles() {
        if (!m_SavedMounted) m_SavedMounted = m_Saved.MountDirectory((m_Data.Path() + "/base/shr").c_str(), false, {});
        return m_Saved;
    }

    EDConfigTest::CDataFolder m_Data;
    Tw::CIDManager m_ColorSetNames{ED::kColorSetIDManagerKey, "ColorSets"};
    Tw::CIDManager m_Seasons{ED::kSeasonIDManagerKey, "Seasons"};
    EScr::CLuaState* m_State = nullptr;
    Tw::CFileSystemMgr m_Saved;
    bool m_SavedMounted = false;
};

TEST(TuningSliderValue, ShowsThreeSignificantDigits) {
    const struct {
        float Value;
        const char16_t* Text;
    } cases[] = {{0.12345f, u"0.123"}, {20.0f, u"20"}, {0.25f, u"0.25"}, {-3.1415927f, u"-3.14"}, {1500.0f, u"1.5e+03"}};
    for (const auto& c : cases) EXPECT_EQ(ED::FormatSliderValue(c.Value), c.Text) << c.Value;
}

// The scattering dialog: refreshed from the explicit values each time it
// opens or closes; each slider writes its value as it moves.
TEST_F(TuningTest, TheScatteringDialogShowsAndWritesTheExplicitValues) {
    Environment().SetExplicitFloat("ParticleHaze", 100.5f);
    Run("Display.ToggleScatteringDialog()");
    auto* dialog = Dialog<ED::CScatterParameterDialog>("Scattering");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsVisible());
    // Title 1, then three numbers a slider: "Particle Haze:" is 8.
    EXPECT_EQ(dialog->GetDialog().GetStatic(1)->GetText(), u"Scattering Parameters:");
    EXPECT_EQ(dialog->GetDialog().GetStatic(8)->GetText(), u"Particle Haze:");
    EXPECT_EQ(SliderOf(*dialog, 8)->GetValue(), 100);
    EXPECT_EQ(ValueTextOf(*dialog, 8), u"100");
    // A value beyond the range puts the thumb at the track's end.
    Environment().SetExplicitFloat("AirHaze", 900.0f);
    Environment().SetExplicitFloat("DistanceFactor", -5.0f);
    dialog->RefreshControls();
    EXPECT_EQ(SliderOf(*dialog, 14)->GetValue(), 200);
    EXPECT_EQ(SliderOf(*dialog, 17)->GetValue(), 0);

    SlideTo(*dialog, 8, 100);
    EXPECT_FLOAT_EQ(Environment().GetExplicitFloat("ParticleHaze"), 100.5f);
    SlideTo(*dialog, 11, 40);  // "Direct.:"
    EXPECT_FLOAT_EQ(Environment().GetExplicitFloat("HenyeyGreenstein"), 0.2f);
    // "Light Elevation:" at 0 keeps the azimuth (0: from -x).
    SlideTo(*dialog, 5, 0);
    const TwRw::CRwV3d light = Environment().GetExplicitVector("ScatterLightDirection");
    EXPECT_NEAR(ED::LightElevation(light), 0.25f, 1e-5f);
    EXPECT_NEAR(ED::LightAzimuth(light), 0.0f, 1e-5f);
    // "Sun Strength G:" changes only the vector's second component.
    SlideTo(*dialog, 23, 200);
    const TwRw::CRwV3d sun = Environment().GetExplicitVector("SunIntensity");
    EXPECT_FLOAT_EQ(sun.x, 10.0f);
    EXPECT_FLOAT_EQ(sun.y, 20.0f);
    EXPECT_FLOAT_EQ(sun.z, 12.0f);
    EXPECT_EQ(ValueTextOf(*dialog, 23), u"20");

    // Closing refreshes as well: a value changed meanwhile shows.
    Environment().SetExplicitFloat("ParticleHaze", 1.0f);
    Run("Display.ToggleScatteringDialog()");
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(SliderOf(*dialog, 8)->GetValue(), 0);
    // A hidden dialog takes no clicks.
    EXPECT_FALSE(ClickAt(SliderOf(*dialog, 8)->X + 50, SliderOf(*dialog, 8)->Y + 12));
    EXPECT_FLOAT_EQ(Environment().GetExplicitFloat("ParticleHaze"), 1.0f);
}

// "Save To XML" writes the effective settings into the data folder's
// environment settings, where a script's save goes.
TEST_F(TuningTest, SaveToXmlWritesTheEffectiveSettingsBelowTheDataFolder) {
    Run("Display.ToggleScatteringDialog()");
    auto* dialog = Dialog<ED::CScatterParameterDialog>("Scattering");
    ASSERT_NE(dialog, nullptr);
    Environment().UseExplicitSettings(true);
    Environment().SetExplicitFloat("ParticleHaze", 77.0f);
    Click(*dialog, 44);  // after the title and fourteen sliders
    ED::CEnvironmentSettings saved;
    ASSERT_TRUE(ED::EnvironmentFiles::ReadRootFile(
        SavedFiles(), Tw::CStr("config\\EnvironmentSettings\\EnvironmentSettings.xml"), saved));
    EXPECT_FLOAT_EQ(saved.FindFloatByID(ED::FindEnvironmentSettingID("ParticleHaze")), 77.0f);
    EXPECT_FLOAT_EQ(saved.FindFloatByID(ED::FindEnvironmentSettingID("AirHaze")), 2.0f);
}

// Cloud layers: at the heights 0, 240 and 480; a colour channel is written
// as the layer's packed colour, each byte rounded (0.5 is 128), the other
// channels as the sky dome reads them.
TEST_F(TuningTest, CloudLayerDialogsWriteTheLayersValues) {
    Run("Display.ToggleCloudLayer0Dialog() Display.ToggleCloudLayer1Dialog() Display.ToggleCloudLayer2Dialog()");
    const char* names[] = {"CloudLayer0", "CloudLayer1", "CloudLayer2"};
    for (int layer = 0; layer < 3; ++layer) {
        auto* dialog = dynamic_cast<ED::CParameterDialog*>(Base().GUIManager->FindOwnedDialog(names[layer]));
        ASSERT_NE(dialog, nullptr) << layer;
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_EQ(dialog->GetDialog().GetStatic(1)->Y, 240 * layer);
        EXPECT_EQ(dialog->GetDialog().GetStatic(1)->X, 700);
    }
    auto* layer1 = Dialog<ED::CCloudLayerParameterDialog<1>>("CloudLayer1");
    // Read from the effective settings: CloudColor1 (64, 96, 160, 200).
    EXPECT_EQ(SliderOf(*layer1, 5)->GetValue(), static_cast<int>(96.0f / 255.0f * 200.0f));
    EXPECT_EQ(SliderOf(*layer1, 11)->GetValue(), 75);  // cover 1.5 of 0 .. 4
    SlideTo(*layer1, 2, 100);  // "Color R:" at 0.5
    const TwRw::CRwRGBA colour = Environment().GetExplicitColor("CloudColor1");
    EXPECT_EQ(colour.R, 128);
    EXPECT_EQ(colour.G, 96);
    EXPECT_EQ(colour.B, 160);
    EXPECT_EQ(colour.A, 200);
    SlideTo(*layer1, 14, 200);  // "Speed:" at its maximum
    EXPECT_FLOAT_EQ(Environment().GetExplicitFloat("CloudSpeed1"), 0.3f);
    EXPECT_FLOAT_EQ(Environment().GetExplicitFloat("CloudSpeed0"), 0.0f);
}

// The weather override dialog: its check boxes switch the override's
// flags, "Next Season" moves the season on and names the season the blend
// arrives at, the slider sets the transition's length.
TEST_F(TuningTest, TheWeatherOverrideDialogDrivesTheOverride) {
    Run("Display.EditWeatherOverride()");
    auto* dialog = Dialog<ED::CWeatherOverrideDialog>("WeatherOverride");
    ASSERT_NE(dialog, nullptr);
    ED::SWeatherOverride& override = ED::GetWeatherOverride();
    override.CurrentTime = 12.0f;
    EXPECT_EQ(dialog->GetDialog().GetStatic(2)->GetText(), u"Spring");
    Click(*dialog, 3);
    EXPECT_TRUE(override.Active);
    Click(*dialog, 4);
    EXPECT_TRUE(override.Rain);
    EXPECT_FLOAT_EQ(override.RainOnTime, 12.0f);
    Click(*dialog, 4);
    EXPECT_FALSE(override.Rain);
    EXPECT_FLOAT_EQ(override.RainOffTime, 12.0f);
    Click(*dialog, 6);
    EXPECT_TRUE(override.Ice);
    ASSERT_EQ(override.Season, ED::kSeasonWinter);
    Click(*dialog, 7);
    EXPECT_EQ(override.Season, ED::kSeasonSpring);
    EXPECT_FLOAT_EQ(override.SeasonSwitchTime, 12.0f);
    EXPECT_EQ(dialog->GetDialog().GetStatic(2)->GetText(), u"Summer");
    SlideTo(*dialog, 8, 200);
    EXPECT_FLOAT_EQ(override.SeasonTransitionLength, 20.0f);
    // The check boxes are not refreshed from the override.
    override.Snow = true;
    dialog->RefreshControls();
    EXPECT_FALSE(dialog->GetDialog().GetCheckBox(5)->GetChecked());
}

// The light dialog: the sun's elevation slider at its lowest, with the
// azimuth 0, points the sun at (-0.9689, 0, -0.2474).
TEST_F(TuningTest, TheLightDialogWritesTheSunsDirection) {
    Run("Display.ToggleLightDialog()");
    auto* dialog = Dialog<ED::CLightParameterDialog>("Light");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetDialog().GetStatic(1)->GetText(), u"Lighting Parameters:");
    EXPECT_EQ(dialog->GetDialog().GetStatic(8)->GetText(), u"Sun Elevation:");
    SlideTo(*dialog, 8, 0);
    const TwRw::CRwV3d light = Environment().GetExplicitVector("LightDirection");
    EXPECT_NEAR(light.x, -0.9689f, 1e-4f);
    EXPECT_NEAR(light.y, 0.0f, 1e-4f);
    EXPECT_NEAR(light.z, -0.2474f, 1e-4f);
    EXPECT_EQ(dialog->GetControlCount(), 14u);
}

// Without a GUI manager (no development machine) the functions make and
// show nothing.
TEST_F(TuningTest, WithoutAGuiManagerNothingShows) {
    Base().GUIManager->Release();
    Base().GUIManager = nullptr;
    Run("Display.ToggleScatteringDialog() Display.ToggleLightDialog() Display.EditColorSet('Trees')");
    EXPECT_EQ(ED::GetTuningDialog<ED::CScatterParameterDialog>("Scattering"), nullptr);
    // A dialog made without a manager never shows.
    ED::CLightParameterDialog alone(nullptr);
    EXPECT_FALSE(alone.IsInitialised());
    alone.ToggleDialog();
    EXPECT_FALSE(alone.IsVisible());
}

// The colour-set editor: opened on a known set, its sliders change the
// cached set at once, Reset and Save write the defaults, a second call
// closes it; an unknown name does nothing.
TEST_F(TuningTest, TheColorSetEditorEditsResetsAndSavesTheCachedSet) {
    Run("Display.EditColorSet('Unknown')");
    EXPECT_EQ(Base().GUIManager->FindOwnedDialog("ColorSetEditor"), nullptr);
    Run("Display.EditColorSet('Trees')");
    auto* editor = Dialog<ED::CSeasonColorSetEditor>("ColorSetEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_EQ(editor->GetDialog().GetStatic(1)->GetText(), u"Color Set Editor: Trees");
    const uint32_t trees = m_ColorSetNames.GetIDByName("Trees");
    EXPECT_EQ(ED::GetEditedColorSet(), trees);
    // "Summer G:" (labels 2, 5, 8, then Summer R 11, G 14).
    EXPECT_EQ(editor->GetDialog().GetStatic(14)->GetText(), u"Summer G:");
    EXPECT_EQ(SliderOf(*editor, 14)->GetValue(), static_cast<int>(60.0f / 255.0f * 200.0f));
    SlideTo(*editor, 14, 200);
    const ED::CSeasonColorSet& set = Base().ColorSets->GetColorSet(trees);
    EXPECT_FLOAT_EQ(set.SummerColor.G, 1.0f);
    EXPECT_FLOAT_EQ(set.SummerColor.R, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(set.SummerColor.B, 70.0f / 255.0f);
    EXPECT_FLOAT_EQ(set.SpringColor.G, 20.0f / 255.0f);

    Click(*editor, 42);  // Reset
    EXPECT_EQ(SliderOf(*editor, 14)->GetValue(), 100);
    Click(*editor, 41);  // Save
    // Read back from where it went: every colour byte 128, alpha 0.
    ED::CColorSetCache check(SavedFiles(), m_ColorSetNames, "");
    const ED::CSeasonColorSet& saved = check.GetColorSet(trees);
    EXPECT_FLOAT_EQ(saved.WetFactor, 0.0f);
    for (const ED::SColor4& c : {saved.SpringColor, saved.SummerColor, saved.FallColor, saved.WinterColor}) {
        EXPECT_FLOAT_EQ(c.R, 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.G, 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.B, 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(c.A, 0.0f);
    }

    Run("Display.EditColorSet('Trees')");
    EXPECT_FALSE(editor->IsVisible());
    Run("Display.EditColorSet('Trees')");
    EXPECT_TRUE(editor->IsVisible());
    Click(*editor, 43);  // Close
    EXPECT_FALSE(editor->IsVisible());
}

// A colour-set name that would leave the colour-set folder opens the
// editor, but its Save writes nothing.
TEST_F(TuningTest, TheColorSetEditorSavesNoFileOutsideItsFolder) {
    m_ColorSetNames.RegisterID("../Escaped");
    Run("Display.EditColorSet('../Escaped')");
    auto* editor = Dialog<ED::CSeasonColorSetEditor>("ColorSetEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsVisible());
    Click(*editor, 41);  // Save
    const std::filesystem::path folder = std::filesystem::path(m_Data.Path()) / "base/shr/config/EnvironmentSettings";
    EXPECT_FALSE(std::filesystem::exists(folder / "Escaped.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "ColorSets/../Escaped.xml"));
}

// The GUI manager keeps the dialogs it shows until it goes; the display's
// next manager starts without them.
TEST_F(TuningTest, TheDialogsGoWithTheirManager) {
    Run("Display.ToggleScatteringDialog() Display.EditColorSet('Trees')");
    ASSERT_NE(Base().GUIManager->FindOwnedDialog("Scattering"), nullptr);
    Base().GUIManager->Release();
    Base().GUIManager = new ED::CGUIManager(Platform::Kit::Engine::GetDevice());
    EXPECT_EQ(Base().GUIManager->FindOwnedDialog("Scattering"), nullptr);
    Run("Display.ToggleScatteringDialog()");
    auto* dialog = Dialog<ED::CScatterParameterDialog>("Scattering");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsVisible());
}

}  // namespace
