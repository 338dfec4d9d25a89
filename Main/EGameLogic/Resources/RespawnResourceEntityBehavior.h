#pragma once
// EGL::CRespawnResourceEntityBehavior: the rate engine spawning entities
// (game around a spawn point, battalions at a building) around its entity.
// The amount is the number of entities it spawned that are still there; each
// whole credit places one of its spawn types at a random free place within
// `SpawnRange` (a battalion at the building's entrance).  Spawns are linked
// to the spawner and may go with it.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Resources/RespawnResourceBehavior.h"

namespace EGL {

class CEntity;
class CEntityCreator;
class CFlockingBehavior;

class CRespawnResourceEntityBehaviorProps : public CRespawnResourceBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x7B75138Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    std::vector<uint32_t> SpawnTypes;
    float SpawnRange = 0.0f;
    float MinScale = 1.0f;
    float MaxScale = 1.0f;
    bool SpawnBattalion = false;
    bool RemovedSpawnedOnDeletion = false;
};

class CRespawnResourceEntityBehavior : public CRespawnResourceBehavior, public IRespawnResourceEntityBehavior {
public:
    static constexpr uint32_t kClassId = 0x8E6B388Du;
    // Sent to each new entity with the spawner's ID (EGL::CEvent1Entity).
    static constexpr uint32_t kEventSpawnedBy = 0x2011C;
    // Soldiers of a spawned battalion.
    static constexpr int32_t kBattalionSoldiers = 20;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The rate engine's, then a full credit for what is missing (or the
    // entity deletes itself on invalid props).
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void OnEntityRemoved(bool keepEffect) override;

    int32_t GetCurrentAmount() const override;
    bool SpawnOne() override;
    // A script's spawn now: one entity, if it can be placed.
    void SpawnResourceEntity() override { SpawnOne(); }

    float ChooseOrientationForSpawn();
    // A random place within the range moved to a free one; (0, 0) when that
    // lies outside the world.
    C2DVector ChoosePositionForSpawn();
    uint32_t ChooseEntityTypeToSpawn();
    float ChooseScaleForSpawn();

    // The entity's flocking behaviour (null without one).
    static CFlockingBehavior* GetFlockingBehavior(CEntity& entity);

    // Set once a spawn flocks: later spawns go next to the largest flock of
    // the spawns that has room.
    bool UseFlockingBehaviorToFillEntityCreator = false;

private:
    const CRespawnResourceEntityBehaviorProps* EntityProps() const;
    bool IsEntityPropsValid() const;
    bool FillCreatorAroundSpawner(CEntityCreator& creator);
    bool FillCreatorFromFlock(CEntityCreator& creator);
    bool SpawnEntityOne();
    bool SpawnBattalionOne();
    // Links a new entity (or battalion leader) to the spawner and tells it.
    void AdoptSpawn(uint32_t id);
};

}  // namespace EGL
