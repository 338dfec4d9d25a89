#pragma once
// Behaviors registered in the class factory for the entity tests.

#include <string>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Events/Event.h"

namespace EntityTest {

// Records the events it receives (by id, in order) in a shared journal.
class CJournalBehavior : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7E570001u;
    static std::vector<std::string>& Journal();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(EGL::CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }

    void HandleEvent(Tw::CEvent& event);

    int32_t Counter = 0;  // serialized
};

// Deletes its entity as soon as it is set up.
class CSelfRemovingBehavior : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7E570002u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void InitFromProperties(EGL::CBehaviorProps* props) override;
};

// Behavior props naming a class.
inline EGL::CBehaviorProps* NewBehaviorProps(uint32_t classId, int32_t index) {
    auto* props = new EGL::CBehaviorProps();
    props->Class = classId;
    props->BehaviorIndex = index;
    return props;
}

}  // namespace EntityTest
