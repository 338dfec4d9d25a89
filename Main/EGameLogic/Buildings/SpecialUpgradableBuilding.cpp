/*
 * Runs upgrades whose materials are carried to the building by workers, and keeps the player's
 * prestige in line with the upgrade level. A request fixes the required amounts; the worker
 * queries then derive what is still missing from that list, the arrived goods and the loads of
 * delivering workers. Finishing or cancelling releases the workers and removes the upgrade from
 * the player's status, and cancelling may also return goods. Damage cancels a running upgrade
 * first, and a killing blow can trigger script callbacks. The overrides that change the level
 * settle prestige before calling the base class.
 */
#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

using namespace BuildingSupport;

namespace {

constexpr uint32_t kCategoryBanditsCamp = 22;
constexpr uint32_t kCategorySpecialBuilding = 24;
constexpr uint32_t kEventMaterialLinkCut = 0x200AD;
constexpr uint32_t kEventReturnToWork = 0x2009E;

// Both the release of workers and the count in HasEnoughUpgradeWorkers walk this list, so a link
// type added here affects both.
const int32_t kUpgradeWorkerTypes[] = {
    ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, ATTACHMENT_WORKER_CONSTRUCTION_SITE,
    ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE,
    ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE};

}  // namespace

TW_REGISTER_CLASS(EGL::CSpecialUpgradableBuilding, CSpecialUpgradableBuilding::kClassId);

CSpecialUpgradableBuilding* CastEntityToSpecialUpgradableBuilding(CEntity* entity) {
    return dynamic_cast<CSpecialUpgradableBuilding*>(entity);
}

void CSpecialUpgradableBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CSpecialUpgradableBuilding;
        Tw::InitMemberDescBaseClass<B, CUpgradableBuilding>(b.Next(), nullptr, 0);
        // Only these two lists are stored with the building; the amounts on the way and missing
        // are computed from them and the worker links whenever they are asked for.
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(B, TotalRequiredForUpgrade),
                                                     "TotalRequiredForUpgrade", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(B, ArrivedAtUpgradeSite),
                                                     "ArrivedAtUpgradeSite", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

const CSpecialUpgradableBuildingProps* CSpecialUpgradableBuilding::GetSpecialProps() const {
    return Tw::Downcast<const CSpecialUpgradableBuildingProps>(GetTypeProps());
}

void CSpecialUpgradableBuilding::InitEntityFromProperties() {
    CUpgradableBuilding::InitEntityFromProperties();
    KeepIfPropsAre<CSpecialUpgradableBuildingProps>();
}

void CSpecialUpgradableBuilding::InitEntityAfterLoad() {
    CUpgradableBuilding::InitEntityAfterLoad();
    KeepIfPropsAre<CSpecialUpgradableBuildingProps>();
}

void CSpecialUpgradableBuilding::RemoveFromWorld(bool quiet) {
    // The prestige of the current level is given back before the base class removes the building.
    // The IsRemoved test keeps a repeated removal from deducting it twice, and a quiet removal
    // leaves prestige alone.
    if (!quiet && !IsRemoved()) AdjustPrestige(0, GetUpgradeLevel());
    CUpgradableBuilding::RemoveFromWorld(quiet);
}

// ---- prestige --------------------------------------------------------------------------------

void CSpecialUpgradableBuilding::AdjustPrestige(int32_t to, int32_t from) {
    const CSpecialUpgradableBuildingProps* props = GetSpecialProps();
    CPlayerStatus* status = GetPlayerStatus();
    if (props == nullptr || status == nullptr) return;
    // The difference is signed and 64 bits wide, while the player status takes unsigned amounts.
    // Going from a level worth 100 to one worth 250 adds 150; the way back gives -150 and removes
    // 150.
    const int64_t d = static_cast<int64_t>(props->GetPrestigeOfLevel(to)) - props->GetPrestigeOfLevel(from);
    if (d >= 0) {
        status->AddPrestigePoints(static_cast<uint32_t>(d));
    } else {
        status->RemovePrestigePoints(static_cast<uint32_t>(-d));
    }
}

void CSpecialUpgradableBuilding::SetUpgradeLevel(int32_t level) {
    // The old level must be read before the base class overwrites it. A negative target counts as
    // level 0 for prestige.
    AdjustPrestige(std::max(0, level), GetUpgradeLevel());
    CUpgradableBuilding::SetUpgradeLevel(level);
}

void CSpecialUpgradableBuilding::CollapseUpgradeLevel() {
    const int32_t level = GetUpgradeLevel();
    // At level 0 there is no lower level whose prestige could be compared, so nothing is deducted.
    if (level > 0) AdjustPrestige(level - 1, level);
    CUpgradableBuilding::CollapseUpgradeLevel();
}

void CSpecialUpgradableBuilding::FinishCancelledUpgrade() {
    const int32_t level = GetUpgradeLevel();
    if (level > 0) AdjustPrestige(level - 1, level);
    CUpgradableBuilding::FinishCancelledUpgrade();
}

// ---- requesting, finishing and cancelling --------------------------------------------------------

void CSpecialUpgradableBuilding::RequestUpgrade() {
    CPlayerStatus* status = PlayerID != 0 ? GetPlayerStatus() : nullptr;
    if (status == nullptr) return;
    // Arrivals left from an earlier upgrade would otherwise count towards this one and reduce what
    // the workers fetch.
    ArrivedAtUpgradeSite.Amounts.clear();
    GetUpgradeCosts(TotalRequiredForUpgrade);
    const uint32_t gold = GoldGoodType();
    const bool isStoreHouse = PlayerStoreHouse() == this;
    for (CGoodAmount& entry : TotalRequiredForUpgrade.Amounts) {
        if (gold != 0 && entry.GoodType == gold) {
            // The gold entry stays in the list with amount 0, so it never counts as missing and no
            // worker is sent for it.
            entry.Amount = 0;
        } else if (isStoreHouse) {
            // The storehouse already holds its materials, so they count as arrived at once. With
            // 20 wood required, 20 are entered as arrived, 0 are missing and no carriers are asked
            // for.
            ArrivedAtUpgradeSite.Amounts.push_back(entry);
        }
    }
    CUpgradableBuilding::RequestUpgrade();
    // The check keeps a building that is already listed from being entered a second time.
    if (!status->HasSpecialBuildingUpgrade(static_cast<int32_t>(GetID()))) {
        status->AddSpecialBuildingUpgrade(static_cast<int32_t>(GetID()));
    }
}

void CSpecialUpgradableBuilding::OnUpgradeFinished() {
    CPlayerStatus* status = PlayerID != 0 ? GetPlayerStatus() : nullptr;
    if (status == nullptr) return;
    status->RemoveSpecialBuildingUpgrade(static_cast<int32_t>(GetID()));
    ReleaseAllUpgradeWorkers();
    const int32_t level = GetUpgradeLevel();
    // Credits only the step from the level below to the present one, not the whole value of the
    // level.
    if (level > 0) AdjustPrestige(level, level - 1);
    CUpgradableBuilding::OnUpgradeFinished();
}

void CSpecialUpgradableBuilding::ReleaseAllUpgradeWorkers() {
    const uint32_t id = GetID();
    // Workers are collected while all link types are emptied and are told to return only
    // afterwards, so their reactions cannot disturb the loops that detach them.
    std::vector<CEntity*> released;
    for (const int32_t type : kUpgradeWorkerTypes) {
        while (CEntity* worker = DetachLastAttached(type)) {
            // Only workers fetching or delivering material are also told that their material link
            // is cut; the event carries this building's ID.
            if (type == ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE ||
                type == ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE) {
                SendEntityEvent(worker, kEventMaterialLinkCut, id);
            }
            released.push_back(worker);
        }
    }
    for (CEntity* worker : released) {
        if (LookupEntity(worker->GetID()) != worker) continue;
        Tw::CEvent back(kEventReturnToWork);
        worker->HandleEvent(back);
    }
}

void CSpecialUpgradableBuilding::CancelUpgrade() {
    CEntityManager* manager = GetEntityManager();
    // Goods are returned only while no worker is linked as ATTACHMENT_WORKER_CONSTRUCTION_SITE;
    // from then on, cancelling gives nothing back.
    if (CountAttached(ATTACHMENT_WORKER_CONSTRUCTION_SITE) == 0 && manager != nullptr) {
        auto* storeHouse = dynamic_cast<CStoreHouse*>(PlayerStoreHouse());
        if (storeHouse != nullptr) {
            auto* headquarters = dynamic_cast<CCastle*>(LookupEntity(manager->GetHeadquartersID(PlayerID)));
            // What the upgrade took goes back: its gold, which was paid when
            // it was asked for, and the materials that arrived (the
            // storehouse's own stock, counted as arrived, never left it).
            const uint32_t gold = GoldGoodType();
            CGoodAmounts costs;
            // The gold has to come from the running costs because RequestUpgrade sets it to 0 in
            // TotalRequiredForUpgrade. For an upgrade costing 500 gold and 20 stone with 12 stone
            // arrived, 500 gold and 12 stone are returned.
            GetRunningUpgradeCosts(costs);
            CGoodAmounts returned;
            for (const CGoodAmount& entry : costs.Amounts) {
                if (gold != 0 && entry.GoodType == gold) returned.Add(entry);
            }
            if (storeHouse != this) {
                for (const CGoodAmount& entry : ArrivedAtUpgradeSite.Amounts) {
                    if (gold == 0 || entry.GoodType != gold) returned.Add(entry);
                }
            }
            // Each entry is a copy because the clamp to the depot's space may lower its amount.
            // Gold skips the clamp and goes to the castle's treasury.
            for (CGoodAmount entry : returned.Amounts) {
                if (gold != 0 && entry.GoodType == gold) {
                    if (headquarters != nullptr) headquarters->AddToTreasury(entry.Amount);
                    continue;
                }
                storeHouse->ClampToDepotSpace(entry);
                IBuildingOutStock* stock = GetBuildingOutStock(*storeHouse);
                if (entry.Amount != 0 && stock != nullptr) stock->Store(entry.GoodType, entry.Amount, false);
            }
        }
    }
    // The rollback comes after the refund, which still needs the costs of the running upgrade.
    if (UpgradeProgress < 1.0f) {
        FinishCancelledUpgrade();
        ReleaseAllUpgradeWorkers();
        if (CPlayerStatus* status = GetPlayerStatus()) status->RemoveSpecialBuildingUpgrade(static_cast<int32_t>(GetID()));
    }
}

bool CSpecialUpgradableBuilding::Hurt(int32_t damage) {
    // This happens before the damage is looked at, so even a call with damage 0 ends a running
    // upgrade.
    if (IsBeingUpgraded()) CancelUpgrade();
    // A blow equal to the remaining health already kills: 50 damage against 50 health takes this
    // branch.
    if (damage > 0 && damage >= Health) {
        if (IsInCategory(kCategorySpecialBuilding)) {
            const int32_t player = PlayerID;
            CUpgradableBuilding::Hurt(damage);
            if (CPlayerStatus* status = GetPlayerStatus()) {
                // The script hears of the loss only if SetPlayerGameState returns true.
                if (status->SetPlayerGameState(PlayerGameStateLost)) CallScript("GameCallback_PlayerLost", 1, player, 0, 0, false);
            }
            return true;
        }
        if (IsInCategory(kCategoryBanditsCamp)) {
            // Owner, ID and position are copied before the base class applies the killing blow, so
            // the callback does not depend on the building's state afterwards.
            const int32_t player = PlayerID;
            const int32_t id = static_cast<int32_t>(GetID());
            const C2DVector at = Position;
            const bool result = CUpgradableBuilding::Hurt(damage);
            if (ILogicForEntities* logic = GetEntityServices().Logic) {
                logic->CallScriptCallback4("GameCallback_Feedback_BanditsCampDestroyed", player, id,
                                           static_cast<int32_t>(at.X), static_cast<int32_t>(at.Y), true);
            }
            return result;
        }
    }
    return CUpgradableBuilding::Hurt(damage);
}

// ---- materials -------------------------------------------------------------------------------

void CSpecialUpgradableBuilding::GetMaterialsOnTheWay(CGoodAmounts& out) const {
    // The result starts with what has already arrived, so it is the sum of delivered and carried
    // goods, not just the goods in transit.
    out = ArrivedAtUpgradeSite;
    auto& self = const_cast<CSpecialUpgradableBuilding&>(*this);
    if (const SAttachmentEntry* entry = self.ObserverEntities.FindEntry(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* carrier = LookupEntity(static_cast<uint32_t>(pair.ID));
            CWorkerBehavior* worker = carrier != nullptr ? carrier->GetBehavior<CWorkerBehavior>() : nullptr;
            // Only delivering workers add their load. Those still on their way to fetch goods are
            // accounted for in NeedsMoreMaterialCarriers.
            if (worker != nullptr) out.AddAll(worker->BuildingConstructionMaterial);
        }
    }
}

void CSpecialUpgradableBuilding::GetMissingMaterials(CGoodAmounts& out) const {
    out = TotalRequiredForUpgrade;
    CGoodAmounts onTheWay;
    GetMaterialsOnTheWay(onTheWay);
    for (const CGoodAmount& coming : onTheWay.Amounts) {
        for (CGoodAmount& entry : out.Amounts) {
            if (entry.GoodType != coming.GoodType) continue;
            // Stops at 0 because the amounts are unsigned and a surplus would wrap. With 20
            // required, 8 arrived and 5 carried, 7 remain; goods that are not required are
            // ignored.
            entry.Amount = entry.Amount > coming.Amount ? entry.Amount - coming.Amount : 0;
            break;
        }
    }
}

bool CSpecialUpgradableBuilding::NeedsMoreMaterialCarriers() const {
    CGoodAmounts missing;
    GetMissingMaterials(missing);
    const uint64_t sum = missing.GetTotal();
    if (sum == 0) return false;
    const int64_t perCarrier = GetLogicPropertiesOrDefaults().GetMaxSpecialUpgradeResourceCarried();
    const int64_t carriers = CountAttached(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE);
    // Each worker already fetching is taken to bring a full load. With 25 missing and 10 per
    // carrier, two carriers cover 20 and another is needed; three cover 30 and suffice.
    return carriers * perCarrier < static_cast<int64_t>(sum);
}

void CSpecialUpgradableBuilding::GetNextMaterialLoad(CGoodAmounts& out) const {
    out.Amounts.clear();
    int64_t room = GetLogicPropertiesOrDefaults().GetMaxSpecialUpgradeResourceCarried();
    if (room <= 0) return;
    CGoodAmounts missing;
    GetMissingMaterials(missing);
    // Fills one load in list order, mixing goods if there is room. With room for 10 and 4 wood and
    // 9 stone missing, the load is 4 wood and 6 stone.
    for (const CGoodAmount& entry : missing.Amounts) {
        if (room <= 0) break;
        if (entry.Amount >= room) {
            out.Add(CGoodAmount(entry.GoodType, static_cast<uint32_t>(room)));
            break;
        }
        out.Add(entry);
        room -= entry.Amount;
    }
}

bool CSpecialUpgradableBuilding::HasEnoughUpgradeWorkers() const {
    if (UpgradeProgress >= 1.0f) return true;
    const CSpecialUpgradableBuildingProps* props = GetSpecialProps();
    int64_t count = 0;
    // Workers approaching, building, fetching, delivering and waiting all count, so one out for
    // material still fills a place. Without props a single worker is enough.
    for (const int32_t type : kUpgradeWorkerTypes) count += CountAttached(type);
    return count >= (props != nullptr ? props->GetMaxSettlersForUpgrade(NumberOfUpgrades - 1) : 1);
}

}  // namespace EGL
