#pragma once
// EGL::IAIInterface: the AI core as the logic sees it.  The logic gets it in
// its init record, ticks it once per turn after the effects and tells it of
// entity changes; the host (not the logic) drives the AI players, the script
// state and the AI's save file through the rest.  Every operation does
// nothing by default, so listeners override only what they watch.
//
// EGL::IAISaveContainer: the host's save container, into which the AI adds
// its save file.

#include <cstdint>

namespace EScr {
class CLuaState;
}

namespace Tw {
class CMemoryStream;
}

namespace EGL {

class IAISaveContainer {
public:
    virtual ~IAISaveContainer() = default;
    // Adds a file of the name holding the stream's bytes.
    virtual void AddFile(const char* name, const Tw::CMemoryStream& stream) = 0;
};

class IAIInterface {
public:
    virtual ~IAIInterface() = default;

    virtual void ExecuteTurn(uint32_t /*turn*/) {}
    // The entity finished its initialisation from its type.
    virtual void OnEntityCreated(uint32_t /*entityId*/) {}
    // The entity left the world.
    virtual void OnEntityRemoved(uint32_t /*entityId*/) {}
    virtual void OnEntityHealed(uint32_t /*entityId*/, int32_t /*amount*/) {}
    // Damage that left the entity's health above 0.
    virtual void OnEntityHurt(uint32_t /*entityId*/, int32_t /*damage*/) {}
    // The entity's health reached 0.
    virtual void OnEntityDestroyed(uint32_t /*entityId*/) {}
    // The top upgrade level of the building collapsed.
    virtual void OnUpgradeLevelCollapsed(uint32_t /*buildingId*/) {}
    virtual void OnLeaderDeleted(uint32_t /*entityId*/) {}
    // A strike of the attacker lands on the victim; true when the AI gave the
    // victim's leader a new goal.
    virtual bool OnEntityAttacked(uint32_t /*victimId*/, uint32_t /*attackerId*/) { return false; }
    // A fire broke out in the building.
    virtual void OnBuildingBurning(uint32_t /*buildingId*/) {}
    // The entity was given to another player under the new identifier.
    virtual void OnEntityChangedPlayer(uint32_t /*newEntityId*/, int32_t /*newPlayer*/) {}
    // The battalion under the leader of the player crews a war machine.
    virtual void OnUnitAttachedToWarMachine(uint32_t /*unitId*/, int32_t /*player*/) {}
    // The soldiers of the old unit were merged into the new one.
    virtual void OnUnitReplaced(uint32_t /*oldUnitId*/, uint32_t /*newUnitId*/) {}
    // The old unit left a siege tower as the new one.
    virtual void OnUnitLeftSiegeTower(uint32_t /*oldUnitId*/, uint32_t /*newUnitId*/) {}
    virtual void OnUnitEnteredCity(uint32_t /*unitId*/) {}
    virtual void OnTerritoryOwnershipChanged(int32_t /*territory*/, int32_t /*player*/) {}
    virtual void CreateAIPlayer(int32_t /*player*/) {}
    virtual void RemoveAIPlayer(int32_t /*player*/) {}
    // The battalion under the unit climbs onto the wall segment.
    virtual void OnUnitMountingWall(uint32_t /*segmentId*/, uint32_t /*unitId*/) {}
    // The battalion under the unit goes into the mountable building.
    virtual void OnUnitMountingBuilding(uint32_t /*buildingId*/, uint32_t /*unitId*/) {}
    virtual void OnUnitLeftBuilding(uint32_t /*unitId*/, int32_t /*player*/) {}
    // The entity of the player was captured; the new entity belongs to the
    // new player; result: the capturing entity.
    virtual void OnEntityCaptured(uint32_t /*entityId*/, int32_t /*player*/, uint32_t /*newEntityId*/,
                                  int32_t /*newPlayer*/, uint32_t /*result*/) {}
    // The guard's battalion starts to guard the entity (the first value is
    // not used).
    virtual void OnGuardStarted(int32_t /*unused*/, uint32_t /*guardedId*/, uint32_t /*guardId*/) {}
    virtual void SetLuaState(EScr::CLuaState* /*state*/) {}
    virtual void OnMapStarted() {}
    virtual void RemoveAllAIPlayers() {}
    // Kept in its slot for hosts that call it; it has no effect.
    virtual void Unused(int32_t /*first*/, int32_t /*second*/) {}
    virtual void SaveAI(IAISaveContainer& /*container*/, bool /*binary*/) {}
    virtual void LoadAI() {}
};

}  // namespace EGL
