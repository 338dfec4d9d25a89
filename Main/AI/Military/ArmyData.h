#pragma once
// EAI::CArmyData: a computer player's record of one of its 32 armies: the
// weight of the units it lost, the minimum numbers of units of six kinds
// it should keep, and its flags.
//
// Army numbers: 0 unassigned units; 1 stationary units (ballistas, traps,
// outpost garrisons); 2 the defend army; 3 units hidden from the AI; 4 to 31
// armies handed out for attacks, claims, area defence and scripts.

#include <array>
#include <cstdint>

#include "TwLib/Core/Object.h"

namespace EAI {

constexpr int32_t kArmyCount = 32;
constexpr int32_t kArmyUnassigned = 0;
constexpr int32_t kArmyStationary = 1;
constexpr int32_t kArmyDefend = 2;
constexpr int32_t kArmyHidden = 3;
constexpr int32_t kFirstFreeArmy = 4;

constexpr bool IsArmyIndex(int32_t army) { return army >= 0 && army < kArmyCount; }

class CArmyData : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x914CA625;
    static constexpr uint32_t kFlagReserved = 0x1;
    static constexpr uint32_t kFlagInUse = 0x2;
    static constexpr uint32_t kFlagTouched = 0x4;  // since the General's last upkeep
    static constexpr int32_t kMinimumEntries = 6;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // No losses, reserved and not in use (the touched flag stays), every
    // minimum 0 for the kind masks melee, ranged, catapults, rams, towers,
    // ammunition carts.
    void ResetArmy();
    // The first entry whose kind mask shares a bit with the kind gets n more
    // (within 16 bits); nothing when none does.
    void AddToMinimum(uint32_t kind, uint32_t n);
    uint32_t GetMinimum(uint32_t kind) const;

    float Losses = 0.0f;
    // Low 16 bits a kind mask, high 16 bits the minimum count.
    std::array<uint32_t, kMinimumEntries> MinData{};
    uint32_t Flags = 0;

private:
    int32_t FindEntry(uint32_t kind) const;
};

}  // namespace EAI
