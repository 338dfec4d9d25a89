#pragma once
// A damped controller: each step moves its value towards its target by a
// PID rule on the time step, its change per step limited by the
// acceleration gain A when that is not 0.

namespace ED {

struct SWindGains;

class CWindController {
public:
    void SetGains(const SWindGains& gains);
    void SetGains(double p, double i, double d, double a) { m_P = p, m_I = i, m_D = d, m_A = a; }
    // Back to value and target 0 and no history, the gains kept.
    void Reset();
    // dt 0 leaves the value; dt is capped at 0.03.
    double Step(double dt);

    double Value = 0.0;
    double Target = 0.0;

private:
    double m_P = 1.0, m_I = 0.0, m_D = 0.0, m_A = 0.0;
    double m_LastError = 0.0, m_LastDelta = 0.0, m_Integral = 0.0, m_LastStep = 0.0;
    bool m_Started = false;
};

}  // namespace ED
