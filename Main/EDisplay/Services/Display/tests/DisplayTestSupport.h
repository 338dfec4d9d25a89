/*
 * Gives display tests fixed answers for what a display asks of its surroundings: screen size,
 * terrain size, weather transition and weather values. The fixture's SetUp only fills the display
 * options; a test calls MakeDisplay when it wants the display, so it can also check behaviour
 * without one. TearDown destroys the display while the kit and the output folder still exist. The
 * fakes hold their answers in public fields or return constants, and some record the calls they
 * get.
 */
#pragma once
// Test fixture: the kit on the recording device, a display object over a
// fake engine, and a small fake game logic to attach.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/Engine.h"

namespace EDTest {

class CFakeEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = Width, *height = Height, *depth = 32;
    }
    // Read at each call, so a test can change the size while a display exists.
    int32_t Width = 256;
    int32_t Height = 256;
};

class CFakeWeatherHandler final : public ED::IDisplayWeatherHandler {
public:
    void GetGfxSetTransition(ED::SGfxSetTransitionRecord& record) const override { record = Record; }
    // Four different values, so a reader that takes the wrong field is noticed.
    ED::SGfxSetTransitionRecord Record{3, 1, 40, 20};
};

class CFakeLogic final : public ED::IDisplayGameLogic {
public:
    void GetTerrainNodeSize(int32_t& width, int32_t& height) const override { width = Width, height = Height; }
    ED::IDisplayWeatherHandler* GetWeatherHandler() const override { return Weather; }
    const void* GetPlayerExplorationHandler(uint32_t player) const override {
        // The method is const but must note the player, hence the mutable list.
        AskedPlayers.push_back(player);
        // Callers see the handler only as an opaque pointer, so the object's own address serves as
        // a non-null answer, the same for each player.
        return this;
    }
    int32_t Width = 65;
    int32_t Height = 65;
    // Null means a logic without weather. The pointer is not owned.
    ED::IDisplayWeatherHandler* Weather = nullptr;
    mutable std::vector<uint32_t> AskedPlayers;
};

class CFakeWeather final : public ED::IWeather {
public:
    // The log is borrowed and written without a null check, so it must outlive this object.
    explicit CFakeWeather(std::vector<std::string>* log) : m_Log(log) {}
    // The object deletes itself, so it has to be made with new and not touched after Release.
    void Release() override { delete this; }
    // std::to_string writes six decimals: a time of 0.5 is logged as "UpdateWeather 0.500000".
    void UpdateWeather(float time) override { m_Log->push_back("UpdateWeather " + std::to_string(time)); }
    float GetWindAt(float) override { return 0.0f; }
    // Depends on the argument so that a test can tell which time was passed: 1.5 gives 3.
    float GetWindScaledAt(float time) override { return time * 2.0f; }
    float GetWindStrength() override { return 0.0f; }
    TwRw::CRwV3d GetParticleHazeCoefficient() override { return {}; }
    TwRw::CRwV3d GetAirHazeCoefficient() override { return {}; }
    TwRw::CRwV3d GetSunColor(float) override { return {20.0f, 10.0f, 0.0f}; }
    float GetPhaseAsymmetry() override { return 0.0f; }
    float GetDistanceFactor() override { return 0.0f; }
    TwRw::CRwV3d GetScatterLightDirection() override { return {}; }
    bool IsIce() const override { return true; }
    float GetRainStrength() const override { return 0.0f; }
    float GetSnowStrength() const override { return 0.0f; }
    float GetIceStrength() const override { return 0.0f; }
    ED::SSeasonState GetSeasonState() const override { return {}; }
    // The log shows the order and number of the switches, the flag only the latest state.
    void EnableCloseUpSettings() override { m_Log->push_back("EnableCloseUp"), CloseUp = true; }
    void DisableCloseUpSettings() override { m_Log->push_back("DisableCloseUp"), CloseUp = false; }
    bool IsCloseUpSettings() const override { return CloseUp; }
    void StartSettingsTransition(int32_t, float) override {}
    void StopSettingsTransitions() override {}
    bool CloseUp = false;

private:
    std::vector<std::string>* m_Log;
};

// A fresh folder below the system's temporary folder (or below another
// one), removed at the end.
class CTempFolder {
public:
    CTempFolder() : CTempFolder(std::filesystem::temp_directory_path().string()) {}
    explicit CTempFolder(const std::string& parent) {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; if it fails, the path stays empty.
        std::string pattern = (std::filesystem::path(parent) / "tw-display-XXXXXX").string();
        m_Path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~CTempFolder() {
        // The error code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code error;
        if (!m_Path.empty()) std::filesystem::remove_all(m_Path, error);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

class DisplayTest : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        // The engine registers these at its start.
        Platform::Kit::Image::RegisterImageFormat("png", &Platform::Kit::Image::PNGRead, &Platform::Kit::Image::PNGWrite);
        Platform::Kit::Image::RegisterImageFormat("bmp", &Platform::Kit::Image::BMPRead, &Platform::Kit::Image::BMPWrite);
        // The options point at the fixture's own engine, which is declared before Display and
        // therefore outlives it.
        Options.Engine = &Engine;
        Options.OutputFolder = Output.Path().c_str();
    }
    void TearDown() override {
        Display.reset();
        // The folder is process-wide state, so it is reset here before the fixture's destructor
        // deletes the folder.
        ED::SetDisplayOutputFolder("");
        KitDeviceTest::TearDown();
    }
    // On a second call the new display is constructed before the old one is destroyed.
    void MakeDisplay() { Display = std::make_unique<ED::CDisplay>(Options); }
    // Dereferences without a check, so tests call it only after MakeDisplay.
    ED::CGlobalsBaseEx& Base() { return *ED::GetGlobalsBase(); }

    CFakeEngine Engine;
    CFakeLogic Logic;
    // The output folder inside a folder of the test's own, where the tests
    // look for files that escaped it.
    CTempFolder OutputParent;
    // Needs OutputParent constructed first, so the order of these two members matters; destruction
    // runs the other way and removes the inner folder first.
    CTempFolder Output{OutputParent.Path()};
    ED::SDisplayOptions Options;
    std::unique_ptr<ED::CDisplay> Display;
};

}  // namespace EDTest
