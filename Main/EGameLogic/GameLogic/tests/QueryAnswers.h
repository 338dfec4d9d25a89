#pragma once
// A behaviour for the GUI interface tests that answers the queries posted
// to its entity with fixed numbers.

#include <cstdint>
#include <map>
#include <utility>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"

namespace GUITest {

// Answers each value query it is given a number for (true for a nonzero
// one), the mount queries with that number as the entity and the
// attack-feasibility query with it as the flag, and records the argument of
// the entity queries.
class CQueryAnswers final : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7E57A002u;
    explicit CQueryAnswers(std::map<uint32_t, int32_t> answers) : Answers(std::move(answers)) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        for (const auto& answer : Answers) {
            GetEntity()->AddEventHandler(answer.first, EGL::NewHandler<Tw::CEvent>(this, &CQueryAnswers::Answer));
        }
    }
    void Answer(Tw::CEvent& event) {
        const int32_t value = Answers.at(event.GetEventId());
        if (auto* mount = dynamic_cast<EGL::CEventMountQuery*>(&event)) {
            Argument = mount->EntityID;
            mount->MountQueryResult = value;
        }
        if (auto* query = dynamic_cast<EGL::CEventEntityGetBool*>(&event)) Argument = query->EntityID;
        if (auto* flag = dynamic_cast<EGL::CEventGetValueBool*>(&event)) flag->Result = value != 0;
        if (auto* number = dynamic_cast<EGL::CEventGetValueInt*>(&event)) number->Result = value;
        if (auto* target = dynamic_cast<EGL::CEventMilTargetQuery*>(&event)) target->TargetFlag = value;
    }

    std::map<uint32_t, int32_t> Answers;
    int32_t Argument = -1;
};

}  // namespace GUITest
