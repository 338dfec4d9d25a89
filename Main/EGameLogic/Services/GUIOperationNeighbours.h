#pragma once
// What the GUI interface's fight, resource and work-target queries read of
// behaviours and building properties that other parts of the logic own:
// the siege tower's battalion test, a respawning resource, a well, and the
// gatherer and farmer searches of a building type.  The behaviours
// implement the behaviour interfaces beside their own; the building-type
// neighbour is installed process-wide (without one, types have no
// replacement, no position offset and no work targets).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

// The fight behaviour of units that walk (leaders, soldiers, thieves,
// siege towers), on top of the stationary one; towers and other units that
// only stand and fight do not carry it.
class IMobileFightBehavior {
public:
    virtual ~IMobileFightBehavior() = default;
};

// The part of a siege tower's fight behaviour that says whether it takes a
// leader's battalion aboard.
class ISiegeTowerBattalion {
public:
    virtual ~ISiegeTowerBattalion() = default;
    virtual bool CanTakeBattalion(uint32_t leaderId) = 0;
};

// The behaviour of a resource that grows back; its value is passed on
// unchanged.
class IRespawnResource {
public:
    virtual ~IRespawnResource() = default;
    virtual int32_t GetRespawnResourceValue() const = 0;
};

// The behaviour of a well from which settlers draw water.
class IWellBehavior {
public:
    virtual ~IWellBehavior() = default;
};

// What a building type's properties give the GUI interface and the
// building display: a replacement type, the position offset, and the
// searches of gatherer and farmer buildings for their work targets.
class IBuildingTypeNeighbours {
public:
    struct SGathererInfo {
        uint32_t HuntablesCategory = 0;
        uint32_t ProducedGood = 0;
        float MaxEffectRange = 0.0f;
    };
    struct SFarmerInfo {
        uint32_t ProducedGood = 0;
        uint32_t PastureType = 0;
        uint32_t HarvestableCategory = 0;
        float MaxEffectRange = 0.0f;
    };

    virtual ~IBuildingTypeNeighbours() = default;
    // The type a building type names to be replaced by; 0 for none.
    virtual uint32_t GetReplacementType(uint32_t type) = 0;
    // The type's position offset relative to its position, unturned.
    virtual C2DVector GetPositionOffset(uint32_t type) = 0;
    // False for a type without gatherer (farmer) building properties.
    virtual bool GetGathererInfo(uint32_t type, SGathererInfo& info) = 0;
    virtual bool GetFarmerInfo(uint32_t type, SFarmerInfo& info) = 0;
    // The searches append entity IDs.
    virtual void CollectHuntablesInRange(std::vector<uint32_t>& out, const C2DVector& centre, float range,
                                         int32_t player, uint32_t category) = 0;
    virtual void CollectResourcesOfGoodInRange(std::vector<uint32_t>& out, const C2DVector& centre, float range,
                                               int32_t player, uint32_t good) = 0;
    virtual void CollectFarmTargetsInRange(std::vector<uint32_t>& out, const C2DVector& centre, float range,
                                           int32_t player, uint32_t pastureType, uint32_t harvestableCategory,
                                           uint32_t good) = 0;
};

IBuildingTypeNeighbours* GetBuildingTypeNeighbours();
// Answers the previously installed one.
IBuildingTypeNeighbours* SetBuildingTypeNeighbours(IBuildingTypeNeighbours* neighbours);

// The entities a building of the type, of the player, standing at the
// position would work on, appended to the list: its huntables or resources
// for a gatherer building, its farm targets for a farmer building.
void CollectBuildingWorkTargets(uint32_t type, int32_t player, const C2DVector& position,
                                std::vector<uint32_t>& out);
// The positions of those work targets (the search the building display
// parts answer their effect range with).
void CollectBuildingWorkTargetPositions(uint32_t type, int32_t player, const C2DVector& position,
                                        std::vector<C2DVector>& out);

}  // namespace EGL
