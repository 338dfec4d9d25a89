#pragma once
// EGL::IAIInterface: the AI core's notifications of entity changes.

#include <cstdint>

namespace EGL {

class IAIInterface {
public:
    virtual ~IAIInterface() = default;

    virtual void EntityCreated(uint32_t entityId) = 0;
    virtual void EntityRemoved(uint32_t entityId) = 0;
    virtual void EntityHealed(uint32_t entityId, int32_t amount) = 0;
    virtual void EntityHurt(uint32_t entityId, int32_t damage) = 0;
    virtual void EntityKilled(uint32_t entityId) = 0;
    // Soldiers of the entity were regrouped under a new leader.
    virtual void SoldiersRegrouped(uint32_t /*entityId*/, uint32_t /*newLeaderId*/) {}
    // A battalion under the leader climbs onto the wall segment or the
    // mountable building.
    virtual void BattalionMounted(uint32_t /*structureId*/, uint32_t /*leaderId*/) {}
    // A battalion under the leader guards the entity of the player.
    virtual void GuardingStarted(int32_t /*guardedPlayer*/, uint32_t /*guardedId*/, uint32_t /*leaderId*/) {}
    // A battalion under the leader of the player crews a war machine.
    virtual void WarMachineManned(uint32_t /*leaderId*/, int32_t /*player*/) {}
    // A fire broke out in the building.
    virtual void BuildingBurns(uint32_t /*buildingId*/) {}
    // The top upgrade level of the building collapsed.
    virtual void UpgradeLevelCollapsed(uint32_t /*buildingId*/) {}
};

}  // namespace EGL
