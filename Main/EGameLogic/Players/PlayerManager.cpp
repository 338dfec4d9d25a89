/*
 * Owns the table of player records, indexed by player number, and answers for them to the entity,
 * setup, display and path-finding code. AddPlayer fills a record with its exploration handler and
 * entity index; the status comes separately from CreatePlayerStatus, and until then lookups that
 * need it return null or a default. Entity changes are passed on to the owner's index and presence
 * grid. ExecuteTurn runs each player's status, then one shared exploration update. Serialize reads
 * a whole block aside before replacing records, and the iterator at the end walks a player's
 * entities type by type.
 */
#include "EGameLogic/Players/PlayerManager.h"

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

SPlayerHooks g_PlayerHooks;

// Player 0 has a record but is not a player number, so it cannot be added, removed or found to
// exist.
bool IsPlayerNumber(int32_t player) { return player >= 1 && player <= CPlayerManager::kMaxPlayer; }

Tw::CMemberTable& PlayerAbilityTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerAbility, PlayerID), "PlayerID", 0);
    });
    return table;
}

// Covers only the plain members. The exploration handler and the status are written as objects of
// their own by CPlayerManager::Serialize, and the entity index is not saved at all.
Tw::CMemberTable& PlayerRecordTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SPlayerRecord, PlayerInGame), "PlayerInGame", 0);
        Tw::InitMemberDescMemberObject<CPlayerAbility>(b.Next(), TW_MEMBER_OFFSET(SPlayerRecord, Ability), "Ability",
                                                       0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SPlayerRecord, Morale), "Morale", 0);
    });
    return table;
}

}  // namespace

SPlayerHooks SetPlayerHooks(const SPlayerHooks& hooks) {
    const SPlayerHooks previous = g_PlayerHooks;
    g_PlayerHooks = hooks;
    return previous;
}

const SPlayerHooks& GetPlayerHooks() { return g_PlayerHooks; }

// --- the ability ----------------------------------------------------------------------

float CPlayerAbility::GetKnightParameter(int32_t kind) const {
    // Kinds count from 1 while the values are stored from 0, hence the kind - 1 below. An ability
    // whose PlayerID is still 0 belongs to no player and yields 0.
    if (PlayerID == 0 || kind < KnightParameterSermon || kind > KnightParameterUpgrade) return 0.0f;
    IPlayerServices& services = GetPlayerServices();
    const uint32_t knight = services.GetPrimaryKnightIDOfPlayer(PlayerID);
    SHeroParameters parameters;
    if (knight == 0 || !services.GetHeroParameters(knight, parameters)) return 0.0f;
    return parameters.Values[kind - 1];
}

void CPlayerAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    PlayerAbilityTable().Serialize(serializer, this);
}

void SPlayerRecord::SerializeMembers(Tw::ISerializer* serializer) { PlayerRecordTable().Serialize(serializer, this); }

// --- construction ---------------------------------------------------------------------

CPlayerManager::CPlayerManager() : m_RegionEntityLists(CreateRegionEntityLists()) {
    // The pass test is a single global slot, so the manager constructed last receives the calls.
    // The context pointer lets the test and the destructor tell which manager registered.
    EPath::SetPlayerSectorPassTest(&CPlayerManager::IsPassableForPlayer, this);
}

CPlayerManager::~CPlayerManager() {
    m_ExplorationUpdate.reset();
    // Removal goes through RemovePlayer rather than leaving it to the members, so that the
    // PlayerRemoved hook still runs for each player while the manager is usable.
    for (int32_t player = 1; player <= kMaxPlayer; ++player) RemovePlayer(player);
    // Clears the slot only if it still names this manager; a manager created later keeps its own
    // registration.
    if (EPath::GetPlayerSectorPassTestContext() == this) EPath::SetPlayerSectorPassTest(nullptr, nullptr);
}

// Ability and Morale stay as they were. AddPlayer sets the ability's PlayerID again, and the
// morale lasts until the next turn asks the script for it.
void CPlayerManager::ClearRecord(SPlayerRecord& record) {
    record.PlayerInGame = false;
    record.PlayerStatus.reset();
    record.ExplorationHandler.reset();
    record.EntityVectorMap.reset();
}

// --- queries --------------------------------------------------------------------------

bool CPlayerManager::DoesPlayerExist(int32_t player) const {
    return IsPlayerNumber(player) && m_Records[static_cast<size_t>(player)].PlayerInGame;
}

// Unlike the lookups below, this also answers for player 0 and for players not in the game; check
// PlayerInGame before using the pointers. Numbers outside the table get one shared empty record.
const SPlayerRecord& CPlayerManager::GetPlayerEntry(int32_t player) const {
    static const SPlayerRecord s_NoRecord;
    return player >= 0 && player <= kMaxPlayer ? m_Records[static_cast<size_t>(player)] : s_NoRecord;
}

SPlayerRecord* CPlayerManager::GetPlayerEntryForWriting(int32_t player) {
    return player >= 0 && player <= kMaxPlayer ? &m_Records[static_cast<size_t>(player)] : nullptr;
}

CPlayerStatus* CPlayerManager::GetPlayerStatus(int32_t player) const {
    return DoesPlayerExist(player) ? m_Records[static_cast<size_t>(player)].PlayerStatus.get() : nullptr;
}

CPlayerExplorationHandler* CPlayerManager::GetExplorationHandler(int32_t player) const {
    return DoesPlayerExist(player) ? m_Records[static_cast<size_t>(player)].ExplorationHandler.get() : nullptr;
}

bool CPlayerManager::HasExploredSquare(int32_t player, int32_t column, int32_t row) const {
    const CPlayerExplorationHandler* handler = GetExplorationHandler(player);
    return handler != nullptr && handler->GetFoWState(column, row) != 0;
}

CEntityVectorMap* CPlayerManager::GetEntityVectorMap(int32_t player) const {
    return DoesPlayerExist(player) ? m_Records[static_cast<size_t>(player)].EntityVectorMap.get() : nullptr;
}

// Player 0 stands for entities without a player, and its lists belong to the manager itself. Those
// of the other players live in their status, so a player without a status has none.
IRegionEntityLists* CPlayerManager::GetRegionEntityLists(int32_t player) const {
    if (player == 0) return m_RegionEntityLists.get();
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->GetRegionEntityLists() : nullptr;
}

CMilitaryPresenceGrid* CPlayerManager::GetMilitaryPresenceGrid(int32_t player) {
    if (player == 0) return &m_MilitaryPresenceGrid;
    CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? &status->GetMilitaryPresenceGrid() : nullptr;
}

// Made on first use, so a null pointer after a replacement or a load is no error: the next caller
// gets a fresh update object.
CPlayerExplorationUpdate& CPlayerManager::GetExplorationUpdate() {
    if (m_ExplorationUpdate == nullptr) m_ExplorationUpdate = std::make_unique<CPlayerExplorationUpdate>();
    return *m_ExplorationUpdate;
}

int32_t CPlayerManager::GetExplorationUpdateFirstPlayer() { return GetExplorationUpdate().GetFirstPlayer(); }

int32_t CPlayerManager::GetExplorationUpdateLastPlayer() { return GetExplorationUpdate().GetLastPlayer(); }

void CPlayerManager::ReplaceExplorationUpdate(std::unique_ptr<CPlayerExplorationUpdate> update) {
    m_ExplorationUpdate = std::move(update);
}

// --- changes ----------------------------------------------------------------------------

bool CPlayerManager::AddPlayer(int32_t player) {
    if (!IsPlayerNumber(player) || DoesPlayerExist(player)) return false;
    SPlayerRecord& record = m_Records[static_cast<size_t>(player)];
    record.PlayerInGame = true;
    record.ExplorationHandler = std::make_unique<CPlayerExplorationHandler>(player);
    record.EntityVectorMap = std::make_unique<CEntityVectorMap>();
    record.Ability.PlayerID = player;
    // The hook comes last, when the record already answers lookups. There is no status yet unless
    // the hook creates one.
    if (g_PlayerHooks.PlayerAdded != nullptr) g_PlayerHooks.PlayerAdded(*this, player);
    return true;
}

bool CPlayerManager::RemovePlayer(int32_t player) {
    if (!DoesPlayerExist(player)) return false;
    // The hook runs before anything is released, so it can still read the player's status, index
    // and exploration.
    if (g_PlayerHooks.PlayerRemoved != nullptr) g_PlayerHooks.PlayerRemoved(*this, player);
    DeletePlayerStatus(player);
    ClearRecord(m_Records[static_cast<size_t>(player)]);
    return true;
}

void CPlayerManager::CreatePlayerStatus(int32_t player) {
    if (!DoesPlayerExist(player)) return;
    // The new status is fully constructed before the assignment destroys an old one, so during
    // construction GetPlayerStatus still returns the old status.
    m_Records[static_cast<size_t>(player)].PlayerStatus = std::make_unique<CPlayerStatus>(player, this);
}

void CPlayerManager::DeletePlayerStatus(int32_t player) {
    if (!IsPlayerNumber(player)) return;
    // The status's signal goes with it, and every slot connected to it.
    m_Records[static_cast<size_t>(player)].PlayerStatus.reset();
}

void CPlayerManager::SetShareExplorationWithPlayer(int32_t player, int32_t other, bool share) {
    CPlayerExplorationHandler* handler = GetExplorationHandler(player);
    if (handler == nullptr) return;
    handler->SetShareExplorationWithPlayerFlag(other, share);
    // The flag alone changes nothing already computed, so a full update is requested for the new
    // sharing to be taken into account.
    GetExplorationUpdate().ForceFullUpdate();
}

void CPlayerManager::ActivateUpdateOfExplorationForAllPlayers() { GetExplorationUpdate().SetPlayersToUpdate(1, 8); }

void CPlayerManager::InitVictoryCondition(int32_t index) {
    if (index < 0) return;
    // The script's first argument is one higher than the index: index 0 calls it with 1 and 0.
    const int32_t arguments[] = {index + 1, 0};
    GetPlayerServices().CallGlobalScript("GameCallback_InitVictoryCondition", arguments);
}

void CPlayerManager::ResetEntityGrids() {
    const int32_t side = GetPlayerServices().GetBlockingGridWidth();
    // Starts at 0 to include the manager's own lists and grid. Init sets every count back to 0, so
    // entities already counted must be added again afterwards.
    for (int32_t player = 0; player <= kMaxPlayer; ++player) {
        if (IRegionEntityLists* lists = GetRegionEntityLists(player)) lists->Rebuild(false);
        if (CMilitaryPresenceGrid* grid = GetMilitaryPresenceGrid(player)) grid->Init(side);
    }
}

void CPlayerManager::NotifyWallGatesOfDiplomacy() {
    IPlayerServices& services = GetPlayerServices();
    const std::vector<uint32_t>* gates = services.GetEntityTypesOfCategory(kCategoryCityWallGate);
    if (gates == nullptr || gates->empty()) return;
    // The gates of every player first, so that sending cannot change the lists.
    std::vector<uint32_t> entities;
    for (int32_t player = 1; player <= kMaxPlayer; ++player) {
        if (!DoesPlayerExist(player)) continue;
        CPlayerEntityTypeIterator iterator(*this, player, *gates, nullptr);
        while (iterator.Next()) entities.push_back(iterator.GetCurrent());
    }
    // Sector updates are held back while the gates react to the first event, and switched on again
    // only if they were on before. The second event follows in a loop of its own, so that every
    // gate has handled the change, with updates restored, before the first one re-checks.
    const bool suspended = services.ArePlayerSectorUpdatesEnabled();
    if (suspended) services.SetPlayerSectorUpdatesEnabled(false);
    for (uint32_t entity : entities) services.SendEntityEvent(entity, kEventWallGateDiplomacyChanged);
    if (suspended) services.SetPlayerSectorUpdatesEnabled(true);
    for (uint32_t entity : entities) services.SendEntityEvent(entity, kEventWallGateRecheck);
}

bool CPlayerManager::IsPassableForPlayer(const EPath::ISectorDividingElements* grid, int32_t sectorType,
                                         uint32_t element, int32_t player, void* context) {
    const CPlayerManager* manager = GetPlayerServices().GetPlayerManager();
    // The context is only compared, not dereferenced, before it is known to be the manager
    // currently in service. A call registered by any other manager is answered with impassable.
    if (grid == nullptr || context == nullptr || context != manager) return false;
    const EPath::SSectorDividingElement* dividing = grid->GetSectorDividingElement(element);
    if (dividing == nullptr) return false;
    const int32_t owner = dividing->GetOwner();
    // An element without an owner, or whose owner has left the game, blocks nobody, whatever its
    // flags say.
    if (owner == 0 || !manager->DoesPlayerExist(owner)) return true;
    const CPlayerStatus* status = manager->GetPlayerStatus(owner);
    // This is the owner's view of the moving player, not the reverse. If player 2 owns the element
    // and sees player 3 as Neutral, player 3 passes in sector type 1 unless the closed flag is
    // set, but in types 2 and 3 only with the open flag. An owner without a status counts as 0,
    // which is neither Hostile nor Friendly.
    const int32_t diplomacy = status != nullptr ? status->GetDiplomacyData().GetDiplomacyState(player) : 0;
    switch (sectorType) {
        case 1:
            // The closed flag is tested before ownership, so it stops the owner as well.
            if ((dividing->State & EPath::SSectorDividingElement::kFlagClosedToAll) != 0) return false;
            return owner == player || diplomacy != DiplomacyStateHostile;
        case 2:
        case 3:
            if ((dividing->State & EPath::SSectorDividingElement::kFlagOpenToAll) != 0) return true;
            return owner == player || diplomacy == DiplomacyStateFriendly;
        case 4: return true;
        default: return false;
    }
}

// --- the turn ---------------------------------------------------------------------------

void CPlayerManager::ExecuteTurn() {
    IPlayerServices& services = GetPlayerServices();
    // Entries of players who are absent or were removed during their own step stay null.
    TExplorationHandlerTable handlers{};
    for (int32_t player = 1; player <= kMaxPlayer; ++player) {
        if (!DoesPlayerExist(player)) continue;
        SPlayerRecord& record = m_Records[static_cast<size_t>(player)];
        if (record.PlayerStatus != nullptr) record.PlayerStatus->ExecuteTurn();
        // The status's turn may have run scripts that removed the player.
        if (!record.PlayerInGame) continue;
        record.Morale = static_cast<float>(services.CallGlobalScriptForNumber("GameCallback_GetPlayerMorale", player));
        // The morale callback is a script too and may have removed the player, so the flag is read
        // again before the handler is taken.
        if (!record.PlayerInGame) continue;
        handlers[static_cast<size_t>(player)] = record.ExplorationHandler.get();
    }
    // Runs once after the loop, so it sees the result of every player's status turn.
    GetExplorationUpdate().ExecuteTurn(handlers);
}

// --- the display's view ---------------------------------------------------------------------

int32_t CPlayerManager::GetPlayerColorIndex(int32_t player) const {
    // Without a status the color, logo and pattern are -1, since 0 could be a real index; the
    // knight type uses 0 for none.
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->PlayerColorIndex : -1;
}

int32_t CPlayerManager::GetPlayerLogoIndex(int32_t player) const {
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->PlayerLogoIndex : -1;
}

int32_t CPlayerManager::GetPlayerPatternIndex(int32_t player) const {
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->PlayerPatternIndex : -1;
}

uint32_t CPlayerManager::GetPlayerKnightType(int32_t player) const {
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->KnightType : 0;
}

// --- the entities' side -------------------------------------------------------------------------

void CPlayerManager::AddEntity(CEntity& entity) {
    // Player 0 has no entity index, so its entities are counted in the presence grid only. The
    // owner and type read here must be unchanged when RemoveEntity is called: to change either,
    // remove the entity first and add it again afterwards.
    if (CEntityVectorMap* entities = GetEntityVectorMap(entity.PlayerID)) {
        entities->AddEntity(entity.EntityType, entity.GetID());
    }
    if (CMilitaryPresenceGrid* grid = GetMilitaryPresenceGrid(entity.PlayerID)) grid->AddEntity(entity);
}

void CPlayerManager::RemoveEntity(CEntity& entity) {
    if (CEntityVectorMap* entities = GetEntityVectorMap(entity.PlayerID)) {
        entities->RemoveEntity(entity.EntityType, entity.GetID());
    }
    if (CMilitaryPresenceGrid* grid = GetMilitaryPresenceGrid(entity.PlayerID)) grid->RemoveEntity(entity);
}

void CPlayerManager::MoveEntity(CEntity& entity, int32_t oldColumn, int32_t oldRow) {
    // Only the grid depends on the position; the index is sorted by type and needs no update.
    if (CMilitaryPresenceGrid* grid = GetMilitaryPresenceGrid(entity.PlayerID)) {
        grid->MoveEntity(entity, oldColumn, oldRow);
    }
}

const std::vector<uint32_t>* CPlayerManager::GetEntitiesOfType(int32_t player, uint32_t entityType) const {
    const CEntityVectorMap* entities = GetEntityVectorMap(player);
    return entities != nullptr ? entities->GetEntities(entityType) : nullptr;
}

void CPlayerManager::AddExplorer(int32_t player, CEntity& entity) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->AddExploringEntity(entity.GetID());
}

void CPlayerManager::RemoveExplorer(int32_t player, CEntity& entity) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->RemoveExploringEntity(entity.GetID());
}

int32_t CPlayerManager::GetDiplomacyState(int32_t player, int32_t towards) const {
    // Both players must exist. A view of a player who has since been removed reads as 0 here, even
    // if the status still stores a state for that number.
    const CPlayerStatus* status = DoesPlayerExist(player) ? GetPlayerStatus(player) : nullptr;
    return status != nullptr && DoesPlayerExist(towards) ? status->GetDiplomacyData().GetDiplomacyState(towards) : 0;
}

uint32_t CPlayerManager::GetPrimaryKnightID(int32_t player) const {
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? static_cast<uint32_t>(status->FindPrimaryKnight()) : 0;
}

// --- the game setup's side -----------------------------------------------------------------------

void CPlayerManager::SetPlayerHuman(int32_t player, bool human) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->PlayerIsHumanFlag = human;
}

int32_t CPlayerManager::GetPlayerGameState(int32_t player) const {
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->PlayerGameState : PlayerGameStateNotPlaying;
}

void CPlayerManager::SetPlayerGameState(int32_t player, int32_t state) {
    CPlayerStatus* status = GetPlayerStatus(player);
    // Setting the state already held leaves the recorded turn alone, so it keeps naming the turn
    // of the last real change.
    if (status == nullptr || status->PlayerGameState == state) return;
    status->PlayerGameState = state;
    status->PlayerGameStateChangeGameTurn = static_cast<int32_t>(GetPlayerServices().GetCurrentTurn());
}

int32_t CPlayerManager::GetPlayerSetupSlot(int32_t player) const {
    // Two different defaults: -1 for a player who does not exist, 0 for one who exists but has no
    // status yet.
    if (!DoesPlayerExist(player)) return -1;
    const CPlayerStatus* status = GetPlayerStatus(player);
    return status != nullptr ? status->GetGameSetupSlot() : 0;
}

void CPlayerManager::SetPlayerSetupSlot(int32_t player, int32_t slot) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->SetGameSetupSlot(slot);
}

void CPlayerManager::SetPlayerName(int32_t player, const Tw::CWStr& name) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->PlayerName = name;
}

void CPlayerManager::SetPlayerTeam(int32_t player, int32_t team) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->TeamId = team;
}

void CPlayerManager::SetPlayerColors(int32_t player, int32_t color, int32_t logo, int32_t pattern) {
    CPlayerStatus* status = GetPlayerStatus(player);
    if (status == nullptr) return;
    status->PlayerColorIndex = color;
    status->PlayerLogoIndex = logo;
    status->PlayerPatternIndex = pattern;
}

void CPlayerManager::DeletePlayerEntities(int32_t player) {
    const CEntityVectorMap* entities = GetEntityVectorMap(player);
    if (entities == nullptr) return;
    // Deleting changes the lists: the identifiers are taken first.
    std::vector<uint32_t> ids;
    for (uint32_t type : entities->GetTypes()) {
        const std::vector<uint32_t>* list = entities->GetEntities(type);
        ids.insert(ids.end(), list->begin(), list->end());
    }
    IPlayerServices& services = GetPlayerServices();
    for (uint32_t id : ids) services.DeleteEntity(id);
}

void CPlayerManager::SetDiplomacyState(int32_t player, int32_t other, int32_t state) {
    if (CPlayerStatus* status = GetPlayerStatus(player)) status->GetDiplomacyData().SetDiplomacyState(other, state);
}

// --- saved form ----------------------------------------------------------------------------------

void CPlayerManager::Serialize(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) {
        // Every record is written, in the game or not, because a record's position is what gives
        // the player number on reading.
        serializer->BeginOfCollection("Players", kRecordCount, 0);
        for (SPlayerRecord& record : m_Records) {
            serializer->BeginOfBlock("Player", 1, 1, 0);
            record.SerializeMembers(serializer);
            if (record.PlayerInGame) {
                serializer->WriteObject(record.ExplorationHandler.get(), "ExplorationHandler", 0);
                serializer->WriteObject(record.PlayerStatus.get(), "GameStatus", 0);
            }
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        // Optional because the update object is made on demand and may not exist yet.
        serializer->WriteObject(m_ExplorationUpdate.get(), "ExplorationUpdate", Tw::SerializationFlagOptional);
        return;
    }

    // Everything is read aside first; the manager changes only once the
    // whole block was read and checked.
    const uint32_t count = serializer->BeginOfCollection("Players", kRecordCount, 0);
    // Checked before the loop, since the count from the stream indexes the fixed array below.
    if (count > kRecordCount) {
        Tw::ThrowFormattedError("%u player records, at most %u are allowed", count, kRecordCount);
    }
    std::array<SPlayerRecord, kRecordCount> read;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t player = static_cast<int32_t>(i);
        SPlayerRecord& record = read[i];
        serializer->BeginOfBlock("Player", 1, 1, 0);
        record.SerializeMembers(serializer);
        if (record.PlayerInGame) {
            if (player == 0) Tw::ThrowFormattedError("Player 0 cannot be in the game");
            // The position in the collection decides the player; the numbers stored inside the
            // ability, exploration, status and diplomacy data must all agree with it. A missing
            // exploration or status object is accepted and simply stays null.
            if (record.Ability.PlayerID != player) {
                Tw::ThrowFormattedError("The record of player %d holds the ability of player %d", player,
                                        record.Ability.PlayerID);
            }
            record.ExplorationHandler = ReadObjectOfClass<CPlayerExplorationHandler>(serializer, "ExplorationHandler", 0);
            record.PlayerStatus = ReadObjectOfClass<CPlayerStatus>(serializer, "GameStatus", 0);
            if (record.ExplorationHandler != nullptr && record.ExplorationHandler->PlayerID != player) {
                Tw::ThrowFormattedError("The record of player %d holds the exploration of player %d", player,
                                        record.ExplorationHandler->PlayerID);
            }
            if (record.PlayerStatus != nullptr && (record.PlayerStatus->PlayerID != player ||
                                                   record.PlayerStatus->GetDiplomacyData().PlayerID != player)) {
                Tw::ThrowFormattedError("The record of player %d holds the status of player %d", player,
                                        record.PlayerStatus->PlayerID);
            }
        }
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    std::unique_ptr<CPlayerExplorationUpdate> update =
        ReadObjectOfClass<CPlayerExplorationUpdate>(serializer, "ExplorationUpdate", Tw::SerializationFlagOptional);

    for (uint32_t i = 0; i < count; ++i) {
        SPlayerRecord& record = m_Records[i];
        // The move releases the previous status, exploration handler and entity index of this
        // number. The player hooks are not called for players replaced or added this way.
        record = std::move(read[i]);
        // The entities enter their index again as they are loaded.
        if (record.PlayerInGame) record.EntityVectorMap = std::make_unique<CEntityVectorMap>();
        // A status read from the stream was not built through CreatePlayerStatus, so it is given
        // its manager here.
        if (record.PlayerStatus != nullptr) record.PlayerStatus->SetManager(this);
    }
    // A block without the optional object leaves this null, dropping the old update;
    // GetExplorationUpdate then makes a new one.
    m_ExplorationUpdate = std::move(update);
}

// --- the player entity-type iterator ---------------------------------------------------------------

CPlayerEntityTypeIterator::CPlayerEntityTypeIterator(const CPlayerManager& manager, int32_t player,
                                                     std::vector<uint32_t> types, const IEntityPredicate* predicate)
    : m_Entities(manager.GetEntityVectorMap(player)), m_Types(std::move(types)), m_Predicate(predicate) {}

// Type 0 means every type the player has. That list of types is taken now, so types the player
// gains during the walk are not visited.
CPlayerEntityTypeIterator::CPlayerEntityTypeIterator(const CPlayerManager& manager, int32_t player, uint32_t type,
                                                     const IEntityPredicate* predicate)
    : m_Entities(manager.GetEntityVectorMap(player)), m_Predicate(predicate) {
    if (type != 0) {
        m_Types.push_back(type);
    } else if (m_Entities != nullptr) {
        m_Types = m_Entities->GetTypes();
    }
}

bool CPlayerEntityTypeIterator::Accepts(uint32_t entityId) const {
    // Without a predicate the identifiers are passed on without looking up the entity; with one,
    // an identifier that no longer resolves is skipped.
    if (m_Predicate == nullptr) return true;
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = entities != nullptr ? entities->LookupEntityByID(entityId) : nullptr;
    return entity != nullptr && m_Predicate->Test(entity);
}

// Resumes behind the last match. With lists {7, 9} and {12} the calls yield 7, 9, 12 and then
// false. The list is fetched anew on each call but the position is a plain index, so removing an
// entry at or before it makes the walk skip one; collect the identifiers first if entities may go.
// The player's index must outlive the iterator.
bool CPlayerEntityTypeIterator::Next() {
    if (m_Entities == nullptr) return false;
    // The first call must test position 0, so stepping forward begins with the second.
    if (m_Started) {
        ++m_Position;
    } else {
        m_Started = true;
    }
    while (m_TypeIndex < m_Types.size()) {
        const std::vector<uint32_t>* list = m_Entities->GetEntities(m_Types[m_TypeIndex]);
        while (list != nullptr && m_Position < list->size()) {
            const uint32_t id = (*list)[m_Position];
            if (Accepts(id)) {
                m_Current = id;
                return true;
            }
            ++m_Position;
        }
        ++m_TypeIndex;
        m_Position = 0;
    }
    // The type index stays at the end, so further calls keep returning false.
    m_Current = 0;
    return false;
}

}  // namespace EGL
