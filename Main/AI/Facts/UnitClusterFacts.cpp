/*
 * Groups an AI player's military units by proximity and, for another player, follows those groups
 * from one evaluation to the next as numbered, rated armies. The army side reads the clusters of
 * every other AI player, matches each to an army number by its units' votes, and then rates and
 * flags the armies. The ranked list is rebuilt on each evaluation, while the numbers persist in
 * UnitManager and LastArmyID. Rating and flagging look units up by army number, so tracking has to
 * finish for all clusters before they start.
 */
#include "AI/Facts/UnitClusterFacts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CFactListOfOwnUnitCluster, EAI::CFactListOfOwnUnitCluster::kClassId);
TW_REGISTER_CLASS(EAI::CFactListOfOminousArmies, EAI::CFactListOfOminousArmies::kClassId);

namespace EAI {

namespace {

constexpr uint32_t kClusterFactCode = FS::MakeFactCode("FLUC");

CAIPlayer* AIPlayerOf(int32_t player) {
    IAIHost* host = GetAIHost();
    return host != nullptr ? host->FindAIPlayer(player) : nullptr;
}

// Where the entity is heading: a moving entity's movement target, else
// where it stands.
EGL::C2DVector HeadingOf(const EGL::CEntity& entity) {
    if (const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(&entity)) return moving->TargetPos;
    return entity.Position;
}

// A unit as the clustering sees it.
SUnitCluster ClusterRecordOf(CMilitaryUnitInfo& unit) {
    SUnitCluster record;
    record.EntityID = unit.GetUnitID();
    EGL::CEntity* entity = unit.GetEntity();
    // Without an entity only the id is filled in, and both positions keep their defaults.
    if (entity == nullptr) return record;
    record.Position = entity->Position;
    const uint32_t kind = unit.GetUnitType();
    EGL::CEntity* heading = entity;
    // A melee or ranged unit attached as a guard takes the heading of the entity it guards. If
    // LiveEntity returns null for that entity, the unit's own position becomes the target, not its
    // own movement target.
    if (kind == UNIT_KIND_MELEE || kind == UNIT_KIND_RANGED) {
        const uint32_t guarded = entity->GetAttachedEntityOfType(EGL::ATTACHMENT_LEADER_GUARDTARGET);
        if (guarded != 0) heading = LiveEntity(guarded);
    }
    record.TargetPosition = heading != nullptr ? HeadingOf(*heading) : record.Position;
    return record;
}

// Left squared to spare the root, so a result may only be compared with a squared limit such as
// kLinkDistanceSquared.
float SquaredDistance(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

float FloatFactOf(const CAIPlayer* ai, const char (&code)[5]) {
    // A missing player or fact reads as 0. In RankArmy a fear of 0 then brings every hostile
    // ranking to 0, while a trust of 0 leaves a friendly army at full strength.
    auto* fact = ai != nullptr ? ai->GetFactAs<CFactSimpleNumericFloat>(FS::MakeFactCode(code)) : nullptr;
    return fact != nullptr ? fact->GetValue() : 0.0f;
}

// The territory under a world position (no territory outside the map).
uint32_t TerritoryAt(const EGL::ITerritoryForEntities& land, const EGL::C2DVector& at) {
    constexpr float kSquareSize = 100.0f;
    // Floor, unlike a plain cast, keeps squares left of the origin apart from column 0: X = -50
    // gives -0.5 and so column -1, where truncation would give 0.
    const float column = std::floor(at.X / kSquareSize);
    const float row = std::floor(at.Y / kSquareSize);
    constexpr float kLimit = 1.0e6f;
    // Written as a negated "less than" so that NaN is rejected too. Converting NaN or a float
    // beyond the int32_t range to an integer is undefined, so this has to come before the casts.
    if (!(std::fabs(column) < kLimit) || !(std::fabs(row) < kLimit)) {
        return EGL::ITerritoryForEntities::kNoTerritoryID;
    }
    return land.GetTerritoryAtSquare(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

// A collection of blocks, each read into a fresh element.
template <class T, class Entry>
void SerializeList(Tw::ISerializer* serializer, std::vector<T>& list, const char* name, Entry entry) {
    // The size passed in matters for writing; when reading, the returned count drives the loop and
    // the old contents are dropped.
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(list.size()), 0);
    if (serializer->IsReading()) {
        list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            T element{};
            entry(element);
            list.push_back(std::move(element));
        }
    } else {
        for (T& element : list) entry(element);
    }
    serializer->EndOfCollection();
}

}  // namespace

// --- own unit clusters --------------------------------------------------------------------------

void CFactListOfOwnUnitCluster::Recompute() {
    CAIPlayer* ai = AIPlayerOf(PlayerID);
    if (ai == nullptr) return;
    CMilitaryUnitManager::CUnitList units;
    ai->General.GetForces().GetUnitManager().GetUnits(units, kAllMilitaryKinds, true);
    std::vector<SUnitCluster> remaining;
    remaining.reserve(units.size());
    for (CMilitaryUnitInfo* unit : units) remaining.push_back(ClusterRecordOf(*unit));

    Clusters.clear();
    // Each round grows one cluster from the first remaining unit until no linked unit is left.
    // Links chain: units at X = 0, 4000 and 8000 form one cluster although the ends are 8000
    // apart. Two units exactly 5000 apart are not linked. The seed itself is removed in each
    // round, so the loop ends.
    while (!remaining.empty()) {
        // A copy, because the seed's record is erased from the remaining units while the cluster
        // keeps its position and target.
        SUnitCluster cluster = remaining.front();
        std::deque<int32_t> queue{cluster.EntityID};
        while (!queue.empty()) {
            const int32_t id = queue.front();
            queue.pop_front();
            // An id can be queued several times, once by each neighbour, and every unit also
            // queues itself because its distance to itself is 0.
            if (std::find(cluster.NeighbourIDList.begin(), cluster.NeighbourIDList.end(), id) !=
                cluster.NeighbourIDList.end()) {
                continue;
            }
            const auto popped = std::find_if(remaining.begin(), remaining.end(),
                                             [id](const SUnitCluster& record) { return record.EntityID == id; });
            if (popped == remaining.end()) continue;
            cluster.NeighbourIDList.push_back(id);
            // Neighbours must be gathered before the erase below, which invalidates the iterator
            // to the popped record. Units already in a cluster are gone from the list, so none can
            // join a second one.
            for (const SUnitCluster& other : remaining) {
                if (SquaredDistance(other.Position, popped->Position) < kLinkDistanceSquared) {
                    queue.push_back(other.EntityID);
                }
            }
            remaining.erase(popped);
        }
        Clusters.push_back(std::move(cluster));
    }
}

void CFactListOfOwnUnitCluster::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CFactListOfOwnUnitCluster, FS::CFact>(serializer, this);
    // The same calls read and write, so their order and names are the stored form; changing either
    // affects existing saves.
    SerializeList(serializer, Clusters, "Clusters", [serializer](SUnitCluster& cluster) {
        serializer->BeginOfBlock("Cluster", 1, 1, 0);
        EGL::SerializeC2DVector(serializer, cluster.Position, "Position");
        EGL::SerializeC2DVector(serializer, cluster.TargetPosition, "TargetPosition");
        serializer->SerializeInt32(cluster.EntityID, "EntityID", 0);
        SerializeList(serializer, cluster.NeighbourIDList, "NeighbourIDList",
                      [serializer](int32_t& id) { serializer->SerializeInt32(id, "ID", 0); });
        serializer->EndOfBlock();
    });
}

// --- ominous armies -------------------------------------------------------------------------------

int32_t CFactListOfOminousArmies::TrackArmy(const SUnitCluster& cluster, std::vector<int32_t>& taken) {
    // Known units vote for the army they were last recorded with. New ones are added to
    // UnitManager and vote for "unassigned", so a cluster made up mostly of newcomers gets a fresh
    // number.
    std::map<int32_t, uint32_t> votes;
    for (int32_t id : cluster.NeighbourIDList) {
        if (const CMilitaryUnitInfo* unit = UnitManager.GetUnit(id)) {
            ++votes[unit->GetArmyID()];
        } else {
            UnitManager.AddUnit(id);
            ++votes[kArmyUnassigned];
        }
    }
    int32_t winner = kArmyUnassigned;
    uint32_t winnerVotes = 0;
    for (const auto& [army, count] : votes) {
        // The map runs in ascending order and only a strictly higher count wins, so a tie goes to
        // the smallest army number.
        if (count > winnerVotes) {
            winner = army;
            winnerVotes = count;
        }
    }
    const size_t recorded = UnitManager.GetArmyList(winner).size();
    const bool alreadyTaken = std::find(taken.begin(), taken.end(), winner) != taken.end();
    int32_t army = winner;
    // The old number is kept only if at least half of the army's recorded units are here. With 10
    // recorded, 5 votes keep it (10 < 10 is false) and 4 do not (8 < 10). When an army splits 5
    // and 5, the first cluster keeps the number and the second finds it taken.
    if (winner == kArmyUnassigned || size_t(winnerVotes) * 2 < recorded || alreadyTaken) {
        army = static_cast<int32_t>(++LastArmyID);
    }
    taken.push_back(army);
    // These records are the votes of the next evaluation, and the key by which RankArmy and
    // IsThreatening find the army's units.
    for (int32_t id : cluster.NeighbourIDList) UnitManager.SetArmy(id, army);
    return army;
}

float CFactListOfOminousArmies::RankArmy(const SOminousArmy& army, float fear, float trust) {
    CMilitaryUnitManager::CUnitList units;
    UnitManager.GetUnitsOfArmy(units, army.ArmyID, kRankedKinds, true, false);
    float ranking = 0.0f;
    for (CMilitaryUnitInfo* unit : units) ranking += unit->GetStrength();
    // Applied before the diplomacy factors, so an army without counted strength still reacts to
    // fear and trust. For a strength of 40, a trust of 0.25 gives a friendly army 30 and a fear of
    // 1.2 gives a hostile one 48.
    if (ranking == 0.0f) ranking = kMinimumRanking;
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    const int32_t state = players != nullptr ? players->GetDiplomacyState(PlayerID, army.PlayerID) : 0;
    if (state == EGL::DiplomacyStateFriendly) return ranking * (1.0f - trust);
    if (state == EGL::DiplomacyStateHostile) return ranking * fear;
    return ranking;
}

bool CFactListOfOminousArmies::IsThreatening(const SOminousArmy& army) {
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    if (land == nullptr) return false;
    const uint32_t territory = TerritoryAt(*land, army.Position);
    // Standing on the owner's land is enough, whether or not the army attacks. The army's position
    // is that of its cluster's seed, so other members across the border do not count here.
    if (land->GetTerritoryOwner(territory) == PlayerID) return true;
    if (!GetAITerritoryManager().IsNeighborOfPlayer(PlayerID, static_cast<int32_t>(territory))) return false;
    CMilitaryUnitManager::CUnitList units;
    UnitManager.GetUnitsOfArmy(units, army.ArmyID, kAttackingKinds, true, false);
    for (CMilitaryUnitInfo* unit : units) {
        const EGL::CStationaryFightBehavior* fight = unit->GetFightBehavior();
        const EGL::CEntity* target = fight != nullptr ? LiveEntity(fight->GetCurrentTarget()) : nullptr;
        // From neighbouring land, one unit is enough, but its target must both belong to the owner
        // and stand on the owner's land.
        if (target != nullptr && target->PlayerID == PlayerID &&
            land->GetTerritoryOwner(TerritoryAt(*land, target->Position)) == PlayerID) {
            return true;
        }
    }
    return false;
}

void CFactListOfOminousArmies::Recompute() {
    // Ids are collected first because removing a unit inside the loop would change the container
    // being walked.
    std::vector<int32_t> gone;
    for (const auto& [id, unit] : UnitManager.GetRecords()) {
        if (unit->GetEntity() == nullptr) gone.push_back(id);
    }
    // Dead units must go before tracking, since TrackArmy weighs votes against the recorded size.
    // If 6 of 10 units died, the 4 survivors are now 4 of 4 and keep their number; against 10 they
    // would lose it.
    for (int32_t id : gone) UnitManager.RemoveUnit(id);
    RankedArmyList.clear();

    std::vector<int32_t> taken;
    for (int32_t player = 1; player < CAIPlayerHandler::kSlotCount; ++player) {
        if (player == PlayerID) continue;
        CAIPlayer* other = AIPlayerOf(player);
        auto* clusters = other != nullptr ? other->GetFactAs<CFactListOfOwnUnitCluster>(kClusterFactCode) : nullptr;
        if (clusters == nullptr) continue;
        for (const SUnitCluster& cluster : clusters->GetClusters()) {
            SOminousArmy army;
            army.PlayerID = player;
            army.ArmyID = TrackArmy(cluster, taken);
            army.Position = cluster.Position;
            army.TargetPosition = cluster.TargetPosition;
            RankedArmyList.push_back(army);
        }
    }

    const CAIPlayer* owner = AIPlayerOf(PlayerID);
    const float fear = FloatFactOf(owner, "FEAR");
    const float trust = FloatFactOf(owner, "FTIA");
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    // A separate pass, because a later cluster's TrackArmy call can move units from one army
    // number to another and so change the strengths.
    for (SOminousArmy& army : RankedArmyList) {
        army.Ranking = RankArmy(army, fear, trust);
        if (players != nullptr && players->GetDiplomacyState(PlayerID, army.PlayerID) == EGL::DiplomacyStateHostile) {
            army.Flags &= ~SOminousArmy::FlagThreatening;
            if (IsThreatening(army)) army.Flags |= SOminousArmy::FlagThreatening;
        }
    }
    std::stable_sort(RankedArmyList.begin(), RankedArmyList.end(),
                     [](const SOminousArmy& a, const SOminousArmy& b) { return a.ArmyID < b.ArmyID; });
}

void CFactListOfOminousArmies::GetThreateningArmies(std::vector<SOminousArmy>& out) {
    EnsureValid();
    for (const SOminousArmy& army : RankedArmyList) {
        if ((army.Flags & SOminousArmy::FlagThreatening) != 0) out.push_back(army);
    }
}

void CFactListOfOminousArmies::GetAllArmies(std::vector<SOminousArmy>& out) {
    // Replaces the contents of out, unlike GetThreateningArmies, which appends.
    EnsureValid();
    out = RankedArmyList;
}

void CFactListOfOminousArmies::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CFactListOfOminousArmies, FS::CFact>(serializer, this);
    // Stored so that numbering goes on after loading instead of giving out numbers that recorded
    // units already carry.
    serializer->SerializeUInt32(LastArmyID, "LastArmyID", 0);
    const uint32_t version = serializer->BeginOfBlock("UnitManager", 1, UnitManager.GetSerializationVersion(), 0);
    UnitManager.Serialize(serializer, version);
    serializer->EndOfBlock();
    // Built once, on the first call. Being static, it can be used in the lambda below without a
    // capture.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using A = SOminousArmy;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, ArmyID), "ArmyID", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(A, Ranking), "Ranking", 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(A, Position), "Position", 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(A, TargetPosition),
                                                       "TargetPosition", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(A, Flags), "Flags", 0);
    });
    SerializeList(serializer, RankedArmyList, "RankedArmyList", [serializer](SOminousArmy& army) {
        serializer->BeginOfBlock("Army", 1, 1, 0);
        table.Serialize(serializer, &army);
        serializer->EndOfBlock();
    });
}

}  // namespace EAI
