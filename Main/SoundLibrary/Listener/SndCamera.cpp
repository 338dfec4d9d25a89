/*
 * Keeps the listener's position, orientation and view factor, and passes position and orientation
 * on to the sound manager; the view factor stays here for others to read.
 */
#include "SoundLibrary/Listener/SndCamera.h"

#include <cmath>

#include "SoundLibrary/Manager/SndManager.h"

void CSndCameraBase::SetCamera(const SSndVector& position, const SSndVector& direction, const SSndVector& up,
                               float viewFactor) {
    m_Position = position;
    m_Direction = direction;
    m_Up = up;
    SetViewFactor(viewFactor);
}

void CSndCameraBase::SetViewFactor(float value) {
    if (std::isnan(value)) return;
    m_ViewFactor = value <= 0.0f ? 0.0f : value >= 1.0f ? 1.0f : value;
}

CSndCameraMiles::CSndCameraMiles() { Apply(); }

void CSndCameraMiles::SetCamera(const SSndVector& position, const SSndVector& direction, const SSndVector& up,
                                float viewFactor) {
    CSndCameraBase::SetCamera(position, direction, up, viewFactor);
    Apply();
}

void CSndCameraMiles::Apply() {
    // Without a manager the values are just stored, and they reach one created later with the next
    // Apply.
    if (CSndManager* manager = CSndManager::Get()) manager->SetListener3D(m_Position, m_Direction, m_Up);
}
