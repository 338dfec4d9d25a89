#pragma once
// EGL::CMarketplace: the player's marketplace, a well with three market
// slots around it that merchants and entertainers take, and the host of
// festivals.  A festival is paid from the player's stocks, brings
// bachelorettes out of the storehouse, sets up decor and tables, places
// the bachelorettes on rings around the marketplace, runs for its seconds,
// pairs unmarried workers with bachelorettes and clears everything away
// when it ends.

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Settlers/SettlerMovement.h"

namespace EGL {

class CEventGoodAmount;
class CFestivalProperties;
class CFestivalsProperties;

enum EMarketplaceEvent : uint32_t {
    EVENT_MARKETPLACE_SECOND = 0x20008,       // every second: the festival clock
    EVENT_MARKETPLACE_PRODUCTION = 0x20076,   // a good amount produced
    EVENT_FESTIVAL_ENDED = 0x20114,           // to every guest when a festival ends
    EVENT_LEAVE_FOR_ENTERTAINER = 0x13003,    // to workers in the way of an entertainer
};

// Settlers that asked to be told when the festival ends (no registered name).
constexpr int32_t kAttachmentFestivalEndListener = 76;

class CMarketplaceProps : public CWellProps {
public:
    static constexpr uint32_t kClassId = 0x08CE0DF4u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t SlotType = 0;
    float SlotPlacementRadius = 0.0f;
    std::vector<uint32_t> MaxStockAmounts;
    std::vector<C2DVector> RoadPoints;  // relative to the marketplace, unrotated
};

class CMarketplace : public CWell, public IMarketplaceWalk {
public:
    static constexpr uint32_t kClassId = 0xBABC4B14u;
    static constexpr uint32_t kSlotCount = 3;
    // Stored lists longer than this are refused (a marketplace keeps a few
    // dozen entries at most).
    static constexpr uint32_t kMaxStoredEntries = 65536;

    CMarketplace();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void RemoveFromWorld(bool quiet) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void ExecuteTurn() override;
    // Not idle until its slots are made.
    int32_t GetIdleUntil(int32_t turn) const override;
    // Once the map's entities are set up, or the marketplace is placed and
    // paid for: the roads of its ring.
    void OnSetUpCompleted() override {
        CWell::OnSetUpCompleted();
        CreateRoads();
    }
    void CreateRoads();

    // IMarketplaceWalk: visitors stop on the well's ring.
    float GetWalkingDistance() const override { return GetRadius(); }
    const CMarketplaceProps* GetMarketplaceProps() const { return m_MarketplaceProps; }

    // --- market slots --------------------------------------------------------------------
    int32_t GetMarketSlotIndex(uint32_t entityId) const;
    // The entrance of the slot building; (0, 0) beyond the slots or without one.
    C2DVector GetMarketSlotPosition(uint32_t index) const;
    // The slot entity of the first free index no entertainer holds; 0 when
    // none is left.
    uint32_t TakeFreeMarketSlot();
    void ReleaseMarketSlot(uint32_t entityId);
    bool HasNoFreeMarketSlot() const { return FreeIndices.empty(); }
    void SetForceGetSpouseAtFestival(bool flag) { ForceGetSpouseAtFestival = flag; }
    uint32_t CountEntertainers();
    bool HasRoomForEntertainer();
    bool CanFitAnotherMerchant() { return !IsFestivalActive() && HasRoomForEntertainer(); }
    bool CanFitAnotherEntertainer() { return HasRoomForEntertainer(); }
    bool CanTakeEntertainerPosition(uint32_t entertainer);
    // The slot index the entertainer takes; -1 when none.
    int32_t TakeEntertainerPosition(uint32_t entertainer);
    void ReleaseEntertainerPosition(uint32_t index);

    // --- festivals -----------------------------------------------------------------------
    uint32_t GetNumberOfFestivals() const;
    bool IsFestivalActive() const;
    bool CanStartFestival(uint32_t index, bool checkCosts);
    void StartFestival(uint32_t index);
    void EndFestival();
    bool IsFestivalIntervalOver(uint32_t index) const;
    void GetFestivalCosts(uint32_t index, CGoodAmounts& costs);
    bool CanAffordFestival(uint32_t index);
    uint32_t GetFestivalDuration() const;
    uint32_t GetFestivalSecondsElapsed() const;
    bool IsFestivalAlmostOver() const;
    uint32_t GetNumberOfTables() const;
    bool NeedsMoreFestivalEquipment();
    bool NeedsMoreFestivalGuests(bool bachelorsOnly);
    uint32_t GetNumberOfBachlors();
    C2DVector TakeBachlorettePosition();
    C2DVector GetRandomFestivalPosition();
    bool IsValidFestivalPosition(const C2DVector& position) const;
    bool IsNearFestivalSpot(const C2DVector& position, float keepOut) const;
    C2DVector GetFestivalTablePosition(uint32_t index) const;
    float GetTableBuildAngle(uint32_t builder, uint32_t index);
    void PlaceFestivalTable(uint32_t builder, uint32_t index);
    void AttendFestival(uint32_t settler);
    void LeaveFestival(uint32_t settler);
    void RegisterForFestivalEnd(uint32_t settler);
    void UnregisterForFestivalEnd(uint32_t settler);
    void LeaveFestivalAsBachlorette(uint32_t settler);
    void StopBuildingFestivalEquipment(uint32_t builder);
    // The table index the builder builds; -1 when it builds none.
    int32_t RegisterFestivalEquipmentBuilder(uint32_t builder);
    bool AttemptToTurnFestivalCompanyIntoSpouse(uint32_t settler, float bonus);

    bool SlotsNotConstructed = true;
    bool HostingFestival = false;
    bool ForceGetSpouseAtFestival = false;
    uint32_t SecondsTillFestivalEnd = 0;
    uint32_t FestivalIndex = 0;
    int32_t LastFestivalMonth = -1;
    int32_t FestivalEndTurn = 0;
    uint32_t Bachlors = 0xFFFFFFFFu;
    uint32_t WorkersThatFoundSpousesAtFestival = 0;
    uint32_t WorkersThatFoundSpousesAtFestivalByBrisken = 0;
    int32_t LastNrOfBachlorsCheckTurn = 0;

    std::vector<int32_t> MarketSlots{0, 0, 0};
    std::vector<int32_t> FreeIndices{0, 1, 2};
    std::vector<int32_t> DecorEntities;
    std::vector<C2DVector> BachlorettePositions;
    std::vector<uint32_t> EntertainerPositions;
    std::vector<uint32_t> TablePositions;
    std::vector<int32_t> RoadIDs;

    // How many of each bachelorette entry come to a festival of m guests:
    // the floor of each probability share, the rest handed out one by one
    // from the first entry on.
    static std::vector<uint32_t> DistributeBachlorettes(const std::vector<float>& probabilities, uint32_t m);

private:
    void TakeMarketplaceProps();
    void CreateMarketSlots();
    void DoStartFestival(uint32_t index);
    void LayBachlorettePositions();
    void HandleEventSecond(Tw::CEvent& event);
    void HandleEventProduction(CEventGoodAmount& event);
    const CFestivalsProperties* GetFestivalsProps() const;
    // The running festival's props (a default festival beyond the list);
    // null without festival props.
    const CFestivalProperties* GetFestival(uint32_t index) const;
    // The slot building at the index; null when none.
    CBuilding* GetSlotBuilding(uint32_t index) const;
    C2DVector DecorSpot(const C2DVector& relative) const;
    bool IsBlocked(const C2DVector& position) const;
    bool IsAttachedAs(int32_t type, uint32_t settler);

    const CMarketplaceProps* m_MarketplaceProps = nullptr;
};

// Null for null and for entities of other classes.
CMarketplace* CastEntityToMarketplace(CEntity* entity);

}  // namespace EGL
