#pragma once
// The listener: the camera's position and orientation for 3D sounds, and the
// view factor (0..1) the volume rules blend by.

#include "SoundLibrary/Channels/SndChannel.h"

class alignas(16) CSndCameraBase {
public:
    CSndCameraBase() = default;
    virtual void SetCamera(const SSndVector& position, const SSndVector& direction, const SSndVector& up,
                           float viewFactor);
    virtual ~CSndCameraBase() = default;
    virtual void Apply() = 0;

    const SSndVector& GetPosition() const { return m_Position; }
    const SSndVector& GetDirection() const { return m_Direction; }
    const SSndVector& GetUp() const { return m_Up; }
    float GetViewFactor() const { return m_ViewFactor; }
    // Clamped to 0..1; a value that is not a number leaves the factor as it
    // was.
    void SetViewFactor(float value);

protected:
    SSndVector m_Position, m_Direction, m_Up;
    float m_ViewFactor = 1.0f;
};

// The listener of the sound system: every change goes to the sound manager.
class CSndCameraMiles : public CSndCameraBase {
public:
    CSndCameraMiles();
    void SetCamera(const SSndVector& position, const SSndVector& direction, const SSndVector& up,
                   float viewFactor) override;
    void Apply() override;
};
