#pragma once
// Behaviors of the tests that count what their entity does: the turns it
// runs, and the runs of one task type (which then has this behavior's
// handler and completes at once).

#include <cstdint>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"

namespace LogicTest {

class CTurnCounter : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0005u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void ExecuteTurn(int32_t) override { ++Turns; }
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }
    int32_t Turns = 0;
};

class CTaskRunCounter : public EGL::CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0006u;
    explicit CTaskRunCounter(uint32_t taskType) : m_TaskType(taskType) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        GetEntity()->AddTaskHandler(m_TaskType, EGL::NewHandler<EGL::CTaskArgs>(this, &CTaskRunCounter::Count));
    }
    void Count(EGL::CTaskArgs& /*task*/) { ++Runs; }
    int32_t Runs = 0;

private:
    uint32_t m_TaskType;
};

}  // namespace LogicTest
