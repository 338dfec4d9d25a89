/*
 * Simulates falling snow in a cylinder that moves with the camera and writes the flakes to one
 * particle tank. Init creates the tank and a still wind field; each Update moves the centre,
 * steers the flake count towards its target, steps the wind and then moves each flake by fall,
 * camera motion and wind. Flakes are stored relative to the centre and turned into world positions
 * only when copied to the tank, which Render draws. Init must supply snow props first, as Update
 * does nothing without them and the helpers read them unchecked.
 */
#include "EDisplay/Services/Weather/SnowEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EDisplay/Props/WeatherEffectProps.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/Particles/Particles.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {

// Turns last a tenth of a second, so a duration of 50 turns is 5 seconds.
constexpr float kSnowTurnSeconds = 0.1f;
constexpr float kSnowTwoPi = 6.28318531f;
// The field has a border one cell wide around its 64 x 64 cells, 66 a side in all. Inner cells run
// from 1 to 64 on both axes, so the first one, (1, 1), is at index 67.
constexpr size_t kSnowGridCells = static_cast<size_t>(CEffectSnow::kFieldSize + 2) * (CEffectSnow::kFieldSize + 2);

inline size_t SnowCell(int32_t i, int32_t j) {
    return static_cast<size_t>(i) + static_cast<size_t>(CEffectSnow::kFieldSize + 2) * static_cast<size_t>(j);
}

int32_t SnowClampCount(int64_t value, int64_t high) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high)); }

}  // namespace

// Worked case: 100 new flakes a second for 50 turns, 200 deleted a second, a tank of 1000 and
// strength 0.5. The limit is 500; after 6 seconds 5 were spent building, which gives 500, and 1
// melting, which leaves 300. With a duration below 1 the whole time counts as building and nothing
// melts.
uint32_t SnowTargetCount(const CEffectSnowProps& props, float strength, float elapsed, int32_t duration) {
    const float built = duration >= 1 ? std::min(elapsed, static_cast<float>(duration) * kSnowTurnSeconds) : elapsed;
    // A strength above 1 cannot ask for more flakes than the tank holds.
    const uint32_t tank = std::min(props.MaxParticlesNum, CEffectSnowProps::kMaxParticlesLimit);
    const int64_t most =
        std::clamp<int64_t>(static_cast<int64_t>(std::max(0.0f, static_cast<float>(tank) * strength)), 0, tank);
    // Limited before the melting is taken off, so that melting starts from the limit and not from
    // a surplus that was never shown.
    int64_t k = SnowClampCount(static_cast<int64_t>(static_cast<float>(props.NewParticlesPerSecond) * built), most);
    k -= static_cast<int64_t>(static_cast<float>(props.DeletedParticlesPerSecond) * (elapsed - built));
    return static_cast<uint32_t>(SnowClampCount(k, most));
}

// From 10 towards 100 with grow 5 the result is 15; towards 12 it is 12, never past the target.
// The steps must not be negative, as they are compared as unsigned. Testing the direction first
// keeps the differences from wrapping.
uint32_t SnowNextCount(uint32_t count, uint32_t target, int32_t grow, int32_t shrink) {
    if (count < target && static_cast<uint32_t>(grow) < target - count) return count + static_cast<uint32_t>(grow);
    if (count > target && static_cast<uint32_t>(shrink) < count - target) return count - static_cast<uint32_t>(shrink);
    return target;
}

CEffectSnow::CEffectSnow() { m_Random.Seed = 0; }

CEffectSnow::~CEffectSnow() {
    if (m_Tank != nullptr) Kit::PTank::Destroy(m_Tank);
}

void CEffectSnow::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    if (props == nullptr || props->GetClassIdentifier() != CEffectSnowProps::kClassId) return;
    m_Props = static_cast<const CEffectSnowProps*>(props);
    // The same limit as in SnowTargetCount, so the target never exceeds the room in the tank or
    // the reserve.
    const uint32_t most = std::min(m_Props->MaxParticlesNum, CEffectSnowProps::kMaxParticlesLimit);
    m_Flakes.reserve(most);
    SWeatherCamera camera;
    if (WeatherCamera(camera)) m_Centre = camera.Position;
    // Only the position is kept per particle; size, colour and texture coordinates are shared by
    // all flakes.
    m_Tank = Kit::PTank::Create(static_cast<int>(most), Kit::PTANK_DATA_POSITION | Kit::PTANK_DATA_CONSTANT_UV, 0);
    if (m_Tank != nullptr) {
        m_Tank->SetConstantUVs({0.0f, 0.0f}, {1.0f, 1.0f});
        const SWeatherContext& context = GetWeatherContext();
        Kit::Texture* texture =
            !m_Props->Textures.empty() && context.EffectTexture ? context.EffectTexture(m_Props->Textures[0]) : nullptr;
        m_Tank->SetTexture(texture);
        m_Tank->SetConstantColour({255, 255, 255, 255});
        m_Tank->SetPointSize(m_Props->ParticleSize);
        m_Tank->SetBlend(5, 6);  // source alpha, inverse source alpha
        m_Tank->SetRenderCallBack(&TwRw::RenderParticleTank, nullptr);
    }
    // The flakes are blended particles: they draw through the particles'
    // effect, as a model's particles do.
    if (TwRw::IEffects* effects = GetEffectContext().Effects)
        m_Effect = effects->GetResourceProxyByID(TwRw::g_EffectID_SimpleParticle.GetID());
    m_U.assign(kSnowGridCells, 0.0f);
    m_V.assign(kSnowGridCells, 0.0f);
    m_Us.assign(kSnowGridCells, 0.0f);
    m_Vs.assign(kSnowGridCells, 0.0f);
}

void CEffectSnow::Spawn(SSnowFlake& flake) {
    const float angle = m_Random.RandomFloat(0.0f, kSnowTwoPi);
    // The square root spreads flakes evenly over the disc: a draw of 0.25 gives half the radius,
    // which encloses a quarter of the area. Without it they would crowd at the centre.
    const float r = std::sqrt(m_Random.RandomFloat(0.0f, 1.0f)) * m_Props->CylinderRadius;
    flake.X = std::cos(angle) * r;
    flake.Y = std::sin(angle) * r;
    flake.Z = m_Props->CylinderZMax;
    // Update adds this speed to the height, so it has to be negative for the flake to fall.
    flake.ZSpeed = m_Random.RandomFloat(m_Props->ParticleZSpeedMin, m_Props->ParticleZSpeedMax);
    flake.Unused = 0.0f;
}

// Gathers time until it exceeds the simulation's interval, then does one step for all of it.
// Shorter updates return early and leave the wind as it was.
void CEffectSnow::StepWind(float dt) {
    constexpr int32_t n = kFieldSize;
    m_Accumulated += dt;
    if (!(m_Accumulated > m_Props->FlowSimulationDeltaTime)) return;
    if (m_GustLeft <= m_Accumulated) {
        m_GustLength = m_Random.RandomFloat(m_Props->ForceTimeMin, m_Props->ForceTimeMax);
        m_GustLeft = m_GustLength;
        const float angle = m_Random.RandomFloat(0.0f, kSnowTwoPi);
        const float force = m_Random.RandomFloat(m_Props->AppliedForceMin, m_Props->AppliedForceMax);
        // The force is spread over the gust's length: 10 over 2 seconds pushes at 5 a second, so
        // longer gusts blow more softly.
        const float perSecond = m_GustLength != 0.0f ? force / m_GustLength : 0.0f;
        m_GustForceX = std::cos(angle) * perSecond;
        m_GustForceY = std::sin(angle) * perSecond;
        // Gives 16 to 63, which keeps the four cells derived from it below inside the field's
        // border.
        m_GustColumn = static_cast<int32_t>(m_Random.Step() % 48 + 16);
        m_GustRow = static_cast<int32_t>(m_Random.Step() % 48 + 16);
    } else {
        m_GustLeft -= m_Accumulated;
    }
    // The gust acts on four cells mirrored about the middle of the field: column 20 gives cells 21
    // and 44. A column and its mirror never coincide, so no cell is pushed twice.
    const size_t cells[4] = {SnowCell(m_GustColumn + 1, m_GustRow + 1), SnowCell(n - m_GustColumn, m_GustRow + 1),
                             SnowCell(m_GustColumn + 1, n - m_GustRow), SnowCell(n - m_GustColumn, n - m_GustRow)};
    for (size_t cell : cells) {
        m_U[cell] += m_Accumulated * m_GustForceX;
        m_V[cell] += m_Accumulated * m_GustForceY;
    }
    StableFluidVelocityStep(n, m_U, m_V, m_Us, m_Vs, m_Props->WindViscosity,
                            m_Props->FlowSimulationTimeScale * m_Accumulated);
    m_Accumulated = 0.0f;
}

void CEffectSnow::Update(uint32_t, float time) {
    if (m_Props == nullptr) return;
    const float strength = WeatherEnvironmentValue("SnowStrength");
    // Snow switched off clears the flakes at once, without melting. m_LastTime stays as it was;
    // the limit on dt covers the gap when snow returns.
    if (strength == 0.0f) {
        m_Flakes.clear();
        if (m_Tank != nullptr) m_Tank->SetActiveCount(0);
        return;
    }
    SWeatherCamera camera;
    if (!WeatherCamera(camera)) return;
    const float length = std::sqrt(camera.At.x * camera.At.x + camera.At.y * camera.At.y);
    // Looking straight up or down gives no direction to put the cylinder in, and dividing by the
    // length would fail.
    if (length == 0.0f) return;
    const float radius = m_Props->CylinderRadius;
    const Platform::Gfx::Vec3 centre{camera.Position.x + camera.At.x / length * radius / 2.0f,
                                     camera.Position.y + camera.At.y / length * radius / 2.0f, camera.Position.z};
    float dx = centre.x - m_Centre.x, dy = centre.y - m_Centre.y;
    // A jump of a radius or more leaves the flakes where they are in the cylinder.
    if (dx * dx + dy * dy >= radius * radius) dx = dy = 0.0f;
    const float moved = std::sqrt(dx * dx + dy * dy);
    const float nx = moved < 0.0001f ? 0.0f : dx / moved, ny = moved < 0.0001f ? 0.0f : dy / moved;
    m_Centre = centre;
    // The first update with a camera only sets the centre and the clock, since there is no earlier
    // time to measure a step from.
    if (m_LastTime == 0.0f) {
        m_LastTime = time;
        return;
    }

    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    if (m_View != nullptr) m_View->GetPlacement(startTurn, duration, x, y, orientation);
    const float elapsed = time - static_cast<float>(startTurn) * kSnowTurnSeconds;
    const uint32_t target = SnowTargetCount(*m_Props, strength, elapsed, duration);
    // At most one second a step, so a long pause does not throw the flakes far or add a flood of
    // them.
    const float dt = std::min(time - m_LastTime, 1.0f);
    m_LastTime = time;
    // The added 1 lets the count move even when the rate times dt is below one flake: 50 a second
    // over 0.1 seconds allows 6.
    const int32_t grow = std::max(1, static_cast<int32_t>(static_cast<float>(m_Props->NewParticlesPerSecond) * dt) + 1);
    const int32_t shrink =
        std::max(1, static_cast<int32_t>(static_cast<float>(m_Props->DeletedParticlesPerSecond) * dt) + 1);
    const size_t count = SnowNextCount(static_cast<uint32_t>(m_Flakes.size()), target, grow, shrink);
    const size_t before = m_Flakes.size();
    m_Flakes.resize(count);
    // New flakes come last in the list and start at the cylinder's top; a shrinking count drops
    // flakes from the end.
    for (size_t i = before; i < count; ++i) Spawn(m_Flakes[i]);

    StepWind(dt);

    const float wind = m_Props->WindSpeedScale * dt;
    const float r2 = radius * radius;
    for (SSnowFlake& flake : m_Flakes) {
        const float z = flake.Z + flake.ZSpeed * dt;
        if (z <= m_Props->CylinderZMin) {
            Spawn(flake);
            continue;
        }
        // Taking off the centre's move keeps the flake still in the world while the cylinder
        // slides past it.
        float px = flake.X - dx, py = flake.Y - dy;
        if (px * px + py * py >= r2) {
            // Mirrors the old offset along the move. With radius 1000 and a move of 100 in x, a
            // flake at -950 would land at -1050, so it reappears at 950, ahead of the camera.
            // Mirroring keeps the distance from the centre, so the flake stays inside.
            const float k = -2.0f * (nx * flake.X + ny * flake.Y);
            px = flake.X + k * nx;
            py = flake.Y + k * ny;
        }
        // Maps -radius to radius onto cells 0 to 63, with the centre in cell 32; the clamp catches
        // the outer edge, which would give 64. The 1 added at the lookup skips the border.
        const int32_t i = std::clamp(static_cast<int32_t>(flake.X / radius * 32.0f + 32.0f), 0, kFieldSize - 1);
        const int32_t j = std::clamp(static_cast<int32_t>(flake.Y / radius * 32.0f + 32.0f), 0, kFieldSize - 1);
        const float qx = px + wind * m_U[SnowCell(i + 1, j + 1)];
        const float qy = py + wind * m_V[SnowCell(i + 1, j + 1)];
        if (qx * qx + qy * qy >= r2) {
            // Uses the position before the wind was added, which is inside the cylinder, so its
            // opposite is inside too.
            flake.X = -px;
            flake.Y = -py;
        } else {
            flake.X = qx;
            flake.Y = qy;
        }
        flake.Z = z;
    }

    if (m_Tank == nullptr) return;
    void* data = nullptr;
    uint32_t stride = 0;
    if (!m_Flakes.empty() && m_Tank->Lock(Kit::PTANK_DATA_POSITION, &data, &stride) && data != nullptr) {
        auto* bytes = static_cast<uint8_t*>(data);
        const size_t room = std::min(m_Flakes.size(), static_cast<size_t>(m_Tank->GetMaxParticles()));
        for (size_t k = 0; k < room; ++k) {
            const SSnowFlake& flake = m_Flakes[k];
            const float position[3] = {flake.X + m_Centre.x, flake.Y + m_Centre.y, flake.Z + m_Centre.z};
            std::memcpy(bytes, position, sizeof(position));
            // Steps by the tank's own stride, as the positions need not be packed tightly.
            bytes += stride;
        }
        m_Tank->Unlock();
    }
    // Set even when there are no flakes, so that the tank does not keep showing old ones.
    m_Tank->SetActiveCount(static_cast<int>(m_Flakes.size()));
}

void CEffectSnow::Render() {
    if (m_Flakes.empty() || m_Tank == nullptr) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect);
    // The scope is opened last in the test, so the fallback path leaves none open and the end call
    // below matches a successful begin.
    if (effect == nullptr || !effect->IsDrawable() || !TwRw::BeginEffectScope(effect)) {
        m_Tank->Render();  // without the effect: the device's own path
        return;
    }
    TwRw::SetParticleEffect(effect);
    m_Tank->Render();
    // Cleared right after the draw, so that the effect does not stay set for tanks drawn later.
    TwRw::SetParticleEffect(nullptr);
    TwRw::EndEffectScope(effect);
}

TW_REGISTER_CLASS(ED::CEffectSnow, CEffectSnow::kClassId);

}  // namespace ED
