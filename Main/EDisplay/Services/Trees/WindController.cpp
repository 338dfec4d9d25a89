/*
 * Moves Value towards Target using the history earlier steps leave, so the gains and Target must
 * be set before Step runs.
 */
#include "EDisplay/Services/Trees/WindController.h"

#include <algorithm>

#include "EDisplay/Services/Trees/SpeedWindParams.h"

namespace ED {

void CWindController::SetGains(const SWindGains& gains) { SetGains(gains.P, gains.I, gains.D, gains.A); }

void CWindController::Reset() {
    Value = Target = 0.0;
    m_LastError = m_LastDelta = m_Integral = m_LastStep = 0.0;
    m_Started = false;
}

double CWindController::Step(double dt) {
    if (dt == 0.0) return Value;
    dt = std::min(dt, 0.03);
    const double error = dt * (Target - Value);
    m_Integral += error;
    // m_Started keeps the D term out of the first step, which has no earlier error.
    double delta = error * m_P + dt * m_Integral * m_I + (m_Started ? dt * (m_LastError - error) * m_D : 0.0);
    m_Started = true;
    m_LastError = error;
    if (m_A != 0.0) {
        // Rescales the last change to this step's length: 0.01 over 0.02 becomes 0.005 for a step
        // of 0.01.
        const double scale = m_LastStep == 0.0 ? 1.0 : dt / m_LastStep;
        m_LastStep = dt;
        const double previous = m_LastDelta * scale;
        const double limit = dt * dt * m_A;
        delta = std::clamp(delta, previous - limit, previous + limit);
    }
    Value += delta;
    m_LastDelta = delta;
    return Value;
}

}  // namespace ED
