/*
 * Drives one set of damped controllers from a wind strength and direction, then turns their values
 * into matrices. Parameters arrive as text through Load or LoadText and go to SetParams, which
 * rebuilds the blocks and leaf arrays when their counts change. Each Advance works out a time step
 * and a gust, sets targets and gains, steps the controllers and writes the block matrices and leaf
 * angles. UpdateLeafAngleMatrices then combines the leaf angles with a view direction, so it
 * belongs after Advance in a frame.
 */
#include "EDisplay/Services/Trees/SpeedWind.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace ED {

namespace {

// Degrees in one radian: dividing by it gives radians, multiplying gives degrees.
constexpr float kSpeedWindDegrees = 57.29578f;
constexpr float kSpeedWindPi = 3.14159265f;
// Longest step in seconds one Advance may take: after a pause of 0.5 s the controllers still move
// by only 0.03 s, which keeps them from jumping.
constexpr float kSpeedWindMaxStep = 0.03f;
constexpr uint32_t kSpeedWindMaxFile = 1u << 20;
// Counts beyond this would only cost memory: the effects take four.
constexpr int32_t kSpeedWindMaxCount = 64;

// The factor is not clamped, so a t above 1 runs past b.
float SpeedWindLerp(float a, float b, float t) { return a + (b - a) * t; }
SWindGains SpeedWindLerp(const SWindGains& a, const SWindGains& b, float t) {
    return {SpeedWindLerp(a.P, b.P, t), SpeedWindLerp(a.I, b.I, t), SpeedWindLerp(a.D, b.D, t),
            SpeedWindLerp(a.A, b.A, t)};
}

// M = R x M for a row-major 3 x 3 rotation R in the upper-left corner.
void SpeedWindPremultiply(SWindMatrix& m, const float r[9]) {
    // Since the new rotation goes on the left, a row vector meets the rotation added last first.
    // The product needs its own matrix because m is still being read.
    const SWindMatrix rotation = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
    SWindMatrix out{};
    MultiplyWindMatrix(rotation, m, out);
    m = out;
}

}  // namespace

// Only the gust controller is prepared here; there are no blocks or leaf matrices until SetParams
// runs.
CSpeedWind::CSpeedWind() { m_Gust.SetGains(m_Params.GustResponsiveness); }

SWindMatrix CSpeedWind::Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// For row vectors a positive angle turns y towards z.
void CSpeedWind::RotateX(SWindMatrix& m, float degrees) {
    const float a = degrees / kSpeedWindDegrees, c = std::cos(a), s = std::sin(a);
    const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    SpeedWindPremultiply(m, r);
}

// For row vectors a positive angle turns z towards x, so a negative one lifts x towards z.
void CSpeedWind::RotateY(SWindMatrix& m, float degrees) {
    const float a = degrees / kSpeedWindDegrees, c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    SpeedWindPremultiply(m, r);
}

// For row vectors a positive angle turns x towards y.
void CSpeedWind::RotateZ(SWindMatrix& m, float degrees) {
    const float a = degrees / kSpeedWindDegrees, c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    SpeedWindPremultiply(m, r);
}

// The axis must have unit length, as it is not normalised here. With the axis (0, 0, 1) the result
// equals the rotation of RotateZ.
SWindMatrix CSpeedWind::AxisAngle(float degrees, float x, float y, float z) {
    const float a = degrees / kSpeedWindDegrees, c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    return {c + x * x * t,     x * y * t + s * z, x * z * t - s * y, 0,
            x * y * t - s * z, c + y * y * t,     y * z * t + s * x, 0,
            x * z * t + s * y, y * z * t - s * x, c + z * z * t,     0,
            0,                 0,                 0,                 1};
}

// A missing or unreadable file leaves the text empty, which parses without errors, so the defaults
// are applied and the result is true. A file over the limit leaves the current parameters alone.
bool CSpeedWind::Load(Tw::IFileSystem& fileSystem, const std::string& path) {
    const Tw::SFileInfo info = fileSystem.GetFileInfo(path.c_str(), 0, nullptr);
    if (info.Exists && info.Size > kSpeedWindMaxFile) {
        m_Error = "Failed to open '" + path + "'";
        m_TokenErrors.clear();
        return false;
    }
    Tw::CMemoryStream bytes;
    std::string text;
    if (info.Exists && fileSystem.ReadWholeFile(bytes, path.c_str(), Tw::OpenRead | Tw::OpenModeOpenExisting)) {
        text.assign(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    return LoadText(text, path);
}

bool CSpeedWind::LoadText(const std::string& text, const std::string& path) {
    std::istringstream stream(text);
    // Parsing starts from a fresh record, so keys absent from the text take their defaults, not
    // the values in use, and a failed parse touches nothing in m_Params.
    CSpeedWindParams params;
    bool applied = false;
    if (!stream) {
        m_Error = "Failed to open '" + path + "'";
    } else if (params.Parse(stream)) {
        SetParams(params);
        applied = true;
    } else {
        // This text is empty after token errors, because Parse sets a message only for a failed
        // stream; the details are in m_TokenErrors.
        m_Error = params.GetMessageText();
    }
    m_TokenErrors = params.GetErrorText();
    return applied;
}

void CSpeedWind::SetParams(const CSpeedWindParams& params) {
    // The old counts are saved before the record is overwritten, for the comparison below.
    const int32_t matrices = m_Params.NumMatrices, leafAngles = m_Params.NumLeafAngles;
    m_Params = params;
    // A negative count would become a huge size when Rebuild converts it for the leaf arrays.
    m_Params.NumMatrices = std::clamp(m_Params.NumMatrices, 0, kSpeedWindMaxCount);
    m_Params.NumLeafAngles = std::clamp(m_Params.NumLeafAngles, 0, kSpeedWindMaxCount);
    m_Gust.SetGains(m_Params.GustResponsiveness);
    // With equal counts the motion carries on undisturbed, and Advance passes the new gains to the
    // controllers. The block count is compared too, since a new object already has the default
    // counts but no blocks.
    if (m_Params.NumMatrices == matrices && m_Params.NumLeafAngles == leafAngles &&
        static_cast<int32_t>(m_Blocks.size()) == m_Params.NumMatrices) {
        return;
    }
    Rebuild();
}

void CSpeedWind::Rebuild() {
    m_Blocks.clear();
    for (int32_t i = 0; i < m_Params.NumMatrices; ++i) {
        auto block = std::make_unique<SBlock>();
        block->Matrix = Identity();
        for (CWindController* c : {&block->Bend, &block->Direction, &block->VibrationX, &block->VibrationY}) c->Reset();
        block->Bend.SetGains(m_Params.BendLowWind);
        const SWindGains& bend = m_Params.BendLowWind;
        // The direction controller runs on a quarter of the bend gains; Advance uses the same
        // ratio.
        block->Direction.SetGains(bend.P * 0.25, bend.I * 0.25, bend.D * 0.25, bend.A * 0.25);
        block->VibrationX.SetGains(m_Params.VibrationLowWind);
        block->VibrationY.SetGains(m_Params.VibrationLowWind);
        m_Blocks.push_back(std::move(block));
    }
    const auto count = static_cast<size_t>(m_Params.NumLeafAngles);
    m_RockAngles.assign(count, 0.0f);
    m_RustleAngles.assign(count, 0.0f);
    m_Rock.assign(count, CWindController{});
    m_Rustle.assign(count, CWindController{});
    for (CWindController& c : m_Rock) c.SetGains(m_Params.RockLowWind);
    for (CWindController& c : m_Rustle) c.SetGains(m_Params.RustleLowWind);
    m_LeafMatrices.assign(count, Identity());
    // Makes the next Advance a step of zero that only records its time.
    m_FirstAdvance = true;
}

float CSpeedWind::Random01() { return RandomFloatInRange(m_Random, 0.0f, 1.0f); }

float CSpeedWind::Advance(float time, float strength, float dx, float dy, float dz) {
    // 1
    float dt = std::min(std::max(time - m_LastTime, 0.0f), kSpeedWindMaxStep);
    // A NaN time passes through min and max because its comparisons are false; here it becomes a
    // zero step. The following call gets one as well, as m_LastTime is then NaN.
    if (!std::isfinite(dt)) dt = 0.0f;
    m_LastTime = time;
    if (m_FirstAdvance) {
        dt = 0.0f;
        m_FirstAdvance = false;
    }
    m_Step = dt;
    const float s = strength;
    // 2
    if (m_GustEnd < m_LastTime) {
        // Outside a gust the target falls back to zero, though a new gust may start in this same
        // call. During a gust the target is held until m_GustEnd.
        m_Gust.Target = 0.0;
        // The rate per minute becomes a chance per step: 6 gusts a minute and a step of 0.02 s
        // give 6 / 60 * 0.02 = 0.002.
        if (Random01() < m_Params.GustsPerMinute / 60.0f * dt) {
            const float g = RandomFloatInRange(m_Random, m_Params.GustStrength.Low, m_Params.GustStrength.High);
            // Keeps base plus gust at 1 or below: with s = 0.7 and g = 0.5 the target is 0.3.
            m_Gust.Target = g + s > 1.0f ? 1.0f - s : g;
            m_GustEnd = RandomFloatInRange(m_Random, m_Params.GustDuration.Low, m_Params.GustDuration.High) + m_LastTime;
        }
    }
    // 3
    m_Strength = std::clamp(s + static_cast<float>(m_Gust.Step(dt)), 0.0f, 1.0f);
    // Uses the strength without gusts, while the leaf factor and the bend target use the gusted
    // one. A negative base is cut to 0 because pow gives NaN for it with a fractional exponent.
    m_BendFactor = std::pow(std::max(s, 0.0f), m_Params.BranchStrengthExponent);
    m_LeafFactor = std::min(std::pow(m_Strength, m_Params.LeafStrengthExponent), 1.0f);
    const float fb = m_BendFactor;
    // 4
    const SWindGains vibration = SpeedWindLerp(m_Params.VibrationLowWind, m_Params.VibrationHighWind, fb);
    for (auto& block : m_Blocks) {
        if (Random01() < SpeedWindLerp(m_Params.VibrationFrequency.Low, m_Params.VibrationFrequency.High, fb) / 60.0f * dt) {
            const float v = SpeedWindLerp(m_Params.VibrationAngles.Low, m_Params.VibrationAngles.High, fb);
            // Maps 0..1 to -1..1, so a draw of 0.75 with v = 10 gives 5 degrees. The target stays
            // until the next impulse replaces it.
            block->VibrationX.Target = (Random01() * 2.0f - 1.0f) * v;
            block->VibrationY.Target = (Random01() * 2.0f - 1.0f) * v;
        }
        block->VibrationX.SetGains(vibration);
        block->VibrationY.SetGains(vibration);
    }
    // 5
    const float azimuth = std::atan2(dy, dx) + kSpeedWindPi / 2.0f;
    // The horizontal share of the wind direction: (3, 0, 4) gives 0.6, level wind 1 and straight
    // up or down 0.
    const float vertical = std::abs(std::sin(std::atan2(-std::sqrt(dx * dx + dy * dy), dz)));
    const SWindGains bend = SpeedWindLerp(m_Params.BendLowWind, m_Params.BendHighWind, fb);
    for (auto& block : m_Blocks) {
        block->VerticalFactor = vertical;
        block->Strength = m_Strength;
        const double old = block->Direction.Target;
        // Level wind takes the new azimuth whole; with a vertical factor of 0 the old direction
        // stays.
        double target = old + vertical * (azimuth - old);
        const double turn = 2.0 * kSpeedWindPi;
        if (std::isfinite(target)) {
            // Moves the target by whole turns to within half a turn of the old one, so the
            // controller takes the short way. From 3.0 to -3.0 the target becomes 3.283, a turn of
            // 0.283 and not of 6.
            target -= std::round((target - old) / turn) * turn;
        } else {
            // A NaN stored as the target would carry into every later one, since each is built
            // from the last.
            target = old;
        }
        block->Direction.Target = target;
        block->Direction.SetGains(bend.P * 0.25, bend.I * 0.25, bend.D * 0.25, bend.A * 0.25);
        block->Bend.Target = m_Strength * m_Params.MaxBendAngle;
        block->Bend.SetGains(bend);
    }
    // 6
    StepLeaves(m_Rock, m_RockAngles, m_Params.RockFrequency, m_Params.RockAngles, m_Params.RockLowWind,
               m_Params.RockHighWind, m_LeafFactor);
    StepLeaves(m_Rustle, m_RustleAngles, m_Params.RustleFrequency, m_Params.RustleAngles, m_Params.RustleLowWind,
               m_Params.RustleHighWind, m_LeafFactor);
    // 7
    for (auto& block : m_Blocks) {
        block->BendAngle = static_cast<float>(block->Bend.Step(dt));
        block->DirectionAngle = static_cast<float>(block->Direction.Step(dt));
        // Built anew each time, so the vibration turns below don't pile up. The axis lies level, a
        // quarter turn from the wind heading, so for row vectors the top leans downwind.
        block->Matrix = AxisAngle(block->BendAngle, std::cos(block->DirectionAngle), std::sin(block->DirectionAngle), 0.0f);
        RotateX(block->Matrix, static_cast<float>(block->VibrationX.Step(dt)));
        RotateY(block->Matrix, static_cast<float>(block->VibrationY.Step(dt)));
    }
    return m_Strength;
}

// A target of exactly 0 marks a leaf at rest, and only such a leaf may draw a new impulse.
void CSpeedWind::StepLeaves(std::vector<CWindController>& controllers, std::vector<float>& angles,
                            const SWindRange& frequency, const SWindRange& range, const SWindGains& low,
                            const SWindGains& high, float leafFactor) {
    for (size_t i = 0; i < controllers.size(); ++i) {
        CWindController& c = controllers[i];
        if (c.Target == 0.0) {
            if (Random01() < SpeedWindLerp(frequency.Low, frequency.High, leafFactor) / 60.0f * m_Step) {
                const float a = SpeedWindLerp(range.Low, range.High, leafFactor);
                c.Target = (Random01() * 2.0f - 1.0f) * a;
            }
        } else if (std::abs(c.Value - c.Target) < 0.5) {
            // Within half a degree of its target the leaf is sent back: at 7.6 with a target of 8
            // the target becomes 0.
            c.Target = 0.0;
        }
        angles[i] = static_cast<float>(c.Step(m_Step));
        // Set after the step, so these gains act from the next Advance on.
        c.SetGains(SpeedWindLerp(low, high, leafFactor));
    }
}

void CSpeedWind::UpdateLeafAngleMatrices(const float direction[3]) {
    const float azimuth = std::atan2(direction[1], direction[0]) * kSpeedWindDegrees;
    // The direction should have unit length; the clamp catches rounding such as 1.0000001, for
    // which asin gives NaN.
    const float elevation = std::asin(std::clamp(direction[2], -1.0f, 1.0f)) * kSpeedWindDegrees;
    for (size_t i = 0; i < m_LeafMatrices.size(); ++i) {
        SWindMatrix m;
        ResetWindMatrix(m);
        RotateZ(m, azimuth);
        // The sign is negative so that the leaf's x axis rises with the elevation and ends up
        // along the direction. Rustle and rock are added last and therefore act first, in the
        // leaf's own axes.
        RotateY(m, -elevation);
        RotateZ(m, m_RustleAngles[i]);
        RotateX(m, m_RockAngles[i]);
        m_LeafMatrices[i] = m;
    }
}

}  // namespace ED
