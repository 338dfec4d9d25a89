#pragma once
// EGL::CRespawnResourceBlockingEntityBehavior: a one-shot timer that, after a
// random number of seconds, replaces its entity by one of its spawn types
// (a sapling grows back into a tree) once the place is free of units and
// open ground.  Until then it tries again every second.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CRespawnResourceBlockingEntityBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD95D4564u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    std::vector<uint32_t> SpawnTypes;
    float MinScale = 1.0f;
    float MaxScale = 1.0f;
    int32_t MinSeconds = -1;
    // -1 after reading takes the value of MinSeconds.
    int32_t MaxSeconds = -1;
    bool RandomOrientation = false;
    bool PassOriginalType = false;
};

class CRespawnResourceBlockingEntityBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x227ACBA4u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    int32_t ChooseSecondsForSpawn();
    float ChooseScaleForSpawn();
    float ChooseOrientationForSpawn();
    uint32_t ChooseEntityTypeToSpawn();
    // Replaces the entity when the place allows: true when the entity may
    // go (nothing to spawn, or the new entity stands); false to try again.
    bool RespawnNow();

    int32_t SecondsCounter = 0;
    int32_t TargetSeconds = 0;
    // The type this entity replaced, when a replaceable entity turned into it.
    uint32_t OriginalEntityType = 0;

private:
    void HandleEventEverySecond(Tw::CEvent& event);

    const CRespawnResourceBlockingEntityBehaviorProps* m_BlockingProps = nullptr;
};

}  // namespace EGL
