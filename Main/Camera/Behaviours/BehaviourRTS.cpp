/*
 * Runs an orbiting camera: a look-at point plus distance, elevation and rotation, from which
 * Update works out the eye. HandleInput mostly stores directions and wheel times in m_S, and
 * Update turns them into motion step by step. Dragging is the exception: it moves the look-at
 * point straight from the mouse event. The zoom factor normally sets distance, angle and field of
 * view, but map mode uses its own values and a disabled zoom curve leaves them alone.
 */
#include "Camera/Behaviours/BehaviourRTS.h"

#include <cmath>

#include "Camera/Behaviours/BehaviourSupport.h"
#include "Camera/Core/Camera.h"
#include "Camera/Core/WindowHelpers.h"
#include "Camera/Script/ScriptState.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

constexpr int kKeyInsert = 45, kKeyDelete = 46, kKeyPageUp = 33, kKeyPageDown = 34;
constexpr int kKeyControl = 17, kKeySpace = 32;
constexpr uint32_t kEventStopScrolling = 0x50002;

using RtsState = CCameraBehaviourRTS::SState;

// Built once, on first use. Fields not listed here, such as the zoom pause, drag state and render
// parameters, are left out of a save; LookAt is an array and is handled in Serialize.
Tw::CMemberTable& RtsMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
// The member name is also the stored name, so renaming an SState field changes the serialized
// format.
#define ECAM_F(name) Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(RtsState, name), #name, 0)
        ECAM_F(Distance);
        ECAM_F(RotationAngle);
        ECAM_F(ZoomAngle);
        ECAM_F(FOV);
        ECAM_F(RotationDir);
        ECAM_F(RotationSpeedKeyboard);
        ECAM_F(RotationWheelSpeed);
        ECAM_F(RotationWheelTime);
        ECAM_F(ScrollDirX);
        ECAM_F(ScrollDirY);
        ECAM_F(ScrollSpeed);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(RtsState, ScrollBorderSize), "ScrollBorderSize", 0);
        ECAM_F(ZoomStateDir);
        ECAM_F(ZoomStateSpeed);
        ECAM_F(ZoomStateWheelTime);
        ECAM_F(ZoomStateWheelSpeed);
        ECAM_F(ZoomFactor);
        ECAM_F(ZoomFactorMin);
        ECAM_F(ZoomFactorMax);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(RtsState, EntityID), "EntityID", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(RtsState, CameraRestrictionCircular), "CameraRestrictionCircular",
                               0);
        ECAM_F(CameraRestrictionOffset);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(RtsState, IsMapModeActive), "IsMapModeActive", 0);
        ECAM_F(MapModeZoomAngle);
        ECAM_F(MapModeZoomDistance);
        ECAM_F(MapModeFOV);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(RtsState, UpdateZMode), "UpdateZMode", 0);
#undef ECAM_F
    });
    return table;
}

CCameraBehaviourRTS g_StrategyCamera;

}  // namespace

TW_REGISTER_CLASS(CCameraBehaviourRTS, CCameraBehaviourRTS::kClassId);

CCameraBehaviourRTS& GetStrategyCamera() { return g_StrategyCamera; }

void CCameraBehaviourRTS::Serialize(Tw::ISerializer* serializer, uint32_t) {
    RtsMemberTable().Serialize(serializer, &m_S);
    serializer->SerializeFloat(m_S.LookAt[0], "LookAtX", 0);
    serializer->SerializeFloat(m_S.LookAt[1], "LookAtY", 0);
    serializer->SerializeFloat(m_S.LookAt[2], "LookAtZ", 0);
    if (serializer->IsReading()) {
        // Runs before the setters because NaN would slip through the limits in SetZoomAngle: NaN
        // >= 90 and NaN <= 0 are both false.
        RequireFinite({m_S.Distance, m_S.RotationAngle, m_S.ZoomAngle, m_S.FOV, m_S.RotationDir,
                       m_S.RotationSpeedKeyboard, m_S.RotationWheelSpeed, m_S.RotationWheelTime, m_S.ScrollDirX,
                       m_S.ScrollDirY, m_S.ScrollSpeed, m_S.ZoomStateDir, m_S.ZoomStateSpeed, m_S.ZoomStateWheelTime,
                       m_S.ZoomStateWheelSpeed, m_S.ZoomFactor, m_S.ZoomFactorMin, m_S.ZoomFactorMax,
                       m_S.CameraRestrictionOffset, m_S.MapModeZoomAngle, m_S.MapModeZoomDistance, m_S.MapModeFOV,
                       m_S.LookAt[0], m_S.LookAt[1], m_S.LookAt[2]});
        // Stored angles go through the setters' limits.
        SetRotationAngle(m_S.RotationAngle);
        SetZoomAngle(m_S.ZoomAngle);
    }
}

void CCameraBehaviourRTS::RestoreDefaults() {
    m_S = SState{};
    m_ZoomCallback = nullptr;
    m_Camera = nullptr;
    m_Smoothing.clear();
}

float CCameraBehaviourRTS::GroundHeight(float x, float y) const {
    if (m_S.OverwriteSurfaceHeight) return 2000.0f;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    return callbacks != nullptr ? callbacks->GetTerrainHeight(x, y) : 0.0f;
}

// Moves the look-at point, not the eye, which Update derives from the orbit values. The height
// argument is ignored.
void CCameraBehaviourRTS::SetPosition(float x, float y, float) {
    ResetInputState();
    m_S.LookAt[0] = x;
    m_S.LookAt[1] = y;
}

void CCameraBehaviourRTS::SetLookAt(float x, float y, float z) { SetPosition(x, y, z); }

// Leaves the flags alone when the host has turned the zoom curve off. Scroll, rotation and zoom
// directions are not touched here; StopMovement clears those.
void CCameraBehaviourRTS::ResetInputState() {
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks == nullptr || callbacks->IsZoomCurveDisabled()) return;
    m_S.KeyboardMoving = false;
    m_S.Dragging = false;
}

void CCameraBehaviourRTS::StopMovement() {
    m_S.KeyboardMoving = false;
    m_S.ScrollDirX = m_S.ScrollDirY = m_S.RotationDir = m_S.ZoomStateDir = 0;
}

// A value past a limit is stored as exactly that limit, which ZoomStep relies on when it compares
// with ZoomFactorMax.
void CCameraBehaviourRTS::SetZoomFactor(float value) {
    if (value < m_S.ZoomFactorMin) value = m_S.ZoomFactorMin;
    if (value > m_S.ZoomFactorMax) value = m_S.ZoomFactorMax;
    m_S.ZoomFactor = value;
}

// Keeps the elevation strictly between level and vertical: 95 becomes 89.9 and -3 becomes 0.1.
void CCameraBehaviourRTS::SetZoomAngle(float value) {
    if (value >= 90.0f) value = 89.9f;
    if (value <= 0.0f) value = 0.1f;
    m_S.ZoomAngle = value;
}

void CCameraBehaviourRTS::SetRotationAngle(float value) { m_S.RotationAngle = WrapDegrees(value); }

void CCameraBehaviourRTS::SetRestriction(bool circular, float offset) {
    m_S.CameraRestrictionCircular = circular;
    m_S.CameraRestrictionOffset = offset;
}

void CCameraBehaviourRTS::StopDrag() {
    if (ICameraCallbacks* callbacks = GetCameraCallbacks()) {
        callbacks->CaptureMouse(false);
        callbacks->RestoreCursor();
    }
    m_S.Dragging = false;
}

// Emits on each call, even when the mode does not change. Distance, angle and field of view follow
// in a later ZoomStep.
void CCameraBehaviourRTS::EnableMapMode(bool on) {
    m_S.IsMapModeActive = on;
    Tw::EmitSignal1<bool>(m_MapModeSignal, on);
}

void CCameraBehaviourRTS::ToggleMapMode() { EnableMapMode(!m_S.IsMapModeActive); }

void CCameraBehaviourRTS::SetRenderParams(float biasNearGround, float biasHigh, float offsetHigh,
                                          float offsetNearGround, float heightRange) {
    m_S.BiasNearGround = biasNearGround;
    m_S.BiasHigh = biasHigh;
    m_S.OffsetHigh = offsetHigh;
    m_S.OffsetNearGround = offsetNearGround;
    m_S.HeightRange = heightRange;
}

// Distance on level ground from the look-at point to where a ray tilted up by b from the view axis
// lands, by the law of sines: b is the angle at the eye, a the angle at the ground. With Distance
// 9000, ZoomAngle 47 and FOV 46, b is 17.25 degrees and a is 29.75, which gives about 5380.
float CCameraBehaviourRTS::GetViewRadius() const {
    const float h = m_S.FOV * kDegToRad / 2.0f;
    const float b = 0.75f * h;
    float a = m_S.ZoomAngle * kDegToRad - b;
    // In a near-level view sin(a) would reach 0 or below and the radius would run towards
    // infinity.
    if (a < 0.1f) a = 0.1f;
    return m_S.Distance * std::fabs(std::sin(b) / std::sin(a));
}

// The steps change the orbit values first, the host then restricts the look-at point, and only
// after that is the eye computed, so eye and target are built from the same point. Without a
// camera or host only the clock and the zoom pause advance.
void CCameraBehaviourRTS::Update(int32_t epoch, float, double time) {
    if (m_S.LastTime == 0.0) m_S.LastTime = time;
    const float dt = static_cast<float>(time - m_S.LastTime);
    m_S.LastTime = time;
    m_S.ZoomPause = std::max(0.0f, m_S.ZoomPause - dt);
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (m_Camera == nullptr || callbacks == nullptr) return;

    float x = 0, y = 0, z = 0, orientation = 0, height = 0, secondHeight = 0, eyeHeight = 0;
    // A followed entity overwrites the look-at point on each Update, so scrolling cannot build up
    // while this call succeeds.
    if (callbacks->GetEntityCameraInfo(m_S.EntityID, x, y, z, orientation, height, secondHeight, eyeHeight)) {
        m_S.LookAt[0] = x;
        m_S.LookAt[1] = y;
        m_S.LookAt[2] = z;
    }
    // With the cursor outside the window the input-driven motion halts, but restriction, height
    // adjustment and placement still run.
    if (IsCursorInWindow()) {
        // Caps a long frame: after a stall of 1 s, ScrollSpeed 2000 with a border factor of 1
        // moves 300 units, not 2000.
        const float step = dt > 0.15f ? 0.15f : dt;
        RotationStep(step);
        ZoomStep(step);
        ScrollStep(step);
        FarClipStep();
        m_Camera->SetFieldOfView(m_S.FOV);
    }
    if (m_S.UpdateZMode == 0) m_S.LookAt[2] = GroundHeight(m_S.LookAt[0], m_S.LookAt[1]);
    callbacks->RestrictLookAt(m_S.LookAt[0], m_S.LookAt[1],
                              SLookAtRestriction{GetViewRadius(), m_S.CameraRestrictionOffset,
                                                 m_S.CameraRestrictionCircular});
    const Vec3 look{m_S.LookAt[0], m_S.LookAt[1], m_S.LookAt[2]};
    Vec3 p = OrbitEye(look, m_S.Distance, m_S.ZoomAngle, m_S.RotationAngle);
    // A new epoch restarts the smoothing at the current eye, before the adjustment below uses the
    // buffer.
    if (epoch != m_S.EpochSeen) {
        callbacks->ResetHeightSmoothing(m_Smoothing, p.x, p.y, p.z);
        m_S.EpochSeen = epoch;
    }
    p.z = callbacks->AdjustCameraHeight(m_Smoothing, p.x, p.y, p.z, 0);
    m_Camera->SetPosition(p);
    m_Camera->SetLookAt(look);
    const float h = p.z - callbacks->GetTerrainHeight(p.x, p.y);
    if (h > m_S.HeightRange) {
        m_Camera->SetDecalBias(m_S.BiasHigh);
        m_Camera->SetDecalBiasOffset(m_S.OffsetHigh);
    } else {
        // Blends from the near-ground to the high values: at half of HeightRange the default bias
        // is 0.3 + 0.4 * 0.5 = 0.5.
        const float g = h / m_S.HeightRange;
        m_Camera->SetDecalBias(m_S.BiasNearGround + (m_S.BiasHigh - m_S.BiasNearGround) * g);
        m_Camera->SetDecalBiasOffset(m_S.OffsetHigh + (m_S.OffsetNearGround - m_S.OffsetHigh) * (1.0f - g));
    }
}

void CCameraBehaviourRTS::RotationStep(float s) {
    // A wheel turn starts fast and fades, since the time left is a factor of the speed: 0.15 *
    // 2500 * 0.016 gives 6 degrees in a first step of 16 ms.
    if (m_S.RotationWheelTime > 0.0f) {
        SetRotationAngle(m_S.RotationAngle + m_S.RotationDir * m_S.RotationWheelTime * m_S.RotationWheelSpeed * s);
        m_S.RotationWheelTime -= s;
        // Looks one step ahead and stops early; a direction still set when the time ran out would
        // go on turning at keyboard speed. With steps of 0.06 the time falls from 0.15 to 0.09,
        // then to 0.03, and there the direction is cleared.
        if (m_S.RotationWheelTime - s < 0.0f) m_S.RotationDir = 0;
    } else {
        SetRotationAngle(m_S.RotationAngle + m_S.RotationSpeedKeyboard * m_S.RotationDir * s);
    }
}

void CCameraBehaviourRTS::ZoomStep(float s) {
    // Zoom input that arrives during the pause is dropped, not saved up.
    if (m_S.ZoomPause > 0.0f) {
        m_S.ZoomStateDir = 0;
        return;
    }
    // Map mode returns before the zoom callback and the curve. Zooming in here puts the factor at
    // its maximum and starts a pause, while distance, angle and field of view stay at the map
    // values.
    if (m_S.IsMapModeActive) {
        if (m_S.ZoomStateDir < 0.0f) {
            SetZoomFactor(m_S.ZoomFactorMax);
            m_S.ZoomPause = 0.3f;
            m_S.ZoomStateDir = 0;
        }
        SetZoomAngle(m_S.MapModeZoomAngle);
        m_S.Distance = m_S.MapModeZoomDistance;
        m_S.FOV = m_S.MapModeFOV;
        return;
    }
    if (!(m_S.ZoomFactor == m_S.ZoomFactorMax && m_S.ZoomStateDir > 0.0f)) {
        const float old = m_S.ZoomFactor;
        if (m_S.ZoomStateWheelTime > 0.0f) {
            SetZoomFactor(m_S.ZoomFactor + m_S.ZoomStateWheelTime * m_S.ZoomStateDir * m_S.ZoomStateWheelSpeed * s);
            m_S.ZoomStateWheelTime -= s;
            if (m_S.ZoomStateWheelTime - s < 0.0f) m_S.ZoomStateDir = 0;
        } else {
            SetZoomFactor(m_S.ZoomFactor + m_S.ZoomStateSpeed * m_S.ZoomStateDir * s);
        }
        // Only the step that arrives at the maximum starts this pause; staying there does not
        // renew it.
        if (old < m_S.ZoomFactorMax && m_S.ZoomFactor == m_S.ZoomFactorMax) m_S.ZoomPause = 0.4f;
    }
    // Called with the limited factor on each step that gets here, changed or not.
    if (m_ZoomCallback != nullptr) m_ZoomCallback(m_S.ZoomFactor);
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks != nullptr && callbacks->IsZoomCurveDisabled()) return;
    // Distance and angle grow with the square of t, field of view linearly. Factor 0.5 gives t =
    // 1: distance 9000, angle 47, field of view 46. Factor 0 gives 1800, 26 and 45.
    const float t = m_S.ZoomFactor / 0.5f;
    m_S.Distance = 1800.0f + 7200.0f * t * t;
    m_S.ZoomAngle = 26.0f + 21.0f * t * t;
    m_S.FOV = 45.0f + t;
}

void CCameraBehaviourRTS::ScrollStep(float s) {
    const float f = GetBorderScrollFactor();
    const float a = m_S.ScrollDirY * m_S.ScrollSpeed * s * f;
    const Vec3 forward = m_Camera->GetForwardDirection();
    // Flattened and brought back to unit length, so scrolling does not slow down as the camera
    // looks down more steeply.
    Platform::Gfx::Vec2 flat{forward.x, forward.y};
    Platform::Gfx::Vec2Normalize(&flat, &flat);
    m_S.LookAt[0] += a * flat.x;
    m_S.LookAt[1] += a * flat.y;
    const float b = f * s * m_S.ScrollDirX * m_S.ScrollSpeed;
    const Vec3 left = m_Camera->GetLeftDirection();
    m_S.LookAt[0] += b * left.x;
    m_S.LookAt[1] += b * left.y;
}

// Here a is the tilt from straight down, at least 20 degrees. Adding half the field of view gives
// the upper edge of the view, capped at 82.5 so that the cosine stays well above 0. With distance
// 9000, angle 47 and field of view 46, b is 66 and far is about 23860 before the host's range
// applies.
void CCameraBehaviourRTS::FarClipStep() {
    const float a = std::max(std::fabs(90.0f - m_S.ZoomAngle), 20.0f);
    const float b = std::min(a + m_Camera->GetFieldOfView() / 2.0f, 82.5f);
    float far = (m_S.Distance + 500.0f) / std::cos(b * kDegToRad) + 500.0f;
    float lo = 0, hi = 0;
    GetCameraCallbacks()->GetFarClipRange(lo, hi);
    if (lo > far) {
        far = lo;
    } else if (far > hi) {
        far = hi;
    }
    m_Camera->SetFarClip(far);
}

// Returns true when the cursor is inside an edge band. With border 5 and width 1920, x below 5
// scrolls left and x above 1915 scrolls right. Both axes are set, so a corner scrolls diagonally.
bool CCameraBehaviourRTS::BorderScroll(int x, int y) {
    const int border = m_S.ScrollBorderSize;
    bool hitX = true;
    if (x < border) {
        m_S.ScrollDirX = 1;
    } else if (x > GetClientWidth() - border) {
        m_S.ScrollDirX = -1;
    } else {
        hitX = false;
        // Away from the edges the direction is cleared unless a key drives it.
        if (!m_S.KeyboardMoving) m_S.ScrollDirX = 0;
    }
    if (y < border) {
        m_S.ScrollDirY = 1;
        return true;
    }
    if (y > GetClientHeight() - border) {
        m_S.ScrollDirY = -1;
        return true;
    }
    if (!m_S.KeyboardMoving) m_S.ScrollDirY = 0;
    return hitX;
}

// Keeps the ground height under the cursor; DragMove uses it as a flat plane for the whole drag,
// so uneven terrain does not disturb the motion. The caller must have checked the callbacks for
// null.
void CCameraBehaviourRTS::DragStart(int x, int y) {
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    m_S.DragPixel[0] = x;
    m_S.DragPixel[1] = y;
    float px = 0, py = 0, pz = 0;
    callbacks->PickGround(static_cast<float>(x), static_cast<float>(y), px, py, pz);
    m_S.DragHeight = pz;
    callbacks->CaptureMouse(true);
    callbacks->SetCursor(30);
    m_S.Dragging = true;
}

namespace {

// The far end of the pixel ray clipped at the plane z = height; false when
// the ray lies wholly below it.
bool RayOnPlane(Platform::Kit::Camera& camera, float x, float y, float height, Vec3& out) {
    Platform::Kit::Line ray{};
    if (camera.CalcPixelRay(&ray, {x, y}) == nullptr) return false;
    Vec3& low = ray.start.z < ray.end.z ? ray.start : ray.end;
    const Vec3& high = ray.start.z < ray.end.z ? ray.end : ray.start;
    if (high.z < height) return false;
    if (low.z < height) {
        // The divisor cannot be 0, as low.z < height <= high.z. High 1000, low -1000 and height
        // 500 give t = 0.25.
        const float t = (height - high.z) / (low.z - high.z);
        low = {high.x + (low.x - high.x) * t, high.y + (low.y - high.y) * t, height};
    }
    out = ray.end;
    return true;
}

}  // namespace

// Shifts the look-at point so that the grabbed ground point stays under the cursor: old x 3000 and
// new x 3100 move it by -100.
bool CCameraBehaviourRTS::DragMove(int x, int y) {
    Platform::Kit::Camera* render = GetCameraCallbacks()->GetRenderCamera();
    if (render == nullptr) return false;
    Vec3 oldPoint{}, newPoint{};
    if (!RayOnPlane(*render, static_cast<float>(m_S.DragPixel[0]), static_cast<float>(m_S.DragPixel[1]),
                    m_S.DragHeight, oldPoint) ||
        !RayOnPlane(*render, static_cast<float>(x), static_cast<float>(y), m_S.DragHeight, newPoint)) {
        // Nothing has been stored yet, so the next move still measures from the last pixel that
        // worked.
        return false;
    }
    m_S.LookAt[0] += oldPoint.x - newPoint.x;
    m_S.LookAt[1] += oldPoint.y - newPoint.y;
    m_S.DragPixel[0] = x;
    m_S.DragPixel[1] = y;
    return true;
}

bool CCameraBehaviourRTS::HandleInput(const Tw::CEvent& event) {
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks == nullptr) return false;
    // Held directions are cleared because key-up events that arrive while input is off are not
    // processed, and the motion would otherwise go on.
    if (!callbacks->IsInputEnabled()) {
        m_S.KeyboardMoving = m_S.Dragging = false;
        m_S.ScrollDirX = m_S.ScrollDirY = m_S.RotationDir = m_S.ZoomStateDir = m_S.RotationWheelTime = 0;
        callbacks->CaptureMouse(false);
        return false;
    }
    if (m_Camera == nullptr) return false;
    const uint32_t id = event.GetEventId();
    if (id == Tw::EventKeyDown || id == Tw::EventKeyUp) {
        const auto* key = dynamic_cast<const Tw::CKeyEvent*>(&event);
        if (key == nullptr) return false;
        const int code = key->m_KeyData & 0xFFFF;
        const bool down = id == Tw::EventKeyDown;
        switch (code) {
            case kKeyLeft: m_S.ScrollDirX = down ? 1.0f : 0.0f; break;
            case kKeyRight: m_S.ScrollDirX = down ? -1.0f : 0.0f; break;
            case kKeyUp: m_S.ScrollDirY = down ? 1.0f : 0.0f; break;
            case kKeyDown: m_S.ScrollDirY = down ? -1.0f : 0.0f; break;
            case kKeyInsert: m_S.RotationDir = down ? -1.0f : 0.0f; break;
            case kKeyDelete: m_S.RotationDir = down ? 1.0f : 0.0f; break;
            case kKeyPageUp: m_S.ZoomStateDir = down ? -1.0f : 0.0f; break;
            case kKeyPageDown: m_S.ZoomStateDir = down ? 1.0f : 0.0f; break;
            case kKeyControl:
                if (down) {
                    callbacks->SetCursor(24);
                } else {
                    callbacks->RestoreCursor();
                }
                break;
            case kKeySpace:
                // Space acts on the press only and returns before KeyboardMoving is changed.
                if (!down) return false;
                m_S.RotationAngle = -45.0f;
                return true;
            default: return false;
        }
        m_S.KeyboardMoving = down;
        return true;
    }
    if (id == kEventStopScrolling) {
        m_S.ScrollDirX = m_S.ScrollDirY = 0;
        return false;
    }
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (id) {
        case Tw::EventMouseMove:
            if (m_S.Dragging) return DragMove(mouse->m_X, mouse->m_Y);
            // A border size of 0 turns edge scrolling off.
            if (m_S.ScrollBorderSize > 0) return BorderScroll(mouse->m_X, mouse->m_Y);
            return false;
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            DragStart(mouse->m_X, mouse->m_Y);
            return true;
        case Tw::EventMouseButtonUp:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            StopDrag();
            return true;
        case Tw::EventMouseWheel:
            if ((mouse->m_KeyData & Tw::kKeyDataCtrl) != 0) {
                // Restarts the time instead of adding to it, so quick wheel turns do not pile up.
                m_S.RotationWheelTime = 0.15f;
                m_S.RotationDir = mouse->m_Delta > 0 ? -1.0f : 1.0f;
            } else {
                m_S.ZoomStateWheelTime = 0.15f;
                m_S.ZoomStateDir = mouse->m_Delta > 0 ? -1.0f : 1.0f;
            }
            return true;
        default: return false;
    }
}

}  // namespace ECam
