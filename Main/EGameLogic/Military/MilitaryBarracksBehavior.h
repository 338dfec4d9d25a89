#pragma once
// EGL::CMilitaryBarracksBehavior: the events through which players, scripts
// and the display talk to a barracks (rally point, recruiting, automatic
// production) and the automatic production, checked once a second.  It has
// nothing of its own to save; the barracks keeps the state.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBarracksBuilding;
class CEventEntityTypeGetBool;
class CEventGetPosition;
class CEventPosition;

class CMilitaryBarracksBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xC0311B05u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool EnableAutoProduction = false;
    bool EnableAutoProductionWhenFull = false;
    bool StartAutoProduction = false;
};

// The display reads the rally point through the barracks slot.
class CMilitaryBarracksBehavior : public CBehavior, public CBarracksSlot {
public:
    static constexpr uint32_t kClassId = 0x16DD2485u;
    static constexpr uint32_t kSlotId = static_cast<uint32_t>(CBarracksSlot::kSlotID);

    enum EEvent : uint32_t {
        EVENT_EVERY_SECOND = 0x20008,
        EVENT_GET_RALLY_POINT = 0x200CC,
        EVENT_SET_RALLY_POINT = 0x200CD,
        EVENT_QUERY_AUTO_PRODUCTION_ALLOWED = 0x200CE,
        EVENT_SWITCH_AUTO_PRODUCTION = 0x200CF,
        EVENT_QUERY_AUTO_PRODUCTION_ON = 0x200D0,
        EVENT_QUERY_CAN_PRODUCE = 0x200D1,
        EVENT_PRODUCE = 0x200D2,
        EVENT_SET_DISPLAY_FLAG = 0x2006A,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;
    void OnEntityRemoved(bool keepEffect) override;

    // The display slot's arguments.
    SSlotArgsBarracksBehavior GetSlotArgs() const;
    void CopyArgs(SSlotArgsBarracksBehavior& args) const override { args = GetSlotArgs(); }
    // Whether the props allow automatic production at all.
    bool IsAutoProductionAllowed() const;
    // The once-a-second check.
    void CheckAutoProduction();

    const CMilitaryBarracksBehaviorProps* GetBarracksBehaviorProps() const;

private:
    CBarracksBuilding* GetBarracks() const;
    void SwitchAutoProduction(bool on);

    void HandleEventSecond(Tw::CEvent& event);
    void HandleEventGetRallyPoint(CEventGetPosition& event);
    void HandleEventSetRallyPoint(CEventPosition& event);
    void HandleEventAutoProductionAllowed(Tw::CEvent& event);
    void HandleEventSwitchAutoProduction(Tw::CEvent& event);
    void HandleEventAutoProductionOn(Tw::CEvent& event);
    void HandleEventCanProduce(CEventEntityTypeGetBool& event);
    void HandleEventProduce(Tw::CEvent& event);
    void HandleEventSetDisplayFlag(Tw::CEvent& event);

    // Not saved.
    bool m_DisplayFlag = false;
};

}  // namespace EGL
