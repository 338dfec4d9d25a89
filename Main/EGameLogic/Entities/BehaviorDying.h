#pragma once
// EGL::CBehaviorDying: a death sequence instead of vanishing at once.  When
// its entity is destroyed it enters the dying state and plays the type's
// dying task list, whose tasks make the corpse (with the corpse model of the
// entity's model), other entities or effects, and finally delete the
// entity.  It also tells animals that the entity is kept while it dies and
// predators which entity type its corpse is.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CTaskArgs;
class CTaskArgsEffectType;
class CTaskArgsEntityTypeAndPos;

class CBehaviorPropsDying : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x07653C1Du;
    // Most entries of the corpse model map.
    static constexpr uint32_t kMaxMappings = 4096;

    struct SMapping {
        uint32_t Model = 0;
        uint32_t CorpseModel = 0;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The dead entity's type and every model of the map.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    // The corpse model of a model, 0 when the map has none.
    uint32_t GetCorpseModel(uint32_t model) const;

    uint32_t DyingTaskList = 0;  // 0: the entity is deleted at once
    uint32_t DeadEntity = 0;     // the corpse's entity type
    std::vector<SMapping> ModelToCorpseModelMap;
};

class CBehaviorDying : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xC035C4EDu;
    static constexpr uint32_t kEventDestroyed = 0x20010;
    static constexpr uint32_t kQueryKeptWhileDying = 0x20062;
    static constexpr uint32_t kQueryDeadEntityType = 0x200D9;
    static constexpr uint32_t kNetEventDied = 0x23010;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior part; nothing of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    const CBehaviorPropsDying* GetDyingProps() const { return m_DyingProps; }

private:
    void PostDied(const CEntity& entity) const;
    void HandleEventDestroyed(Tw::CEvent& event);
    void HandleEventKeptWhileDying(Tw::CEvent& event);
    void HandleEventDeadEntityType(Tw::CEvent& event);
    void HandleTaskDeleteSelf(CTaskArgs& task);
    void HandleTaskCreateEntity(CTaskArgsEntityTypeAndPos& task);
    void HandleTaskCreateDeadEntity(CTaskArgs& task);
    void HandleTaskSpawnPlayerEffect(CTaskArgsEffectType& task);

    const CBehaviorPropsDying* m_DyingProps = nullptr;
};

}  // namespace EGL
