#pragma once
// The camera manager as the display reads it: the decal bias values, whether
// the close-up camera is active and the behaviour-switched signal.

#include "EDisplay/Services/Display/DisplayNeighbours.h"

namespace ECam {

class CCameraManager;

class CDisplayCameraManager final : public ED::IDisplayCameraManager {
public:
    explicit CDisplayCameraManager(CCameraManager& manager) : m_Manager(manager) {}
    float GetDecalBias() const override;
    float GetDecalBiasOffset() const override;
    bool IsCloseUpCamera() const override;
    Tw::CSignal0& GetCameraModeSignal() override;

private:
    CCameraManager& m_Manager;
};

// Installs the process-wide camera manager behind the display's interface.
void InstallDisplayCameraManager();

}  // namespace ECam
