#pragma once
// EGL::CBattalionFillerBehavior: a building that refills battalions.  Every
// 20 turns it links the player's battalions in range that lack soldiers to
// itself; a linked leader asks it for a soldier (0x200D5) and the building
// makes one of the battalion's type and pays what its props list for it.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;

class CBattalionFillerBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xF53FB705u;
    static constexpr uint32_t kMaxUnitTypes = 256;

    struct SUnitType {
        uint32_t EntityType = 0;
        CGoodAmounts Cost;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The listed entry of the soldier type; null when not listed.
    const SUnitType* Find(uint32_t type) const;

    float RefillingRange = 0.0f;
    std::vector<SUnitType> UnitTypes;
};

class CBattalionFillerBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x622D8C85u;
    static constexpr uint32_t kEventFillLeader = 0x200D5;
    static constexpr int32_t kSearchInterval = 20;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;

    // The squares around the building searched for a range: half the range
    // in squares, rounded, 1 to 64.
    static int32_t RingCount(float range);
    // The type of the leader's last soldier, 0 without one.
    static uint32_t GetSoldierType(CEntity& leader);
    // A leader without a valid soldier counts as full.
    static bool IsFull(CEntity& leader);
    bool NeedsSoldiers(CEntity& leader) const;
    bool CanFill(CEntity& leader) const;
    // A soldier of the battalion's type made at the building and added to
    // it, paid when made; its ID, 0 when none was made.
    uint32_t Fill(CEntity& leader);
    // The periodic search: links the leaders in range that need soldiers.
    void Search(int32_t turn);

    const CBattalionFillerBehaviorProps* GetFillerProps() const;

    int32_t LastSearchTurn = 0;
    // Not saved: rebuilt by the next search.
    std::vector<uint32_t> LinkedLeaders;

private:
    void HandleEventFill(Tw::CEvent& event);
};

}  // namespace EGL
