#pragma once
// The display props of the weather effects: falling snow around the camera
// (ED::CEffectSnowProps; its first texture is the flake) and rain around the
// camera (ED::CDisplayEffectRainProps, the model drawn around the camera).
// The lightning uses the plain ED::CEffectProps, its textures the bolt
// pieces.  Each reads the members of ED::CEffectProps first, in a block of
// their own.

#include <cstdint>
#include <vector>

#include "EDisplay/Props/EffectDisplayProps.h"

namespace ED {

class CEffectSnowProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x3101C3A3u;
    // Flakes one snow may hold at most (the particle tank's limit); a larger
    // MaxParticlesNum read from the type data is lowered to it.
    static constexpr uint32_t kMaxParticlesLimit = 65535;

    uint32_t MaxParticlesNum = 3000;  // flakes at full strength
    uint32_t NewParticlesPerSecond = 100;
    uint32_t DeletedParticlesPerSecond = 50;
    float ParticleSize = 12.0f;
    float ParticleZSpeedMin = -200.0f;  // per second, negative is down
    float ParticleZSpeedMax = -300.0f;
    float CylinderRadius = 2000.0f;
    float CylinderZMin = -2000.0f;  // below this (from the centre) a flake starts anew
    float CylinderZMax = 250.0f;    // new flakes start at this height
    float FlowSimulationDeltaTime = 0.1f;
    float FlowSimulationTimeScale = 0.25f;
    float WindSpeedScale = 1500.0f;
    float WindViscosity = 0.15f;
    float AppliedForceMin = 2000.0f;
    float AppliedForceMax = 3000.0f;
    float ForceTimeMin = 8.0f;
    float ForceTimeMax = 12.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CDisplayEffectRainProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x2C96B613u;

    uint32_t RainSphereModel = 0;  // models ID manager; 0: none

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;
};

}  // namespace ED
