#pragma once
// EGL::CWeaponSlotBehavior: the weapon slots of a building (towers, wall
// parts, gates).  Each slot holds one weapon entity of a type it accepts, or
// the slot construction that stands in for it while a delivery worker of
// the slot brings it from the player's storehouse; a slot may also get a
// weapon for nothing when the building's construction completes.  The
// weapon's own side is EGL::CAutomaticWeaponBehavior.
//
// EGL::IWeaponSlotBehavior is what others ask of the slots: how many there
// are, the entity mounted in each (0 when empty) and the weapon types each
// accepts.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBuilding;
class CEntity;

class IWeaponSlotBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x4B8A1F85u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    virtual int32_t GetSlotCount() const = 0;
    // The entity in the slot; 0 for an empty or invalid slot.
    virtual uint32_t GetWeapon(int32_t slot) const = 0;
    // The weapon types the slot accepts, in order (none for an invalid
    // slot).
    virtual void GetWeaponTypes(int32_t slot, std::vector<uint32_t>& types) const = 0;
    // Empties every slot (the building is being knocked down).
    virtual void ResetSlots() = 0;
    // The building's set-up is complete (placed, or set up from a map).
    virtual void OnBuildingSetUpCompleted() {}
};

class CWeaponSlotBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x50FCFFE5u;
    // More slots than any building shows; a file asking for more is refused.
    static constexpr uint32_t kMaxSlots = 64;
    static constexpr uint32_t kMaxTypesPerSlot = 256;

    struct SSlot {
        float OffsetX = 0.0f;
        float OffsetY = 0.0f;
        float OffsetHeight = 0.0f;
        uint32_t CreateOnCompletionWeaponType = 0;
        uint32_t DeliverWorkerType = 0;
        uint32_t DeliverTL = 0;
        std::vector<uint32_t> WeaponTypes;
        std::vector<uint32_t> ConstructionTypes;

        void Serialize(Tw::ISerializer* serializer);
        bool AcceptsWeapon(uint32_t type) const;
        bool AcceptsConstruction(uint32_t type) const;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    std::vector<SSlot> WeaponSlots;
};

class CWeaponSlotBehavior : public IWeaponSlotBehavior {
public:
    enum EEvent : uint32_t {
        EVENT_HAS_WEAPON_SLOTS = 0x2007E,
        EVENT_IS_VALID_SLOT = 0x2007F,
        EVENT_GET_SLOT_WEAPON_TYPE = 0x20080,
        EVENT_GET_SLOT_WEAPON = 0x20081,
        EVENT_CREATE_WEAPON = 0x20082,
        EVENT_INSTALL_DELIVERED_WEAPON = 0x20083,
        EVENT_ORDER_WEAPON = 0x20084,
        EVENT_IS_SLOT_BUSY = 0x20085,
        EVENT_SET_SLOT_WEAPON_TYPE = 0x20086,
        EVENT_WEAPON_LEFT = 0x20087,
        EVENT_RELEASED_BY_BUILDING = 0x20089,
        EVENT_CONSTRUCTION_LEFT = 0x2011B,
        EVENT_CONSTRUCTION_COMPLETE = 0x16003,
        EVENT_WORKER_LEFT = 0x16004,
        EVENT_SET_HEIGHT_OFFSET = 0x200B2,
    };

    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // IWeaponSlotBehavior
    int32_t GetSlotCount() const override;
    uint32_t GetWeapon(int32_t slot) const override;
    void GetWeaponTypes(int32_t slot, std::vector<uint32_t>& types) const override;
    void ResetSlots() override;
    // Makes the completion weapons held back while the building was set up
    // from a map.
    void OnBuildingSetUpCompleted() override;

    // The new weapon's ID, 0 when none was made (invalid or filled slot, a
    // type the slot does not take, no building).
    virtual uint32_t CreateWeapon(uint32_t type, int32_t slot);
    // The new slot construction's ID, 0 when none was made; the worker
    // (0 for none) is linked to it.
    virtual uint32_t CreateSlotConstruction(uint32_t type, int32_t slot, uint32_t worker);

    bool IsValidSlot(int32_t slot) const { return slot >= 0 && slot < GetSlotCount(); }
    // The type last ordered or installed for the slot, 0 for none or an
    // invalid slot.
    uint32_t GetSlotWeaponType(int32_t slot) const;
    bool IsSlotBusy(int32_t slot);
    bool CanOrderWeapon(uint32_t type, int32_t slot);
    // Sends a delivery worker from the player's storehouse for the weapon,
    // or installs it at once when the player has none.
    void OrderWeapon(uint32_t type, int32_t slot);

    const CWeaponSlotBehaviorProps* GetSlotProps() const;

    // One entry per slot of the props.
    std::vector<uint32_t> WeaponTypes;
    std::vector<int32_t> Weapons;

protected:
    // Set while a building set up from a map waits for its completion
    // weapons (only between two steps of the load, never saved).
    bool m_CompletionWeaponsDue = false;

    CBuilding* GetBuilding() const;
    // Turns a new slot entity the way the slot type wants it.
    virtual void TurnNewSlotEntity(CEntity& /*entity*/, const CBuilding& /*building*/) {}

private:
    const CWeaponSlotBehaviorProps::SSlot* GetSlot(int32_t slot) const;
    // The entity made for the slot at the building, facing away from its
    // entrance; null when none was made.
    CEntity* CreateSlotEntity(uint32_t type, CBuilding& building);
    void ClearSlotOfEntity(int32_t entityId);
    // What a delivery worker walks to: the building itself, or for a wall
    // gate one of its turrets; 0 when a gate has none.
    static uint32_t EntityToApproach(CBuilding& building);
    // The slot the delivery worker brings a weapon for; -1 when unknown.
    int32_t SlotOfWorker(uint32_t workerId) const;
    // Every slot that names a completion weapon gets it, in slot order.
    void CreateCompletionWeapons();

    void HandleQueryHasSlots(Tw::CEvent& event);
    void HandleQueryIsValidSlot(Tw::CEvent& event);
    void HandleQuerySlotWeaponType(Tw::CEvent& event);
    void HandleQuerySlotWeapon(Tw::CEvent& event);
    void HandleEventCreateWeapon(Tw::CEvent& event);
    void HandleEventInstallDelivered(Tw::CEvent& event);
    void HandleEventOrderWeapon(Tw::CEvent& event);
    void HandleQuerySlotBusy(Tw::CEvent& event);
    void HandleEventSetSlotWeaponType(Tw::CEvent& event);
    void HandleEventConstructionComplete(Tw::CEvent& event);
    void HandleEventSlotEntityLeft(Tw::CEvent& event);
    void HandleEventWorkerLeft(Tw::CEvent& event);
};

}  // namespace EGL
