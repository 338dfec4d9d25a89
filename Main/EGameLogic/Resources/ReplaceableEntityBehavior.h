#pragma once
// EGL::CReplaceableEntityBehavior: puts an entity of another type in its
// entity's place when the entity leaves the world (a felled tree's wood by
// a sapling, a sapling by its tree), and carries the type the chain started
// from along to the next stage.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;
class CRespawnResourceBlockingEntityBehavior;

class CReplaceableEntityBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x65E392E7u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    uint32_t EntityType = 0;
    // The new entity takes over the old one's current model.
    bool CopyModel = false;
    // Replaced by the remembered original type instead of EntityType.
    bool ReplaceByOriginal = false;
    // The entity shows the original type's model once that is known.
    bool UseOriginalModelForCurrent = false;
};

class CReplaceableEntityBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x981BE357u;
    static constexpr uint32_t kEventRemovedWithoutReplacement = 0x20024;
    static constexpr uint32_t kEventOriginalType = 0x10005;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void OnEntityRemoved(bool keepEffect) override;

    void SetOriginalEntityType(uint32_t entityType);

    bool IsReplacementActive = true;
    uint32_t OriginalEntityType = 0;

private:
    void HandleNoReplacement(Tw::CEvent& event);
    void HandleOriginalType(CEventValueInt& event);
    // The new entity in the removed one's place; 0 when none was made.
    uint32_t Replace(const CReplaceableEntityBehaviorProperties& props);
};

CReplaceableEntityBehavior* GetReplaceableEntityBehavior(CEntity& entity);
CRespawnResourceBlockingEntityBehavior* GetRespawnBlockingBehavior(CEntity& entity);

}  // namespace EGL
