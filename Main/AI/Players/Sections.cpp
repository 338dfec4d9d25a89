/*
 * Drives an AI player's sections, each of which owns a pool of tasks created by class name and run
 * only while the player is active. The Director also keeps a first-in, first-out queue of
 * territory claims: Claim checks a request and appends it, and PopNextClaim checks the territory
 * again before handing it out. The General keeps the armies in order around its task run and moves
 * loose units into them, reporting a shortage through the decision factor DFTL. Saving and loading
 * go through the same Serialize methods, so the order of their calls is the saved layout.
 */
#include "AI/Players/Sections.h"

#include <algorithm>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/ClaimableTerritories.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Goals/AIHost.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

namespace {

constexpr const char* kThreatAnalysisTask = "CTaskThreatAnalysis";
constexpr int32_t kThreatLevelWithoutAnalysis = 6;
constexpr int32_t kThreatLevelTooFewUnits = 8;
constexpr const char* kClaimFailedCallback = "GameCallback_AIOnClaimFailed";

// Null when the player has no such fact. IsClaimable then refuses, while PopNextClaim empties its
// queue without a result.
CFactListOfClaimableTerritories* ClaimableTerritoriesOf(const CAIPlayer& player) {
    return player.GetFactAs<CFactListOfClaimableTerritories>(FS::MakeFactCode("CTER"));
}

int32_t PlayerNumberOf(const CAIPlayer& player) { return static_cast<int32_t>(player.ControllerID); }

}  // namespace

void SClaimData::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built on the first call and shared by all claims, which works because it holds member
    // offsets and gets the object through this.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = SClaimData;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TerritoryID), "TerritoryID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, Flags), "Flags", 0);
        Tw::InitMemberDescMemberObject<EGL::C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, OutpostPosition),
                                                       "OutpostPosition", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, OutpostOrientation), "OutpostOrientation", 0);
    });
    table.Serialize(serializer, this);
}

void CSection::ExecuteTurn(CAIPlayer& player, int32_t turn) {
    if (player.IsActive()) m_Tasks.RunTasks(turn);
}

// The tasks go first, so OnReset runs with an empty pool.
void CSection::Reset() {
    m_Tasks.Clear();
    OnReset();
}

void CSection::SerializeTasks(Tw::ISerializer* serializer) {
    // The pool gets the version of its own block, not that of the section around it.
    const uint32_t version = serializer->BeginOfBlock("Tasks", 1, 1, 0);
    m_Tasks.Serialize(serializer, version);
    serializer->EndOfBlock();
}

void CSection::AddTasksByName(int32_t player, std::initializer_list<const char*> names) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    for (const char* name : names) {
        const uint32_t classId = factory->GetClassIDByName(name);
        // An unknown name or a class that is not a task is skipped silently; until the release
        // below, this pointer deletes the rejected object.
        std::unique_ptr<Tw::IObject> object(classId != 0 ? factory->CreateObject(classId) : nullptr);
        auto* task = dynamic_cast<TS::CTask*>(object.get());
        if (task == nullptr) continue;
        object.release();
        std::unique_ptr<TS::CTask> owned(task);
        // Set before the task moves into the pool, because owned is empty afterwards.
        owned->PlayerID = player;
        m_Tasks.AddTask(std::move(owned));
    }
}

void CCEO::CreateTasks(int32_t player) {
    AddTasksByName(player, {"EAI::CTaskRepairSpecialStructures", "EAI::CTaskRebuildMisc", "EAI::CTaskDefend",
                            "EAI::CTaskProcessBuildPhases", "EAI::CTaskBuyTroups", "EAI::CTaskAttackFSM"});
}

void CDirector::CreateTasks(int32_t player) { AddTasksByName(player, {"EAI::CTaskClaim"}); }

void CGeneral::CreateTasks(int32_t player) {
    AddTasksByName(player, {"EAI::CTaskThreatAnalysis", "EAI::CTaskIdleTroops"});
}

void CCEO::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeTasks(serializer); }

bool CDirector::IsClaimable(const CAIPlayer& player, int32_t& territory) const {
    CFactListOfClaimableTerritories* claimable = ClaimableTerritoriesOf(player);
    if (claimable == nullptr) return false;
    // Territory 0 means no particular one: the first claimable number is written back, so a
    // request with 0 may continue as, say, territory 12.
    if (territory == 0) return claimable->GetFirstClaimable(territory, true);
    return claimable->HasClaimable(territory);
}

// The claim is both input and output. Its territory may be filled in even when a later test fails,
// so Claim's failure callback can report 12 for a request made with 0.
bool CDirector::CanClaim(const CAIPlayer& player, SClaimData& claim) const {
    if (!IsClaimable(player, claim.TerritoryID)) return false;
    const EGL::CGameLogic* logic = EGL::GetGameLogic();
    const uint32_t outpost = GetClimateZoneOutpostType();
    if (logic == nullptr || outpost == 0) return false;
    // Copies, so that a refusal for lack of means leaves the claim's position and orientation as
    // they were.
    EGL::C2DVector position = claim.OutpostPosition;
    float orientation = claim.OutpostOrientation;
    const CTerritory* node = GetAITerritoryManager().GetTerritory(claim.TerritoryID);
    const bool placed = node != nullptr && node->GetOutpostPlacement(PlayerNumberOf(player), position, orientation);
    // The land's price is that of the territory the outpost claims, so the
    // costs are those of the outpost where it is going to stand.
    if (!logic->CanAffordEntityType(outpost, PlayerNumberOf(player), position, 0)) return false;
    if (placed) {
        claim.OutpostPosition = position;
        claim.OutpostOrientation = orientation;
    }
    return true;
}

bool CDirector::Claim(const CAIPlayer& player, SClaimData& claim) {
    if (!CanClaim(player, claim)) {
        CallScriptIfDefined(kClaimFailedCallback, PlayerNumberOf(player), claim.TerritoryID);
        return false;
    }
    m_Claims.push_back(claim);
    return true;
}

// Drops claims from the front until one is still claimable: with 4, 9 and 12 queued and only 12
// claimable, 4 and 9 are lost and 12 is returned. Costs are not checked again, and out stays
// untouched on false.
bool CDirector::PopNextClaim(const CAIPlayer& player, SClaimData& out) {
    CFactListOfClaimableTerritories* claimable = ClaimableTerritoriesOf(player);
    while (!m_Claims.empty()) {
        const SClaimData next = m_Claims.front();
        m_Claims.pop_front();
        // Territory 0 would ask for any reachable territory, which no queued
        // claim means.
        if (claimable != nullptr && next.TerritoryID != 0 && claimable->HasClaimable(next.TerritoryID)) {
            out = next;
            return true;
        }
    }
    return false;
}

void CDirector::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeTasks(serializer);
    // When reading, the returned count sets how many claims follow; when writing, it is the
    // queue's size that is passed in.
    const uint32_t count = serializer->BeginOfCollection("ClaimDataFiFo", static_cast<uint32_t>(m_Claims.size()), 0);
    const auto entry = [serializer](SClaimData& claim) {
        const uint32_t version = serializer->BeginOfBlock("ClaimData", 1, SClaimData::kSerializationVersion, 0);
        claim.Serialize(serializer, version);
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        // Loading replaces the queue, and appending each claim keeps the saved order.
        m_Claims.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SClaimData claim;
            entry(claim);
            m_Claims.push_back(claim);
        }
    } else {
        for (SClaimData& claim : m_Claims) entry(claim);
    }
    serializer->EndOfCollection();
}

void CGeneral::ExecuteTurn(CAIPlayer& player, int32_t turn) {
    // Comes before the tasks, so they can already use the new units; like the unit update at the
    // end, it also runs for an inactive player.
    m_Forces.RegisterSpawnedUnits();
    if (player.IsActive()) {
        if (!m_Tasks.HasTask(kThreatAnalysisTask)) {
            if (auto* threat = player.GetFactAs<CFactDecisionFactor>(FS::MakeFactCode("DFTL"))) {
                threat->SetValue(kThreatLevelWithoutAnalysis);
                threat->Invalidate();
            }
        }
        // Frees armies that are reserved or touched but not in use, then clears the touched mark
        // on each. As this precedes the tasks, a mark they set lasts until the next active run.
        // Armies below kFirstFreeArmy are left alone.
        for (int32_t army = kFirstFreeArmy; army < kArmyCount; ++army) {
            CArmyData* data = m_Forces.GetArmyData(army);
            const bool inUse = (data->Flags & CArmyData::kFlagInUse) != 0;
            if (!inUse && (data->Flags & (CArmyData::kFlagReserved | CArmyData::kFlagTouched)) != 0) {
                m_Forces.DisbandArmy(army);
            }
            data->Flags &= ~CArmyData::kFlagTouched;
        }
        m_Tasks.RunTasks(turn);
    }
    m_Forces.GetUnitManager().Update(turn);
}

// All or nothing. With 10 candidates, a reserve of 3, minimum 4 and maximum 5, 7 are free and 5
// move; with a reserve of 8 only 2 are free, so none move and DFTL becomes 8.
bool CGeneral::AddUnitsToArmy(CAIPlayer& player, int32_t army, uint32_t kind, int32_t minimum, int32_t maximum,
                              int32_t keep, bool reserves) {
    CArmyData* data = m_Forces.GetArmyData(army);
    if (data == nullptr) return false;
    CMilitaryUnitManager& units = m_Forces.GetUnitManager();
    CMilitaryUnitManager::CUnitList candidates;
    // Unassigned units are listed first and taken from the front, so the defending army gives up
    // units only when these run out.
    units.GetUnitsOfArmy(candidates, kArmyUnassigned, kind, false, false);
    units.GetUnitsOfArmy(candidates, kArmyDefend, kind, false, true);
    int32_t reserve = 0;
    // Compares for equality, so a mask that combines both kinds holds back no reserve.
    if (reserves && (kind == UNIT_KIND_MELEE || kind == UNIT_KIND_RANGED)) {
        const char* code = kind == UNIT_KIND_MELEE ? "FMDS" : "FMDB";
        if (auto* fact = player.GetFactAs<IIntValueGetter>(FS::MakeFactCode(code[0], code[1], code[2], code[3])))
            reserve = fact->GetValue();
    }
    // Signed, because the reserve can exceed the candidates and make this negative.
    const int64_t free = static_cast<int64_t>(candidates.size()) - reserve;
    const int64_t count = std::min<int64_t>(free, maximum);
    if (count < minimum) {
        if (auto* threat = player.GetFactAs<CFactDecisionFactor>(FS::MakeFactCode("DFTL"))) {
            threat->SetValue(kThreatLevelTooFewUnits);
            threat->Invalidate();
        }
        return false;
    }
    for (int64_t i = 0; i < count; ++i) units.SetArmy(candidates[static_cast<size_t>(i)]->GetUnitID(), army);
    if (keep > 0) data->AddToMinimum(kind, static_cast<uint32_t>(keep));
    return true;
}

void CGeneral::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    SerializeTasks(serializer);
    m_Forces.Serialize(serializer, version);
}

bool CGeneral::FindUnitTargets(const EGL::C2DVector& centre, float factor, uint32_t primaryTarget, CTargetList& list,
                               uint32_t preferred, uint32_t other) {
    // The qualifier selects the free function; the bare name would find this member instead.
    return EAI::FindUnitTargets(m_Forces.GetPlayerID(), m_Capabilities, centre, factor, primaryTarget, list, preferred,
                                other);
}

bool CGeneral::FindBuildingTargets(CTargetList& list, const EGL::C2DVector& centre, float radius, uint32_t unitType,
                                   uint32_t accessMask, uint32_t primaryTarget, uint32_t preferred, uint32_t other) {
    return EAI::FindBuildingTargets(m_Forces.GetPlayerID(), m_Capabilities, list, centre, radius, unitType, accessMask,
                                    primaryTarget, preferred, other);
}

}  // namespace EAI
