/*
 * Answers the display's camera questions by forwarding each one to the camera manager.
 */
#include "Camera/Display/DisplayCameraManager.h"

#include "Camera/Manager/CameraManager.h"

namespace ECam {

float CDisplayCameraManager::GetDecalBias() const { return m_Manager.GetDecalBias(); }
float CDisplayCameraManager::GetDecalBiasOffset() const { return m_Manager.GetDecalBiasOffset(); }
bool CDisplayCameraManager::IsCloseUpCamera() const { return m_Manager.GetActiveBehaviour() == SlotCloseUp; }
Tw::CSignal0& CDisplayCameraManager::GetCameraModeSignal() { return m_Manager.GetBehaviourSwitchedSignal(); }

void InstallDisplayCameraManager() {
    // Static, so the address handed to the display stays valid after this function returns;
    // further calls pass the same adapter again.
    static CDisplayCameraManager adapter(*GetCameraManager());
    ED::SetDisplayCameraManager(&adapter);
}

}  // namespace ECam
