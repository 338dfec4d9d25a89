#pragma once
// A bee hive shows a swarm of bees while its good grows (in the months the
// seasons let it grow) and takes it away otherwise; while the swarm is
// there the hive's alert is on, so that whoever comes near is noticed.  The
// rule exists as the building EGL::CBeeHive (props EGL::CBeeHiveProps) and
// as the behaviour EGL::CBeeHiveBehavior (props EGL::CBeeHiveBehaviorProps)
// for any other entity type.

#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

// What both kinds of hive read: the swarm's effect type and the good.
struct SBeeHiveSwarm {
    uint32_t SwarmEffect = 0;
    uint32_t GoodType = 0;  // G_HoneyComb unless read otherwise
    SBeeHiveSwarm();
    bool IsComplete() const { return SwarmEffect != 0 && GoodType != 0; }
};

// The season rule: when whether a swarm exists (beeEffect != 0) differs
// from whether the good grows now, the entity hears the alert switch
// (0x2005A, on when the swarm comes) and the swarm is made or removed.
void UpdateBeeSwarm(CEntity& hive, const SBeeHiveSwarm& swarm, int32_t& beeEffect);
// Removes the swarm (if any); beeEffect becomes 0.
void RemoveBeeSwarm(int32_t& beeEffect);

class CBeeHiveBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x5BBA0E65u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior props, then "SwarmEffect" and "GoodType".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    SBeeHiveSwarm Swarm;
};

class CBeeHiveBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7DED5BB5u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override { return turn; }
    void OnEntityRemoved(bool keepEffect) override;

    int32_t BeeEffect = 0;

private:
    bool CheckProps(CBehaviorProps* props);
    void Ignore(Tw::CEvent& /*event*/) {}
    const CBeeHiveBehaviorProps* m_HiveProps = nullptr;
};

class CBeeHiveProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x492A596Au;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The building props, then "SwarmEffect" and "GoodType".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    SBeeHiveSwarm Swarm;
};

class CBeeHive : public CBuilding {
public:
    static constexpr uint32_t kClassId = 0xD932245Au;
    CBeeHive();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The building's, then (unless removed) the props check.
    void InitEntityFromProperties() override;
    // Unless the effect is kept the swarm goes, then the building's removal.
    void RemoveFromWorld(bool keepEffect) override;

    int32_t BeeEffect = 0;

private:
    const CBeeHiveProps* HiveProps() const;
    void HandleSeasonRule(Tw::CEvent& event);
    void Ignore(Tw::CEvent& /*event*/) {}
    // The season rule runs every second.
    int32_t GetEverySecondIdleUntil(int32_t due) const override { return due; }
};

}  // namespace EGL
