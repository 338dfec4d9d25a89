#include "View/StrategyView.h"

#include <algorithm>
#include <cmath>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Manager/CameraManager.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Window.h"

namespace MapView {

namespace {

namespace Win = Platform::Win;

constexpr float kSquare = 100.0f;  // world units between two height nodes

// The view window: a window of the window model that handles nothing.
class CViewWindow final : public Win::CWindowImpl<CViewWindow> {
public:
    Win::BOOL ProcessWindowMessage(Win::HWND, Win::UINT, Win::WPARAM, Win::LPARAM, Win::LRESULT&,
                                   Win::DWORD) override {
        return Win::FALSE;
    }
};

}  // namespace

struct CStrategyHost::SImpl final : ECam::ICameraCallbacks {
    Platform::Kit::Camera* Render = nullptr;
    const EGL::CTerrainHiRes* Terrain = nullptr;
    CViewWindow View;

    float Node(int32_t x, int32_t y) const {
        x = std::clamp(x, 0, Terrain->GetSizeX() - 1);
        y = std::clamp(y, 0, Terrain->GetSizeY() - 1);
        return static_cast<float>(Terrain->GetHeight(x, y));
    }

    Win::HWND GetWindow() override { return View.m_hWnd; }
    void ShowCursor(bool) override {}
    void SetCursor(int) override {}
    void RestoreCursor() override {}
    bool GetEntityCameraInfo(uint32_t, float&, float&, float&, float&, float&, float&, float&) override {
        return false;
    }
    void GetMapExtent(float& width, float& height) override {
        width = kSquare * static_cast<float>(Terrain->GetSizeX() - 1);
        height = kSquare * static_cast<float>(Terrain->GetSizeY() - 1);
    }
    void GetFarClipRange(float& smallest, float& largest) override {
        smallest = 1000.0f;
        largest = 100000.0f;
    }
    // Between the four nodes around the point.
    float GetTerrainHeight(float x, float y) override {
        const float fx = std::max(x / kSquare, 0.0f), fy = std::max(y / kSquare, 0.0f);
        const auto ix = static_cast<int32_t>(std::min(fx, 1e6f)), iy = static_cast<int32_t>(std::min(fy, 1e6f));
        const float tx = std::min(fx - static_cast<float>(ix), 1.0f), ty = std::min(fy - static_cast<float>(iy), 1.0f);
        const float south = Node(ix, iy) + (Node(ix + 1, iy) - Node(ix, iy)) * tx;
        const float north = Node(ix, iy + 1) + (Node(ix + 1, iy + 1) - Node(ix, iy + 1)) * tx;
        return south + (north - south) * ty;
    }
    Platform::Kit::Camera* GetRenderCamera() override { return Render; }
    void PickGround(float, float, float& x, float& y, float& z) override { x = y = z = 0; }
    void CaptureMouse(bool) override {}
    bool IsInputEnabled() override { return false; }
    void RestrictLookAt(float&, float&, const ECam::SLookAtRestriction&) override {}
    void ResetHeightSmoothing(ECam::CSmoothingBuffer&, float, float, float) override {}
    float AdjustCloseUpHeight(float, float, float z) override { return z; }
    float AdjustCameraHeight(ECam::CSmoothingBuffer&, float, float, float z, int) override { return z; }
    bool IsZoomCurveDisabled() override { return false; }
};

CStrategyHost::CStrategyHost(Platform::Kit::Camera& camera, const EGL::CTerrainHiRes& terrain, uint32_t size)
    : m_Impl(new SImpl) {
    m_Impl->Render = &camera;
    m_Impl->Terrain = &terrain;
    const int side = static_cast<int>(size);
    m_Impl->View.Create(nullptr, Win::RECT{0, 0, side, side}, u"mapview", Win::WS_POPUP | Win::WS_VISIBLE);
    Win::SetCursorPos(side / 2, side / 2);
    ECam::SetCameraCallbacks(m_Impl);
}

CStrategyHost::~CStrategyHost() {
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
    rts.SetLookAt(view.LookAtX.value_or(width / 2), view.LookAtY.value_or(height / 2), 0);
    rts.State().UpdateZMode = 0;  // the look-at on the ground
    rts.SetZoomFactor(view.Zoom);
    rts.SetRotationAngle(view.Rotation);
    // The first update takes the strategy camera into the empty start slot
    // and applies the zoom curve (a step of no time moves nothing).
    manager.Update(0, 1.0f, 1.0);
}

}  // namespace MapView
