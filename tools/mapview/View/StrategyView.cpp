/*
 * Lets the camera manager run without the editor by answering its callbacks from a landscape, a
 * plain popup window and a kit camera. The constructor fills the callback object and then
 * registers it, Place resets the manager, writes the strategy camera's state and runs one update,
 * and the destructor unregisters before it frees anything. The registration is shared by the whole
 * program, so a second host replaces the first, and destroying either one clears it.
 */
#include "View/StrategyView.h"

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Window.h"

namespace MapView {

namespace {

namespace Win = Platform::Win;

// The sample data's in-game camera range (Script\MapEditor\MapEditor.lua):
// beyond 0.5 the zoom curve turns the view past the vertical.
constexpr float kStrategyZoomMin = 0.0f;
constexpr float kStrategyZoomMax = 0.5f;

// The view window: a window of the window model that handles nothing.
class CViewWindow final : public Win::CWindowImpl<CViewWindow> {
public:
    Win::BOOL ProcessWindowMessage(Win::HWND, Win::UINT, Win::WPARAM, Win::LPARAM, Win::LRESULT&,
                                   Win::DWORD) override {
        return Win::FALSE;
    }
};

}  // namespace

// Render and Landscape are borrowed and stay null until the host's constructor sets them. The map
// extent and terrain height callbacks use Landscape unchecked, so it must be set before
// registration.
struct CStrategyHost::SImpl final : ECam::ICameraCallbacks {
    Platform::Kit::Camera* Render = nullptr;
    const ED::CLandscape* Landscape = nullptr;
    CViewWindow View;

    Win::HWND GetWindow() override { return View.m_hWnd; }
    void ShowCursor(bool) override {}
    void SetCursor(int) override {}
    void RestoreCursor() override {}
    // False means no entity data, and the output arguments stay as the caller left them.
    bool GetEntityCameraInfo(uint32_t, float&, float&, float&, float&, float&, float&, float&) override {
        return false;
    }
    void GetMapExtent(float& width, float& height) override {
        width = Landscape->GetWorldWidth();
        height = Landscape->GetWorldHeight();
    }
    void GetFarClipRange(float& smallest, float& largest) override {
        smallest = 1000.0f;
        largest = 100000.0f;
    }
    // The ground as the display draws it.
    float GetTerrainHeight(float x, float y) override { return Landscape->GetHeight(x, y); }
    Platform::Kit::Camera* GetRenderCamera() override { return Render; }
    void PickGround(float, float, float& x, float& y, float& z) override { x = y = z = 0; }
    void CaptureMouse(bool) override {}
    bool IsInputEnabled() override { return false; }
    void RestrictLookAt(float&, float&, const ECam::SLookAtRestriction&) override {}
    void ResetHeightSmoothing(ECam::CSmoothingBuffer&, float, float, float) override {}
    // Both height adjustments hand z back unchanged, so the smoothing buffer is never touched.
    float AdjustCloseUpHeight(float, float, float z) override { return z; }
    float AdjustCameraHeight(ECam::CSmoothingBuffer&, float, float, float z, int) override { return z; }
    bool IsZoomCurveDisabled() override { return false; }
};

// Only the addresses of camera and landscape are kept, so both must outlive the host.
CStrategyHost::CStrategyHost(Platform::Kit::Camera& camera, const ED::CLandscape& landscape, uint32_t size)
    : m_Impl(new SImpl) {
    m_Impl->Render = &camera;
    m_Impl->Landscape = &landscape;
    const int side = static_cast<int>(size);
    m_Impl->View.Create(nullptr, Win::RECT{0, 0, side, side}, u"mapview", Win::WS_POPUP | Win::WS_VISIBLE);
    // The window's corner is at the screen's origin, so a size of 256 puts the cursor at 128, 128,
    // inside it.
    Win::SetCursorPos(side / 2, side / 2);
    ECam::SetCameraCallbacks(m_Impl);
}

CStrategyHost::~CStrategyHost() {
    // Unregistering comes first, so the manager never holds a pointer to the deleted object.
    ECam::SetCameraCallbacks(nullptr);
    if (m_Impl->View.m_hWnd != nullptr) m_Impl->View.DestroyWindow();
    delete m_Impl;
}

void CStrategyHost::Place(const SStrategyView& view) {
    ECam::CCameraManager& manager = *ECam::GetCameraManager();
    manager.RestoreDefaults();
    ECam::CCameraBehaviourRTS& rts = ECam::GetStrategyCamera();
    float width = 0, height = 0;
    m_Impl->GetMapExtent(width, height);
    // Each coordinate falls back on its own: with only LookAtX = 500 on a map 1600 high, the
    // camera looks at 500, 800.
    rts.SetLookAt(view.LookAtX.value_or(width / 2), view.LookAtY.value_or(height / 2), 0);
    rts.State().UpdateZMode = 0;  // the look-at on the ground
    // The limits are set before the factor they apply to, replacing those left by the reset.
    rts.State().ZoomFactorMin = kStrategyZoomMin;
    rts.State().ZoomFactorMax = kStrategyZoomMax;
    rts.SetZoomFactor(view.Zoom);
    rts.SetRotationAngle(view.Rotation);
    // The first update takes the strategy camera into the empty start slot
    // and applies the zoom curve (a step of no time moves nothing).
    manager.Update(0, 1.0f, 1.0);
}

}  // namespace MapView
