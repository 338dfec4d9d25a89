/*
 * Extends the base report with a settler's trade, family, task and battalion state. Fill works out
 * Trades and SoldierIDs before it calls the base Fill, which calls back into GetHealthFraction and
 * FillGoods here, and both depend on those two fields. Goods come from the first source that
 * applies: construction material, market slot or trader's load, carried goods, a load source,
 * ammunition, and finally a load query.
 */
#include "EGameLogic/Reports/SettlerReport.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"

namespace EGL {

namespace {

constexpr uint32_t kReportHandCount = 2;

void AddCarriedRow(std::vector<SReportGoodsRow>& rows, const CGoodAmount& amount) {
    // Only a row with neither type nor amount is dropped; a known good with amount 0 is still
    // listed.
    if (amount.GoodType == 0 && amount.Amount == 0) return;
    rows.push_back({static_cast<int32_t>(amount.Amount), 0, amount.GoodType});
}

// The fight behavior whose ammunition a fighter shows: a soldier's leader
// keeps the battalion's supply; anyone else its own.  Null when the one
// that counts uses no ammunition.
const CBaseFightBehavior* AmmunitionHolder(CEntity& fighter) {
    // If the soldier's leader can't be found, the holder becomes null and no ammunition is shown;
    // the soldier's own behavior is not used instead.
    CEntity* holder = &fighter;
    if (const auto* soldier = dynamic_cast<const CMilitarySoldier*>(&fighter)) {
        holder = GUISupport::Lookup(static_cast<uint32_t>(soldier->LeaderID));
    }
    const CBaseFightBehavior* fight = holder != nullptr ? holder->GetBehavior<CBaseFightBehavior>() : nullptr;
    return fight != nullptr && fight->UsesAmmunition() ? fight : nullptr;
}

}  // namespace

// The idle reason matters only for the idle task, where 6 to 10 count; the other flagged kinds
// ignore it.
bool CEntityReportSettler::IsFlaggedTask(uint32_t kind, uint32_t idleReason) {
    switch (kind) {
        case 6:
        case 16:
        case 29:
        case 38:
        case 42:
            return true;
        case STaskHistoryEntry::kIdleTaskType:
            return idleReason >= 6 && idleReason <= 10;
        default:
            return false;
    }
}

void CEntityReportSettler::Fill(CEntity* entity) {
    // The cast also fails for null, which the base Fill ignores. A non-settler gets the base
    // fields, but its goods still pass through FillGoods of this class, with Trades false.
    if (dynamic_cast<CSettler*>(entity) == nullptr) {
        CEntityReport::Fill(entity);
        return;
    }
    Trades = GUISupport::QueryBool(entity, kQueryTrades) || GUISupport::QueryBool(entity, kQueryTradesAtMarket);
    SoldierIDs = BuildingSupport::LinkedTo(entity->ObservedEntities, ATTACHMENT_LEADER_SOLDIER);
    CEntityReport::Fill(entity);
    HasSpouse = entity->GetSpouseBehavior() != nullptr;
    IsKnight = GUISupport::QueryBool(entity, kQueryIsKnight);
    if (const CTaskHistory* history = entity->GetBehavior<CTaskHistory>()) {
        const STaskHistoryEntry& current = history->GetEntry(0);
        // An empty newest entry leaves the task fields at their defaults.
        if (current.TaskType != STaskHistoryEntry::kNone) {
            CurrentTaskKind = current.TaskType;
            CurrentTaskFlagged = IsFlaggedTask(current.TaskType, current.IdleReason);
        }
    }
    Progress = GUISupport::QueryFloat(entity, kQueryProgress);
}

float CEntityReportSettler::GetHealthFraction() const {
    CEntity* leader = LiveEntity();
    if (leader == nullptr || SoldierIDs.empty()) return CEntityReport::GetHealthFraction();
    CEventAttachmentTypeGetInteger limit(kQuerySoldierLimit, ATTACHMENT_LEADER_SOLDIER);
    leader->HandleEvent(limit);
    // The full strength is the leader's maximum times the answered limit, in 64 bits so the
    // product can't overflow. With maximum 100 and limit 6 it is 600; a leader and three soldiers
    // at 100 each make 400, about 0.67.
    const int64_t whole = int64_t{leader->GetMaxHealth()} * limit.Result;
    if (whole <= 0) return CEntityReport::GetHealthFraction();
    int64_t health = leader->Health;
    for (uint32_t id : SoldierIDs) {
        // A soldier that is gone adds nothing while the full strength stays, so losses lower the
        // fraction.
        if (const CEntity* soldier = GUISupport::Lookup(id)) health += soldier->Health;
    }
    return std::clamp(static_cast<float>(health) / static_cast<float>(whole), 0.0f, 1.0f);
}

void CEntityReportSettler::FillGoods() {
    if (GoodsEntity == nullptr) return;
    if (const CWorkerBehavior* worker = GoodsEntity->GetBehavior<CWorkerBehavior>()) {
        // A non-empty material list ends the search, even if its amounts are all blank; an empty
        // one lets the later sources be tried.
        if (!worker->BuildingConstructionMaterial.Amounts.empty()) {
            for (const CGoodAmount& amount : worker->BuildingConstructionMaterial.Amounts) AddCarriedRow(Goods, amount);
            return;
        }
    }
    if (Trades) {
        // A trader standing in a market slot shows what is left there.
        if (CEntity* slot = GUISupport::Lookup(GoodsEntity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_MARKETSLOT))) {
            // The slot's stock replaces the trader's own load, which is asked for only when no
            // slot is attached.
            AddOutStockRows(slot, false);
            return;
        }
        AddAnsweredLoad();
        return;
    }
    // This behavior settles the matter even with empty hands: the load source and ammunition are
    // then not consulted. Each hand lists its single good before its stack.
    if (const CCivilUnitBehavior* civil = GoodsEntity->GetBehavior<CCivilUnitBehavior>()) {
        for (uint32_t hand = 0; hand < kReportHandCount; ++hand) {
            AddCarriedRow(Goods, civil->GetCarriedGood(hand));
            for (uint32_t i = 0; i < civil->GetCarriedStackCount(hand); ++i) {
                AddCarriedRow(Goods, civil->GetCarriedStackItem(i, hand));
            }
        }
        return;
    }
    if (const auto* source = GUISupport::FindBehaviorPart<const ICarriedLoadSource>(GoodsEntity)) {
        std::vector<CGoodAmount> load;
        source->GetCarriedLoad(load);
        for (const CGoodAmount& amount : load) AddCarriedRow(Goods, amount);
        return;
    }
    if (const CBaseFightBehavior* fight = AmmunitionHolder(*GoodsEntity)) {
        // An empty supply with a limit still gets a row, such as 0 of 30; only 0 of 0 is left out.
        if (fight->GetAmmunitionAmount() != 0 || fight->GetAmmunitionLimit() != 0) {
            Goods.push_back({fight->GetAmmunitionAmount(), fight->GetAmmunitionLimit(), fight->GetAmmunitionType()});
        }
        return;
    }
    AddAnsweredLoad();
}

// Needs a non-null GoodsEntity, which FillGoods has checked before calling. A load with type 0 and
// amount 0 adds no row.
void CEntityReportSettler::AddAnsweredLoad() {
    CEventGoodAmount load(kQueryLoad);
    GoodsEntity->HandleEvent(load);
    AddCarriedRow(Goods, load.GoodAmount);
}

}  // namespace EGL
