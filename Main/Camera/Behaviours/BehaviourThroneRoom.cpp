/*
 * Holds the single throne-room camera and applies script calls to it at once instead of waiting
 * for a frame. Position, look-at and field of view go straight to the attached camera, while yaw
 * and pitch are only kept in the state. One Serialize path serves both saving and loading, with
 * four members going through a table and the coordinates by hand.
 */
#include "Camera/Behaviours/BehaviourThroneRoom.h"

#include "Camera/Behaviours/BehaviourSupport.h"
#include "Camera/Core/Camera.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

using ThroneRoomState = CCameraBehaviourThroneRoom::SState;

Tw::CMemberTable& ThroneRoomMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(ThroneRoomState, Speed), "Speed", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(ThroneRoomState, Yaw), "Yaw", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(ThroneRoomState, Pitch), "Pitch", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(ThroneRoomState, Inverted), "Inverted", 0);
    });
    return table;
}

CCameraBehaviourThroneRoom g_ThroneRoomCamera;

}  // namespace

TW_REGISTER_CLASS(CCameraBehaviourThroneRoom, CCameraBehaviourThroneRoom::kClassId);

CCameraBehaviourThroneRoom& GetThroneRoomCamera() { return g_ThroneRoomCamera; }

void CCameraBehaviourThroneRoom::Serialize(Tw::ISerializer* serializer, uint32_t) {
    ThroneRoomMemberTable().Serialize(serializer, &m_S);
    serializer->SerializeFloat(m_S.Position[0], "PositionX", 0);
    serializer->SerializeFloat(m_S.Position[1], "PositionY", 0);
    serializer->SerializeFloat(m_S.Position[2], "PositionZ", 0);
    // Checked only on reading, after all the values are in. FieldOfView is not in the stored
    // block, so loading leaves it as it was.
    if (serializer->IsReading()) {
        RequireFinite({m_S.Speed, m_S.Yaw, m_S.Pitch, m_S.Position[0], m_S.Position[1], m_S.Position[2]});
    }
}

// Also drops the camera, so SetPosition and SetLookAt do nothing until SetCamera is called again.
void CCameraBehaviourThroneRoom::RestoreDefaults() {
    m_S = SState{};
    m_Camera = nullptr;
    m_MouseLook = SMouseLook{};
}

void CCameraBehaviourThroneRoom::SetPosition(float x, float y, float z) {
    if (m_Camera == nullptr) return;
    m_S.Position[0] = x;
    m_S.Position[1] = y;
    m_S.Position[2] = z;
    m_Camera->SetPosition({x, y, z});
    // The stored field of view reaches the camera only here, so SetFieldOfView has to come before
    // SetPosition to show.
    m_Camera->SetFieldOfView(m_S.FieldOfView);
}

void CCameraBehaviourThroneRoom::SetLookAt(float x, float y, float z) {
    if (m_Camera != nullptr) m_Camera->SetLookAt({x, y, z});
}

// Converts to radians, so 90 is stored as about 1.5708. Works without a camera.
void CCameraBehaviourThroneRoom::SetPitchAndYaw(float pitchDegrees, float yawDegrees) {
    m_S.Pitch = pitchDegrees * kDegToRad;
    m_S.Yaw = yawDegrees * kDegToRad;
}

}  // namespace ECam
