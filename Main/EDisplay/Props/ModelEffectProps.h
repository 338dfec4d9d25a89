#pragma once
// The display props of the effect types that are no weather: a particle
// system model at the effect's place (ED::CEffectParticleSystemProps), a
// model flying along a projectile's path (ED::CFlyingEffectProps), a model
// animated through its bones (ED::CHAnimEffectProps) and a swarm of small
// sprites (ED::CSwarmEffectProps).  Each reads the members of
// ED::CEffectProps first, in a block of their own.

#include <cstdint>
#include <vector>

#include "EDisplay/Props/EffectDisplayProps.h"
#include "TwLib/Strings/Str.h"

namespace ED {

class CEffectParticleSystemProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x124ACAEDu;

    uint32_t Model = 0;            // the particle model
    float EmitterLifeTime = 0.0f;  // seconds of emitting; 0: for ever

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;
};

class CFlyingEffectProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0xFEB81B27u;

    uint32_t Model = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CHAnimEffectProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x8D2B3BE7u;

    uint32_t Model = 0;
    uint32_t Anim = 0;
    bool UsePlayerID = false;  // colour the model as the effect's player

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;
};

class CSwarmEffectProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0xFEB81B28u;

    uint32_t NumberOfAgents = 50;
    float SwarmRadius = 200.0f;
    float SwarmHeightOffset = 0.0f;
    float AgentSize = 3.0f;
    float AgentSizeBias = 10.0f;  // percent
    float AgentLifespan = 0.0f;
    float AgentLifespanBias = 0.0f;
    float AgentMaxSpeed = 15.0f;
    float AgentTurnSpeed = 15.0f;
    Tw::CStr TextureName;
    float TexX0 = 0.0f;
    float TexX1 = 1.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

}  // namespace ED
