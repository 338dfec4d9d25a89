#pragma once
// EGL::CFoundryBehavior: a building that builds war machines one at a time.
// It keeps the type on order and the build progress (0 to 100), answers
// both, and when told the machine is finished makes it at the door and
// sends it out.  Its props list what may be built and with which worker
// task list.
//
// The player orders a machine (`Order`): the foundry takes one order at a
// time, of a listed type that names a worker task list, and is paid the
// machine's costs at the foundry.  Its worker takes the order up on its way
// to work (TASK_BUILD_CANNON switches to the machine's task list), which
// raises the progress step by step (TASK_SET_CANNON_PROGRESS) and finally
// makes the machine (TASK_CREATE_CANNON).

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CFoundryBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x852B75D7u;
    static constexpr uint32_t kMaxCannonInfos = 256;

    struct SCannonInfo {
        uint32_t Cannon = 0;    // entity type
        uint32_t TaskList = 0;  // the worker's task list for it
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<SCannonInfo> CannonInfos;
};

class CFoundryBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x8EB5DC97u;
    enum EEvent : uint32_t {
        EVENT_CREATE_ORDERED = 0x1600B,
        EVENT_SET_PROGRESS = 0x16008,
        EVENT_GET_PROGRESS = 0x16007,
        EVENT_IGNORED = 0x16009,
        EVENT_GET_ORDERED_TYPE = 0x1600A,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    void SetProgress(int32_t progress);
    // The player's order: refused (false) while a machine is on order, for
    // a type not listed or listed without a task list, for a foundry not
    // finished or being knocked down, and when the player cannot pay.
    bool Order(uint32_t machineType);
    // The worker task list that builds the machine on order; 0 without one.
    uint32_t GetOrderedTaskList() const;
    // Makes the ordered machine at the door, sends it out and clears the
    // order; its ID, 0 when nothing was made.
    uint32_t CreateOrdered();

    uint32_t OrderedType = 0;
    int32_t Progress = 100;

private:
    const CFoundryBehaviorProperties::SCannonInfo* FindCannonInfo(uint32_t machineType) const;
    void HandleEventCreate(Tw::CEvent& event);
    void HandleEventSetProgress(Tw::CEvent& event);
    void HandleQueryProgress(Tw::CEvent& event);
    void HandleEventIgnored(Tw::CEvent& event);
    void HandleQueryOrderedType(Tw::CEvent& event);
};

}  // namespace EGL
