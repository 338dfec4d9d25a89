/*
 * Moves the render camera through a set of interchangeable behaviours, of which the active one is
 * lent m_Current to steer. Each Update lets that behaviour move m_Current, then writes it, or a
 * mix of it and m_Previous during a blend, to the render camera. Switching, restoring defaults and
 * loading all take the camera away from a behaviour before another gets it. GetCameraManager fills
 * the slots before handing out the manager, so callers should reach it that way.
 */
#include "Camera/Manager/CameraManager.h"

#include <cstddef>

#include "Camera/Behaviours/BehaviourCloseUp.h"
#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Behaviours/BehaviourFreeView.h"
#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Behaviours/BehaviourThroneRoom.h"
#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Core/RenderCamera.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ECam {

namespace {

CCameraManager g_Manager;

// The two serialized values, laid out for the member table.
struct SManagerValues {
    bool EnableControl;
    int32_t ActiveBehaviour;
};

// The offsets refer to SManagerValues, not to the manager, so Serialize has to copy the members
// into that struct and back out again.
Tw::CMemberTable& ManagerMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SManagerValues, EnableControl), "EnableControl", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SManagerValues, ActiveBehaviour), "ActiveBehaviour", 0);
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(CCameraManager, CCameraManager::kClassId);

CCameraManager* GetCameraManager() {
    g_Manager.FillSlots();
    return &g_Manager;
}

// Runs on every GetCameraManager call; the flag makes all but the first return at once.
void CCameraManager::FillSlots() {
    if (m_SlotsFilled) return;
    m_Behaviours[SlotStrategy] = &GetStrategyCamera();
    m_Behaviours[SlotCloseUp] = &GetCloseUpCamera();
    m_Behaviours[SlotFreeView] = &GetFreeViewCamera();
    m_Behaviours[SlotCutscene] = &GetCutsceneCamera();
    m_Behaviours[SlotThroneRoom] = &GetThroneRoomCamera();
    m_SlotsFilled = true;
}

void CCameraManager::RestoreDefaults() {
    for (ICameraBehaviour* behaviour : m_Behaviours) {
        if (behaviour != nullptr) behaviour->SetCamera(nullptr);
    }
    GetStrategyCamera().RestoreDefaults();
    GetCloseUpCamera().RestoreDefaults();
    GetFreeViewCamera().RestoreDefaults();
    GetCutsceneCamera().RestoreDefaults();
    GetThroneRoomCamera().RestoreDefaults();
    m_ActiveBehaviour = 6;
    m_EnableControl = true;
    CCamera fresh;
    // With both views equal and the blend times at zero, the next Update writes m_Current directly
    // instead of mixing in an old view.
    m_Current = fresh;
    m_Previous = fresh;
    m_BlendElapsed = m_BlendDuration = m_LastTime = 0;
}

// Gives nullptr for an index out of range as well as for an empty slot, so callers can pass
// m_ActiveBehaviour unchecked and test only the result.
ICameraBehaviour* CCameraManager::GetBehaviour(int32_t slot) const {
    return slot >= 0 && slot < kBehaviourSlotCount ? m_Behaviours[slot] : nullptr;
}

Tw::TSignal1<bool>& CCameraManager::GetMapModeSignal() { return GetStrategyCamera().GetMapModeSignal(); }

void CCameraManager::Update(int32_t epoch, float time, double timeDouble) {
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    Platform::Kit::Camera* render = callbacks != nullptr ? callbacks->GetRenderCamera() : nullptr;
    // Without a render camera (scripts may run before the display exists)
    // there is nothing to move.
    if (render == nullptr) return;
    // An active index without a behaviour falls back to the strategy camera. It must be lent
    // m_Current here, because this path does not go through SwitchBehaviour; the switched signal
    // is not raised either.
    if (GetBehaviour(m_ActiveBehaviour) == nullptr) {
        m_ActiveBehaviour = SlotStrategy;
        if (m_Behaviours[SlotStrategy] != nullptr) m_Behaviours[SlotStrategy]->SetCamera(&m_Current);
    }
    if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) active->Update(epoch, time, timeDouble);
    if (m_BlendDuration > 0.0f) {
        // The weight of the new view: with 0.25 of a duration of 1 elapsed, each matrix cell is a
        // quarter current and three quarters previous. Elapsed time is advanced only after
        // writing, so the first frame after a switch still shows the old view.
        const float w = m_BlendElapsed / m_BlendDuration;
        const Platform::Gfx::Matrix& current = m_Current.GetMatrix();
        const Platform::Gfx::Matrix& previous = m_Previous.GetMatrix();
        Platform::Gfx::Matrix blended{};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) blended.m[r][c] = w * current.m[r][c] + (1.0f - w) * previous.m[r][c];
        WriteRenderCameraFrame(*render, blended);
        m_BlendElapsed += time - m_LastTime;
        // A duration of zero means no blend is running, which also lets HandleInput accept events
        // again.
        if (m_BlendDuration < m_BlendElapsed) m_BlendDuration = 0;
    } else {
        m_Current.ApplyToRenderCamera();
    }
    // Stored on frames without a blend too, so the first step of a later blend covers one frame
    // and not the whole time since the last blend.
    m_LastTime = time;
}

bool CCameraManager::HandleInput(const Tw::CEvent& event) {
    // Input is refused while control is off and for as long as a blend runs.
    if (!m_EnableControl || m_BlendDuration > 0.0f) return false;
    ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour);
    return active != nullptr && active->HandleInput(event);
}

void CCameraManager::SwitchBehaviour(int32_t index, float blend) {
    ICameraBehaviour* next = GetBehaviour(index);
    // Switching to the slot that is already active keeps its input state.
    if (index != m_ActiveBehaviour && next != nullptr) next->ResetInputState();
    // The old behaviour gives up the camera before the new one receives it, which also makes a
    // switch to the same slot end with the camera attached. Without an active behaviour there is
    // no view to blend from, so the blend values are left alone.
    if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) {
        active->SetCamera(nullptr);
        m_Previous = m_Current;
        m_BlendElapsed = 0;
        // The argument only chooses between a blend and a cut: 0.25 and 3 both give a duration of
        // 1, while 0 or less cuts.
        m_BlendDuration = blend > 0.0f ? 1.0f : 0.0f;
    }
    if (next != nullptr) next->SetCamera(&m_Current);
    m_ActiveBehaviour = index;
    // Raised last, so a slot that queries the manager already sees the new index and camera.
    Tw::InvokeSlots0(m_Switched);
}

// Transforms the point into view space, accepts it only strictly between the clip planes, then
// divides by depth and scales by the raster size. A view-space point (5, 2.5, 10) on an 800 by 600
// raster lands at (400, 150). Every failure leaves both outputs at 0. Points beyond the raster's
// edges are not rejected.
bool CCameraManager::WorldToScreen(float x, float y, float z, float& sx, float& sy) {
    sx = sy = 0;
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    Platform::Kit::Camera* render = callbacks != nullptr ? callbacks->GetRenderCamera() : nullptr;
    if (render == nullptr || render->GetRaster() == nullptr) return false;
    Platform::Kit::Matrix view{};
    if (!render->GetViewMatrix(&view)) return false;
    Platform::Kit::Vec3 v{};
    Platform::Kit::V3dTransformPoint(&v, {x, y, z}, view);
    if (!(render->GetNearClipPlane() < v.z && v.z < render->GetFarClipPlane())) return false;
    sx = v.x / v.z * static_cast<float>(render->GetRaster()->GetWidth());
    sy = v.y / v.z * static_cast<float>(render->GetRaster()->GetHeight());
    return true;
}

bool CCameraManager::IsMoving() const {
    ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour);
    return active != nullptr && active->IsMoving();
}

// Clears every behaviour itself, because SwitchBehaviour resets only the one it switches to, and
// not even that one if it is already active.
void CCameraManager::Reset() {
    for (ICameraBehaviour* behaviour : m_Behaviours) {
        if (behaviour != nullptr) behaviour->ResetInputState();
    }
    SwitchBehaviour(SlotStrategy, 0);
    GetStrategyCamera().SetRestriction(false, 0);
}

// Outside the strategy camera all three values are 0.5, an empty range, and the result is false.
bool CCameraManager::GetZoomFactorRange(float& factor, float& min, float& max) const {
    if (m_ActiveBehaviour != SlotStrategy) {
        factor = min = max = 0.5f;
        return false;
    }
    const CCameraBehaviourRTS::SState& s = GetStrategyCamera().State();
    factor = s.ZoomFactor;
    min = s.ZoomFactorMin;
    max = s.ZoomFactorMax;
    return true;
}

float CCameraManager::GetZoomFactor() const { return GetStrategyCamera().State().ZoomFactor; }

void CCameraManager::SetZoomFactor(float factor) {
    GetStrategyCamera().ResetInputState();
    GetStrategyCamera().State().ZoomFactor = factor;
}

// True means the ground point the strategy camera looks at, with its height taken from the
// terrain, or 0 without callbacks. False means the position of the current camera itself.
bool CCameraManager::GetListenerTarget(float& x, float& y, float& z) const {
    if (m_ActiveBehaviour != SlotStrategy) {
        const Vec3& p = m_Current.GetPosition();
        x = p.x;
        y = p.y;
        z = p.z;
        return false;
    }
    const CCameraBehaviourRTS::SState& s = GetStrategyCamera().State();
    x = s.LookAt[0];
    y = s.LookAt[1];
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    z = callbacks != nullptr ? callbacks->GetTerrainHeight(x, y) : 0.0f;
    return true;
}

void CCameraManager::SetPositionAndLookAt(float px, float py, float pz, float lx, float ly, float lz) {
    if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) {
        active->SetPosition(px, py, pz);
        active->SetLookAt(lx, ly, lz);
    }
}

void CCameraManager::Serialize(Tw::ISerializer* serializer, uint32_t) {
    const bool reading = serializer->IsReading();
    if (reading) {
        // Reading may change the active index, so the old behaviour is detached while the index
        // still points to it; the one that was read is attached at the end.
        if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) active->SetCamera(nullptr);
    }
    SManagerValues values{m_EnableControl, m_ActiveBehaviour};
    ManagerMemberTable().Serialize(serializer, &values);
    m_EnableControl = values.EnableControl;
    m_ActiveBehaviour = values.ActiveBehaviour;
    // The names follow the slot numbers 0 to 3, so their order must match the slots. The throne
    // room behaviour is not part of the stored data.
    static const char* const kBlockNames[] = {"BehaviourRTS", "BehaviourCloseUp", "BehaviourFreeView",
                                              "BehaviourCutscene"};
    try {
        for (int slot = 0; slot < 4; ++slot) {
            if (reading) {
                serializer->ReadIntoObject(m_Behaviours[slot], kBlockNames[slot], 0);
            } else {
                serializer->WriteObject(m_Behaviours[slot], kBlockNames[slot], 0);
            }
        }
    } catch (...) {
        // A refused block still leaves one behaviour driving the camera.
        if (reading) {
            if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) active->SetCamera(&m_Current);
        }
        throw;
    }
    if (reading) {
        if (ICameraBehaviour* active = GetBehaviour(m_ActiveBehaviour)) active->SetCamera(&m_Current);
    }
}

}  // namespace ECam
