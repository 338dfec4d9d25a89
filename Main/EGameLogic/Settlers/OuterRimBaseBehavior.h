#pragma once
// EGL::COuterRimBaseBehavior: the worker behavior shared by the workers who
// live and work outside the city (the gatherers).  Such a worker belongs to
// the civil player sectors and needs both delivery task lists of its props;
// when its workplace's goods must go, it sends them to the player's
// storehouse with its cart.

#include <cstdint>

#include "EGameLogic/Settlers/WorkerBehavior.h"

namespace EGL {

class COuterRimBaseBehavior : public CWorkerBehavior {
public:
    static constexpr uint32_t kClassId = 0xA22CBFD5u;
    // The entity is complete (its player-sector kind is known).
    static constexpr uint32_t kEventInitializationComplete = 0x20115;
    // The storehouse link of a delivery ends with this event.
    static constexpr int32_t kEventDepotLinkEnded = 0x20074;
    static constexpr const char* kDepotLimitCallback = "GameCallback_Feedback_DepotLimitReached";

    // The answers of DeliverToStoreHouse.
    enum EDepotAnswer : int32_t { DepotDeliveryUnderWay = 0, DepotNotNow = 1, DepotNothingToDeliver = 2 };

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // Starts the props' "DeliverResourcesToKeepWithCartTL".
    void DeliverResourcesToDepot();
    // Arranges that the workplace's product goes to the storehouse: under
    // way (a storehouse link and the delivery record of the workplace), not
    // now (no workplace, record, stock or storehouse, another sector, or no
    // room, which the script hears of), or nothing to deliver.
    EDepotAnswer DeliverToStoreHouse();

private:
    // Deletes the entity unless the props hold both delivery task lists.
    void CheckOuterRimProps(CBehaviorProps* props);
    void HandleEventInitializationComplete(Tw::CEvent& event);
};

}  // namespace EGL
