#pragma once
// EGL::CSwarmEffect: a swarm of insects made of several sub-swarms that fly
// between targets: at a fixed interval one sub-swarm, chosen at random,
// flies to a random nearby entity of a target type.  EGL::CBeeSwarmEffect
// adds pursuit: its sub-swarms chase the entities marked as its attack
// targets, one entity each, and mark an entity as under attack when they
// reach it.  The display draws the sub-swarms from the swarm's slot.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/Props/EffectProps.h"
#include "TwLib/Core/Object.h"

namespace Tw {
struct SMemberDescriptor;
}

namespace EGL {

class CSwarmEffectProps : public CEffectProps {
public:
    static constexpr uint32_t kClassId = 0x9D656D6Eu;
    // Longer target type lists in a type file are refused.
    static constexpr uint32_t kMaxTargetTypes = 1024;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect props, then the members and the collection "TargetTypes"
    // of "TargetType".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float Radius = 100.0f;               // search radius for new targets
    float TargetSwitchInterval = 0.0f;   // seconds; 0 or less: never
    uint32_t NumberOfTargets = 3;        // sub-swarms
    float SwarmSpeedInMeterPerSecond = 20.0f;
    float SwarmSpeedModifier = 1.0f;
    std::vector<uint32_t> TargetTypes;   // entity types
};

// The swarm's display slot: per sub-swarm its target and whether the
// display flies it there with the speed modifier.  Saved inside the swarm
// as "Slot": the collections "Targets" and "UseSpeedModifierForTargets",
// then the member of its table, the speed modifier, as a plain value.
class CSwarmEffectSlot : public CSwarmEffectDisplaySlot, public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xD1E5044Eu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The version the swarm writes its slot block with.
    uint32_t GetSerializationVersion() const override { return 1; }
    void CopyArgs(SSlotArgsSwarmEffect& args) const override;
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Its member table: the speed modifier.
    static Tw::SMemberDescriptor* GetMemberTable();
    // Negative values are ignored.
    void SetSpeedModifier(float modifier);
    void SetTarget(uint32_t index, const C2DVector& target, bool useSpeedModifier);

    std::vector<C2DVector> Targets;
    std::vector<bool> UseSpeedModifierForTargets;
    float SpeedModifier = 1.0f;
};

class CSwarmEffect : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x8B5120CEu;
    // The display's flags hold this many sub-swarms; a type asking for more
    // gets this many.
    static constexpr uint32_t kMaxSubSwarms = 32;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The effect, then LastUpdateTurn and "Slot", then "DefaultTargets".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The type's lifetime and sound, then the swarm props and the
    // sub-swarms, all at the effect's position.
    void OnCreated() override;
    // The swarm props again; the saved lists are brought to the props'
    // number of sub-swarms.
    void InitAfterLoad() override;
    // Every TargetSwitchInterval one random sub-swarm gets a new target.
    void ExecuteTurn() override;
    const ISlot* GetFlightData() const override { return &Slot; }
    // A random entity of a target type within Radius becomes the
    // sub-swarm's target and its default target; nothing when none is near.
    virtual void UpdateTarget(uint32_t index);

    uint32_t GetSubSwarmCount() const;
    const CSwarmEffectProps* GetSwarmProps() const { return m_SwarmProps; }

    CSwarmEffectSlot Slot;
    std::vector<C2DVector> DefaultTargets;
    int32_t LastUpdateTurn = 0;

protected:
    // Every per-sub-swarm list of the swarm at the number of sub-swarms.
    virtual void FitListsToSubSwarms();

private:
    const CSwarmEffectProps* m_SwarmProps = nullptr;
};

class CBeeSwarmEffect : public CSwarmEffect {
public:
    static constexpr uint32_t kClassId = 0x24C5E38Au;
    static constexpr uint32_t kEventUnderBeeAttack = 0x2005B;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The swarm, then the pursuit lists.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The swarm, then the sub-swarms start at their targets.
    void OnCreated() override;
    // The swarm's turn, then the pursuit step.
    void ExecuteTurn() override;

    std::vector<int32_t> TargetEntities;
    std::vector<C2DVector> SubSwarmPositions;
    std::vector<C2DVector> NewSubSwarmPositions;
    std::vector<bool> SubSwarmsInPersuit;
    std::vector<bool> NewSubSwarmsInPersuit;

protected:
    void FitListsToSubSwarms() override;

private:
    void Pursue();
};

}  // namespace EGL
