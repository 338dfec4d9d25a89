/*
 * Works out what each player sees and has seen, from two sources: the visibility of whole
 * territories, which fades over turns, and bit maps of circles drawn around exploring entities.
 * Each turn the update object refreshes the territories of its players and of those they share
 * with, merges the shared ones, and carries on a cycle that collects circles, draws them into a
 * work map and publishes it. The handlers hold the results, and the position queries combine both
 * sources. Territories must be updated before they are merged, and circles collected before they
 * are drawn.
 */
#include "EGameLogic/Players/Exploration.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/StoredCount.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr uint32_t kExplorationOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kExplorationNoTerritory = CPlayerExplorationHandler::kTerritoryIDCount;
// Identifiers read into one of the territory lists at most.
constexpr uint32_t kMaxStoredTerrainIDs = 65536;

// The fade duration, the threshold and the was-seen factor are not in this table, so a state that
// is to be read needs Init first to take them from the rules.
Tw::CMemberTable& VisibilityStateTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CTerritoryVisibilityState;
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, VisibilityFactorWhenStateLastChanged),
                                "VisibilityFactorWhenStateLastChanged", kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, TurnWhenStateLastChanged), "TurnWhenStateLastChanged",
                                kExplorationOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, HasBeenSeen), "HasBeenSeen", kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, State), "State", kExplorationOptional);
    });
    return table;
}

Tw::CMemberTable& VisibilityInfoTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = STerritoryVisibilityInfo;
        Tw::InitMemberDescMemberObject<CTerritoryVisibilityState>(b.Next(), TW_MEMBER_OFFSET(T, EffectiveState),
                                                                  "EffectiveState", kExplorationOptional);
        Tw::InitMemberDescMemberObject<CTerritoryVisibilityState>(b.Next(), TW_MEMBER_OFFSET(T, OwnState),
                                                                  "OwnState", kExplorationOptional);
    });
    return table;
}

Tw::CMemberTable& ExplorationHandlerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CPlayerExplorationHandler;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, ShareExplorationWithPlayersMask),
                                "ShareExplorationWithPlayersMask", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, ExplorationMapSizeX), "ExplorationMapSizeX", kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, ExplorationMapSizeY), "ExplorationMapSizeY", kExplorationOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, UpdateCounter), "UpdateCounter", kExplorationOptional);
    });
    return table;
}

// The drawing position is part of the save; DrawCircles brings stored values that are out of range
// back to a valid start before it uses them.
Tw::CMemberTable& ExplorationUpdateTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CPlayerExplorationUpdate;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, State), "State", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, FirstPlayerToUpdate), "FirstPlayerToUpdate", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, LastPlayerToUpdate), "LastPlayerToUpdate", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, DrawCirclesCurrentPlayerToUpdate),
                                "DrawCirclesCurrentPlayerToUpdate", kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, DrawCirclesCurrentPlayerDrawCircles),
                                "DrawCirclesCurrentPlayerDrawCircles", kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, DrawCirclesCurrentIndex), "DrawCirclesCurrentIndex",
                                kExplorationOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, DrawCirclesTurnCounter), "DrawCirclesTurnCounter",
                                kExplorationOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, DrawCirclesNumCirclesToDrawPerTurn),
                                 "DrawCirclesNumCirclesToDrawPerTurn", kExplorationOptional);
    });
    return table;
}

uint32_t ExplorationTurn() { return GetPlayerServices().GetCurrentTurn(); }

bool ExplorationStatusOn() { return GetPlayerServices().GetExplorationStatus(); }

const CTerritoryManager* ExplorationTerritories() { return GetPlayerServices().GetTerritoryManager(); }

// Calls visit(id) for every territory in the manager's order.
template <class TVisit>
void ForEachExplorationTerritory(const CTerritoryManager* territories, TVisit visit) {
    if (territories == nullptr) return;
    // The walk ends at the first ID that is not below kTerritoryIDCount, so visited IDs can be
    // used as positions in the per-territory bits.
    for (uint32_t id = territories->GetFirstTerritoryID(); id < kExplorationNoTerritory; id = territories->GetNextTerritoryID(id)) {
        visit(id);
    }
}

// A world coordinate's square: the nearest, halves up.
int32_t WorldToExplorationSquare(float world) { return static_cast<int32_t>(std::floor(world * 0.01f + 0.5f)); }

// Reads a collection of territory IDs ("TerrainID").
void SerializeTerrainIDs(Tw::ISerializer* serializer, const char* name, std::vector<uint32_t>& ids) {
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(ids.size()), kExplorationOptional);
    if (serializer->IsReading()) {
        CheckStoredCount(serializer, count, name);
        // The count comes from the save, so it is bounded before the list grows by it.
        if (count > kMaxStoredTerrainIDs) Tw::ThrowFormattedError("Exploration: %u territory IDs in \"%s\"", count, name);
        ids.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeUInt32(id, "TerrainID", 0);
            ids.push_back(id);
        }
    } else {
        for (uint32_t& id : ids) serializer->SerializeUInt32(id, "TerrainID", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace

// --- territory visibility -----------------------------------------------------------------

void CTerritoryVisibilityState::Init(int32_t state) {
    // The rule values are copied first, because GetTargetFactor below needs WasSeenFactor for a
    // state seen before.
    const CLogicProperties& rules = GetPlayerServices().GetLogicProperties();
    FadeDuration = static_cast<float>(rules.GetFoWTransitionDuration());
    VisibilityThreshold = rules.GetFoWVisibilityThreshold();
    WasSeenFactor = rules.GetFoWWasSeenFactor();
    State = state;
    TurnWhenStateLastChanged = 0;
    // Starting at the state's own target means that a new entry shows no fade.
    VisibilityFactorWhenStateLastChanged = GetTargetFactor(state);
    HasBeenSeen = IsSeenState(state);
}

float CTerritoryVisibilityState::GetTargetFactor(int32_t state) const {
    if (state == StateSeenBefore) return WasSeenFactor;
    return state == StateInView ? 1.0f : 0.0f;
}

float CTerritoryVisibilityState::GetVisibilityFactor(uint32_t turn) const {
    // The subtraction is done in 64 bits, so a change turn later than the given turn yields a
    // negative number and not a huge one, and the stored factor is returned.
    const int64_t elapsed = static_cast<int64_t>(turn) - TurnWhenStateLastChanged;
    if (elapsed <= 0) return VisibilityFactorWhenStateLastChanged;
    // No fade duration: the target at once.
    const float part = FadeDuration > 0.0f ? std::min(static_cast<float>(elapsed) / FadeDuration, 1.0f) : 1.0f;
    // A straight line from the stored factor to the target. Going from 0 to 1 with a duration of
    // 10, the factor is 0.4 four turns after the change and stays at 1 from the tenth on.
    return VisibilityFactorWhenStateLastChanged +
           (GetTargetFactor(State) - VisibilityFactorWhenStateLastChanged) * part;
}

void CTerritoryVisibilityState::SetState(int32_t state) {
    // Setting the same state again must not restart the fade, as UpdateTerritory sets the states
    // on each update.
    if (state == State) return;
    const uint32_t turn = ExplorationTurn();
    // The factor is taken before State changes, because the calculation uses the target of the old
    // state. A fade-in broken off at 0.4 thus fades out from 0.4, without a jump.
    VisibilityFactorWhenStateLastChanged = GetVisibilityFactor(turn);
    TurnWhenStateLastChanged = static_cast<int32_t>(turn);
    State = state;
}

// The comparison is strict, so a factor equal to the threshold is not visible. It looks at the
// fading factor and not at the state, so a territory just lost stays visible until it has faded
// down to the threshold.
bool CTerritoryVisibilityState::IsVisible() const { return GetVisibilityFactor(ExplorationTurn()) > VisibilityThreshold; }

void CTerritoryVisibilityState::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    VisibilityStateTable().Serialize(serializer, this);
}

void STerritoryVisibilityInfo::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    VisibilityInfoTable().Serialize(serializer, this);
}

// --- the handler ---------------------------------------------------------------------------

CPlayerExplorationHandler::CPlayerExplorationHandler() { CreateMaps(); }

// Bit n of the mask stands for player n, and the player's own bit starts set: player 3 gets the
// mask 8. The counter starts with the player number from bit 26 up, 0x0C000001 for player 3, so
// different players start from different values.
CPlayerExplorationHandler::CPlayerExplorationHandler(int32_t player)
    : PlayerID(player),
      ShareExplorationWithPlayersMask(player >= 0 && player <= 8 ? 1 << player : 0),
      UpdateCounter((static_cast<uint32_t>(player) << 26) | 1u) {
    GetPlayerServices().GetLandscapeSize(ExplorationMapSizeX, ExplorationMapSizeY);
    ExplorationMapSizeX = std::clamp(ExplorationMapSizeX, 0, kMaxMapSide);
    ExplorationMapSizeY = std::clamp(ExplorationMapSizeY, 0, kMaxMapSide);
    // The sizes must be final here, since CreateMaps gives them to all three maps; PublishWorkMap
    // swaps and merges these maps and relies on equal sizes.
    CreateMaps();
    m_Circles[0].reserve(128);
    m_Circles[1].reserve(128);
}

void CPlayerExplorationHandler::CreateMaps() {
    for (std::unique_ptr<C2DArray1Bit>* map : {&m_MapWork, &m_MapCurrent, &m_MapSeen}) {
        *map = std::make_unique<C2DArray1Bit>();
        (*map)->SetSize(ExplorationMapSizeX, ExplorationMapSizeY);
    }
}

void CPlayerExplorationHandler::SetShareExplorationWithPlayerFlag(int32_t other, bool share) {
    // The player's own bit cannot be changed here, so it keeps the setting of the constructor or
    // the save.
    if (other < 1 || other > 8 || other == PlayerID) return;
    if (share) {
        ShareExplorationWithPlayersMask |= 1 << other;
    } else {
        ShareExplorationWithPlayersMask &= ~(1 << other);
    }
}

bool CPlayerExplorationHandler::SharesExplorationWithPlayer(int32_t other) const {
    // The range test comes before the shift, which would be undefined for a negative player
    // number.
    return other >= 0 && other <= 8 && (ShareExplorationWithPlayersMask & (1 << other)) != 0;
}

void CPlayerExplorationHandler::ClearVisibleTerritories() {
    // Only the present view is dropped; the territory entries, with what has been seen so far,
    // stay.
    m_TerritoriesInView.reset();
    m_VisibleTerrainIDs.clear();
}

void CPlayerExplorationHandler::UpdateTerritoryVisibility() {
    ClearVisibleTerritories();
    const CTerritoryManager* territories = ExplorationTerritories();
    if (ExplorationStatusOn()) {
        ForEachExplorationTerritory(territories, [&](uint32_t id) {
            if (!territories->HasPlayerPresence(id, PlayerID)) return;
            m_TerritoriesInView.set(id);
            m_VisibleTerrainIDs.push_back(id);
        });
    } else {
        m_TerritoriesInView.set();
        const bool onlyOne = territories != nullptr && territories->GetNumberOfTerritories() == 1;
        ForEachExplorationTerritory(territories, [&](uint32_t id) {
            // With exploration off, territory 0 is left out of the list unless it is the only one.
            // Its bit is set in either case, since all bits were set above.
            if (id != 0 || onlyOne) m_VisibleTerrainIDs.push_back(id);
        });
    }
    if (!m_TerritoryVisibilityInfos.empty()) {
        ForEachExplorationTerritory(territories, [&](uint32_t id) {
            // The entries may come from a load and need not reach every ID, so an ID past their
            // end is skipped.
            if (id < m_TerritoryVisibilityInfos.size()) UpdateTerritory(id, m_TerritoriesInView.test(id));
        });
        return;
    }
    // The first update makes the entries.
    ++m_TerritoryChanges;
    ForEachExplorationTerritory(territories, [&](uint32_t id) {
        STerritoryVisibilityInfo info;
        // New entries get their state directly and not through UpdateTerritory, so a territory in
        // view from the start makes no script call.
        info.Init(m_TerritoriesInView.test(id) ? CTerritoryVisibilityState::StateInView
                                               : CTerritoryVisibilityState::StateUnseen);
        // The vector is indexed by territory ID, so it grows to hold the highest ID met.
        if (id >= m_TerritoryVisibilityInfos.size()) m_TerritoryVisibilityInfos.resize(id + 1, info);
        m_TerritoryVisibilityInfos[id] = info;
    });
}

void CPlayerExplorationHandler::UpdateTerritory(uint32_t territory, bool inView) {
    STerritoryVisibilityInfo& info = m_TerritoryVisibilityInfos[territory];
    const int32_t oldState = info.EffectiveState.State;
    const bool oldSeen = info.EffectiveState.HasBeenSeen;
    // OwnState follows just the player's own view. EffectiveState is set from the same view here,
    // and MergeTerritoryVisibility may then replace it with that of another player.
    if (inView) {
        info.OwnState.SetState(CTerritoryVisibilityState::StateInView);
        info.EffectiveState.SetState(CTerritoryVisibilityState::StateInView);
    } else {
        info.OwnState.SetState(info.OwnState.HasBeenSeen ? CTerritoryVisibilityState::StateSeenBefore
                                                         : CTerritoryVisibilityState::StateUnseen);
        info.EffectiveState.SetState(info.EffectiveState.HasBeenSeen ? CTerritoryVisibilityState::StateSeenBefore
                                                                     : CTerritoryVisibilityState::StateUnseen);
    }
    // HasBeenSeen waits until the fade has passed the threshold. An unseen territory that comes
    // into view and is lost before that falls back to unseen and does not count as seen before.
    if (!info.EffectiveState.HasBeenSeen && ExplorationStatusOn() &&
        CTerritoryVisibilityState::IsSeenState(info.EffectiveState.State) && info.EffectiveState.IsVisible()) {
        info.EffectiveState.HasBeenSeen = true;
        if (CTerritoryVisibilityState::IsSeenState(info.OwnState.State)) info.OwnState.HasBeenSeen = true;
    }
    // This count feeds GetChangeStamp. The progress of a fade does not raise it by itself, only a
    // new state or a newly set HasBeenSeen.
    if (info.EffectiveState.State != oldState || info.EffectiveState.HasBeenSeen != oldSeen) ++m_TerritoryChanges;
    // The script is called on the change into view, not on each turn the territory stays there.
    if (info.EffectiveState.State == CTerritoryVisibilityState::StateInView &&
        oldState != CTerritoryVisibilityState::StateInView) {
        const int32_t arguments[] = {PlayerID, static_cast<int32_t>(territory)};
        GetPlayerServices().CallGlobalScript("GameCallback_TerritoryVisible", arguments);
    }
}

void CPlayerExplorationHandler::MergeTerritoryVisibility(const CPlayerExplorationHandler& other) {
    const uint32_t turn = ExplorationTurn();
    ForEachExplorationTerritory(ExplorationTerritories(), [&](uint32_t id) {
        if (id >= m_TerritoryVisibilityInfos.size() || id >= other.m_TerritoryVisibilityInfos.size()) return;
        // Only the other player's own view is read, never what that player got from a third one,
        // so shared views are not passed on and the order in which viewers are merged does not
        // matter.
        const CTerritoryVisibilityState& theirs = other.m_TerritoryVisibilityInfos[id].OwnState;
        CTerritoryVisibilityState& mine = m_TerritoryVisibilityInfos[id].EffectiveState;
        // The more visible side wins, and a tie keeps the present state: 0.7 replaces 0.3. State,
        // turn and factor are copied together, because the fade is calculated from all three and
        // would jump if they came from different players.
        if (theirs.GetVisibilityFactor(turn) <= mine.GetVisibilityFactor(turn)) return;
        mine.State = theirs.State;
        mine.TurnWhenStateLastChanged = theirs.TurnWhenStateLastChanged;
        mine.VisibilityFactorWhenStateLastChanged = theirs.VisibilityFactorWhenStateLastChanged;
        mine.HasBeenSeen = theirs.HasBeenSeen;
        ++m_TerritoryChanges;
    });
}

void CPlayerExplorationHandler::ResetCircleList() {
    // The two lists change places: the one filled last becomes the previous list, and the other is
    // emptied for new circles. The index described the old previous list, so it no longer holds.
    m_CurrentList = 1 - m_CurrentList;
    m_Circles[m_CurrentList].clear();
    m_PreviousIndexed = false;
}

void CPlayerExplorationHandler::CollectCircles() {
    // Cleared ahead of the early returns, so that with exploration off, or for a player without an
    // entity map or status, no old circles remain.
    m_Circles[m_CurrentList].clear();
    if (!ExplorationStatusOn()) return;
    IPlayerServices& services = GetPlayerServices();
    const CPlayerManager* players = services.GetPlayerManager();
    if (players == nullptr || players->GetEntityVectorMap(PlayerID) == nullptr) return;
    const CPlayerStatus* status = players->GetPlayerStatus(PlayerID);
    if (status == nullptr) return;
    for (uint32_t entity : status->GetExploringEntities()) {
        C2DVector position;
        float range = 0.0f;
        // Written as "not greater than 0" so that a NaN range is refused as well.
        if (!services.GetExplorer(entity, position, range) || !(range > 0.0f)) continue;
        // A circle around a square of the map covers all of it from a radius
        // of twice the largest side on.
        const int32_t radius = static_cast<int32_t>(std::min(range, 2.0f * kMaxMapSide));
        // The cast drops the fraction, so a range of 0.7 becomes radius 0 and is skipped.
        if (radius <= 0) continue;
        // The position is in world units, 100 to a square, and is rounded to the nearest square:
        // 140 gives 1 and 160 gives 2. The range is not converted, since it already counts
        // squares.
        AddCircle(WorldToExplorationSquare(position.X), WorldToExplorationSquare(position.Y), radius);
    }
}

namespace {

std::tuple<int32_t, int32_t, int32_t> CircleKey(const SExplorationCircle& circle) {
    return {circle.CenterV, circle.CenterW, circle.Radius};
}

}  // namespace

void CPlayerExplorationHandler::IndexPreviousCircles() {
    // What gets sorted is the places in the previous list and not the circles, so equal circles
    // stand side by side in the index while the list keeps its order.
    const std::vector<SExplorationCircle>& earlier = m_Circles[1 - m_CurrentList];
    m_PreviousOrder.resize(earlier.size());
    std::iota(m_PreviousOrder.begin(), m_PreviousOrder.end(), 0u);
    std::sort(m_PreviousOrder.begin(), m_PreviousOrder.end(), [&earlier](uint32_t a, uint32_t b) {
        const auto keyA = CircleKey(earlier[a]);
        const auto keyB = CircleKey(earlier[b]);
        // Equal circles are ordered by their place, so the earliest is marked first and the result
        // does not depend on how the sort treats ties.
        return keyA != keyB ? keyA < keyB : a < b;
    });
    m_PreviousNext.resize(m_PreviousOrder.size());
    // The entry at the start of a run of equal circles is the cursor of that run: the position in
    // the sorted order to try next. AddCircle does not use the other entries.
    std::iota(m_PreviousNext.begin(), m_PreviousNext.end(), 0u);
    m_PreviousIndexed = true;
}

void CPlayerExplorationHandler::AddCircle(int32_t column, int32_t row, int32_t radius) {
    m_Circles[m_CurrentList].push_back(SExplorationCircle{column, row, radius, false});
    // The first circle of the previous list like this one and not marked
    // yet is marked.
    std::vector<SExplorationCircle>& earlier = m_Circles[1 - m_CurrentList];
    if (earlier.empty()) return;
    // The index is made when the first circle after a swap needs it, and made again if the list
    // size no longer matches.
    if (!m_PreviousIndexed || m_PreviousOrder.size() != earlier.size()) IndexPreviousCircles();
    const std::tuple<int32_t, int32_t, int32_t> key{column, row, radius};
    const auto run = std::lower_bound(m_PreviousOrder.begin(), m_PreviousOrder.end(), key,
                                      [&earlier](uint32_t place, const auto& k) { return CircleKey(earlier[place]) < k; });
    if (run == m_PreviousOrder.end() || CircleKey(earlier[*run]) != key) return;
    // The cursor moves past circles already tried, so many equal circles do not scan the run again
    // each time. With the previous circles B, A, A, where A sorts before B, the order is 1, 2, 0:
    // a first A marks place 1, a second marks place 2, and a third meets B and marks nothing.
    uint32_t& next = m_PreviousNext[static_cast<size_t>(run - m_PreviousOrder.begin())];
    while (next < m_PreviousOrder.size() && CircleKey(earlier[m_PreviousOrder[next]]) == key) {
        SExplorationCircle& candidate = earlier[m_PreviousOrder[next++]];
        if (!candidate.Duplicated) {
            candidate.Duplicated = true;
            return;
        }
    }
}

uint32_t CPlayerExplorationHandler::DrawCircleRange(const std::vector<SExplorationCircle>& circles, uint32_t first,
                                                    uint32_t budget) {
    const size_t size = circles.size();
    // This test must precede the unsigned subtraction, which would wrap for a start past the end.
    if (first >= size) return 0;
    // With 10 circles, a start at 8 and a budget of 5, two are drawn. DrawCircles adds the result
    // to its index and takes it off its budget.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(size - first, budget));
    for (uint32_t i = first; i < first + count; ++i) {
        m_MapWork->FillCircle(circles[i].CenterV, circles[i].CenterW, circles[i].Radius);
    }
    return count;
}

void CPlayerExplorationHandler::PublishWorkMap() {
    // The swap makes the finished map current without a copy. The clear must follow it, as it then
    // empties the old current map for the next drawing, and so must the merge, which adds the
    // newly published squares to those seen.
    std::swap(m_MapWork, m_MapCurrent);
    m_MapWork->Clear();
    m_MapSeen->MergeFrom(*m_MapCurrent);  // nothing for maps of other sizes
    ++UpdateCounter;
}

// --- queries ----------------------------------------------------------------------------------

uint32_t CPlayerExplorationHandler::TerritoryAt(int32_t column, int32_t row) const {
    const CTerritoryManager* territories = ExplorationTerritories();
    return territories != nullptr ? territories->GetTerritoryIDAt(column, row) : 0;
}

// The pointer goes into the vector, so it is good only until the entries grow or are loaded anew.
const STerritoryVisibilityInfo* CPlayerExplorationHandler::FindInfo(uint32_t territory) const {
    return territory < m_TerritoryVisibilityInfos.size() ? &m_TerritoryVisibilityInfos[territory] : nullptr;
}

bool CPlayerExplorationHandler::IsPositionVisible(int32_t column, int32_t row) const {
    // Before the first update there are no entries, and nothing is visible even with exploration
    // off.
    if (m_TerritoryVisibilityInfos.empty() || !IsInsideMaps(column, row)) return false;
    if (!ExplorationStatusOn()) return true;
    const uint32_t territory = TerritoryAt(column, row);
    const STerritoryVisibilityInfo* info = FindInfo(territory);
    if (info != nullptr && info->EffectiveState.IsVisible()) return true;
    // Squares of territory 0 do not use the circle map; only the visibility of the territory
    // itself can show them.
    if (territory == 0) return false;
    return m_MapCurrent->Get(column, row) != 0;
}

int32_t CPlayerExplorationHandler::GetFoWState(int32_t column, int32_t row) const {
    // The result is 2 for visible now, 1 for seen before and 0 for neither, tested from the
    // strongest down. It is 2 in just the cases where IsPositionVisible is true, so a change to
    // one needs the same change to the other.
    if (m_TerritoryVisibilityInfos.empty() || !IsInsideMaps(column, row)) return 0;
    if (!ExplorationStatusOn()) return 2;
    const uint32_t territory = TerritoryAt(column, row);
    const STerritoryVisibilityInfo* info = FindInfo(territory);
    if (info != nullptr && info->EffectiveState.IsVisible()) return 2;
    if (territory != 0 && m_MapCurrent->Get(column, row) != 0) return 2;
    if (info != nullptr && info->EffectiveState.HasBeenSeen) return 1;
    if (territory == 0) return 0;
    return m_MapSeen->Get(column, row) != 0 ? 1 : 0;
}

uint32_t CPlayerExplorationHandler::GetChangeStamp() const {
    // Unsigned addition wraps, so the last term flips the top bit: switching exploration on or off
    // changes the stamp even when neither counter has moved.
    return UpdateCounter + m_TerritoryChanges + (ExplorationStatusOn() ? 0u : 0x80000000u);
}

int32_t CPlayerExplorationHandler::GetFoWStateIgnoringStatus(int32_t column, int32_t row) const {
    if (m_TerritoryVisibilityInfos.empty() || !IsInsideMaps(column, row)) return 0;
    const STerritoryVisibilityInfo* info = FindInfo(TerritoryAt(column, row));
    if (info != nullptr && info->EffectiveState.IsVisible()) return 2;
    // Here the circle maps count for territory 0 too, unlike in GetFoWState.
    if (m_MapCurrent->Get(column, row) != 0) return 2;
    if (info != nullptr && info->EffectiveState.HasBeenSeen) return 1;
    return m_MapSeen->Get(column, row) != 0 ? 1 : 0;
}

float CPlayerExplorationHandler::GetTerritoryVisibilityFactor(uint32_t territory) const {
    const STerritoryVisibilityInfo* info = FindInfo(territory);
    return info != nullptr ? info->EffectiveState.GetVisibilityFactor(ExplorationTurn()) : 0.0f;
}

// --- saved form -------------------------------------------------------------------------------

void CPlayerExplorationHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table comes first because the sizes it reads are the fallback below when there is no
    // landscape.
    ExplorationHandlerTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    if (reading) {
        // The maps cover the landscape; without one, the stored sizes within
        // bounds.
        int32_t sizeX = 0;
        int32_t sizeY = 0;
        GetPlayerServices().GetLandscapeSize(sizeX, sizeY);
        if (sizeX <= 0 || sizeY <= 0) {
            sizeX = ExplorationMapSizeX;
            sizeY = ExplorationMapSizeY;
        }
        ExplorationMapSizeX = std::clamp(sizeX, 0, kMaxMapSide);
        ExplorationMapSizeY = std::clamp(sizeY, 0, kMaxMapSide);
        for (auto [map, name] : {std::pair{&m_MapWork, "ExplorationMapWork"},
                                 std::pair{&m_MapCurrent, "ExplorationMapCurrent"},
                                 std::pair{&m_MapSeen, "ExplorationMapSeen"}}) {
            // A map is read even if it turns out not to fit. One that is missing or has another
            // size is replaced by an empty map, so that all three end up with the size of the
            // handler.
            std::unique_ptr<C2DArray1Bit> read = ReadObjectOfClass<C2DArray1Bit>(serializer, name, kExplorationOptional);
            if (read == nullptr || read->GetSizeX() != ExplorationMapSizeX ||
                read->GetSizeY() != ExplorationMapSizeY) {
                read = std::make_unique<C2DArray1Bit>();
                read->SetSize(ExplorationMapSizeX, ExplorationMapSizeY);
            }
            *map = std::move(read);
        }
    } else {
        serializer->WriteObject(m_MapWork.get(), "ExplorationMapWork", 0);
        serializer->WriteObject(m_MapCurrent.get(), "ExplorationMapCurrent", 0);
        serializer->WriteObject(m_MapSeen.get(), "ExplorationMapSeen", 0);
    }
    SerializeTerrainIDs(serializer, "VisibleTerrainIDs", m_VisibleTerrainIDs);
    SerializeTerrainIDs(serializer, "VisibleTerrainIDsOld", m_VisibleTerrainIDsOld);

    const uint32_t count = serializer->BeginOfCollection(
        "TerritoryVisibilityInfos", static_cast<uint32_t>(m_TerritoryVisibilityInfos.size()), kExplorationOptional);
    if (reading) {
        if (count > kTerritoryIDCount) {
            Tw::ThrowFormattedError("Exploration: %u territory entries, more than %u", count, kTerritoryIDCount);
        }
        m_TerritoryVisibilityInfos.clear();
        ++m_TerritoryChanges;  // a load may give back the counter it had
        for (uint32_t i = 0; i < count; ++i) {
            STerritoryVisibilityInfo info;
            // Init supplies the rule values that are not saved, and an unseen state for members
            // the save leaves out; the table then overwrites what is stored.
            info.Init(CTerritoryVisibilityState::StateUnseen);
            serializer->BeginOfBlock("TerritoryVisibility", 1, 1, 0);
            VisibilityInfoTable().Serialize(serializer, &info);
            serializer->EndOfBlock();
            m_TerritoryVisibilityInfos.push_back(info);
        }
    } else {
        for (STerritoryVisibilityInfo& info : m_TerritoryVisibilityInfos) {
            serializer->BeginOfBlock("TerritoryVisibility", 1, 1, 0);
            VisibilityInfoTable().Serialize(serializer, &info);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
    if (reading) {
        // The in-view bits and the circles are not saved. The bits are made again from the visible
        // IDs just read, and both circle lists start empty with no index.
        RebuildTerritoriesInView();
        m_Circles[0].clear();
        m_Circles[1].clear();
        m_PreviousIndexed = false;
    }
}

void CPlayerExplorationHandler::RebuildTerritoriesInView() {
    m_TerritoriesInView.reset();
    for (uint32_t id : m_VisibleTerrainIDs) {
        // The IDs may come from a save, so one past the end of the bits is skipped.
        if (id < kTerritoryIDCount) m_TerritoriesInView.set(id);
    }
}

// --- the update ---------------------------------------------------------------------------------

void CPlayerExplorationUpdate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ExplorationUpdateTable().Serialize(serializer, this);
}

void CPlayerExplorationUpdate::SetPlayersToUpdate(int32_t first, int32_t last) {
    FirstPlayerToUpdate = first;
    LastPlayerToUpdate = last;
    // State 0 makes the next ExecuteTurn collect, draw and publish for the new range within one
    // turn.
    State = 0;
}

template <class TVisit>
void CPlayerExplorationUpdate::ForEachInRange(const TExplorationHandlerTable& handlers, TVisit visit) const {
    // Players outside 1 to 8 have no handler.
    const int32_t first = std::max(FirstPlayerToUpdate, 1);
    // A range of 0 to 20 visits players 1 to 8, and one whose first player lies above its last
    // visits nobody.
    const int32_t last = std::min(LastPlayerToUpdate, 8);
    for (int32_t player = first; player <= last; ++player) {
        if (CPlayerExplorationHandler* handler = handlers[static_cast<size_t>(player)]) visit(*handler);
    }
}

int32_t CPlayerExplorationUpdate::UpdateTerritoryStates(const TExplorationHandlerTable& handlers) {
    // Gathers the players whose view someone in the range needs, even if they lie outside it. For
    // the range 1 to 1, with player 1 also sharing with 3, the mask is 2 + 8 = 10: players 1 and 3
    // are updated, and the others lose their lists of visible territories. The mask is returned
    // for CollectAllCircles.
    int32_t bits = 0;
    ForEachInRange(handlers, [&](CPlayerExplorationHandler& handler) { bits |= handler.ShareExplorationWithPlayersMask; });
    for (int32_t player = 1; player <= 8; ++player) {
        CPlayerExplorationHandler* handler = handlers[static_cast<size_t>(player)];
        if (handler == nullptr) continue;
        if ((bits & (1 << player)) != 0) {
            handler->UpdateTerritoryVisibility();
        } else {
            handler->ClearVisibleTerritories();
        }
    }
    return bits;
}

void CPlayerExplorationUpdate::MergeTerritoryStates(const TExplorationHandlerTable& handlers) {
    // This must run after UpdateTerritoryStates has finished all handlers, since a viewer may
    // share with a player of a higher number whose own state has to be of this turn.
    ForEachInRange(handlers, [&](CPlayerExplorationHandler& viewer) {
        for (int32_t player = 1; player <= 8; ++player) {
            const CPlayerExplorationHandler* source = handlers[static_cast<size_t>(player)];
            if (source != nullptr && viewer.SharesExplorationWithPlayer(player)) {
                viewer.MergeTerritoryVisibility(*source);
            }
        }
    });
}

void CPlayerExplorationUpdate::CollectAllCircles(const TExplorationHandlerTable& handlers, int32_t bits) {
    for (int32_t player = 1; player <= 8; ++player) {
        CPlayerExplorationHandler* handler = handlers[static_cast<size_t>(player)];
        if (handler == nullptr) continue;
        // The mask is that of this turn's territory update, so circles are collected just for
        // players through whom someone in the range sees. The others get an empty list and keep no
        // circles from an earlier round.
        if ((bits & (1 << player)) != 0) {
            handler->CollectCircles();
        } else {
            handler->EmptyCurrentCircleList();
        }
    }
}

void CPlayerExplorationUpdate::ResetCircleDrawing() {
    DrawCirclesCurrentPlayerToUpdate = FirstPlayerToUpdate;
    DrawCirclesCurrentPlayerDrawCircles = 1;
    DrawCirclesCurrentIndex = 0;
    DrawCirclesTurnCounter = 0;
    // The largest budget there is, in effect no limit, so one call of DrawCircles gets through all
    // the lists.
    DrawCirclesNumCirclesToDrawPerTurn = 0xFFFFFFFFu;
}

bool CPlayerExplorationUpdate::DrawCircles(const TExplorationHandlerTable& handlers) {
    uint32_t budget = DrawCirclesNumCirclesToDrawPerTurn;
    // A stored position outside the players starts at the first one.
    if (DrawCirclesCurrentPlayerToUpdate < 1) DrawCirclesCurrentPlayerToUpdate = 1;
    if (DrawCirclesCurrentPlayerDrawCircles < 1 || DrawCirclesCurrentPlayerDrawCircles > 8) {
        DrawCirclesCurrentPlayerDrawCircles = 1;
    }
    if (DrawCirclesCurrentIndex < 0) DrawCirclesCurrentIndex = 0;
    const int32_t last = std::min(LastPlayerToUpdate, 8);
    // Walks the viewers, for each viewer the sources 1 to 8, and for each source its circles from
    // the current index on. The position is kept in members, so a call that uses up its budget is
    // continued by the next one.
    while (DrawCirclesCurrentPlayerToUpdate <= last) {
        CPlayerExplorationHandler* viewer = handlers[static_cast<size_t>(DrawCirclesCurrentPlayerToUpdate)];
        const int32_t source = DrawCirclesCurrentPlayerDrawCircles;
        const CPlayerExplorationHandler* drawn = handlers[static_cast<size_t>(source)];
        if (viewer != nullptr && drawn != nullptr && viewer->SharesExplorationWithPlayer(source)) {
            const uint32_t count = viewer->DrawCircleRange(drawn->GetCurrentCircles(),
                                                           static_cast<uint32_t>(DrawCirclesCurrentIndex), budget);
            DrawCirclesCurrentIndex += static_cast<int32_t>(count);
            // With a budget of 10 and lists of 6 and 7 circles, the first call draws 6 and 4 and
            // stops at index 4; the next draws the remaining 3. A list that ends exactly with the
            // budget stops here too, and the next call draws 0 from it and moves on.
            if (count >= budget) return false;
            budget -= count;
        }
        DrawCirclesCurrentIndex = 0;
        if (++DrawCirclesCurrentPlayerDrawCircles > 8) {
            ++DrawCirclesCurrentPlayerToUpdate;
            DrawCirclesCurrentPlayerDrawCircles = 1;
        }
    }
    return true;
}

void CPlayerExplorationUpdate::CountDrawingTurn() {
    // A stored counter past the drawing turns stays there.
    if (DrawCirclesTurnCounter < kDrawingTurns) ++DrawCirclesTurnCounter;
}

void CPlayerExplorationUpdate::ExecuteTurn(const TExplorationHandlerTable& handlers) {
    // Territories are refreshed on every turn, whatever state the circles are in. The mask is kept
    // because state 2 collects circles by it.
    int32_t bits = UpdateTerritoryStates(handlers);
    MergeTerritoryStates(handlers);
    switch (State) {
        case 0:
            // Where the pass above has just made a handler's territory entries, this second one
            // takes them through UpdateTerritory.
            bits = UpdateTerritoryStates(handlers);
            MergeTerritoryStates(handlers);
            // State 0 does the whole cycle in one turn, so a new update object or a new range has
            // a published map at once.
            ForEachInRange(handlers, [](CPlayerExplorationHandler& handler) { handler.ResetCircleList(); });
            CollectAllCircles(handlers, bits);
            ResetCircleDrawing();
            DrawCircles(handlers);
            ForEachInRange(handlers, [](CPlayerExplorationHandler& handler) { handler.PublishWorkMap(); });
            State = 1;
            break;
        case 1:
            // States 1 to 6 spread the same work over several turns: swap the lists, collect,
            // draw, wait, publish, and back to 1.
            ForEachInRange(handlers, [](CPlayerExplorationHandler& handler) { handler.ResetCircleList(); });
            State = 2;
            break;
        case 2:
            CollectAllCircles(handlers, bits);
            State = 3;
            break;
        // State 3 just sets the drawing back to its start and then draws in the same turn. While
        // DrawCircles returns false the state stays 4, and the next turn draws on.
        case 3:
        case 4:
            if (State == 3) {
                ResetCircleDrawing();
                State = 4;
            }
            CountDrawingTurn();
            // Drawing that ends early waits in state 5, so maps are published at an even pace. If
            // kDrawingTurns were 3, a cycle would take 6 turns: one each for states 1 and 2, three
            // for drawing and waiting, and one for state 6. Slower drawing makes it longer.
            if (DrawCircles(handlers)) State = DrawCirclesTurnCounter < kDrawingTurns ? 5 : 6;
            break;
        case 5:
            CountDrawingTurn();
            if (DrawCirclesTurnCounter >= kDrawingTurns) State = 6;
            break;
        case 6:
            // The work map is complete only now; until this point the queries go on using the map
            // published last.
            ForEachInRange(handlers, [](CPlayerExplorationHandler& handler) { handler.PublishWorkMap(); });
            State = 1;
            break;
        // A state outside 0 to 6, which a save could hold, leads to a full update on the next
        // turn.
        default: State = 0; break;
    }
}

TW_REGISTER_CLASS(CPlayerExplorationHandler, CPlayerExplorationHandler::kClassId);
TW_REGISTER_CLASS(CPlayerExplorationUpdate, CPlayerExplorationUpdate::kClassId);

}  // namespace EGL
