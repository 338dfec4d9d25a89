#pragma once
// EGL::CSettlerMerchantBehavior: the trader settler of a merchant building
// (linked to it as its merchant trader).  Events from outside switch it
// between its task lists; at its offer position it waits with a marker on
// screen.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CSettlerMerchantBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xDF6E2BB3u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t InitTaskList = 0;
    uint32_t MoveOutTaskList = 0;
    uint32_t MoveInTaskList = 0;
};

class CSettlerMerchantBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xAB50F013u;
    static constexpr uint32_t kEventInit = 0x13007;
    static constexpr uint32_t kEventMoveOut = 0x13006;
    static constexpr uint32_t kEventMoveIn = 0x13005;
    static constexpr uint32_t kQueryBuilding = 0x1300C;
    static constexpr int32_t kStateWaiting = 13;
    static constexpr int32_t kOnScreenWaiting = 5;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    // The building the trader belongs to, looked up at the first question
    // (0 when it has none).
    int32_t GetAttachedBuilding();

    int32_t AttachedBuilding = -1;

private:
    const CSettlerMerchantBehaviorProps* GetTraderProps() const;
    void HandleEventInit(Tw::CEvent& event);
    void HandleEventMoveOut(Tw::CEvent& event);
    void HandleEventMoveIn(Tw::CEvent& event);
    void HandleEventBuildingQuery(Tw::CEvent& event);
    void HandleTaskGoToPos(CTaskArgs& task);
    void HandleTaskOfferPositionReached(CTaskArgs& task);
    int32_t HandleStateWaiting(int32_t budget);
};

}  // namespace EGL
