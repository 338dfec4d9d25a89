#pragma once
// Goals that carry out single orders of a computer player.
//
// EAI::CGoalCreateBattalion orders one battalion (from a barracks), war
// machine or ammunition cart; EAI::CGoalFillWeaponSlot orders a war machine
// into a weapon slot of a building.  Both check at activation whether the
// order is possible and place it in their first update, through the same
// commands a human player's input gives.
//
// EAI::CGoalExtinguishFire keeps the fire alarm of a burning building on
// until the fire is out; terminating it switches the alarm off.

#include <cstdint>

#include "AI/Goals/Goal.h"

namespace EAI {

enum ETroopCommand : uint32_t {
    TROOP_COMMAND_FIRE_ALARM = 0x21004,
    TROOP_COMMAND_ORDER_DEFENSE_WEAPON = 0x2103A,
    TROOP_COMMAND_PRODUCE_ENTITY_TYPE = 0x21045,
    TROOP_COMMAND_BUY_AMMUNITION_CART = 0x21047,
};

// The barracks' question whether it can produce a type now.
constexpr uint32_t kQueryCanProduce = 0x200D1;

// Whether the building (of any owner) exists and the order of the type
// could be placed now: an ammunition cart, ballista or trap when the
// player can pay for it, any other type when the building says it can
// produce it.
bool CanOrderUnit(int32_t player, uint32_t building, uint32_t unitType);
// Gives the order in the player's name: an ammunition cart is bought at the
// player's storehouse, a ballista or trap is ordered into the weapon slot,
// any other type is produced by the building.  Nothing happens when the
// building does not exist; the logic refuses a building of another owner.
void OrderUnit(int32_t player, uint32_t building, uint32_t unitType, int32_t slot);

// What the two troop goals share: activation asks CanOrderUnit, the first
// update gives the order and completes.  Each goal stores its own members.
class CGoalOrderUnitBase : public CGoal {
public:
    int32_t DoActivate() override;
    int32_t DoProcess(int32_t turn) override;
    void DoTerminate() override {}

    uint32_t GetUnitType() const { return UnitType; }
    int32_t GetSourceBuilding() const { return SourceBuilding; }
    int32_t GetSlotIdx() const { return SlotIdx; }

protected:
    CGoalOrderUnitBase(int32_t owner, uint32_t unitType, int32_t sourceBuilding, int32_t slot)
        : CGoal(owner), UnitType(unitType), SourceBuilding(sourceBuilding), SlotIdx(slot) {}

    uint32_t UnitType = 0;  // stored by name
    int32_t SourceBuilding = 0;
    int32_t SlotIdx = 0;
};

// Orders with slot 0 (a war machine goes into the building's first slot).
class CGoalCreateBattalion : public CGoalOrderUnitBase {
public:
    static constexpr uint32_t kClassId = 0xD9B4A465;

    explicit CGoalCreateBattalion(int32_t owner = 0, uint32_t unitType = 0, int32_t sourceBuilding = 0)
        : CGoalOrderUnitBase(owner, unitType, sourceBuilding, 0) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CGoalFillWeaponSlot : public CGoalOrderUnitBase {
public:
    static constexpr uint32_t kClassId = 0x0653F7C5;

    explicit CGoalFillWeaponSlot(int32_t owner = 0, uint32_t unitType = 0, int32_t sourceBuilding = 0,
                                 int32_t slot = 0)
        : CGoalOrderUnitBase(owner, unitType, sourceBuilding, slot) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

// Made only by the class factory or from a stored goal, which supply the
// owner and the building.
class CGoalExtinguishFire : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x59143DF5;

    CGoalExtinguishFire() = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Marks the burning-buildings fact dirty and raises the alarm.
    int32_t DoActivate() override;
    // Active while the building burns; completed when the fire is out,
    // failed when the building is gone.
    int32_t DoProcess(int32_t turn) override;
    // Switches the alarm off while the building exists.
    void DoTerminate() override;

    uint32_t GetBuildingID() const { return BuildingID; }

protected:
    uint32_t BuildingID = 0;
};

}  // namespace EAI
