/*
 * Keeps the camera on an orbit around one entity. Each frame Update asks the camera callbacks
 * where the entity is, works out the eye point from yaw, pitch and distance, and passes it to the
 * camera. Between frames HandleInput changes those same angles and the distance from mouse events,
 * and holding the middle button suspends the swing back behind the entity. Neither method has any
 * effect on the view until SetCamera has supplied a camera. All of this state lives in m_S, part
 * of which is saved through a member table.
 */
#include "Camera/Behaviours/BehaviourCloseUp.h"

#include <cmath>

#include "Camera/Behaviours/BehaviourSupport.h"
#include "Camera/Core/Camera.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

using CloseUpState = CCameraBehaviourCloseUp::SState;

// Built on the first call and kept from then on. It covers seven fields of SState; the drag flag,
// the times, the epoch, the last look point and the swing switch are not stored and keep their
// values when reading.
Tw::CMemberTable& CloseUpMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, Speed), "Speed", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, Yaw), "Yaw", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, Pitch), "Pitch", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, Distance), "Distance", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, DistanceMin), "DistanceMin", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CloseUpState, DistanceMax), "DistanceMax", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CloseUpState, EntityID), "EntityID", 0);
    });
    return table;
}

CCameraBehaviourCloseUp g_CloseUpCamera;

// One frame of the swing of `value` towards `target`: the fraction dt·speed
// of the shorter way round, never past the target.
float SwingTowards(float value, float target, float dt, float speed) {
    // The signed difference is brought into -180 to 180 so that the swing takes the shorter way.
    // From 350 to 10 it is 340, which becomes -20; with dt 0.1 and speed 2 the step is -4 and the
    // result 354.
    float c = value - target;
    if (c > 180.0f) c -= 360.0f;
    if (c < -180.0f) c += 360.0f;
    float step = c * dt * speed;
    // When dt times speed exceeds 1, as after a long frame, the step would overshoot, so it is cut
    // to the exact difference and lands on the target.
    if (std::fabs(c) < std::fabs(step)) step = c;
    float r = std::fmod(value - step, 360.0f);
    // std::fmod keeps the sign of its first argument, so -10 stays -10 and needs 360 added to
    // become 350.
    if (r < 0.0f) r += 360.0f;
    return r;
}

}  // namespace

TW_REGISTER_CLASS(CCameraBehaviourCloseUp, CCameraBehaviourCloseUp::kClassId);

CCameraBehaviourCloseUp& GetCloseUpCamera() { return g_CloseUpCamera; }

void CCameraBehaviourCloseUp::Serialize(Tw::ISerializer* serializer, uint32_t) {
    CloseUpMemberTable().Serialize(serializer, &m_S);
    if (serializer->IsReading()) {
        // A NaN read into an angle or distance would pass through the clamps and the swing and end
        // up in the camera position.
        RequireFinite({m_S.Speed, m_S.Yaw, m_S.Pitch, m_S.Distance, m_S.DistanceMin, m_S.DistanceMax});
    }
}

// Also forgets the camera, so Update and HandleInput do nothing until SetCamera is called again.
void CCameraBehaviourCloseUp::RestoreDefaults() {
    m_S = SState{};
    m_Camera = nullptr;
    m_MouseLook = SMouseLook{};
    m_Smoothing.clear();
}

// The ID is kept even if the entity cannot be looked up now. When it can, the view jumps to the
// heading and pitch that Update otherwise swings back to.
void CCameraBehaviourCloseUp::SetEntity(uint32_t id) {
    m_S.EntityID = id;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks == nullptr) return;
    float x, y, z, orientation, height, secondHeight, eyeHeight;
    if (callbacks->GetEntityCameraInfo(id, x, y, z, orientation, height, secondHeight, eyeHeight)) {
        m_S.Yaw = orientation;
        m_S.Pitch = 25.0f;
    }
}

void CCameraBehaviourCloseUp::Update(int32_t epoch, float, double time) {
    // A LastTime of 0 means no frame has run yet; the first one then gets a dt of 0 instead of the
    // whole running time.
    if (m_S.LastTime == 0.0) m_S.LastTime = time;
    const float dt = static_cast<float>(time - m_S.LastTime);
    // Stored before the early returns, so a spell without a camera or entity does not build up
    // into one large step.
    m_S.LastTime = time;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    if (callbacks == nullptr || m_Camera == nullptr) return;
    float x = 0, y = 0, z = 0, orientation = 0, height = 0, secondHeight = 0, eyeHeight = 0;
    if (!callbacks->GetEntityCameraInfo(m_S.EntityID, x, y, z, orientation, height, secondHeight, eyeHeight)) return;
    if (!m_S.MouseLooking && m_S.RevertBehindSettler) {
        m_S.Yaw = SwingTowards(m_S.Yaw, orientation, dt, m_S.Speed);
        m_S.Pitch = SwingTowards(m_S.Pitch, 25.0f, dt, m_S.Speed);
    }
    // Applied after both the swing and the mouse input, so whatever they leave in Pitch is limited
    // before the eye point is computed.
    m_S.Pitch = std::min(std::max(m_S.Pitch, 25.0f), 69.99f);
    const Vec3 look{x, y, z + eyeHeight};
    m_S.LookAt[0] = look.x;
    m_S.LookAt[1] = look.y;
    m_S.LookAt[2] = look.z;
    Vec3 p = OrbitEye(look, m_S.Distance, m_S.Pitch, m_S.Yaw);
    // Runs when the epoch differs from the last one seen, before the height is adjusted, so the
    // smoothing restarts from the new eye point.
    if (epoch != m_S.EpochSeen) {
        callbacks->ResetHeightSmoothing(m_Smoothing, p.x, p.y, p.z);
        m_S.EpochSeen = epoch;
    }
    // Changes just the height of the eye. The look point stays, so the angle actually seen can
    // differ from Pitch.
    p.z = callbacks->AdjustCloseUpHeight(p.x, p.y, p.z);
    m_Camera->SetPosition(p);
    m_Camera->SetLookAt(look);
    m_Camera->SetFarClip(7000.0f);
    m_Camera->SetDecalBias(0.25f);
}

// Returns true for the events it has acted on and false for the rest.
bool CCameraBehaviourCloseUp::HandleInput(const Tw::CEvent& event) {
    if (m_Camera == nullptr) return false;
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    switch (event.GetEventId()) {
        case Tw::EventMouseMove:
            if (!m_S.MouseLooking) return false;
            m_MouseLook.Move(mouse->m_X, mouse->m_Y);
            // Five units of mouse movement turn the view by one degree, so a delta of 50 gives 10
            // degrees.
            m_S.Yaw = WrapDegrees(m_S.Yaw + static_cast<float>(m_MouseLook.DeltaX) / 5.0f);
            m_S.Pitch = WrapDegrees(m_S.Pitch + static_cast<float>(m_MouseLook.DeltaY) / 5.0f);
            return true;
        case Tw::EventMouseButtonDown:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            m_MouseLook.Begin();
            m_S.MouseLooking = true;
            return true;
        case Tw::EventMouseButtonUp:
            if ((mouse->m_KeyData & Tw::kMouseButtonMiddle) == 0) return false;
            m_MouseLook.End();
            m_S.MouseLooking = false;
            return true;
        case Tw::EventMouseWheel:
            // A positive delta moves 500 closer, anything else 500 away, within the range. From
            // 700 a step closer gives 200, which is raised to the default minimum of 350.
            m_S.Distance += mouse->m_Delta > 0 ? -500.0f : 500.0f;
            m_S.Distance = std::min(std::max(m_S.Distance, m_S.DistanceMin), m_S.DistanceMax);
            return true;
        default: return false;
    }
}

}  // namespace ECam
