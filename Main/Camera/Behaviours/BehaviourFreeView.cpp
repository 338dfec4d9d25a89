/*
 * Flies a camera freely over the map. HandleInput turns arrow keys into the Forward and Sideways
 * factors and middle-button drags into yaw and pitch; Update then moves the position by those
 * factors, the speed and the elapsed time, keeps it on the map and above the ground, and aims the
 * camera. All of this meets in m_S, so input shows no effect until the next Update.
 */
#include "Camera/Behaviours/BehaviourFreeView.h"

#include <cmath>

#include "Camera/Behaviours/BehaviourSupport.h"
#include "Camera/Core/Camera.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

using FreeViewState = CCameraBehaviourFreeView::SState;

// Built once, on first use, from the fields' offsets in SState. Position is an array, so Serialize
// handles its three parts itself. Key, mouse and timing fields are not stored.
Tw::CMemberTable& FreeViewMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(FreeViewState, Speed), "Speed", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(FreeViewState, Yaw), "Yaw", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(FreeViewState, Pitch), "Pitch", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(FreeViewState, Inverted), "Inverted", 0);
    });
    return table;
}

CCameraBehaviourFreeView g_FreeViewCamera;


}  // namespace

TW_REGISTER_CLASS(CCameraBehaviourFreeView, CCameraBehaviourFreeView::kClassId);

CCameraBehaviourFreeView& GetFreeViewCamera() { return g_FreeViewCamera; }

void CCameraBehaviourFreeView::Serialize(Tw::ISerializer* serializer, uint32_t) {
    FreeViewMemberTable().Serialize(serializer, &m_S);
    serializer->SerializeFloat(m_S.Position[0], "PositionX", 0);
    serializer->SerializeFloat(m_S.Position[1], "PositionY", 0);
    serializer->SerializeFloat(m_S.Position[2], "PositionZ", 0);
    if (serializer->IsReading()) {
        RequireFinite({m_S.Speed, m_S.Yaw, m_S.Pitch, m_S.Position[0], m_S.Position[1], m_S.Position[2]});
    }
}

void CCameraBehaviourFreeView::RestoreDefaults() {
    m_S = SState{};
    m_Camera = nullptr;
}

void CCameraBehaviourFreeView::SetPosition(float x, float y, float z) {
    m_S.Position[0] = x;
    m_S.Position[1] = y;
    m_S.Position[2] = z;
}

// Turns the direction from the current position into angles, so set the position first. Pitch is
// positive when looking down. A target along +x at the same height gives yaw atan2(1, 0), about
// 1.571, and pitch 0.
void CCameraBehaviourFreeView::SetLookAt(float x, float y, float z) {
    float dx = x - m_S.Position[0], dy = y - m_S.Position[1], dz = z - m_S.Position[2];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The target equals the position: there is no direction and the division would give NaN, so
    // the old angles stay.
    if (length == 0.0f) return;
    dx /= length;
    dy /= length;
    dz /= length;
    m_S.Pitch = std::atan2(-dz, std::sqrt(dx * dx + dy * dy));
    m_S.Yaw = std::atan2(dx, dy);
}

void CCameraBehaviourFreeView::SetGroundPosition(float x, float y) {
    m_S.Position[0] = x;
    m_S.Position[1] = y;
    if (ICameraCallbacks* callbacks = GetCameraCallbacks()) {
        const float ground = callbacks->GetTerrainHeight(x, y);
        // The height changes only when the terrain is above it: ground 2600 against z 2290 gives
        // 3100, while ground 2000 leaves 2290.
        if (ground > m_S.Position[2]) m_S.Position[2] = ground + 500.0f;
    }
    m_S.Yaw = 1.0f;
    m_S.Pitch = 0.5f;
}

void CCameraBehaviourFreeView::Update(int32_t, float, double time) {
    // The first call has no earlier time; taking the current one makes dt 0 instead of a huge
    // step.
    if (m_S.LastTime == 0.0) m_S.LastTime = time;
    const float dt = static_cast<float>(time - m_S.LastTime);
    // Stored before the early return, so time spent without a camera or callbacks does not become
    // one large move later.
    m_S.LastTime = time;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks == nullptr || m_Camera == nullptr) return;
    float lo = 0, hi = 0;
    callbacks->GetFarClipRange(lo, hi);
    m_Camera->SetFarClip(hi);
    float* p = m_S.Position;
    const float oldZ = p[2];
    const Vec3 left = m_Camera->GetLeftDirection();
    const Vec3 forward = m_Camera->GetForwardDirection();
    // Positive Sideways means left. Speed 2000 and a dt of 0.016 give a step of 32 units.
    const float side = m_S.Sideways * m_S.Speed * dt, ahead = m_S.Forward * m_S.Speed * dt;
    p[0] += left.x * side + forward.x * ahead;
    p[1] += left.y * side + forward.y * ahead;
    p[2] += left.z * side + forward.z * ahead;
    // Ctrl keeps the flight level: the move's x and y stay, its height change is dropped.
    if (m_S.CtrlHeld) p[2] = oldZ;
    float w = 0, h = 0;
    callbacks->GetMapExtent(w, h);
    if (p[0] < 1.0f) p[0] = 1.0f;
    if (p[1] < 1.0f) p[1] = 1.0f;
    if (p[0] >= w) p[0] = w - 1.0f;
    if (p[1] >= h) p[1] = h - 1.0f;
    const float ground = callbacks->GetTerrainHeight(p[0], p[1]);
    if (ground > p[2]) p[2] = ground;
    m_Camera->SetPosition({p[0], p[1], p[2]});
    // With Shift held the camera gets its new position but no new look-at point.
    if (m_S.ShiftHeld) return;
    // HandleInput adds to Pitch without a limit; this stops it 0.1 radian short of straight up or
    // down.
    m_S.Pitch = std::min(std::max(m_S.Pitch, -kPitchLimit), kPitchLimit);
    Platform::Gfx::Matrix rotation;
    Platform::Gfx::MatrixRotationYawPitchRoll(&rotation, m_S.Yaw, m_S.Pitch, 0.0f);
    const Vec3 ahead3{0, 0, 1};
    Vec3 t{};
    Platform::Gfx::Vec3TransformCoord(&t, &ahead3, &rotation);
    // The rotation works with y up while the world has z up, so y and z swap here. This reverses
    // SetLookAt: t is (sin yaw * cos pitch, -sin pitch, cos yaw * cos pitch).
    m_Camera->SetLookAt({p[0] + t.x, p[1] + t.z, p[2] + t.y});
}

bool CCameraBehaviourFreeView::HandleInput(const Tw::CEvent& event) {
    const uint32_t id = event.GetEventId();
    if (id == Tw::EventKeyDown || id == Tw::EventKeyUp) {
        const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
        if (key == nullptr) return false;
        // Taken from every key event, even one that the switch below then rejects.
        m_S.ShiftHeld = (key->m_KeyData & Tw::kKeyDataShift) != 0;
        m_S.CtrlHeld = (key->m_KeyData & Tw::kKeyDataCtrl) != 0;
        const bool down = id == Tw::EventKeyDown;
        const float sign = down ? 1.0f : 0.0f;
        switch (key->m_KeyData & 0xFFFF) {
            case kKeyLeft: m_S.Sideways = sign; break;
            case kKeyRight: m_S.Sideways = -sign; break;
            case kKeyUp: m_S.Forward = sign; break;
            case kKeyDown: m_S.Forward = -sign; break;
            default: return false;
        }
        m_S.KeyMoving = down;
        return true;
    }
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    switch (id) {
        case Tw::EventMouseMove: {
            if (!m_S.MouseLooking) return false;
            // 100 pixels make one radian: moving from x 100 to x 150 adds 0.5 to Yaw.
            m_S.Yaw -= static_cast<float>(m_S.LastMouse[0] - mouse->m_X) / 100.0f;
            const float dy = static_cast<float>(m_S.LastMouse[1] - mouse->m_Y) / 100.0f;
            // Moving the mouse down raises Pitch, which looks further down; Inverted flips that.
            m_S.Pitch += m_S.Inverted ? dy : -dy;
            m_S.LastMouse[0] = mouse->m_X;
            m_S.LastMouse[1] = mouse->m_Y;
            return true;
        }
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            // Start point for the first move; without it the view would jump by the distance from
            // the previous drag.
            m_S.LastMouse[0] = mouse->m_X;
            m_S.LastMouse[1] = mouse->m_Y;
            m_S.MouseLooking = true;
            if (callbacks != nullptr) {
                callbacks->CaptureMouse(true);
                callbacks->ShowCursor(false);
            }
            return true;
        case Tw::EventMouseButtonUp:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            m_S.MouseLooking = false;
            if (callbacks != nullptr) {
                callbacks->CaptureMouse(false);
                callbacks->ShowCursor(true);
            }
            return true;
        default: return false;
    }
}

}  // namespace ECam
