#pragma once
// EGL::CWorkerVariableCartBehavior: switches a worker between its own look
// and one of the carts of its props.  A cart changes the entity's models
// (and may add the pushed cart as slave models), tells the settler movement
// the cart's speed and road factor, and announces cart on and cart off to
// the entity's other behaviors.  The cart a worker takes for its workplace
// grows with the workplace's upgrade level.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CBuilding;
class CTaskArgs;

// One cart.
struct CWorkerCartProps {
    uint32_t PrimaryModel = 0;
    bool UsesSlaveClump = false;
    uint32_t SlaveModel = 0;
    uint32_t SlaveModel2 = 0;
    float Speed = 1.0f;
    float SpeedFactorRoad = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CWorkerVariableCartBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x257F2B85u;
    // A type file naming more carts than this is refused.
    static constexpr uint32_t kMaxCarts = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    std::vector<CWorkerCartProps> Carts;
};

class CWorkerVariableCartBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x9C9EBCA5u;
    // What the cart tells the settler movement.
    static constexpr uint32_t kEventCartSpeed = 0x1100E;
    static constexpr uint32_t kEventCartRoadFactor = 0x1100F;
    static constexpr uint32_t kEventCartOn = 0x11010;
    static constexpr uint32_t kEventCartOff = 0x11011;
    // The question whether a cart is in use, the models put on anew, and
    // "everything dropped".
    static constexpr uint32_t kEventIsCartActive = 0x13015;
    static constexpr uint32_t kEventReapplyModels = 0x20077;
    static constexpr uint32_t kEventDropCart = 0x13016;
    // A workplace whose entity flags carry this bit gives its workers the
    // first cart whatever its level.
    static constexpr uint32_t kBuildingFlagFirstCartOnly = 0x800000;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    bool IsCartInUse() const { return ActiveCartIndex >= 0; }
    // Nothing for an index outside the cart list.
    void Activate(int32_t index);
    // Nothing when no cart is in use.
    void Deactivate();
    // The cart for the worker's (or spouse's) workplace: the first one
    // without a workplace, else the one after the workplace's level.
    int32_t GetCartIndexForWorkplace() const;
    uint32_t GetCartCount() const;

    int32_t ActiveCartIndex = -1;

private:
    const CWorkerCartProps* GetCart(int32_t index) const;
    void ApplyModels(uint32_t model, uint32_t slaveModel, uint32_t slaveModel2, bool usesSlave);
    void SendFloat(uint32_t eventId, float value);
    void HandleTaskActivate(CTaskArgs& task);
    void HandleTaskActivatePushCart(CTaskArgs& task);
    void HandleTaskDeactivate(CTaskArgs& task);
    void HandleEventIsCartActive(Tw::CEvent& event);
    void HandleEventReapplyModels(Tw::CEvent& event);
    void HandleEventDropCart(Tw::CEvent& event);

    const CWorkerVariableCartBehaviorProps* m_CartProps = nullptr;
};

}  // namespace EGL
