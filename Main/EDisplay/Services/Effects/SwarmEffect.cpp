/*
 * Simulates the agents of a swarm on the CPU and hands their positions to a shader. Init scatters
 * the agents around the effect's placement and builds one quad for each; Update splits them among
 * the current sub-swarms and steps each toward its target; Render uploads the states and draws the
 * clump. States, motions and quads share one index, so their counts must stay equal. If Init stops
 * early there are no agents, and the other calls do nothing visible.
 */
#include "EDisplay/Services/Effects/SwarmEffect.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Effects/EffectMesh.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/AtomicEffects.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_Swarm("Swarm");
constexpr float kSwarmPi = 3.14159265358979f;

// a + rand() / 32767 * (b - a) of the process's C-run-time-style source.
float SwarmRandom(float a, float b) {
    return a + static_cast<float>(TwRw::Random15()) / 32767.0f * (b - a);
}

// Corrects by one full turn at most, which is enough while a step adds less than that: 3.4 becomes
// about -2.88.
float WrapAngle(float h) {
    if (h > kSwarmPi) h -= 2.0f * kSwarmPi;
    if (h < -kSwarmPi) h += 2.0f * kSwarmPi;
    return h;
}

}  // namespace

// Moves the agent first, with the heading, pitch and speed of the previous step, then measures the
// target from the new position and sets the three values for the next step. The factor f scales
// both the distance and the turn.
void StepSwarmAgent(SSwarmMotion& motion, Gfx::Vec4& state, const Gfx::Vec3& target, float r2, float f, float dt,
                    float maxSpeed, float turnSpeed) {
    float& h = motion.Heading;
    float& p = motion.Pitch;
    float& v = motion.Speed;
    const float dist = v * f * dt;
    const Gfx::Vec3 x{state.x + std::cos(h) * dist, state.y + std::sin(h) * dist, state.z + std::sin(p) * dist};
    const Gfx::Vec3 d{target.x - x.x, target.y - x.y, target.z - x.z};
    const float turn = turnSpeed * f * dt;
    const float a = std::atan2(d.y, d.x);
    float e = a - h;
    if (a > kSwarmPi / 2 && h < -kSwarmPi / 2) {
        e = -((kSwarmPi - a) + (-kSwarmPi / 2 - h));
    } else if (h > kSwarmPi / 2 && a < -kSwarmPi / 2) {
        e = (-kSwarmPi / 2 - a) + (kSwarmPi - h);
    }
    // Only the size of the error counts from here on, so outside the radius the heading always
    // turns in the positive direction.
    e = std::fabs(e);
    const float horizontal = d.x * d.x + d.y * d.y;
    // Outside the radius, with heading 0, speed 10, top speed 15, a turn of 0.2 and the target
    // straight behind, the heading becomes 0.4 and the speed 15, as twice 10 is capped.
    if (horizontal >= r2) {
        if (e >= 0.2f) h = WrapAngle(h + 2.0f * turn);
        v = std::min(2.0f * v, maxSpeed);
    } else {
        // Inside the radius the whole part of the speed picks the side: 13 leaves 1 and turns
        // negative, 14 leaves 2 and turns positive. The new speed varies with the heading error,
        // between 0 and the top speed, so the side keeps changing.
        const int k = static_cast<int>(v);
        h = (k % 4) < 2 ? h - turn : h + turn;
        v = std::fabs(std::cos(std::sin(50.0f * e) + std::sin(20.0f * e))) * maxSpeed;
    }
    // This test includes the height, unlike the one for the heading, so an agent right below its
    // target still pitches up. A pitch of 1.5 plus a turn of 0.2 is held at pi/2.
    if (horizontal + d.z * d.z > r2) {
        p = d.z >= 0.0f ? std::min(p + turn, kSwarmPi / 2) : std::max(p - turn, -kSwarmPi / 2);
    }
    state = {x.x, x.y, x.z, 0.0f};
}

std::vector<uint32_t> SwarmShares(uint32_t agents, uint32_t positions) {
    std::vector<uint32_t> firsts;
    for (uint32_t i = 0; i < positions; ++i) {
        // The product is taken in 64 bits so that it cannot overflow. 50 agents in 3 sub-swarms
        // start at 0, 16 and 33; with more sub-swarms than agents some starts coincide and those
        // shares are empty.
        firsts.push_back(i == 0 ? 0u : static_cast<uint32_t>(uint64_t{agents} * i / positions));
    }
    return firsts;
}

CSwarmEffect::~CSwarmEffect() {
    if (m_Clump != nullptr) Kit::Clump::Destroy(m_Clump);
    if (m_Texture != nullptr) Kit::Texture::Destroy(m_Texture);
}

void CSwarmEffect::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    if (props == nullptr || props->GetClassIdentifier() != CSwarmEffectProps::kClassId) return;
    m_Props = static_cast<const CSwarmEffectProps*>(props);
    const SEffectContext& context = GetEffectContext();
    m_Texture = context.ReadTexture && !m_Props->TextureName.IsEmpty() ? context.ReadTexture(m_Props->TextureName.c_str())
                                                                     : nullptr;
    // Stopping here leaves the state vectors empty, so no mesh is built and no agent is stepped.
    if (m_Texture == nullptr) return;
    const bool reduced = context.Effects != nullptr && context.Effects->m_ForcePS13;
    const uint32_t agents = std::min(m_Props->NumberOfAgents, reduced ? kMaxAgentsReduced : kMaxAgents);
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    if (view != nullptr) view->GetPlacement(startTurn, duration, x, y, orientation);
    const float radius = m_Props->SwarmRadius;
    // Adding the radius lifts the whole sphere: with the surface at 35, an offset of 0 and a
    // radius of 10, the centre is at 45 and the lowest point at 35.
    const Gfx::Vec3 centre{x, y, EffectSurfaceHeight(x, y) + m_Props->SwarmHeightOffset + radius};
    m_States.resize(agents);
    m_Motions.resize(agents);
    for (uint32_t i = 0; i < agents; ++i) {
        SSwarmMotion& motion = m_Motions[i];
        motion.Heading = SwarmRandom(-kSwarmPi, kSwarmPi);
        motion.Pitch = SwarmRandom(-kSwarmPi / 2, kSwarmPi / 2);
        motion.Speed = SwarmRandom(0.8f * m_Props->AgentMaxSpeed, m_Props->AgentMaxSpeed);
        // The fixed height part keeps the length above zero for the division below, and starts the
        // agents no lower than the centre.
        Gfx::Vec3 direction{SwarmRandom(-1, 1), SwarmRandom(-1, 1), 0.2f};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        direction = direction * (1.0f / length);
        const float reach = SwarmRandom(0, 1) * radius;
        m_States[i] = {centre.x + direction.x * reach, centre.y + direction.y * reach, centre.z + direction.z * reach,
                       0.0f};
    }
    // The proxy has to be fetched before BuildMesh, which gives it to the clump.
    if (context.Effects != nullptr) m_Effect = context.Effects->GetResourceProxyByID(g_EffectID_Swarm.GetID());
    BuildMesh();
}

bool CSwarmEffect::BuildMesh() {
    const int agents = static_cast<int>(m_States.size());
    if (agents == 0) return false;
    Kit::Geometry* geometry = nullptr;
    Kit::Material* material = nullptr;
    if (!CreateEffectGeometry(4 * agents, 2 * agents, Kit::GEO_POSITIONS | Kit::GEO_TEXTURED, m_Texture, geometry,
                              material)) {
        return false;
    }
    geometry->Lock(Kit::GEO_LOCK_ALL);
    Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    Kit::Vec2* uvs = geometry->GetTexCoords(0);
    Kit::Triangle* triangles = geometry->GetTriangles();
    const float u0 = m_Props->TexX0, u1 = m_Props->TexX1;
    for (int k = 0; k < agents; ++k) {
        // The bias is a percentage: size 2 with a bias of 50 gives values from 1 to 3. The result
        // is half the edge of the quad.
        const float s = m_Props->AgentSize * (1.0f + SwarmRandom(-1, 1) * m_Props->AgentSizeBias * 0.01f);
        const float index = static_cast<float>(k);
        const int v = 4 * k;
        target->positions[v + 0] = {s, s, index};
        target->positions[v + 1] = {-s, s, index};
        target->positions[v + 2] = {-s, -s, index};
        target->positions[v + 3] = {s, -s, index};
        uvs[v + 0] = {u0, 1.0f};
        uvs[v + 1] = {u0, 0.0f};
        uvs[v + 2] = {u1, 0.0f};
        uvs[v + 3] = {u1, 1.0f};
        // Agent 3 owns vertices 12 to 15 and triangles 6 and 7. With 200 agents the highest index
        // is 799, well within 16 bits.
        const auto at = [v](int i) { return static_cast<uint16_t>(v + i); };
        geometry->TriangleSetVertexIndices(&triangles[2 * k], at(0), at(1), at(2));
        geometry->TriangleSetVertexIndices(&triangles[2 * k + 1], at(0), at(2), at(3));
        geometry->TriangleSetMaterial(&triangles[2 * k], material);
        geometry->TriangleSetMaterial(&triangles[2 * k + 1], material);
    }
    geometry->Unlock();
    Kit::Material::Destroy(material);
    m_Clump = MakeEffectClump(geometry, m_Effect);
    return true;
}

void CSwarmEffect::Update(uint32_t, float time) {
    // The first update only notes the time; stepping from zero would move the agents by the whole
    // clock value at once.
    if (m_LastTime == 0.0f) {
        m_LastTime = time;
        return;
    }
    const float dt = time - m_LastTime;
    // The negated comparison also turns away a NaN. The last time is left alone here, so very
    // small steps add up until they count.
    if (!(dt >= 1e-8f) || m_Props == nullptr) return;
    const auto* slot = m_View != nullptr ? dynamic_cast<const EGL::CSwarmEffectDisplaySlot*>(m_View->GetFlightData()) : nullptr;
    // Without a slot the arguments keep their defaults. When there are no positions no agent
    // moves, but the time below still advances, so no jump follows once positions arrive.
    EGL::SSlotArgsSwarmEffect swarm;
    if (slot != nullptr) slot->CopyArgs(swarm);
    const uint32_t agents = GetAgentCount();
    const uint32_t positions = static_cast<uint32_t>(swarm.SubSwarmPositions.size());
    const std::vector<uint32_t> firsts = SwarmShares(agents, positions);
    const float radius = m_Props->SwarmRadius;
    for (uint32_t i = 0; i < positions; ++i) {
        const auto [x, y] = swarm.SubSwarmPositions[i];
        const Gfx::Vec3 target{x, y, EffectSurfaceHeight(x, y) + m_Props->SwarmHeightOffset + radius};
        // The mask has 32 bits, and shifting by 32 or more would be undefined, so later sub-swarms
        // move at the normal factor. A mask of 0x2 marks the second one.
        const bool pursuing = i < 32 && (swarm.SubSwarmsInPersuit & (1u << i)) != 0;
        const float f = pursuing ? swarm.PursuitSpeedFactor : 1.0f;
        const uint32_t last = i + 1 < positions ? firsts[i + 1] : agents;
        for (uint32_t k = firsts[i]; k < last; ++k) {
            StepSwarmAgent(m_Motions[k], m_States[k], target, radius * radius, f, dt, m_Props->AgentMaxSpeed,
                           m_Props->AgentTurnSpeed);
        }
    }
    m_LastTime = time;
}

void CSwarmEffect::Render() {
    if (m_Texture == nullptr || m_Clump == nullptr) return;
    // If the proxy gives no effect, the upload is skipped but the clump is still drawn.
    if (TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect)) {
        TwRw::SetEffectVectorArrayByName(m_StateData, effect, "g_StateData", m_States.data(), GetAgentCount());
    }
    m_Clump->Render();
}

TW_REGISTER_CLASS(ED::CSwarmEffect, CSwarmEffect::kClassId);

}  // namespace ED
