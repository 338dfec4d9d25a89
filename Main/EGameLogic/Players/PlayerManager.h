#pragma once
// EGL::CPlayerManager: the game logic's table of players.  A map has at
// most eight players, numbered 1 to 8; number 0 stands for no player
// (nature, neutral objects).  The manager keeps one record per number 0 to
// 8, creates and destroys the per-player objects (the player status through
// the player hooks, the exploration handler, the entities by type), runs
// the per-turn player update, answers the display's questions about a
// player's colours and knight, decides for the pathfinding whether a
// player's units may pass another player's dividing element, and tells the
// wall gates to re-check their state when diplomacy changes.
//
// It is the logic's player manager (IPlayerManager), the players' side of
// the entities (IPlayersForEntities) and the players as a game setup
// changes them (IGameSetupPlayers).
//
// Player numbers outside 1 to 8 or of missing players make the queries
// answer null, -1 or 0; nothing is reported.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameSetup/GameSetupApplication.h"
#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerEntityGrids.h"
#include "EGameLogic/Players/PlayerStatus.h"

namespace Tw {
class ISerializer;
}
namespace EPath {
class ISectorDividingElements;
}

namespace EGL {

class CPlayerManager;
class IEntityPredicate;

// Knight parameters of a player's primary knight.
class CPlayerAbility {
public:
    enum EKnightParameter : int32_t {
        KnightParameterSermon = 1,
        KnightParameterFestival = 2,
        KnightParameterTrade = 3,
        KnightParameterTax = 4,
        KnightParameterDiplomacy = 5,
        KnightParameterReputation = 6,
        KnightParameterMilitary = 7,
        KnightParameterUpgrade = 8,
    };

    // The parameter of the kind (1 to 8) of the player's primary knight's
    // hero properties (-1.0 where they leave it unset); 0.0 without player,
    // knight or hero behavior, and for any other kind.
    float GetKnightParameter(int32_t kind) const;
    // The member table (PlayerID).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t PlayerID = 0;
};

struct SPlayerRecord {
    bool PlayerInGame = false;
    std::unique_ptr<CPlayerExplorationHandler> ExplorationHandler;
    std::unique_ptr<CEntityVectorMap> EntityVectorMap;
    std::unique_ptr<CPlayerStatus> PlayerStatus;
    CPlayerAbility Ability;
    float Morale = 1.0f;

    // The member table: PlayerInGame, Ability, Morale.
    void SerializeMembers(Tw::ISerializer* serializer);
};

// The display's view of the players.
class IPlayerManagerDisplay {
public:
    virtual ~IPlayerManagerDisplay() = default;
    // -1 for a missing player.
    virtual int32_t GetPlayerColorIndex(int32_t player) const = 0;
    virtual int32_t GetPlayerLogoIndex(int32_t player) const = 0;
    virtual int32_t GetPlayerPatternIndex(int32_t player) const = 0;
    // The entity type of the primary knight, 0 for a missing player.
    virtual uint32_t GetPlayerKnightType(int32_t player) const = 0;
};

// What the game logic does when a player comes and goes: the added hook
// makes the player's status (CreatePlayerStatus) and connects the logic to
// it; the removed hook disconnects it before the status goes.
struct SPlayerHooks {
    void (*PlayerAdded)(CPlayerManager& manager, int32_t player) = nullptr;
    void (*PlayerRemoved)(CPlayerManager& manager, int32_t player) = nullptr;
};

// The hooks in force; answers the previous ones.
SPlayerHooks SetPlayerHooks(const SPlayerHooks& hooks);
const SPlayerHooks& GetPlayerHooks();

class CPlayerManager final : public IPlayerManagerDisplay,
                             public IPlayerManager,
                             public IPlayersForEntities,
                             public IGameSetupPlayers {
public:
    static constexpr int32_t kMaxPlayer = 8;
    static constexpr uint32_t kRecordCount = 9;
    // Entity category of the wall gates and the events they answer.
    static constexpr uint32_t kCategoryCityWallGate = 11;
    static constexpr uint32_t kEventWallGateDiplomacyChanged = 0x2010C;
    static constexpr uint32_t kEventWallGateRecheck = 0x2010D;

    // No players; registers its pass test with the pathfinding.
    CPlayerManager();
    // Removes every player; unregisters the pass test.
    ~CPlayerManager() override;
    CPlayerManager(const CPlayerManager&) = delete;
    CPlayerManager& operator=(const CPlayerManager&) = delete;

    // --- queries ------------------------------------------------------------------
    bool DoesPlayerExist(int32_t player) const;
    // The record of 0 to 8; an empty record for any other number.
    const SPlayerRecord& GetPlayerEntry(int32_t player) const;
    SPlayerRecord* GetPlayerEntryForWriting(int32_t player);
    CPlayerStatus* GetPlayerStatus(int32_t player) const;
    CPlayerStatus* GetStatusOfPlayer(int32_t player) const override { return GetPlayerStatus(player); }
    CPlayerExplorationHandler* GetExplorationHandler(int32_t player) const;
    CEntityVectorMap* GetEntityVectorMap(int32_t player) const;
    // For 0 the manager's own, for an existing player its status's, else null.
    IRegionEntityLists* GetRegionEntityLists(int32_t player) const;
    CMilitaryPresenceGrid* GetMilitaryPresenceGrid(int32_t player);
    // Made on first use.
    CPlayerExplorationUpdate& GetExplorationUpdate();
    CPlayerExplorationUpdate* FindExplorationUpdate() const { return m_ExplorationUpdate.get(); }
    int32_t GetExplorationUpdateFirstPlayer();
    int32_t GetExplorationUpdateLastPlayer();
    float GetMorale(int32_t player) const { return GetPlayerEntry(player).Morale; }

    // --- changes ----------------------------------------------------------------------
    // False unless 1 <= player <= 8 and the player does not exist yet.
    bool AddPlayer(int32_t player);
    // False unless the player exists.
    bool RemovePlayer(int32_t player);
    // A new status for an existing player replaces its status.
    void CreatePlayerStatus(int32_t player);
    void DeletePlayerStatus(int32_t player);
    void SetShareExplorationWithPlayer(int32_t player, int32_t other, bool share);
    void ActivateUpdateOfExplorationForAllPlayers();
    // index >= 0: "GameCallback_InitVictoryCondition" (index + 1, 0).
    void InitVictoryCondition(int32_t index);
    // The region lists and coarse grids of 0 and every player, empty for the
    // current map.
    void ResetEntityGrids();
    // Wall gates of every existing player receive 0x2010C (player-sector
    // updates suspended meanwhile), then 0x2010D.
    void NotifyWallGatesOfDiplomacy();
    // Replaces the exploration update (null: none until first use).
    void ReplaceExplorationUpdate(std::unique_ptr<CPlayerExplorationUpdate> update);

    // The pass test registered with the pathfinding; context must be the
    // logic's player manager.
    static bool IsPassableForPlayer(const EPath::ISectorDividingElements* grid, int32_t sectorType, uint32_t element,
                                    int32_t player, void* context);

    // The collection "Players" of 9 "Player" blocks, then the object
    // "ExplorationUpdate".  Reading refuses more than 9 records, a player 0
    // in the game and objects of other players or classes with
    // Tw::CException, leaving the manager as it was; records beyond the
    // stored ones keep what they held.
    void Serialize(Tw::ISerializer* serializer);

    // --- IPlayerManager -----------------------------------------------------------------
    // Each existing player's status turn and morale, then one step of the
    // exploration update with the nine handlers.
    void ExecuteTurn() override;
    bool PlayerExists(int32_t player) const override { return DoesPlayerExist(player); }
    bool HasExploredSquare(int32_t player, int32_t column, int32_t row) const override;
    IGameSetupPlayers* GetGameSetupPlayers() override { return this; }
    IPlayersForEntities* GetPlayersForEntities() override { return this; }

    // --- IPlayerManagerDisplay -------------------------------------------------------------
    int32_t GetPlayerColorIndex(int32_t player) const override;
    int32_t GetPlayerLogoIndex(int32_t player) const override;
    int32_t GetPlayerPatternIndex(int32_t player) const override;
    uint32_t GetPlayerKnightType(int32_t player) const override;

    // --- IPlayersForEntities ---------------------------------------------------------------
    void AddEntity(CEntity& entity) override;
    void RemoveEntity(CEntity& entity) override;
    void MoveEntity(CEntity& entity, int32_t oldColumn, int32_t oldRow) override;
    const std::vector<uint32_t>* GetEntitiesOfType(int32_t player, uint32_t entityType) const override;
    void AddExplorer(int32_t player, CEntity& entity) override;
    void RemoveExplorer(int32_t player, CEntity& entity) override;
    uint32_t GetPrimaryKnightID(int32_t player) const override;
    int32_t GetDiplomacyState(int32_t player, int32_t towards) const override;

    // --- IGameSetupPlayers (also IPlayerManager's setup slot: -1 for a missing player) ---------
    bool HasPlayer(int32_t player) const override { return DoesPlayerExist(player); }
    void SetPlayerHuman(int32_t player, bool human) override;
    int32_t GetPlayerGameState(int32_t player) const override;
    // The setup activates and deactivates players directly.
    void SetPlayerGameState(int32_t player, int32_t state) override;
    int32_t GetPlayerSetupSlot(int32_t player) const override;
    void SetPlayerSetupSlot(int32_t player, int32_t slot) override;
    void SetPlayerName(int32_t player, const Tw::CWStr& name) override;
    void SetPlayerTeam(int32_t player, int32_t team) override;
    void SetPlayerColors(int32_t player, int32_t color, int32_t logo, int32_t pattern) override;
    void DeletePlayerEntities(int32_t player) override;
    void SetDiplomacyState(int32_t player, int32_t other, int32_t state) override;

private:
    void ClearRecord(SPlayerRecord& record);

    std::array<SPlayerRecord, kRecordCount> m_Records;
    std::unique_ptr<CPlayerExplorationUpdate> m_ExplorationUpdate;
    std::unique_ptr<IRegionEntityLists> m_RegionEntityLists;  // of player 0
    CMilitaryPresenceGrid m_MilitaryPresenceGrid;                     // of player 0
};

// Walks the entities of one player whose types lie in a list, in list
// order and, within a type, in the order of the player's entity index;
// types the index does not hold are skipped, and with a predicate only
// entities it accepts are given.
class CPlayerEntityTypeIterator {
public:
    CPlayerEntityTypeIterator(const CPlayerManager& manager, int32_t player, std::vector<uint32_t> types,
                              const IEntityPredicate* predicate);
    // Type 0: every type the player's index holds.
    CPlayerEntityTypeIterator(const CPlayerManager& manager, int32_t player, uint32_t type,
                              const IEntityPredicate* predicate);

    bool Next();
    uint32_t GetCurrent() const { return m_Current; }

private:
    bool Accepts(uint32_t entityId) const;

    const CEntityVectorMap* m_Entities;
    std::vector<uint32_t> m_Types;
    size_t m_TypeIndex = 0;
    size_t m_Position = 0;
    bool m_Started = false;
    const IEntityPredicate* m_Predicate;
    uint32_t m_Current = 0;
};

}  // namespace EGL
