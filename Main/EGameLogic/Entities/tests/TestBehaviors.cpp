/*
 * Behaviors that let the entity tests watch or disturb an entity's set-up. CJournalBehavior writes
 * a line for being attached, initialized, given a turn or sent one of the events it registered
 * for, all into one list, so the order of calls can be compared as text. CSelfRemovingBehavior
 * deletes its entity during initialization.
 */
#include "EGameLogic/Entities/tests/TestBehaviors.h"

#include "EGameLogic/Events/EntityEvents.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

namespace EntityTest {

TW_REGISTER_CLASS(EntityTest::CJournalBehavior, CJournalBehavior::kClassId);
TW_REGISTER_CLASS(EntityTest::CSelfRemovingBehavior, CSelfRemovingBehavior::kClassId);

// The list is static and shared by all instances, so entries stay from one test to the next until
// somebody clears it.
std::vector<std::string>& CJournalBehavior::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void CJournalBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    EGL::CBehavior::Serialize(serializer, version);
    serializer->SerializeInt32(Counter, "Counter", 0);
}

void CJournalBehavior::AttachToEntity(uint32_t entityId) {
    // Set before GetEntity, which takes no id itself.
    EntityID = static_cast<int32_t>(entityId);
    EGL::CEntity* entity = GetEntity();
    Journal().push_back("attach");
    if (entity == nullptr) return;
    for (uint32_t id : {EGL::EVENT_ENTITY_DYING, EGL::EVENT_ENTITY_KILLED, EGL::EVENT_INITIALIZATION_COMPLETE,
                        EGL::EVENT_QUEUED_TASK_STATE_LEFT, EGL::EVENT_ENTITY_EVERY_SECOND}) {
        entity->AddEventHandler(id, EGL::NewHandler<Tw::CEvent>(this, &CJournalBehavior::HandleEvent));
    }
}

void CJournalBehavior::InitFromProperties(EGL::CBehaviorProps* props) {
    EGL::CBehavior::InitFromProperties(props);
    Journal().push_back("init");
}

void CJournalBehavior::ExecuteTurn(int32_t turn) { Journal().push_back("turn " + std::to_string(turn)); }

void CJournalBehavior::HandleEvent(Tw::CEvent& event) {
    char text[32];
    std::snprintf(text, sizeof text, "event 0x%X", event.GetEventId());
    Journal().push_back(text);
}

void CSelfRemovingBehavior::InitFromProperties(EGL::CBehaviorProps* props) {
    EGL::CBehavior::InitFromProperties(props);
    if (EGL::CEntity* entity = GetEntity()) entity->Delete(false);
}

}  // namespace EntityTest
