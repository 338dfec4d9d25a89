/*
 * Works out which unowned territories an AI player could claim and how attractive each one is.
 * Recompute asks RankTerritory about every territory node and stores those that rank above 0 by
 * rank. The queries bring the list up to date first and then walk it in its stored order. Whether
 * the player's knight can get to a territory is not part of the stored list; IsReachable
 * calculates it anew at each call, from where the knight stands at that moment.
 */
#include "AI/Facts/ClaimableTerritories.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/Core/Core.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CFactListOfClaimableTerritories, EAI::CFactListOfClaimableTerritories::kClassId);

namespace EAI {

namespace {

// The player sector kind and unit size of the walk from home to a claim.
constexpr int32_t kClaimSectorType = 3;
// Used both for the walk distance from home and for the knight's path. The sector kind above
// serves only the former, since the knight's path takes the knight's own sector type.
constexpr int32_t kClaimUnitSize = 1;

// What the goods found in a territory add to its rank.
struct SGoodWeight {
    const char* Good;
    float Weight;
};
// All five together add 0.875, which with the fixed 0.1 in RankTerritory leaves 0.025 for nearness
// before the rank is capped at 1.
constexpr SGoodWeight kGoodWeights[] = {
    {"G_Stone", 0.25f}, {"G_Iron", 0.3f}, {"G_Wood", 0.025f}, {"G_RawFish", 0.1f}, {"G_Herb", 0.2f},
};

// Returns 0 when the goods table is absent, and RankTerritory skips a good whose ID is 0.
uint32_t ClaimGoodByName(const char* name) {
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    return goods != nullptr ? goods->GetIDByName(name) : 0;
}

// World units per map square.
constexpr float kSquareSize = 100.0f;

// Written as a negated comparison so that a distance that is not a number counts as unreachable
// too.
bool IsUnreachable(float distance) { return !(distance < EGL::CDistanceCompare::kUnreachable); }

// The home of the player's AI (the zero vector without one).
EGL::C2DVector HomeOf(int32_t player) {
    // The cast gives null when no AI is set or it is of another class, and the null tests below
    // then lead to the zero vector.
    auto* core = dynamic_cast<CCore*>(EGL::GetEntityServices().AI);
    const CAIPlayer* ai = core != nullptr ? core->GetPlayerHandler().GetAIPlayer(player, false) : nullptr;
    return ai != nullptr ? ai->GetHomePosition() : EGL::C2DVector(0.0f, 0.0f);
}

}  // namespace

// Each early return gives 0, which keeps the territory off the list. Otherwise goods, nearness and
// a fixed share add up: iron and wood at a walk of 2000 give 0.3 + 0.025 + 0.05 + 0.1 = 0.475.
float CFactListOfClaimableTerritories::RankTerritory(const CTerritory& territory) const {
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    if (land == nullptr || land->GetTerritoryOwner(territory.TerritoryID) != 0) return 0.0f;
    EGL::C2DVector claim;
    float orientation = 0.0f;
    if (!territory.GetOutpostPlacement(PlayerID, claim, orientation)) return 0.0f;
    // A claim position the home cannot walk to lies in another sector.
    const float walk = EGL::GetWalkDistanceService()->GetWalkDistance(PlayerID, kClaimSectorType, HomeOf(PlayerID),
                                                                       claim, 0.0f, kClaimUnitSize);
    if (IsUnreachable(walk)) return 0.0f;
    const auto id = static_cast<int32_t>(territory.TerritoryID);
    if (!GetAITerritoryManager().IsNeighborOfPlayer(PlayerID, id)) return 0.0f;
    float rank = 0.0f;
    for (const SGoodWeight& weight : kGoodWeights) {
        const uint32_t good = ClaimGoodByName(weight.Good);
        // Only the presence of a good counts, not its amount.
        if (good != 0 && territory.GetGoodAmount(good) != 0) rank += weight.Weight;
    }
    // Standing on the claim position is as near as it gets.
    rank += walk > 0.0f ? 100.0f / walk : 1.0f;
    // The fixed share keeps a remote territory without any of the weighted goods above 0, and so
    // on the list.
    rank += 0.1f;
    // A walk shorter than 100 adds more than 1 by itself, so close claims all end up at exactly 1
    // whatever their goods.
    return std::clamp(rank, 0.0f, 1.0f);
}

// Starts from an empty list, so a territory that has since gained an owner or lost its outpost
// position disappears by itself.
void CFactListOfClaimableTerritories::Recompute() {
    ClaimableTerritories.clear();
    for (const auto& [id, territory] : GetAITerritoryManager().GetNodes()) {
        const float rank = RankTerritory(territory);
        if (rank > 0.0f) ClaimableTerritories.emplace(rank, id);
    }
}

// Runs a path calculation on each call, so asking about many territories is costly. Without a
// living primary knight nothing is reachable.
bool CFactListOfClaimableTerritories::IsReachable(int32_t territory) const {
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    const EGL::CEntity* knight =
        players != nullptr ? EGL::CBehavior::GetEntityIfValid(players->GetPrimaryKnightID(PlayerID)) : nullptr;
    if (knight == nullptr || knight->IsRemoved()) return false;
    EGL::C2DVector target(0.0f, 0.0f);
    if (const CTerritory* node = GetAITerritoryManager().GetTerritory(territory)) {
        float orientation = 0.0f;
        if (!node->GetOutpostPlacement(PlayerID, target, orientation)) target = EGL::C2DVector(0.0f, 0.0f);
    }
    const EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    if (landscape == nullptr) return false;
    EGL::CCoarsePath path(*landscape);
    path.SetPlayer(PlayerID, knight->GetPlayerSectorType());
    if (!path.Calculate(knight->Position, target, false, kClaimUnitSize)) return false;
    // The way must not lead through the land of an enemy.
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    std::vector<EGL::C2DVector> waypoints;
    path.GetWaypointPositions(waypoints, path.GetWaypoints().GetCacheCount());
    for (const EGL::C2DVector& at : waypoints) {
        // Converts world units to map squares: X 2550 falls in square 25. Rounding down rather
        // than cutting off puts -50 in square -1 instead of 0.
        const uint32_t territory = land != nullptr ? land->GetTerritoryAtSquare(
                                                         static_cast<int32_t>(std::floor(at.X / kSquareSize)),
                                                         static_cast<int32_t>(std::floor(at.Y / kSquareSize)))
                                                   : EGL::ITerritoryForEntities::kNoTerritoryID;
        const int32_t owner = land != nullptr ? land->GetTerritoryOwner(territory) : 0;
        // Only owners hostile to the player block the way; unowned land and owners in other
        // diplomatic states are let through. The players service cannot be null here, as the
        // knight was found through it.
        if (owner > 0 && players->GetDiplomacyState(PlayerID, owner) == EGL::DiplomacyStateHostile) return false;
    }
    return true;
}

// Stops at the first entry that fits, so with reachableOnly no paths are calculated beyond it. The
// output argument is left untouched when the result is false.
bool CFactListOfClaimableTerritories::GetFirstClaimable(int32_t& territory, bool reachableOnly) {
    EnsureValid();
    for (const auto& [rank, id] : ClaimableTerritories) {
        if (!reachableOnly || IsReachable(id)) {
            territory = id;
            return true;
        }
    }
    return false;
}

bool CFactListOfClaimableTerritories::HasClaimable(int32_t territory) {
    EnsureValid();
    return std::any_of(ClaimableTerritories.begin(), ClaimableTerritories.end(), [&](const auto& entry) {
        // Territory 0 asks whether any listed territory is reachable. A specific ID is only looked
        // up in the list, without a path check.
        return territory == 0 ? IsReachable(entry.second) : entry.second == territory;
    });
}

void CFactListOfClaimableTerritories::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CFactListOfClaimableTerritories, FS::CFact>(serializer, this);
    const uint32_t count = serializer->BeginOfCollection(
        "ClaimableTerritories", static_cast<uint32_t>(ClaimableTerritories.size()), 0);
    // Shared by reading and writing, so both use the same layout. It takes references because
    // reading fills the values in.
    const auto entry = [serializer](float& rank, int32_t& territory) {
        serializer->BeginOfBlock("Entry", 1, 1, 0);
        serializer->SerializeFloat(rank, "Rank", 0);
        serializer->SerializeInt32(territory, "TerritoryID", 0);
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        ClaimableTerritories.clear();
        for (uint32_t i = 0; i < count; ++i) {
            float rank = 0.0f;
            int32_t territory = 0;
            entry(rank, territory);
            // Entries are inserted by their saved rank; nothing is ranked again while loading.
            ClaimableTerritories.emplace(rank, territory);
        }
    } else {
        for (const auto& [rank, territory] : ClaimableTerritories) {
            // The stored values are const in this loop, while the serializer needs variables it
            // may write to, hence the copies.
            float written = rank;
            int32_t id = territory;
            entry(written, id);
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EAI
