#pragma once
// EGL::CDiscoveredInFogOfWarBehavior: once a second (on the turns whose
// last digit is that of its entity's ID) it looks which existing players
// have explored its entity's square, and tells the scripts of each player
// that discovers it, once.  When every existing player has, it stops
// looking for good.
// EGL::CDiscoveredInFogOfWarBehaviorProperties: its props; DiscoverRadius
// is kept for the type files (the check uses the entity's own square).

#include <array>
#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CDiscoveredInFogOfWarBehaviorProperties : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xE3C37B14u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // A negative or unreadable radius becomes 0.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    float DiscoverRadius = 0.0f;
};

class CDiscoveredInFogOfWarBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xE4850314u;
    // Sent to the entity (CEventPlayerID) for each player that discovers it.
    static constexpr uint32_t kEventDiscovered = 0x20110;
    static constexpr int32_t kPlayerSlots = 9;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then "DiscoveredMap" as nine raw bytes.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class delete the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    // The next turn of its second; never once all players discovered it.
    int32_t GetIdleUntil(int32_t turn) const override;

    bool IsDiscoveredBy(int32_t player) const {
        return player > 0 && player < kPlayerSlots && DiscoveredMap[static_cast<size_t>(player)] != 0;
    }

    bool DiscoveredByAllPlayers = false;
    // One flag per player; index 0 is never set.
    std::array<uint8_t, kPlayerSlots> DiscoveredMap{};

private:
    void CheckProps();
    void ReportDiscovery(int32_t player);
};

}  // namespace EGL
