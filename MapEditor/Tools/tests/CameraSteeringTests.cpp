// The editor's camera steered as a map maker steers it: keys and the wheel
// over the 3D view go through the view, the engine's input handler and the
// tool manager into the real strategy camera, which the editor's camera
// callbacks host over the view and the sample data's camera scripts set up.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Manager/CameraManager.h"
#include "Camera/Script/ScriptState.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Shell/DisplayView.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Script/Lua/LuaState.h"
#include "Tools/Runtime/ToolsManagerClasses.h"
#include "TwLib/Core/Object.h"

namespace {

namespace W = Platform::Win;

std::string SampleScript(const char* path) {
    std::ifstream file(std::string(TW_SOURCE_DIR) + "/Data/base/shr/script/" + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The main frame's part: moves and the wheel reach the view through the
// loop's message filter.
class CViewForwarder final : public W::CMessageFilter {
public:
    explicit CViewForwarder(Editor::CGUI_DisplayView& view) : m_View(view) {}
    W::BOOL PreTranslateMessage(W::MSG* message) override { return m_View.ForwardMouseMessage(*message); }

private:
    Editor::CGUI_DisplayView& m_View;
};

class EditorCameraSteering : public EDTest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        MakeDisplay();
        ASSERT_NE(Base().MainCamera, nullptr);
        m_Frame = W::CreateWindowEx(0, "TwWindow", u"frame", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 400, 300, nullptr);
        ASSERT_NE(m_View.Create(m_Frame, W::RECT{0, 0, 256, 256}, u"", Editor::kDisplayViewStyle), nullptr);
        EToolsManager::InitToolsManagerClasses();
        m_Input = EToolsManager::CreateInputHandler(&m_InputObject);
        ASSERT_NE(m_Input, nullptr);
        RegisterTools(m_View.m_hWnd, m_Input);
        m_View.SetInputHandler(m_Input);
        m_Loop.AddMessageFilter(&m_Forwarder);
        W::g_Module.AddMessageLoop(&m_Loop);

        // The document's order: scripts, the state to the camera, the
        // callbacks over the view, the strategy camera, the normal type.
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_Lua, nullptr);
        Editor::RegisterEditorScriptTable(m_Lua);
        for (const char* script : {"mapeditor/mapeditor.lua", "local/camera/camera.lua"}) {
            const std::string text = SampleScript(script);
            ASSERT_FALSE(text.empty()) << script;
            ASSERT_TRUE(m_Lua->RunString(text.c_str())) << script;
        }
        Manager().RestoreDefaults();
        ECam::SetScriptState(m_Lua);
        Editor::GetEditorCameraCallbacks().SetView(m_View.m_hWnd);
        ECam::SetCameraCallbacks(&Editor::GetEditorCameraCallbacks());
        Manager().SetEnableControl(true);
        Manager().SwitchBehaviour(ECam::SlotStrategy, 0.0f);
        Editor::SelectCameraType(Editor::CameraTypeNormal);
        W::POINT centre{128, 128};
        W::ClientToScreen(m_View.m_hWnd, &centre);
        W::SetCursorPos(centre.x, centre.y);
    }
    void TearDown() override {
        Manager().RestoreDefaults();
        ECam::SetCameraCallbacks(nullptr);
        Editor::GetEditorCameraCallbacks().SetView(nullptr);
        ECam::SetScriptState(nullptr);
        Editor::RegisterEditorScriptTable(nullptr);
        if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
        W::g_Module.RemoveMessageLoop();
        m_View.SetInputHandler(nullptr);
        ShutdownTools(m_Input);
        delete m_InputObject;
        if (m_Frame != nullptr) W::DestroyWindow(m_Frame);
        DisplayTest::TearDown();
    }
    static ECam::CCameraManager& Manager() { return *ECam::GetCameraManager(); }
    static ECam::CCameraBehaviourRTS::SState& Rts() { return ECam::GetStrategyCamera().State(); }
    // Idle frames from t to t + seconds, 20 a second.
    void Frames(double& t, double seconds) {
        for (const double end = t + seconds; t < end; t += 0.05) {
            Manager().Update(0, static_cast<float>(t), t);
        }
    }

    W::Drive::Session m_Session;
    W::HWND m_Frame = nullptr;
    Editor::CGUI_DisplayView m_View;
    CViewForwarder m_Forwarder{m_View};
    W::CMessageLoop m_Loop;
    Tw::IObject* m_InputObject = nullptr;
    EToolsManager::IInputHandler* m_Input = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
};

TEST_F(EditorCameraSteering, KeysAndTheWheelMoveTheCameraThatTheScriptsSetUp) {
    double t = 1.0;
    Frames(t, 0.2);
    // The normal type's settings: a field of view, a full border factor and
    // a distance from the zoom factor, so the view shows the map.
    EXPECT_EQ(Manager().GetCurrentCamera().GetFieldOfView(), 45.0f);
    EXPECT_EQ(ECam::GetBorderScrollFactor(), 1.0f);
    EXPECT_FLOAT_EQ(Rts().Distance, 1000.0f + 14000.0f * Rts().ZoomFactor * Rts().ZoomFactor);
    const float startX = Rts().LookAt[0];
    const float startY = Rts().LookAt[1];

    // Up scrolls forwards while it is held, and no further once let go.
    W::Drive::KeyDown(m_View.m_hWnd, W::VK_UP);
    Frames(t, 0.5);
    W::Drive::KeyUp(m_View.m_hWnd, W::VK_UP);
    const float moved = std::hypot(Rts().LookAt[0] - startX, Rts().LookAt[1] - startY);
    EXPECT_GT(moved, 500.0f);
    const float stoppedX = Rts().LookAt[0];
    Frames(t, 0.3);
    EXPECT_EQ(Rts().LookAt[0], stoppedX);

    // The wheel away from the user zooms in: the script's curve brings the
    // eye closer.
    const float zoom = Rts().ZoomFactor;
    const float distance = Rts().Distance;
    W::Drive::Mouse(m_View.m_hWnd, W::WM_MOUSEWHEEL, 128, 128, 0, 120);
    Frames(t, 0.5);
    EXPECT_LT(Rts().ZoomFactor, zoom);
    EXPECT_LT(Rts().Distance, distance);
    EXPECT_FLOAT_EQ(Rts().Distance, 1000.0f + 14000.0f * Rts().ZoomFactor * Rts().ZoomFactor);
    EXPECT_EQ(Manager().GetCurrentCamera().GetFieldOfView(), 45.0f);
}

// The sample data's fog values, as its effects declare them.
float SampleFogValue(const char* name) {
    std::ifstream file(std::string(TW_SOURCE_DIR) + "/Data/base/shr/graphics/effects/common.fxh");
    std::stringstream text;
    text << file.rdbuf();
    const std::string declaration = std::string("shared float ") + name + " : " + name + " = ";
    const size_t at = text.str().find(declaration);
    return at != std::string::npos ? std::stof(text.str().substr(at + declaration.size())) : 0.0f;
}

// At every zoom of every camera type the sample data sets up, from the
// closest to the farthest, the view looks down on the map (never past the
// vertical) and the look-at lies nearer than where the fog begins.
TEST_F(EditorCameraSteering, EveryZoomOfEveryCameraTypeShowsTheMapFromAbove) {
    const float fogStart = SampleFogValue("FogStart");
    ASSERT_GT(fogStart, 0.0f);
    ASSERT_GT(SampleFogValue("FogEnd"), fogStart);
    double t = 1.0;
    for (const int32_t type : {Editor::CameraTypeNormal, Editor::CameraTypeInGame, Editor::CameraTypeTopView}) {
        Editor::SelectCameraType(type);
        float factor = 0, lowest = 0, highest = 0;
        ASSERT_TRUE(Manager().GetZoomFactorRange(factor, lowest, highest)) << type;
        for (int step = 0; step <= 8; ++step) {
            const float zoom = lowest + (highest - lowest) * static_cast<float>(step) / 8.0f;
            ECam::GetStrategyCamera().SetZoomFactor(zoom);
            Frames(t, 0.1);
            const ECam::Vec3 eye = Manager().GetCurrentCamera().GetPosition();
            const ECam::Vec3 at = Manager().GetCurrentCamera().GetLookAt();
            const float distance = std::sqrt((eye.x - at.x) * (eye.x - at.x) + (eye.y - at.y) * (eye.y - at.y) +
                                             (eye.z - at.z) * (eye.z - at.z));
            EXPECT_GT(Rts().ZoomAngle, 0.0f) << type << " at " << zoom;
            EXPECT_LT(Rts().ZoomAngle, 90.0f) << type << " at " << zoom;
            EXPECT_GT(eye.z, at.z) << type << " at " << zoom;
            EXPECT_LT(distance, fogStart) << type << " at " << zoom;
            EXPECT_GT(Manager().GetCurrentCamera().GetFarClip(), distance) << type << " at " << zoom;
        }
    }
    Editor::SelectCameraType(Editor::CameraTypeNormal);
}

}  // namespace
