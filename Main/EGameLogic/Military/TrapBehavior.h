#pragma once
// Traps: EGL::CTrapSlotBehavior is the weapon slot of a trap building (one
// slot, the trap turned to the building's side); EGL::CTrapBehavior is the
// trap in it, a weapon whose stationary fight behavior watches the target
// area and, when the trap is sprung, lets loose its effect at the building
// and goes.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/AutomaticWeaponBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"

namespace EGL {

class CTrapSlotBehavior : public CWeaponSlotBehavior {
public:
    static constexpr uint32_t kClassId = 0x7983E665u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // One slot whatever the props list (none when they list none).
    int32_t GetSlotCount() const override;

protected:
    void TurnNewSlotEntity(CEntity& entity, const CBuilding& building) override;
};

class CTrapBehaviorProps : public CAutomaticWeaponBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x27CFDFC5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    C2DVector TargetPosition;  // relative to the trap, in the building's frame
    uint32_t TrapEffectType = 0;
    bool DefaultModeIsAutomatic = false;
};

class CTrapBehavior : public CAutomaticWeaponBehavior {
public:
    static constexpr uint32_t kClassId = 0xE8325E75u;
    enum EEvent : uint32_t {
        EVENT_IS_TRAP = 0x200DF,
        EVENT_GET_TARGET_POSITION = 0x200E0,
        EVENT_FIRE = 0x200E2,
        EVENT_ARM = 0x200E3,
        EVENT_DISARM = 0x200E4,
        EVENT_IS_ARMED = 0x200E5,
        EVENT_INITIALIZATION_DONE = 0x20115,
        ORDER_TRAP_DEFEND = 0x30005,
        ORDER_IDLE = 0x30002,
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override;

    const CTrapBehaviorProps* GetTrapProps() const;
    // The point the trap guards, in the world.
    C2DVector GetTargetPosition() const;
    bool IsArmed() const;
    // The effect at the building, then the trap goes (its deletion is
    // queued, so the caller may still read it this turn).
    void Fire();

private:
    void Order(uint32_t order) const;
    void HandleQueryIsTrap(Tw::CEvent& event);
    void HandleQueryTargetPosition(Tw::CEvent& event);
    void HandleEventFire(Tw::CEvent& event);
    void HandleEventArm(Tw::CEvent& event);
    void HandleEventDisarm(Tw::CEvent& event);
    void HandleQueryIsArmed(Tw::CEvent& event);
    void HandleEventInitialized(Tw::CEvent& event);
};

}  // namespace EGL
