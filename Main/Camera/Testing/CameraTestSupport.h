/*
 * Lets camera tests run without a game behind them. CameraTest builds a window and a render
 * camera, hands both to CFakeCallbacks and installs that as the cameras' host. The cameras then
 * ask the fake for the terrain, entities and map size that a test has set in its public fields,
 * and the fake records cursor, capture and smoothing calls for the test to check. The manager is
 * static, so its defaults are restored both before and after each test.
 */
#pragma once
// The cameras' test fixture: scripted host callbacks over a headless view
// window of 800 x 600 and a kit render camera with a raster, and the reset
// of the static manager and behaviours.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Window.h"

namespace ECamTest {

namespace Win = Platform::Win;
namespace Kit = Platform::Kit;

using namespace Platform::Win;

// The empty message map handles nothing itself; the window exists to supply a handle and a client
// area.
class CViewWindow : public CWindowImpl<CViewWindow> {
public:
    BEGIN_MSG_MAP(CViewWindow)
    END_MSG_MAP()
};

struct SEntity {
    float X = 0, Y = 0, Z = 0, Orientation = 0, EyeHeight = 0;
};

class CFakeCallbacks final : public ECam::ICameraCallbacks {
public:
    Win::HWND Window = nullptr;
    Kit::Camera* Render = nullptr;
    // Flat ground at height 0 unless a test puts its own function here.
    std::function<float(float, float)> Terrain = [](float, float) { return 0.0f; };
    float FarLo = 1000, FarHi = 60000;
    float MapWidth = 51200, MapHeight = 51200;
    bool InputEnabled = true;
    bool ZoomCurveDisabled = false;
    std::map<uint32_t, SEntity> Entities;
    std::vector<int> Cursors;  // SetCursor numbers, -1 for RestoreCursor
    std::vector<bool> Shown;
    std::vector<bool> Captures;
    int SmoothingResets = 0;
    float PickZ = 0;

    Win::HWND GetWindow() override { return Window; }
    void ShowCursor(bool show) override { Shown.push_back(show); }
    void SetCursor(int cursor) override { Cursors.push_back(cursor); }
    void RestoreCursor() override { Cursors.push_back(-1); }
    bool GetEntityCameraInfo(uint32_t id, float& x, float& y, float& z, float& orientation, float& height,
                             float& secondHeight, float& eyeHeight) override {
        auto it = Entities.find(id);
        // An id missing from the map counts as an entity that does not exist, and the output
        // arguments stay untouched.
        if (it == Entities.end()) return false;
        x = it->second.X;
        y = it->second.Y;
        z = it->second.Z;
        orientation = it->second.Orientation;
        height = secondHeight = 0;
        eyeHeight = it->second.EyeHeight;
        return true;
    }
    void GetMapExtent(float& w, float& h) override {
        w = MapWidth;
        h = MapHeight;
    }
    void GetFarClipRange(float& lo, float& hi) override {
        lo = FarLo;
        hi = FarHi;
    }
    float GetTerrainHeight(float x, float y) override { return Terrain(x, y); }
    Kit::Camera* GetRenderCamera() override { return Render; }
    // Passes the screen point back as the ground point, so a test can predict the pick without any
    // projection: (400, 300) gives x = 400 and y = 300.
    void PickGround(float sx, float sy, float& x, float& y, float& z) override {
        x = sx;
        y = sy;
        z = PickZ;
    }
    void CaptureMouse(bool capture) override { Captures.push_back(capture); }
    bool IsInputEnabled() override { return InputEnabled; }
    // Leaves the look-at point as it is, so limits seen in a test come from the cameras and not
    // from the host.
    void RestrictLookAt(float&, float&, const ECam::SLookAtRestriction&) override {}
    void ResetHeightSmoothing(ECam::CSmoothingBuffer&, float, float, float) override { ++SmoothingResets; }
    float AdjustCloseUpHeight(float, float, float z) override { return z; }
    float AdjustCameraHeight(ECam::CSmoothingBuffer&, float, float, float z, int) override { return z; }
    bool IsZoomCurveDisabled() override { return ZoomCurveDisabled; }
};

// Window at (100, 50) on the screen with an 800 x 600 client area, a render
// camera with a 800 x 600 raster and near plane 10, callbacks installed and
// the manager and behaviours at their start-up values.
class CameraTest : public Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        // The rectangle gives corners, not sizes: 900 - 100 = 800 and 650 - 50 = 600. A popup
        // without a border has a client area as large as the window.
        m_View.Create(nullptr, Win::RECT{100, 50, 900, 650}, u"View", Win::WS_POPUP | Win::WS_VISIBLE);
        m_Frame = Kit::Frame::Create();
        m_Raster = Kit::Raster::Create(800, 600, 32, Kit::RASTER_CAMERA);
        m_Render = Kit::Camera::Create();
        m_Render->SetFrame(m_Frame)->SetRaster(m_Raster);
        m_Render->SetNearClipPlane(10)->SetFarClipPlane(100000);
        Fake.Window = m_View.m_hWnd;
        Fake.Render = m_Render;
        ECam::SetCameraCallbacks(&Fake);
        Manager().RestoreDefaults();
        CursorInside();
    }
    void TearDown() override {
        // Runs while the callbacks, window and render camera still exist, so the reset never meets
        // a host that is half gone.
        Manager().RestoreDefaults();
        // Fake is a member of this fixture and dies with it, so the static pointer to it must be
        // cleared first.
        ECam::SetCameraCallbacks(nullptr);
        // The camera goes before the frame and the raster, because it still refers to both.
        Kit::Camera::Destroy(m_Render);
        Kit::Frame::Destroy(m_Frame);
        Kit::Raster::Destroy(m_Raster);
        if (m_View.m_hWnd != nullptr) m_View.DestroyWindow();
        KitDeviceTest::TearDown();
    }
    static ECam::CCameraManager& Manager() { return *ECam::GetCameraManager(); }
    // The middle of the window: (500, 350) on the screen is (400, 300) in the client area.
    void CursorInside() { Win::SetCursorPos(500, 350); }
    // Beyond the right edge at 900 and the bottom edge at 650.
    void CursorOutside() { Win::SetCursorPos(1500, 1200); }
    Win::RECT ClientOnScreen() {
        Win::RECT r{};
        Win::GetWindowRect(m_View.m_hWnd, &r);
        return r;
    }

    CFakeCallbacks Fake;
    Win::Drive::Session m_Session;
    CViewWindow m_View;
    Kit::Frame* m_Frame = nullptr;
    Kit::Raster* m_Raster = nullptr;
    Kit::Camera* m_Render = nullptr;
};

}  // namespace ECamTest
