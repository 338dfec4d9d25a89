#pragma once
// EGL::CBarrackBehavior: a training ground.  Soldiers linked to the building
// train by running one of its three training task lists; the behavior
// answers which list is free, how long training takes and which list makes
// the trainees leave, and keeps the building's auto-fill switch.

#include <array>
#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBarrackBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA8D28667u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::array<uint32_t, 3> TrainingTaskLists{};
    uint32_t LeaveTaskList = 0;
    float TrainingTime = 1.0f;
};

class CBarrackBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xFE724607u;
    enum EEvent : uint32_t {
        EVENT_GET_FREE_TRAINING_LIST = 0x1400E,
        EVENT_GET_TRAINING_TIME = 0x1400F,
        EVENT_HAS_FREE_TRAINING_LIST = 0x14010,
        EVENT_GET_LEAVE_LIST = 0x14011,
        EVENT_AUTO_FILL_ON = 0x16013,
        EVENT_AUTO_FILL_OFF = 0x16014,
        EVENT_IS_AUTO_FILL_ON = 0x16015,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    // The first training list no trainee is running; 0 when all are taken.
    uint32_t GetFreeTrainingList() const;
    const CBarrackBehaviorProperties* GetBarrackProps() const;

    bool IsAutoFillActive = true;

private:
    void HandleQueryFreeList(Tw::CEvent& event);
    void HandleQueryTrainingTime(Tw::CEvent& event);
    void HandleQueryHasFreeList(Tw::CEvent& event);
    void HandleQueryLeaveList(Tw::CEvent& event);
    void HandleEventAutoFillOn(Tw::CEvent& event);
    void HandleEventAutoFillOff(Tw::CEvent& event);
    void HandleQueryAutoFill(Tw::CEvent& event);
};

}  // namespace EGL
