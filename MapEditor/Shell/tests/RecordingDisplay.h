#pragma once
// A display that records what the editor's frame and view ask of it (their
// order and arguments are what the shell's tests check; the display's own
// frame has its tests), with fixed camera values 1 .. 9, 13 and 14.

#include <string>
#include <vector>

#include "EDisplay/Services/Display/Display.h"

namespace EditorTest {

class CRecordingDisplay final : public ED::IDisplay {
public:
    void AttachLogic(ED::IDisplayGameLogic*) override {}
    void EmitNotification(bool) override {}
    void InvalidateLogic() override {}
    void Update(uint32_t turn, float time, double realTime, bool advance) override {
        Calls.push_back("Update " + std::to_string(turn) + " " + std::to_string(time) + " " +
                        std::to_string(realTime) + " " + std::to_string(advance));
    }
    void RenderMainView(float time) override { Calls.push_back("RenderMainView " + std::to_string(time)); }
    void RenderView(Platform::Kit::Camera*, uint32_t) override {}
    void UpdateGUI(float) override {}
    bool ShowFrame() override {
        Calls.push_back("ShowFrame");
        return true;
    }
    void Resize(uint32_t width, uint32_t height) override {
        Calls.push_back("Resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    bool IsSecondMode() const override { return false; }
    bool IsScreenshotMode() const override { return false; }
    float GetAnimationDuration(const char*) override { return 0.0f; }
    const char* GetStatisticsText() const override { return ""; }
    const char* GetStatisticsText2() const override { return ""; }
    void UpdateStatisticsText() override {}
    void GetCameraPosition(float& x, float& y, float& z) const override { x = 1, y = 2, z = 3; }
    void GetCameraUp(float& x, float& y, float& z) const override { x = 7, y = 8, z = 9; }
    void GetCameraAt(float& x, float& y, float& z) const override { x = 4, y = 5, z = 6; }
    void GetCameraFieldOfView(float& fov, float& aspect) const override { fov = 13, aspect = 14; }
    bool HandleGUIMessage(uint32_t message, uintptr_t, intptr_t) override {
        GUIMessages.push_back(message);
        return TakesGUIMessages;
    }
    float GetLastRenderTime() const override { return 0.0f; }
    ED::ISoundInterface* GetSoundInterface() override { return nullptr; }
    uint32_t GetFramesRendered() const override { return 0; }
    std::vector<std::string> Calls;
    // The messages offered to the in-view dialogs; whether they take them.
    std::vector<uint32_t> GUIMessages;
    bool TakesGUIMessages = false;
};

}  // namespace EditorTest
