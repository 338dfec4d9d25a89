#pragma once
// ED::CSwarmEffect: a swarm of small sprites (bees, flies) that chase the
// logic swarm's sub-swarms.  The agents are one clump of quads drawn with
// the "Swarm" shader effect, which moves each quad to its agent's position
// from the vector array "g_StateData" (the quad's third coordinate is its
// agent's index); each update steers every agent toward the sub-swarm it
// belongs to.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Effects/Effect.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class Texture;
}  // namespace Platform::Kit

namespace ED {

class CSwarmEffectProps;

// One agent's motion: heading and pitch (radians), a value that stays 0,
// and its speed.
struct SSwarmMotion {
    float Heading = 0, Pitch = 0, Unused = 0, Speed = 0;
};

// One step of an agent toward its target with the factor f (pursuit) over
// dt seconds; r2 is the squared swarm radius.
void StepSwarmAgent(SSwarmMotion& motion, Platform::Gfx::Vec4& state, const Platform::Gfx::Vec3& target, float r2,
                    float f, float dt, float maxSpeed, float turnSpeed);
// The first agent of each of `positions` sub-swarms among `agents` (the
// last one takes the rest); empty without positions.
std::vector<uint32_t> SwarmShares(uint32_t agents, uint32_t positions);

class CSwarmEffect final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0xFCD5C1E8u;
    // Agents at most, and on the reduced (pixel shader 1.3) effect set.
    static constexpr uint32_t kMaxAgents = 200;
    static constexpr uint32_t kMaxAgentsReduced = 50;

    CSwarmEffect() = default;
    CSwarmEffect(const CSwarmEffect&) = delete;
    CSwarmEffect& operator=(const CSwarmEffect&) = delete;
    ~CSwarmEffect() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override;

    uint32_t GetAgentCount() const { return static_cast<uint32_t>(m_States.size()); }
    const std::vector<Platform::Gfx::Vec4>& GetStates() const { return m_States; }
    const std::vector<SSwarmMotion>& GetMotions() const { return m_Motions; }
    Platform::Kit::Clump* GetClump() const { return m_Clump; }

private:
    bool BuildMesh();

    const CSwarmEffectProps* m_Props = nullptr;
    TwRw::CEffectProxyRef m_Effect;
    Platform::Kit::Texture* m_Texture = nullptr;
    Platform::Kit::Clump* m_Clump = nullptr;
    std::vector<Platform::Gfx::Vec4> m_States;
    TwRw::CEffectParameterHandle m_StateData;
    std::vector<SSwarmMotion> m_Motions;
    float m_LastTime = 0.0f;
};

}  // namespace ED
