/*
 * Answers the camera code's questions about the editor by handing them to the entity source, the
 * display's globals and the view window. A missing source or display is a normal state here: the
 * answers then fall back to false, zeros, null or a default range. Angles arrive in radians and
 * leave in degrees.
 */
#include "MapEditor/Document/CameraCallbacks.h"

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Window.h"

namespace Editor {

namespace W = Platform::Win;

void CCameraCallbacks::ShowCursor(bool show) { W::ShowCursor(show ? W::TRUE : W::FALSE); }

// The display entity is asked first and the logic's placement second, so an entity that is not
// displayed can still be followed. In that second case z is the terrain height at its position,
// and the three height outputs keep what the caller put in them.
bool CCameraCallbacks::GetEntityCameraInfo(uint32_t id, float& x, float& y, float& z, float& orientation,
                                           float& height, float& secondHeight, float& eyeHeight) {
    if (m_Source == nullptr) return false;
    float angle = 0.0f;
    float entityHeight = 0.0f;
    if (m_Source->GetDisplayEntity(id, x, y, z, angle, entityHeight)) {
        orientation = angle * kRadiansToDegrees;
        height = entityHeight;
        secondHeight = entityHeight;
        // The eye sits at a fraction of the model height: for a height of 2 it is 1.4, or 0.7 with
        // the low eye.
        eyeHeight = entityHeight * (m_Source->HasLowEye(id) ? 0.35f : 0.7f);
    } else {
        if (!m_Source->GetLogicPlacement(id, x, y, angle)) return false;
        orientation = angle * kRadiansToDegrees;
        z = m_Source->GetTerrainHeight(x, y);
    }
    // The turn is applied after the conversion to degrees, for both branches, and only once even
    // when both queries say yes.
    if (m_Source->IsTurnedFirst(id) || m_Source->IsTurnedSecond(id)) orientation -= 90.0f;
    return true;
}

void CCameraCallbacks::GetMapExtent(float& width, float& height) {
    // Zeros are written first, so the caller gets defined values without a source.
    width = height = 0.0f;
    if (m_Source != nullptr) m_Source->GetMapExtent(width, height);
}

void CCameraCallbacks::GetFarClipRange(float& smallest, float& largest) {
    const ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    if (globals == nullptr || globals->RenderSettings == nullptr) {
        smallest = 0.0f;
        largest = ED::kDefaultFarClipMax;
        return;
    }
    smallest = globals->RenderSettings->m_FarClipMin;
    largest = globals->RenderSettings->m_FarClipMax;
}

float CCameraCallbacks::GetTerrainHeight(float x, float y) {
    return m_Source != nullptr ? m_Source->GetTerrainHeight(x, y) : 0.0f;
}

Platform::Kit::Camera* GetDisplayRenderCamera() {
    const ED::CGlobalsBaseEx* globals = ED::GetGlobalsBase();
    return globals != nullptr && globals->MainCamera != nullptr ? globals->MainCamera->GetKitCamera() : nullptr;
}

Platform::Kit::Camera* CCameraCallbacks::GetRenderCamera() { return GetDisplayRenderCamera(); }

void CCameraCallbacks::PickGround(float screenX, float screenY, float& x, float& y, float& z) {
    x = y = z = 0.0f;
    if (m_Source != nullptr) m_Source->PickGround(screenX, screenY, x, y, z);
}

bool CCameraCallbacks::PickRay(float fromX, float fromY, float fromZ, float toX, float toY, float toZ, float& x,
                               float& y, float& z, bool) {
    return m_Source != nullptr && m_Source->PickRay(fromX, fromY, fromZ, toX, toY, toZ, x, y, z);
}

void CCameraCallbacks::CaptureMouse(bool capture) {
    if (m_View == nullptr) return;
    // Capture is given up only while this view holds it, so a late request to release does not
    // take the mouse from another window.
    const bool held = W::GetCapture() == m_View;
    if (capture && !held) {
        W::ReleaseCapture();
        W::SetCapture(m_View);
    } else if (!capture && held) {
        W::ReleaseCapture();
    }
}

CCameraCallbacks& GetEditorCameraCallbacks() {
    // Built on the first call and shared from then on; the view and source set on it have to
    // outlive their use, as it keeps plain pointers.
    static CCameraCallbacks callbacks;
    return callbacks;
}

}  // namespace Editor
