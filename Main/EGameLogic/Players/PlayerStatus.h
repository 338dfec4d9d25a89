#pragma once
// EGL::CPlayerStatus: everything the game logic knows about one player
// beyond its entities: name, team and colours, the game state, diplomacy,
// city reputation, prestige and knight title, worker counts, the economy
// records (stocks and costs, good totals, locked goods, reservation order,
// taxes, prosperous buildings, striking workers), technologies, statistics,
// buffs, tributes and quests.
//
// The player manager makes one per existing player (through the
// player-added hook) and saves it in the player's record as the object
// "GameStatus".  Scripts, commands, behaviors and buildings read and change
// it; its changes reach the scripts through the "GameCallback_" functions,
// called at once in the global state or queued for the end of the turn.
//
// Out-of-range players, titles, levels and indices are ignored or answered
// with neutral values; nothing is reported.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "EGameLogic/Entities/EntitySlotIndex.h"
#include "EGameLogic/Players/GameStatistics.h"
#include "EGameLogic/Players/PlayerBuffs.h"
#include "EGameLogic/Players/PlayerDiplomacy.h"
#include "EGameLogic/Players/PlayerEntityGrids.h"
#include "EGameLogic/Players/QuestHandler.h"
#include "EGameLogic/Players/TechnologyStates.h"
#include "EGameLogic/Players/TributeHandler.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Strings/WStr.h"

namespace EGL {

class CBuildingUpgradeManager;
class CPlayerManager;
class CTradeManager;
class IGoodStock;

enum EPlayerGameState : int32_t {
    PlayerGameStateNotPlaying = 0,
    PlayerGameStatePlaying = 1,
    PlayerGameStateWon = 2,
    PlayerGameStateLost = 3,
    PlayerGameStateLeft = 4,
};

class CPlayerStatus : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x005C6348u;
    static constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
    static constexpr uint32_t kEntityCategoriesKey = 0x6C908ECDu;
    // Entity category of the knights.
    static constexpr uint32_t kCategoryHero = 16;
    // Needs 1 to 8 are counted at the marketplace.
    static constexpr uint32_t kNeedCount = 9;

    // The class factory's (used while loading): player 0, without the
    // upgrade and trade managers and without diplomacy; loading fills them.
    CPlayerStatus();
    // A new player's status: the managers are made from the logic
    // properties and the player becomes Neutral toward every other existing
    // player of the manager (and they toward it).
    CPlayerStatus(int32_t player, CPlayerManager* manager);
    ~CPlayerStatus() override;
    CPlayerStatus(const CPlayerStatus&) = delete;
    CPlayerStatus& operator=(const CPlayerStatus&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, the objects "BuildingUpgradeManager" and
    // "TradeManager", the economy collections, "Buffs" and the striking
    // workers.  Reading empties every collection first; bad counts, states
    // and IDs are refused with Tw::CException, and buffs without turns left
    // are dropped.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The manager a loaded status belongs to (diplomacy changes reach its
    // wall gates).
    void SetManager(CPlayerManager* manager);

    // --- the turn --------------------------------------------------------------
    // Statistics, the knight (turn 1 only), striking workers, reputation,
    // taxes, prestige, buffs.
    void ExecuteTurn();

    // --- game state and diplomacy ---------------------------------------------------
    // 0 -> 1; 1 -> 2 or 3 (queues "GameCallback_Feedback_PlayerStateChanged");
    // 1 -> 4; 4 after 2 or 3 answers true and keeps the state; anything else
    // fails.  An accepted change stamps PlayerGameStateChangeGameTurn.
    bool SetPlayerGameState(int32_t state);
    int32_t GetPlayerGameState() const { return PlayerGameState; }
    CPlayerDiplomacyData& GetDiplomacyData() { return DiplomacyData; }
    const CPlayerDiplomacyData& GetDiplomacyData() const { return DiplomacyData; }
    // The game-setup slot of the player (0: none); not saved.
    int32_t GetGameSetupSlot() const { return m_GameSetupSlot; }
    void SetGameSetupSlot(int32_t slot) { m_GameSetupSlot = slot; }

    // --- reputation, prestige, knight --------------------------------------------------
    // Every tenth turn after the last update the target is recomputed from
    // "GameCallback_GetCityReputation" and the buffs; every turn the
    // reputation steps toward the target, ending exactly on it.
    void UpdateCityReputation(int32_t turn);
    void UpdatePrestigePoints(int32_t turn);
    float GetCityReputation() const { return CityReputation; }
    float GetTargetCityReputation() const { return TargetCityReputation; }
    void AddPrestigePoints(uint32_t points) { PrestigePoints += points; }
    // Nothing when fewer points are there.
    void RemovePrestigePoints(uint32_t points);
    // Nothing for a title beyond the logic's titles or the current one; else
    // "GameCallback_KnightTitleChanged" (player, new, old) at once and its
    // feedback queued.
    void SetKnightTitle(uint32_t title);
    void PromoteKnightTitle() { SetKnightTitle(KnightTitle + 1); }
    // Taken when it differs and names a live entity.
    void SetPrimaryKnightID(int32_t entityId);
    // The stored knight while it lives; else the first entity of the player
    // of a type of category Hero when it is a settler; else 0.
    int32_t FindPrimaryKnight() const;
    void UpdateKnightType();
    void IncreaseNumberOfWorkers();
    // The logic's SettlerLimits entry of the cathedral's upgrade level + 1
    // (0 without a cathedral), the last entry beyond the list, 0 without
    // entries.
    uint32_t GetMaxNumberOfEmployedWorkers() const;
    bool IsWorkerLimitReached() const;
    void SetCityStatus(uint32_t status) { CityStatus = status; }
    void SetDurationOfWeatherChange(float seconds) { DurationOfWeatherChange = seconds; }
    // index >= 0: "GameCallback_CreateKnightByTypeOrIndex" (index + 1, player).
    void CreateKnight(int32_t index);
    // index >= 0: "GameCallback_InitMPResources" (index + 1, player).
    void InitMPResources(int32_t index);

    // --- stocks and costs (PlayerStatusEconomy.cpp) ---------------------------------------
    // Gold: the headquarters' out-stock; other goods: the storehouse's.
    IGoodStock* GetStockForGood(uint32_t goodType) const;
    bool HasGoodAmount(const CGoodAmount& amount) const;
    bool RemoveGoodAmount(const CGoodAmount& amount);
    void AddGoodAmount(const CGoodAmount& amount);
    bool CanStoreGoodAmount(const CGoodAmount& amount) const;
    bool CanAffordCosts(const CGoodAmounts& costs) const;
    // All or nothing.
    bool PayCosts(const CGoodAmounts& costs);
    void AddGoods(const CGoodAmounts& goods);

    // --- good totals, locked goods, upgrades, alarms --------------------------------------------
    // Calls "GameCallback_ResourceAddedToPlayerStock" (player, good, amount)
    // at once, grows the totals to good + 1 entries and adds.
    void ResourceAddedToPlayerStock(uint32_t goodType, uint32_t amount);
    void ResourceRemovedFromPlayerStock(uint32_t goodType, uint32_t amount);
    uint32_t GetTotalGoodAmount(uint32_t goodType) const;
    bool IsGoodLocked(uint32_t goodType) const;
    void SetGoodLockState(uint32_t goodType, bool locked);
    void AddSpecialBuildingUpgrade(int32_t buildingId);
    void RemoveSpecialBuildingUpgrade(int32_t buildingId);
    bool HasSpecialBuildingUpgrade(int32_t buildingId) const;
    int32_t GetFirstSpecialBuildingUpgrade() const;
    void AddAlarmBuilding(int32_t buildingId) { AlarmBuildings.insert(buildingId); }
    void RemoveAlarmBuilding(int32_t buildingId) { AlarmBuildings.erase(buildingId); }
    bool HasAlarmBuilding(int32_t buildingId) const { return AlarmBuildings.count(buildingId) != 0; }

    // --- reservation priorities ----------------------------------------------------------
    // The first category of the logic's ResourceReservationPriorities that
    // the type carries, 0 when none.
    uint32_t GetReservationCategory(uint32_t entityType) const;
    // The cached order of the good, computed on the first request.
    const std::vector<uint32_t>& GetReservationOrder(uint32_t goodType);
    // 2n - i for the category at index i of an order of n; 0 when absent.
    uint32_t GetReservationPriority(uint32_t category, uint32_t goodType);
    // Only for a cached order: the category moves by the offset; false for
    // an uncached good, an absent category or a target outside the order.
    bool MoveReservationCategory(uint32_t goodType, uint32_t category, int32_t offset);

    // --- taxes -----------------------------------------------------------------------
    void UpdateTaxEstimates(int32_t turn);
    void ForceTaxEstimation();
    void SuspendTaxEstimation();
    void ResumeTaxEstimation();
    // Gold paid into the treasury, on the current month's entry of the
    // monthly log (its taxes, which stop at the largest they can hold).
    void AddIncomeToMonthlyLog(uint32_t amount);
    // The level, at most the last of the logic's tax levels.
    void SetTaxLevel(uint32_t level);
    uint32_t GetTaxLevel() const { return TaxLevel; }
    uint32_t GetEstimatedTax(uint32_t level) const;
    const std::vector<uint32_t>& GetTaxEstimates() const { return TaxEstimates; }

    // --- prosperous buildings and striking workers ------------------------------------------
    void IncreaseProsperBuildingsCount(uint32_t level);
    void DecreaseProsperBuildingsCount(uint32_t level);
    uint32_t GetProsperBuildingsCount(uint32_t level) const;
    void AddStrikingWorker(uint32_t need, int32_t workerId);
    void RemoveStrikingWorker(uint32_t need, int32_t workerId);
    const std::vector<int32_t>& GetStrikingWorkers(uint32_t need) const;
    uint32_t GetNumberOfStrikingWorkersAtMarketplace(uint32_t need) const;
    // Every tenth turn: the live striking workers of needs 1 to 8 near the
    // marketplace; dead ones leave their lists.
    void CountStrikingWorkersAtMarketplace(int32_t turn);

    // --- buffs (PlayerStatusBuffs.cpp) ----------------------------------------------------
    // Ignored without category, turns or modifier; replaces the buff of its
    // category silently; else appended and "GameCallback_Feedback_PlayerBuffsChanged"
    // queued.
    void AddBuff(const SBuffRecord& buff);
    void RemoveBuff(uint32_t category);
    void UpdateBuffs();
    const std::vector<SBuffRecord>& GetBuffs() const { return Buffs; }

    // --- parts ---------------------------------------------------------------------------
    CTechnologyStateMgr& GetTechnologyStates() { return TechnologyStates; }
    CGameStatistics& GetStatistics() { return Statistics; }
    CPlayerTributeHandler& GetTributes() { return Tributes; }
    CPlayerQuestHandler& GetQuests() { return Quests; }
    CBuildingUpgradeManager* GetBuildingUpgradeManager() const { return m_BuildingUpgradeManager.get(); }
    CTradeManager* GetTradeManager() const { return m_TradeManager.get(); }
    IRegionEntityLists* GetRegionEntityLists() const { return m_RegionEntityLists.get(); }
    CMilitaryPresenceGrid& GetMilitaryPresenceGrid() { return m_MilitaryPresenceGrid; }
    // The player's entities that explore (no duplicates); not saved.
    void AddExploringEntity(uint32_t entityId);
    void RemoveExploringEntity(uint32_t entityId);
    const std::vector<uint32_t>& GetExploringEntities() const { return m_ExploringEntities; }

    // Member table order.
    int32_t PlayerID = 0;
    Tw::CWStr PlayerName;
    int32_t TeamId = 0;
    float DurationOfWeatherChange = 0.0f;
    int32_t PlayerGameState = PlayerGameStateNotPlaying;
    int32_t PlayerGameStateChangeGameTurn = 0;
    bool PlayerIsHumanFlag = false;
    int32_t PlayerColorIndex = -1;
    int32_t PlayerLogoIndex = -1;
    int32_t PlayerPatternIndex = -1;
    uint32_t Workers = 0;
    uint32_t BuildingWithDeceasedWorkers = 0;
    uint32_t CityWorkers = 0;
    uint32_t CityStatus = 0;
    CPlayerTributeHandler Tributes;
    CPlayerQuestHandler Quests;
    CGameStatistics Statistics;
    CPlayerDiplomacyData DiplomacyData;
    CTechnologyStateMgr TechnologyStates;
    bool DisableReservationPriorities = false;
    float TargetCityReputation = 0.0f;
    float CityReputation = 0.0f;
    float BaseCityReputation = 0.0f;
    float CityReputationBuffs = 0.0f;
    int32_t LastCityReputationUpdateTurn = 0;
    uint32_t TaxLevel = 0;
    int32_t TaxesEvaluationTurn = 0;
    uint32_t BuildingsToTax = 0;
    bool TaxEstimationSuspended = false;
    uint32_t PrestigePoints = 0;
    int32_t LastPrestigePointsUpdateTurn = 0;
    uint32_t KnightTitle = 0;
    uint32_t KnightType = 0;
    int32_t PrimaryKnightID = 0;
    uint32_t DirtyBuildings = 0;

    // The economy records.
    std::set<int32_t> AlarmBuildings;
    std::vector<uint32_t> TotalGoodAmounts;
    std::vector<uint32_t> LockedGoodTypes;
    std::vector<int32_t> SpecialBuildingUpgrades;
    std::map<uint32_t, std::vector<uint32_t>> ResourceReservationPriorities;
    std::vector<uint32_t> TaxEstimates;
    std::vector<uint32_t> ProsperBuildingsCounts;
    std::vector<SBuffRecord> Buffs;
    std::vector<std::vector<int32_t>> NeedToStrikingWorkerIDsMap;
    std::vector<uint32_t> NrOfStrikingWorkersAtMarketPlace;

private:
    void Construct(int32_t player);
    void SerializeEconomyRecords(Tw::ISerializer* serializer);
    void SerializeBuffs(Tw::ISerializer* serializer);
    void SerializeStrikingWorkers(Tw::ISerializer* serializer);
    std::vector<uint32_t> ComputeReservationOrder(uint32_t goodType) const;

    std::unique_ptr<CBuildingUpgradeManager> m_BuildingUpgradeManager;
    std::unique_ptr<CTradeManager> m_TradeManager;
    std::unique_ptr<IRegionEntityLists> m_RegionEntityLists;
    CMilitaryPresenceGrid m_MilitaryPresenceGrid;
    std::vector<uint32_t> m_ExploringEntities;
    CEntitySlotIndex m_ExplorerIndex;
    int32_t m_LastStrikingWorkerCountTurn = 0;
    int32_t m_GameSetupSlot = 0;
};

}  // namespace EGL
