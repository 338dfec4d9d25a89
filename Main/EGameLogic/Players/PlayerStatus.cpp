// The player status: construction, its saved form, the turn, the game
// state, reputation, prestige, the knight and the workers.

#include "EGameLogic/Players/PlayerStatus.h"

#include <algorithm>

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/TradeManager.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// Both gaps are counted in logic turns, but the two updates compare them differently, so
// reputation is asked for every eleventh turn and prestige every tenth.
constexpr int32_t kTurnsBetweenReputationUpdates = 10;
constexpr int32_t kTurnsBetweenPrestigeUpdates = 10;

// Built once, on first use, and shared by all statuses: the entries hold member offsets, not
// addresses, so Serialize has to pass the object along.
Tw::CMemberTable& PlayerStatusTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CPlayerStatus;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindWStr, "PlayerName", TW_MEMBER_OFFSET(T, PlayerName),
                                 Tw::kStrMemberSize, 0, 0, nullptr);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, TeamId), "TeamId", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, DurationOfWeatherChange), "DurationOfWeatherChange", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerGameState), "PlayerGameState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerGameStateChangeGameTurn),
                                "PlayerGameStateChangeGameTurn", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, PlayerIsHumanFlag), "PlayerIsHumanFlag", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerColorIndex), "PlayerColorIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerLogoIndex), "PlayerLogoIndex", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerPatternIndex), "PlayerPatternIndex", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, Workers), "Workers", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, BuildingWithDeceasedWorkers),
                                 "BuildingWithDeceasedWorkers", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, CityWorkers), "CityWorkers", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, CityStatus), "CityStatus", 0);
        Tw::InitMemberDescMemberObject<CPlayerTributeHandler>(b.Next(), TW_MEMBER_OFFSET(T, Tributes), "Tributes", 0);
        Tw::InitMemberDescMemberObject<CPlayerQuestHandler>(b.Next(), TW_MEMBER_OFFSET(T, Quests), "Quests", 0);
        Tw::InitMemberDescMemberObject<CGameStatistics>(b.Next(), TW_MEMBER_OFFSET(T, Statistics), "Statistics", 0);
        Tw::InitMemberDescMemberObject<CPlayerDiplomacyData>(b.Next(), TW_MEMBER_OFFSET(T, DiplomacyData),
                                                             "DiplomacyData", 0);
        Tw::InitMemberDescMemberObject<CTechnologyStateMgr>(b.Next(), TW_MEMBER_OFFSET(T, TechnologyStates),
                                                            "TechnologyStates", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, DisableReservationPriorities),
                               "DisableReservationPriorities", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, TargetCityReputation), "TargetCityReputation", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, CityReputation), "CityReputation", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, BaseCityReputation), "BaseCityReputation", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, CityReputationBuffs), "CityReputationBuffs", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, LastCityReputationUpdateTurn),
                                "LastCityReputationUpdateTurn", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, TaxLevel), "TaxLevel", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, TaxesEvaluationTurn), "TaxesEvaluationTurn", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, BuildingsToTax), "BuildingsToTax", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, TaxEstimationSuspended), "TaxEstimationSuspended", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, PrestigePoints), "PrestigePoints", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, LastPrestigePointsUpdateTurn),
                                "LastPrestigePointsUpdateTurn", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, KnightTitle), "KnightTitle", 0);
        // Described as an ID under the entity types key, whereas PrimaryKnightID below is kept as
        // a plain integer.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, KnightType), CPlayerStatus::kEntityTypesKey,
                                   "KnightType", Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PrimaryKnightID), "PrimaryKnightID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, DirtyBuildings), "DirtyBuildings", 0);
    });
    return table;
}

}  // namespace

// --- construction -------------------------------------------------------------------

void CPlayerStatus::Construct(int32_t player) {
    // The part common to both constructors. The player number is copied into every sub-object that
    // keeps its own, so it must not be changed later in PlayerID alone.
    const CLogicProperties& rules = GetPlayerServices().GetLogicProperties();
    PlayerID = player;
    Tributes.PlayerID = player;
    Quests.PlayerID = player;
    Statistics = CGameStatistics(player);
    TechnologyStates.Init(player);
    DisableReservationPriorities = rules.GetDisableReservationPriorities();
    // Starting from the player number spreads the script calls over different turns: player 1
    // first asks on turn 12, player 8 on turn 19, and as each then repeats every 11 turns, no two
    // of the eight ever meet.
    LastCityReputationUpdateTurn = player;
    TaxLevel = rules.GetDefaultTaxLevel();
    TaxesEvaluationTurn = player;
    m_RegionEntityLists = CreateRegionEntityLists();
}

// Gives a status of player 0 without upgrade manager, trade manager or player manager. Serialize
// supplies the first two when reading; the last has to come through SetManager.
CPlayerStatus::CPlayerStatus() { Construct(0); }

// The full form for a player in the game. Construct runs first, so the basic state is in place
// before the managers are made and diplomacy is set up with the player manager.
CPlayerStatus::CPlayerStatus(int32_t player, CPlayerManager* manager) {
    Construct(player);
    const CLogicProperties& rules = GetPlayerServices().GetLogicProperties();
    m_BuildingUpgradeManager = std::make_unique<CBuildingUpgradeManager>(player, rules);
    m_TradeManager = std::make_unique<CTradeManager>(player, rules);
    DiplomacyData.InitDiplomacy(player, manager);
}

CPlayerStatus::~CPlayerStatus() = default;

// The pointer goes straight on to the diplomacy data; a status made by the default constructor has
// not been given one before this call.
void CPlayerStatus::SetManager(CPlayerManager* manager) { DiplomacyData.SetManager(manager); }

// --- saved form ---------------------------------------------------------------------------

void CPlayerStatus::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Reading and writing take the parts in the same order: member table, upgrade manager, trade
    // manager, economy records, buffs, striking workers. A part added or moved on one side only
    // would make saved games unreadable.
    PlayerStatusTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        // The objects read replace the managers held so far, which are destroyed, so pointers to
        // the old ones must not be kept across a load.
        m_BuildingUpgradeManager =
            ReadObjectOfClass<CBuildingUpgradeManager>(serializer, "BuildingUpgradeManager", 0);
        m_TradeManager = ReadObjectOfClass<CTradeManager>(serializer, "TradeManager", 0);
    } else {
        serializer->WriteObject(m_BuildingUpgradeManager.get(), "BuildingUpgradeManager", 0);
        serializer->WriteObject(m_TradeManager.get(), "TradeManager", 0);
    }
    SerializeEconomyRecords(serializer);
    SerializeBuffs(serializer);
    SerializeStrikingWorkers(serializer);
}

// --- the turn ---------------------------------------------------------------------------------

void CPlayerStatus::ExecuteTurn() {
    // The turn number is fetched once and passed on, so every timed step below judges the same
    // turn.
    const int32_t turn = static_cast<int32_t>(GetPlayerServices().GetCurrentTurn());
    Statistics.GatherTimeLines();
    // On the first turn the knight is looked up and stored before its type is taken;
    // UpdateKnightType then finds the stored ID alive and needs no second search through the
    // heroes.
    if (turn == 1) {
        if (const int32_t knight = FindPrimaryKnight(); knight != 0) SetPrimaryKnightID(knight);
        UpdateKnightType();
    }
    CountStrikingWorkersAtMarketplace(turn);
    UpdateCityReputation(turn);
    UpdateTaxEstimates(turn);
    UpdatePrestigePoints(turn);
    UpdateBuffs();
}

// --- game state -------------------------------------------------------------------------------

bool CPlayerStatus::SetPlayerGameState(int32_t state) {
    IPlayerServices& services = GetPlayerServices();
    const int32_t from = PlayerGameState;
    // Leaving after the game is decided counts as success but changes nothing: the result and the
    // turn it was reached on stay as they are.
    if (state == PlayerGameStateLeft && (from == PlayerGameStateWon || from == PlayerGameStateLost)) return true;
    // The state only moves forward: not playing to playing, and playing to won, lost or left.
    // Anything else answers false, including setting the current state again or turning a loss
    // into a win.
    const bool accepted = (state == PlayerGameStatePlaying && from == PlayerGameStateNotPlaying) ||
                          ((state == PlayerGameStateWon || state == PlayerGameStateLost ||
                            state == PlayerGameStateLeft) &&
                           from == PlayerGameStatePlaying);
    if (!accepted) return false;
    PlayerGameState = state;
    PlayerGameStateChangeGameTurn = static_cast<int32_t>(services.GetCurrentTurn());
    // Only a decided game is announced; starting to play and leaving change the state silently.
    if (state == PlayerGameStateWon || state == PlayerGameStateLost) {
        const int32_t arguments[] = {PlayerID, state};
        services.QueueScriptCall("GameCallback_Feedback_PlayerStateChanged", arguments);
    }
    return true;
}

// --- reputation and prestige -------------------------------------------------------------------------

void CPlayerStatus::UpdateCityReputation(int32_t turn) {
    IPlayerServices& services = GetPlayerServices();
    // The comparison is strict, so after an update on turn 14 the next comes on turn 25, not 24.
    // The sum is formed in 64 bits so that it cannot overflow.
    if (int64_t{turn} > int64_t{LastCityReputationUpdateTurn} + kTurnsBetweenReputationUpdates) {
        LastCityReputationUpdateTurn = turn;
        BaseCityReputation = static_cast<float>(services.CallGlobalScriptForNumber("GameCallback_GetCityReputation",
                                                                                   PlayerID));
        // Only the target is limited to 0 to 1; the base keeps the script's raw answer. A base of
        // 0.9 with buffs of 0.3 gives 1.0. Buffs changed between two updates count from the next
        // one.
        TargetCityReputation = std::clamp(CityReputationBuffs + BaseCityReputation, 0.0f, 1.0f);
    }
    // Exact comparison of floats works here because the steps below assign the target itself on
    // arrival instead of a sum that merely comes close.
    if (CityReputation == TargetCityReputation) return;
    // One turn gets a tenth of the rate per second. This part runs every turn, so the reputation
    // glides towards a target that changes only at the updates above.
    const float step = services.GetLogicProperties().GetCityReputationAdjustPerSecond() / 10.0f;
    if (CityReputation < TargetCityReputation) {
        // The last step is cut short so that it cannot overshoot: with a step of 0.05, a
        // reputation of 0.48 and a target of 0.5, the sum 0.53 is dropped and 0.5 is taken.
        CityReputation = CityReputation + step >= TargetCityReputation ? TargetCityReputation : CityReputation + step;
    } else {
        CityReputation = CityReputation - step <= TargetCityReputation ? TargetCityReputation : CityReputation - step;
    }
}

// Does not compute the points itself; it only decides when the global script is called to do so.
void CPlayerStatus::UpdatePrestigePoints(int32_t turn) {
    // Here the tenth turn already counts: after an update on turn 20, turn 29 returns and turn 30
    // calls the script.
    if (int64_t{turn} < int64_t{LastPrestigePointsUpdateTurn} + kTurnsBetweenPrestigeUpdates) return;
    LastPrestigePointsUpdateTurn = turn;
    const int32_t arguments[] = {PlayerID};
    GetPlayerServices().CallGlobalScript("GameCallback_UpdatePrestigePoints", arguments);
}

void CPlayerStatus::RemovePrestigePoints(uint32_t points) {
    // All or nothing: removing 80 from 50 points leaves 50. The test also keeps the unsigned count
    // from wrapping round, and the caller is not told that nothing was taken.
    if (PrestigePoints >= points) PrestigePoints -= points;
}

// --- the knight ------------------------------------------------------------------------------------

void CPlayerStatus::SetKnightTitle(uint32_t title) {
    IPlayerServices& services = GetPlayerServices();
    // Titles are indices into the rules' list, so the size itself is already out of range. Setting
    // the present title again returns early and calls no script.
    if (title >= services.GetLogicProperties().GetKnightTitles().size() || title == KnightTitle) return;
    const uint32_t old = KnightTitle;
    // Stored before the scripts run, so the function called at once already finds the new title;
    // the old one reaches it only as the third argument.
    KnightTitle = title;
    const int32_t arguments[] = {PlayerID, static_cast<int32_t>(title), static_cast<int32_t>(old)};
    // The global script acts immediately, while the feedback call waits for the end of the turn
    // and runs in the local state.
    services.CallGlobalScript("GameCallback_KnightTitleChanged", arguments);
    services.QueueScriptCall("GameCallback_Feedback_KnightTitleChanged", arguments);
}

void CPlayerStatus::SetPrimaryKnightID(int32_t entityId) {
    // An ID that is not alive is refused and the former knight's ID stays, even if that knight is
    // dead by now; FindPrimaryKnight therefore tests the stored ID again.
    if (entityId == PrimaryKnightID || !GetPlayerServices().IsLiveEntity(static_cast<uint32_t>(entityId))) return;
    PrimaryKnightID = entityId;
}

// Prefers the stored knight while it lives, else searches the player's heroes. The result is not
// stored; ExecuteTurn does that on turn 1 through SetPrimaryKnightID.
int32_t CPlayerStatus::FindPrimaryKnight() const {
    IPlayerServices& services = GetPlayerServices();
    if (PrimaryKnightID != 0 && services.IsLiveEntity(static_cast<uint32_t>(PrimaryKnightID))) return PrimaryKnightID;
    const std::vector<uint32_t>* heroes = services.GetEntityTypesOfCategory(kCategoryHero);
    CPlayerManager* manager = services.GetPlayerManager();
    if (heroes == nullptr || manager == nullptr) return 0;
    CPlayerEntityTypeIterator iterator(*manager, PlayerID, *heroes, nullptr);
    // Only the first hero is looked at, in the order of the category's type list and then of the
    // player's index. If it is not a settler the answer is 0, without trying the next one.
    if (!iterator.Next()) return 0;
    const uint32_t first = iterator.GetCurrent();
    return services.IsSettler(first) ? static_cast<int32_t>(first) : 0;
}

// Without a knight the type falls back to 0, so a stale type does not outlive its knight once this
// has run.
void CPlayerStatus::UpdateKnightType() {
    const int32_t knight = FindPrimaryKnight();
    KnightType = knight != 0 ? GetPlayerServices().GetEntityType(static_cast<uint32_t>(knight)) : 0;
}

// --- workers -------------------------------------------------------------------------------------

void CPlayerStatus::IncreaseNumberOfWorkers() {
    // Raised before the arguments are built, so the script is told the new number: going from 4 to
    // 5 workers reports 5.
    ++Workers;
    const int32_t arguments[] = {PlayerID, static_cast<int32_t>(Workers)};
    GetPlayerServices().QueueScriptCall("GameCallback_Feedback_NumberOfWorkersIncreased", arguments);
}

uint32_t CPlayerStatus::GetMaxNumberOfEmployedWorkers() const {
    IPlayerServices& services = GetPlayerServices();
    const std::vector<uint32_t>& limits = services.GetLogicProperties().GetSettlerLimits();
    if (limits.empty()) return 0;
    const uint32_t cathedral = services.GetCathedralID(PlayerID);
    // Index 0 stands for having no cathedral, hence the plus one: a cathedral at upgrade level 0
    // uses the second limit. Widening before adding keeps the sum from overflowing.
    const int64_t level = cathedral != 0 ? static_cast<int64_t>(services.GetUpgradeLevel(cathedral)) + 1 : 0;
    if (level < 0) return limits.front();
    // Levels beyond the list keep the last limit: with four limits, upgrade level 2 gives index 3,
    // and level 5 gives index 6 and so the last entry too.
    return static_cast<uint64_t>(level) < limits.size() ? limits[static_cast<size_t>(level)] : limits.back();
}

bool CPlayerStatus::IsWorkerLimitReached() const {
    // Both counts take up places, so 28 workers and a deceased count of 2 reach a limit of 30.
    // With no limits in the rules the maximum is 0 and the limit always counts as reached.
    return static_cast<uint64_t>(Workers) + BuildingWithDeceasedWorkers >= GetMaxNumberOfEmployedWorkers();
}

void CPlayerStatus::CreateKnight(int32_t index) {
    // Negative means no choice was made, and no script is called. Other indices count from 0 here
    // but from 1 in the script, so index 0 is passed as 1.
    if (index < 0) return;
    const int32_t arguments[] = {index + 1, PlayerID};
    GetPlayerServices().CallGlobalScript("GameCallback_CreateKnightByTypeOrIndex", arguments);
}

void CPlayerStatus::InitMPResources(int32_t index) {
    if (index < 0) return;
    // As in CreateKnight, the index comes before the player, unlike the other callbacks here,
    // which take the player first.
    const int32_t arguments[] = {index + 1, PlayerID};
    GetPlayerServices().CallGlobalScript("GameCallback_InitMPResources", arguments);
}

// --- explorers -----------------------------------------------------------------------------------

void CPlayerStatus::AddExploringEntity(uint32_t entityId) {
    // The index and the ID list are changed together in one call. Adding to or erasing from the
    // list directly would leave the index out of step with it.
    m_ExplorerIndex.Insert(0, m_ExploringEntities, entityId);
}

void CPlayerStatus::RemoveExploringEntity(uint32_t entityId) {
    m_ExplorerIndex.Erase(0, m_ExploringEntities, entityId);
}

// Makes the class known to the class factory under its class ID.
TW_REGISTER_CLASS(CPlayerStatus, CPlayerStatus::kClassId);

}  // namespace EGL
