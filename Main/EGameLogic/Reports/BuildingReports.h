#pragma once
// The reports of buildings: EGL::CEntityReportBuilding and its kinds (wall
// gate, marketplace, cathedral, storehouse, castle).  A construction site
// reports the building that is being built on it.

#include <array>
#include <cstdint>
#include <string>

#include "EGameLogic/Reports/EntityReport.h"

namespace EGL {

class CBuilding;

// What a building report reads of a building-merchant behavior: the names
// of its two offers (empty when unset).
class IBuildingMerchantOffers {
public:
    static constexpr int32_t kOfferCount = 2;
    virtual ~IBuildingMerchantOffers() = default;
    virtual std::string GetOfferName(int32_t index) const = 0;
};

// What a building report reads of a theatre behavior: the share of the
// current performance still to run (1 when none has started).
class ITheatrePerformance {
public:
    virtual ~ITheatrePerformance() = default;
    virtual float GetPerformanceShareLeft() const = 0;
};

class CEntityReportBuilding : public CEntityReport {
public:
    // The needs whose critical state the report keeps, and those whose
    // attention state it keeps (the first four of them).
    static constexpr std::array<int32_t, 5> kReportedNeeds = {1, 2, 3, 6, 7};
    static constexpr size_t kAttentionNeedCount = 4;

    void Fill(CEntity* entity) override;
    bool IsBuilding() const override { return true; }
    // Health over the building's maximum health, at most 1.
    float GetHealthFraction() const override;
    // The out-stock entries of the listed entity: the building base the
    // building stands on, else the building; and whether one of its goods is
    // locked by the building's owner.
    void FillGoods() override;
    virtual bool IsWallGate() const { return false; }
    virtual bool IsCastle() const { return false; }
    virtual bool IsCathedral() const { return false; }
    virtual bool IsMarketplace() const { return false; }
    virtual bool IsStoreHouse() const { return false; }

    CBuilding* Building = nullptr;
    bool HasMerchant = false;
    int32_t MerchantValue = 0;
    std::array<std::string, IBuildingMerchantOffers::kOfferCount> MerchantOffers;
    float ConstructionProgress = 0.0f;
    bool IsStopped = false;
    bool IsWallTurret = false;
    bool IsBurning = false;
    bool FireAlarm = false;
    bool RepairAlarm = false;
    bool StockFullWithWorkers = false;
    float CompletionValue = 0.0f;
    bool HasInhabitants = false;
    std::array<bool, kReportedNeeds.size()> NeedCritical{};
    std::array<bool, kAttentionNeedCount> NeedAttention{};
    // The inhabitants' idle state (1 and 2 a missing good, 4 no room to
    // deliver) and, in state 4, whether the owner's storehouse has less
    // room for the building's good than the full and almost-full warning
    // limits of the logic properties.
    int32_t InhabitantState = 0;
    uint32_t MissingGoodType = 0;
    // In state 2 (the missing good is out of season): the season of the
    // current month; 0 otherwise.
    uint32_t InhabitantSeason = 0;
    bool StoreHouseFull = false;
    bool StoreHouseAlmostFull = false;
    bool HasTheatre = false;
    float TheatreShareLeft = 1.0f;
    // A pasture with a farm animal in it whose stock has no water left.
    bool LacksWaterForAnimals = false;
    uint32_t ResourceIcon = 0;
    uint32_t GoodIcon = 0;
    uint32_t ResourceIconNonCritical = 0;
    // Whether a good of the listed stock is one its owner has locked.
    bool StocksLockedGood = false;

protected:
    // Whether gold stays out of the goods list.
    virtual bool ListsGold() const { return true; }

private:
    void FillStoreHouseRoom();
};

class CEntityReportWallGate final : public CEntityReportBuilding {
public:
    void Fill(CEntity* entity) override;
    bool IsWallGate() const override { return true; }

    int32_t GateState = 0;
    bool IsGuarded = false;
};

class CEntityReportMarketplace final : public CEntityReportBuilding {
public:
    void Fill(CEntity* entity) override;
    bool IsMarketplace() const override { return true; }

    bool FestivalActive = false;
    uint32_t FestivalSecondsElapsed = 0;
    uint32_t FestivalDuration = 0;
};

class CEntityReportCathedral final : public CEntityReportBuilding {
public:
    void Fill(CEntity* entity) override;
    bool IsCathedral() const override { return true; }

    // The preaching priest's value queries.
    static constexpr uint32_t kQueryPriestFirst = 0x20054;
    static constexpr uint32_t kQueryPriestSecond = 0x20055;

    uint32_t SermonSettlerLimit = 0;
    uint32_t SettlersInSermon = 0;
    int32_t LastSermonMonth = -1;
    bool SermonActive = false;
    // During a sermon: the priest's two values and their difference.
    int32_t PriestFirstValue = 0;
    int32_t PriestSecondValue = 0;
    int32_t PriestValueDifference = 0;
};

class CEntityReportStoreHouse final : public CEntityReportBuilding {
public:
    bool IsStoreHouse() const override { return true; }

protected:
    bool ListsGold() const override { return false; }
};

class CEntityReportCastle final : public CEntityReportBuilding {
public:
    void Fill(CEntity* entity) override;
    bool IsCastle() const override { return true; }

    // The query the castle asks its owner's primary knight (the time left of
    // its ranged effect).
    static constexpr uint32_t kQueryKnightTimeLeft = 0x15010;

    // Whether the castle's available gold has reached its gold limit (true
    // without an out-stock).
    bool TreasuryFull = false;
    // The owner's primary knight (0 for none) and its answer to the query.
    uint32_t PrimaryKnightID = 0;
    int32_t PrimaryKnightValue = 0;

protected:
    bool ListsGold() const override { return false; }
};

}  // namespace EGL
