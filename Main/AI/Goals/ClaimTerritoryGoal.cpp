/*
 * Runs a territory claim as a batch of three sub-goals and then watches who owns the territory.
 * DoActivate queues the sub-goals, DoSubGoalFinished rewrites some of their results so that a
 * failed build does not stop the march home, and DoProcess gives the verdict once the batch is no
 * longer active. Flags and OutpostID carry the build's outcome from the second to the third, and
 * both are saved with the goal. DoTerminate clears the army's mark at the end.
 */
#include "AI/Goals/ClaimTerritoryGoal.h"

#include <climits>
#include <cstdint>
#include <memory>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EAI::CGoalClaimTerritory, EAI::CGoalClaimTerritory::kClassId);

namespace EAI {

namespace {

// Gives 0 when the entity services offer no player interface; DoActivate takes 0 as having no
// knight and then sets no guard goals.
uint32_t ClaimGoalKnightOf(int32_t player) {
    const EGL::IPlayersForEntities* players = EGL::GetEntityServices().Players;
    return players != nullptr ? players->GetPrimaryKnightID(player) : 0;
}

// The territory's owner as the logic knows it; -1 for a territory the AI's
// territory map does not hold.
int32_t ClaimGoalTerritoryOwner(int32_t territory) {
    const EGL::ITerritoryForEntities* land = EGL::GetEntityServices().Territory;
    if (land == nullptr || GetAITerritoryManager().GetTerritory(territory) == nullptr) return -1;
    return land->GetTerritoryOwner(static_cast<uint32_t>(territory));
}

// What the army holds when an optional read found nothing.
constexpr int32_t kUnreadArmy = INT32_MIN;

}  // namespace

int32_t CGoalClaimTerritory::DoActivate() {
    const uint32_t outpostType = GetClimateZoneOutpostType(true);
    SetGoalFlags(GOAL_FLAG_TRACE, true);

    // Filled here but handed over by the move into the build goal below, so the order must not be
    // touched after that.
    auto order = std::make_unique<CBuildOrderBuilding>();
    order->BuildingType = outpostType;
    order->TargetPosition = ClaimData.OutpostPosition;
    order->Orientation = ClaimData.OutpostOrientation;

    // Each soldier needs a goal object of its own, because the unique_ptr gives it away.
    if (const uint32_t knight = ClaimGoalKnightOf(OwnerID)) {
        for (CMilitaryUnitInfo* soldier :
             GetArmyUnits(OwnerID, static_cast<uint32_t>(ArmyID), kArmySoldierKinds, false)) {
            soldier->SetGoal(
                std::make_unique<CGoalUnitGuardEntity>(OwnerID, static_cast<uint32_t>(soldier->GetUnitID()), knight));
        }
    }

    CAIPlayer* player = GetCore();
    const EGL::C2DVector home = player != nullptr ? player->GetHomePosition() : EGL::C2DVector();
    const auto army = static_cast<uint32_t>(ArmyID);
    // DoSubGoalFinished knows the build step by its type and tells the two gathers apart by
    // CLAIM_FLAG_OUTPOST_BUILT, so a second build goal in this batch would overwrite OutpostID.
    AddGoal(std::make_unique<CGoalArmyGather>(OwnerID, army, ClaimData.OutpostPosition, ClaimData.OutpostOrientation,
                                              true));
    AddGoal(std::make_unique<CGoalBuildBuilding>(OwnerID, std::move(order), true));
    AddGoal(std::make_unique<CGoalArmyGather>(OwnerID, army, home, 0.0f, true));
    return CGoalBatch::DoActivate();
}

int32_t CGoalClaimTerritory::DoSubGoalFinished(int32_t status) {
    if (const auto* build = dynamic_cast<const CGoalBuildBuilding*>(GetCurrentSubGoal())) {
        if (status != GOAL_STATUS_FAILED) {
            OutpostID = build->GetBuildingID();
            Flags |= CLAIM_FLAG_OUTPOST_BUILT;
        } else {
            Flags |= CLAIM_FLAG_BUILD_FAILED;
        }
        // A failed build is reported as completed too, so that the batch goes on to the gather at
        // home; the flag keeps the failure for DoProcess.
        status = GOAL_STATUS_COMPLETED;
    } else if (status == GOAL_STATUS_FAILED && (Flags & CLAIM_FLAG_OUTPOST_BUILT) != 0) {
        // Only the gather at home can get here with the outpost built. The first gather finds the
        // flag unset, and its failure is passed on unchanged.
        status = GOAL_STATUS_COMPLETED;
    }
    return CGoalBatch::DoSubGoalFinished(status);
}

int32_t CGoalClaimTerritory::DoProcess(int32_t turn) {
    // The batch's own work comes first.
    if (CGoalBatch::DoProcess(turn) == GOAL_STATUS_ACTIVE) return GOAL_STATUS_ACTIVE;
    // The batch's own result is not looked at beyond being active or not. The outpost is looked up
    // again on each call, so losing it during the wait also fails the claim.
    if ((Flags & CLAIM_FLAG_BUILD_FAILED) != 0 || GetValidBuilding(static_cast<uint32_t>(OutpostID)) == nullptr) {
        return GOAL_STATUS_FAILED;
    }
    const int32_t owner = ClaimGoalTerritoryOwner(ClaimData.TerritoryID);
    if (owner == OwnerID) return GOAL_STATUS_COMPLETED;
    // Owner 0 means the wait goes on. For player 2, owner 2 completes the claim, while 3 or the -1
    // of an unknown territory fails it.
    return owner == 0 ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED;
}

void CGoalClaimTerritory::DoTerminate() {
    CGoalBatch::DoTerminate();
    if (CAIPlayer* player = GetCore()) player->General.GetForces().MarkArmy(ArmyID, false);
}

void CGoalClaimTerritory::AppendDescription(std::string& text) {
    CGoalBatch::AppendDescription(text);
    text += "Player: " + std::to_string(OwnerID) + " -- Claim territory: " + std::to_string(ClaimData.TerritoryID);
}

void CGoalClaimTerritory::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalClaimTerritory;
        Tw::InitMemberDescBaseClass<G, CGoalBatch>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(G, OutpostID), "OutpostID", 0);
        Tw::InitMemberDescMemberObject<SClaimData>(b.Next(), TW_MEMBER_OFFSET(G, ClaimData), "ClaimData", 0);
    });
    table.Serialize(serializer, this);
    if (!serializer->IsReading() || version >= 2) {
        serializer->SerializeInt32(ArmyID, "ArmyID", 0);
        serializer->SerializeUInt32(Flags, "Flags", 0);
        return;
    }
    // Version 1 named both "ClaimFlags".  The binary forms read by
    // position; a text form keeps no version (it reads as version 1) and is
    // looked up by name: the new names first.  A text block hands out only
    // the first child of a name, so an old text save's flags cannot be told
    // from its army and start again at 0.
    ArmyID = kUnreadArmy;
    // The optional read leaves ArmyID untouched when the name is missing, so the INT32_MIN set
    // before it shows whether a value was found.
    serializer->SerializeInt32(ArmyID, "ArmyID", Tw::SerializationFlagOptional);
    if (ArmyID != kUnreadArmy) {
        serializer->SerializeUInt32(Flags, "Flags", 0);
        return;
    }
    serializer->SerializeInt32(ArmyID, "ClaimFlags", 0);
    Flags = 0;
}

}  // namespace EAI
