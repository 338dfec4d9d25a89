#pragma once
// EGL::CThiefBehavior: the fight behavior of a thief.  Beyond walking and
// fighting it steals from other players' buildings (gold up to what it can
// carry, information about a castle or cathedral, or a script trigger),
// carries the loot home to its headquarters and is detected by other
// players' units of the categories its props name.  The walks into the
// buildings are the steal and deliver commands; this behavior holds the
// loot, answers the thief's queries and runs the detection scan every
// second.  The thief entity asks it whether a player has detected it
// (query 0x200F7).

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CThiefBehaviorProps;

class CThiefBehavior : public CFightBehavior, public IThiefLoot {
public:
    static constexpr uint32_t kClassId = 0xE0582805u;
    static constexpr uint32_t kQueryIsThief = 0x200EE;
    static constexpr uint32_t kEventEverySecond = 0x20008;
    static constexpr uint32_t kQueryDetectedBy = 0x200F7;
    static constexpr uint32_t kQueryCanSteal = 0x200F3;
    static constexpr uint32_t kEventSteal = 0x200EF;
    static constexpr uint32_t kQueryCanDeliver = 0x200F0;
    static constexpr uint32_t kEventDeliver = 0x200F1;
    // The loot kinds of the loot ID manager.
    static constexpr uint32_t kLootNone = 0;
    static constexpr uint32_t kLootInfoCastle = 1;
    static constexpr uint32_t kLootInfoCathedral = 2;
    static constexpr uint32_t kLootTrigger = 3;
    static constexpr uint32_t kLootGold = 4;
    static constexpr int32_t kDetected = 2;
    // The scan radius in squares stays within these.
    static constexpr int32_t kMinDetectionSquares = 1;
    static constexpr int32_t kMaxDetectionSquares = 64;
    // A saved game holds no more detection flags than this.
    static constexpr uint32_t kMaxDetectedFlags = 256;
    // The entity flag that shows the thief to every player.
    static constexpr uint32_t kFlagVisibleToAll = 0x80000;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class, or without gold or detection range, delete
    // the thief.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void OnEntityRemoved(bool keepEffect) override;

    // IThiefLoot
    int32_t GetGoldAmount() const override { return GoldAmount; }
    int32_t GetMaxGoldAmount() const override;
    int32_t GetLootType() const override { return static_cast<int32_t>(LootType.Type); }

    const CThiefBehaviorProps* GetThiefProps() const;
    // Inside a building, blocking one as a thief, or on its way onto or
    // blocking a wall segment or mountable building.
    bool IsUnavailable() const { return IsHeld(); }
    bool CanStealMoreGold() const;
    bool IsEmptyHanded() const;
    bool CanStealFrom(uint32_t buildingId) const;
    bool CanDeliver() const;
    // Takes the building's loot and tells the scripts; nothing for a thief
    // that carries what it cannot carry more of (full of gold, or any loot
    // beside information).
    void StealFromBuilding(uint32_t buildingId);
    // Hands the loot to the headquarters and tells the scripts; the thief
    // is empty-handed afterwards.  Gold stays with a thief whose
    // headquarters is gone.
    void DeliverLoot();
    bool IsDetectedByPlayer(int32_t player) const;
    // The scan radius in squares for a range in world units.
    static int32_t DetectionSquares(float range);
    // Marks every hostile player one of whose detecting units stands within
    // the range (once a player), queueing the feedback for a player newly
    // marked.
    void ScanForDetection();

    int32_t GoldAmount = 0;
    SLoot LootType{kLootNone};
    int32_t InfoPlayerID = 0;
    int32_t BuildingID = 0;
    std::vector<int32_t> DetectedFlags;

private:
    bool HasValidProps() const;
    // The sector of the entity as the thief's player and sector kind see
    // it, for one square.
    int32_t SectorOf(const CEntity& entity) const;
    bool IsHostilePlayer(int32_t player) const;
    uint32_t GetTopStealTarget() const;
    void HandleQueryIsThief(Tw::CEvent& event);
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleQueryDetectedBy(Tw::CEvent& event);
    void HandleQueryCanSteal(Tw::CEvent& event);
    void HandleEventSteal(Tw::CEvent& event);
    void HandleQueryCanDeliver(Tw::CEvent& event);
    void HandleEventDeliver(Tw::CEvent& event);
};

}  // namespace EGL
