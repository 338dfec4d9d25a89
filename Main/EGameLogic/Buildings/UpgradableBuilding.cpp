/*
 * Carries a building's upgrades from request to finish, cancellation or collapse, and derives
 * health limit, costs and stock capacity from its level. StartUpgrade raises NumberOfUpgrades at
 * once and sets UpgradeProgress to 0; ExecuteTurn then moves the progress up, or down during a
 * cancellation, until OnUpgradeFinished or FinishCancelledUpgrade ends it. A progress below 1 is
 * the mark of a running upgrade, so whatever abandons one must set it back to 1 and lower the
 * level together. GetMaxHealth follows the level, which makes the order of level and health
 * changes matter throughout.
 */
#include "EGameLogic/Buildings/UpgradableBuilding.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

using BuildingSupport::LookupEntity;

CUpgradableBuilding* CastEntityToUpgradableBuilding(CEntity* entity) {
    return dynamic_cast<CUpgradableBuilding*>(entity);
}

namespace {

using namespace BuildingSupport;

constexpr uint32_t kUpgradeMemberOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kCategoryCityBuilding = 3;
constexpr uint32_t kCategoryOuterRimBuilding = 4;

// Wraps the base class's snapshot instead of extending it, so each layer saves, restores and frees
// its own part.
struct SUpgradableSnapshot : SEntityStateSnapshot {
    SEntityStateSnapshot* Base = nullptr;
    int32_t Level = 0;
};

// Truncated amount x factor, kept within 32 bits.
uint32_t Scaled(uint32_t amount, double factor) {
    // An amount of 7 at factor 0.5 gives 3. The clamp comes before the conversion because
    // converting a double outside the 32-bit range is undefined.
    return static_cast<uint32_t>(std::clamp(std::floor(static_cast<double>(amount) * factor), 0.0, 4294967295.0));
}

}  // namespace

TW_REGISTER_CLASS(EGL::CUpgradableBuilding, CUpgradableBuilding::kClassId);
TW_REGISTER_CLASS(EGL::CWorkerLessUpgradableBuilding, CWorkerLessUpgradableBuilding::kClassId);

CUpgradableBuilding::CUpgradableBuilding() = default;
CUpgradableBuilding::~CUpgradableBuilding() = default;

void CUpgradableBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // One table serves all buildings of the class and is built on the first call. The strings are
    // the members' names in the stored state, so renaming a member in code should leave them
    // alone.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CUpgradableBuilding;
        Tw::InitMemberDescBaseClass<B, CBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, NumberOfUpgrades), "NumberOfUpgrades", kUpgradeMemberOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, UpgradeProgress), "UpgradeProgress", kUpgradeMemberOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, NrOfFloorsDestroyed), "NrOfFloorsDestroyed", kUpgradeMemberOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, HandlingUpgradedFloorCollapse),
                               "HandlingUpgradedFloorCollapse", kUpgradeMemberOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsCancellingUpgrade), "IsCancellingUpgrade", kUpgradeMemberOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsCancellingUpgradeDisplay), "IsCancellingUpgradeDisplay",
                               kUpgradeMemberOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, CanStartUpgrade_), "CanStartUpgrade", kUpgradeMemberOptional);
    });
    table.Serialize(serializer, this);
    // The corrections below apply only to values just read; writing leaves the members as they
    // are.
    if (!serializer->IsReading()) return;
    // A saved state is outside input: a progress that is no number in [0, 1]
    // would never end, a negative count would index below the lists.
    if (!std::isfinite(UpgradeProgress)) UpgradeProgress = 1.0f;
    UpgradeProgress = std::clamp(UpgradeProgress, 0.0f, 1.0f);
    NumberOfUpgrades = std::max(0, NumberOfUpgrades);
    // StartUpgrade raises the count before it clears the progress, so level 0 has no running
    // upgrade. Left below 1, the progress would make GetRunningUpgradeCosts ask for level -1.
    if (NumberOfUpgrades == 0) UpgradeProgress = 1.0f;
}

void CWorkerLessUpgradableBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWorkerLessUpgradableBuilding, CUpgradableBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

// ---- props and queries -----------------------------------------------------------------------

const CUpgradableBuildingProps* CUpgradableBuilding::GetUpgradableProps() const {
    return Tw::Downcast<const CUpgradableBuildingProps>(GetTypeProps());
}

int32_t CUpgradableBuilding::GetLevelHealth() const {
    const CEntityProps* props = GetTypeProps();
    return props != nullptr ? props->MaxHealth : 0;
}

// Every level adds the type's full health to that of the ground level: 200 per level and 2
// upgrades give 600. The count already includes a level still being built, so the limit rises when
// an upgrade starts, not when it ends. The product is formed in 64 bits and then capped.
int32_t CUpgradableBuilding::GetMaxHealth() const {
    const int64_t health = (static_cast<int64_t>(NumberOfUpgrades) + 1) * GetLevelHealth();
    return static_cast<int32_t>(std::clamp<int64_t>(health, 0, INT32_MAX));
}

int32_t CUpgradableBuilding::GetMaxUpgradeLevel() const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    return props != nullptr ? static_cast<int32_t>(std::min<uint32_t>(props->MaxNumberOfUpgrades, INT32_MAX)) : 0;
}

bool CUpgradableBuilding::IsAtMaxUpgradeLevel() const { return GetMaxUpgradeLevel() == GetUpgradeLevel(); }

uint32_t CUpgradableBuilding::CountAttached(int32_t type) const {
    return const_cast<CUpgradableBuilding*>(this)->ObserverEntities.Count(type);
}

// Takes the last settler off the given link and answers it, or null when none is left. IDs that no
// longer resolve are removed on the way; without that GetLast would answer the same ID again and
// the loop would not end.
CEntity* CUpgradableBuilding::DetachLastAttached(int32_t type) {
    for (int32_t settlerId = ObserverEntities.GetLast(type); settlerId != 0; settlerId = ObserverEntities.GetLast(type)) {
        CEntity* settler = LookupEntity(static_cast<uint32_t>(settlerId));
        if (settler == nullptr) {
            ObserverEntities.Remove(type, settlerId);
            continue;
        }
        settler->DetachEntity(type, GetID(), false);
        return settler;
    }
    return nullptr;
}

// Types that upgrade by themselves are refused here; ShouldUpgradeAutomatically decides for them.
// With ignoreState only the type and level count, not whether the building could start right now.
bool CUpgradableBuilding::IsUpgradable(bool ignoreState) const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    if (props == nullptr || NumberOfUpgrades >= GetMaxUpgradeLevel() || props->IsAutomaticallyUpgradable) return false;
    return ignoreState || CanStartUpgradeNow();
}

bool CUpgradableBuilding::CanStartUpgradeNow() const {
    if (!CanStartUpgrade_) return false;
    // Comparing floats for equality works because both values are set to exactly 1 or clamped to
    // it when building work ends.
    if (UpgradeProgress != 1.0f || ConstructionProgress != 1.0f) return false;
    if (!EverBeenFullyConstructed || Health != GetMaxHealth() || FireSize != 0.0f || WaitingForKnockDown) return false;
    if (PlayerStoreHouse() == nullptr) return false;
    if (const CBuildingInhabitantAspect* aspect = GetInhabitantAspect(); aspect != nullptr &&
                                                                         aspect->WorkerMourningDurationMS > 0) {
        return false;
    }
    // The player's worker limit matters only to buildings that have workers and do not ignore it.
    // Without a player status the answer is no.
    if (!HasWorkers() || IgnoresSettlerLimitForUpgrade()) return true;
    const CPlayerStatus* status = GetPlayerStatus();
    return status != nullptr && !status->IsWorkerLimitReached();
}

// The level is the one the upgrade starts from, so 0 names the costs of the first upgrade.
void CUpgradableBuilding::GetUpgradeCostsForLevel(CGoodAmounts& out, int32_t level) const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    out = props != nullptr ? props->GetUpgradeCost(level) : CGoodAmounts();
    const float modifier = KnightParameter(PlayerID, CPlayerAbility::KnightParameterUpgrade);
    if (modifier > 0.0f && (IsInCategory(kCategoryCityBuilding) || IsInCategory(kCategoryOuterRimBuilding))) {
        for (CGoodAmount& amount : out.Amounts) {
            // Rounds to the nearest whole amount, halves upwards: 10 at 0.75 gives 7.5 and becomes
            // 8. Compensation amounts use Scaled instead, which rounds down.
            amount.Amount = static_cast<uint32_t>(
                std::clamp(std::floor(static_cast<double>(modifier) * amount.Amount + 0.5), 0.0, 4294967295.0));
        }
    }
}

// The level argument is ignored; the answer is the next upgrade from the current count.
void CUpgradableBuilding::GetUpgradeCosts(CGoodAmounts& costs, int32_t /*level*/) const {
    GetUpgradeCostsForLevel(costs, NumberOfUpgrades);
}

void CUpgradableBuilding::GetRunningUpgradeCosts(CGoodAmounts& costs) const {
    // StartUpgrade has already raised the count, so the running upgrade's costs lie one below it:
    // going from level 1 to 2 the count is 2 and the costs are those of level 1.
    GetUpgradeCostsForLevel(costs, UpgradeProgress < 1.0f ? NumberOfUpgrades - 1 : NumberOfUpgrades);
}

void CUpgradableBuilding::GetCosts(CGoodAmounts& costs) const {
    if (EverBeenFullyConstructed) {
        GetUpgradeCosts(costs);
    } else {
        CBuilding::GetCosts(costs);
    }
}

void CUpgradableBuilding::GetKnockDownCompensation(CGoodAmounts& out) const {
    // The construction costs (not the next upgrade's, which GetCosts names
    // once the building stands), without gold.
    const double share = static_cast<double>(GetLogicPropertiesOrDefaults().GetCompensationOnBuildingSale()) * 0.01;
    const uint32_t gold = GoldGoodType();
    CGoodAmounts construction;
    CBuilding::GetCosts(construction);
    out.Amounts.clear();
    for (const CGoodAmount& cost : construction.Amounts) {
        // Gold is left out of the construction costs; a gold type of 0 means there is none to
        // leave out.
        if (gold == 0 || cost.GoodType != gold) out.Amounts.emplace_back(cost.GoodType, Scaled(cost.Amount, share));
    }
    // The count may come from a saved state; only the type's levels have costs.
    const int32_t levels = std::min(NumberOfUpgrades, GetMaxUpgradeLevel());
    for (int32_t level = 0; level < levels; ++level) {
        CGoodAmounts costs;
        GetUpgradeCostsForLevel(costs, level);
        for (const CGoodAmount& cost : costs.Amounts) {
            // Each cost is scaled by itself before it is added, so fractions are lost per entry:
            // two levels costing 5 each at 50 percent give back 2 and 2, not 5.
            const uint32_t amount = Scaled(cost.Amount, share);
            const bool present = std::any_of(out.Amounts.begin(), out.Amounts.end(),
                                             [&](const CGoodAmount& a) { return a.GoodType == cost.GoodType; });
            // The first loop put no gold into the list, so the upgrade costs cannot bring any in
            // either.
            if (present || cost.GoodType != gold) out.Add(CGoodAmount(cost.GoodType, amount));
        }
    }
}

// ---- initialisation and the turn -----------------------------------------------------------------

void CUpgradableBuilding::InitEntityFromProperties() {
    CBuilding::InitEntityFromProperties();
    // The capacity is derived from the upgradable props, so nothing more is done when the type's
    // props are of another class.
    if (!KeepIfPropsAre<CUpgradableBuildingProps>()) return;
    if (!IsRemoved()) ApplyOutStockCapacity();
}

// Serialize bounds the count only from below; the upper bound comes from the props and is applied
// here, after the base class has been set up.
void CUpgradableBuilding::InitEntityAfterLoad() {
    CBuilding::InitEntityAfterLoad();
    // A saved count above the type's levels names levels that do not exist.
    if (KeepIfPropsAre<CUpgradableBuildingProps>() && GetUpgradableProps() != nullptr) {
        NumberOfUpgrades = std::min(NumberOfUpgrades, GetMaxUpgradeLevel());
    }
}

void CUpgradableBuilding::ExecuteTurn() {
    if (Health != 0 && !WaitingForKnockDown) {
        // A turn either collapses a level or works on an upgrade, so a damaged building does not
        // build on the level it is about to lose.
        if (ShouldCollapseUpgradeLevel()) {
            CollapseUpgradeLevel();
        } else {
            // StartUpgrade sets the progress to 0, so an automatic upgrade gets its first tick in
            // the same turn.
            if (ShouldUpgradeAutomatically()) RequestUpgrade();
            if (UpgradeProgress < 1.0f) UpgradeTick();
        }
        // The steps above run script callbacks and event handlers, so registration is checked
        // again before each later step.
        if (HandlingUpgradedFloorCollapse && IsRegistered()) CollapseStep();
    }
    if (IsRegistered()) CBuilding::ExecuteTurn();
}

int32_t CUpgradableBuilding::GetIdleUntil(int32_t turn) const {
    if (Health != 0 && !WaitingForKnockDown) {
        // Whether it may upgrade by itself hangs on the player's state too.
        const CUpgradableBuildingProps* props = GetUpgradableProps();
        const bool upgradesItself =
            props != nullptr && props->IsAutomaticallyUpgradable && NumberOfUpgrades < GetMaxUpgradeLevel();
        // These conditions must cover whatever ExecuteTurn acts on. A case missing here could let
        // the building sleep through work it has to do, unless something calls WakeUp.
        if (UpgradeProgress < 1.0f || HandlingUpgradedFloorCollapse || upgradesItself || ShouldCollapseUpgradeLevel()) {
            return turn + 1;
        }
    }
    return CBuilding::GetIdleUntil(turn);
}

void CUpgradableBuilding::UpgradeTick() {
    // A type that upgrades without workers counts as having one. Otherwise only builders at the
    // site count, and with none there the upgrade stands still in either direction.
    const uint32_t workers = UpgradesWithoutWorkers() ? 1 : CountAttached(ATTACHMENT_WORKER_CONSTRUCTION_SITE);
    if (workers == 0) return;
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    const float seconds = props != nullptr ? props->GetSecondsToUpgrade(GetUpgradeLevel()) : 0.0f;
    float delta = 1.0f - UpgradeProgress;
    // Each worker adds a tenth of a second's progress per tick: 2 workers on a 40 second upgrade
    // move it by 0.2 / 40 = 0.005, about 200 ticks in all.
    if (seconds != 0.0f) delta = (static_cast<float>(workers) * 100.0f / 1000.0f) / seconds;
    // A time that is no finite positive number finishes at once.
    if (!std::isfinite(delta) || delta <= 0.0f) delta = IsCancellingUpgrade ? UpgradeProgress : 1.0f - UpgradeProgress;
    if (IsCancellingUpgrade) {
        RegressUpgrade(delta);
    } else {
        AdvanceUpgrade(delta);
    }
}

// Health grows by the same share of a level as the progress. Fractions are cut each tick: 150
// health per level and a step of 0.25 add 37, not 37.5. OnUpgradeFinished makes up the difference
// by filling the health.
void CUpgradableBuilding::AdvanceUpgrade(float delta) {
    const int64_t health = static_cast<int64_t>(static_cast<double>(GetLevelHealth()) * delta + Health);
    SetHealth(static_cast<int32_t>(std::clamp<int64_t>(health, 0, GetMaxHealth())));
    // The clamp makes the last step land on exactly 1, which the comparison below relies on.
    UpgradeProgress = std::clamp(UpgradeProgress + delta, 0.0f, 1.0f);
    ConstructionProgress = UpgradeProgress;
    if (UpgradeProgress == 1.0f) OnUpgradeFinished();
}

// Mirrors AdvanceUpgrade: the progress falls to exactly 0, and the health loses the same share of
// a level, never going below 0. Only at 0 is the level itself taken back, so until then
// GetMaxHealth still includes it.
void CUpgradableBuilding::RegressUpgrade(float delta) {
    UpgradeProgress = std::clamp(UpgradeProgress - delta, 0.0f, 1.0f);
    ConstructionProgress = UpgradeProgress;
    const int64_t loss = static_cast<int64_t>(static_cast<double>(GetLevelHealth()) * delta);
    SetHealth(static_cast<int32_t>(std::clamp<int64_t>(Health - loss, 0, INT32_MAX)));
    if (UpgradeProgress == 0.0f) FinishCancelledUpgrade();
}

// ---- starting, finishing and cancelling ---------------------------------------------------------

void CUpgradableBuilding::RequestUpgrade() {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    if (props == nullptr) return;
    if (props->IsAutomaticallyUpgradable) {
        CGoodAmounts costs;
        // The costs must be read before StartUpgrade raises the level, or those of the following
        // upgrade would be charged. This branch makes no checks of its own; ExecuteTurn calls it
        // for automatic types only after ShouldUpgradeAutomatically agreed.
        GetUpgradeCosts(costs);
        SubtractEarnedGold(costs.GetAt(0).Amount);
        StartUpgrade();
    } else if (IsUpgradable(false)) {
        // Nothing is subtracted in this branch, unlike the automatic one.
        StartUpgrade();
    }
}

bool CUpgradableBuilding::ShouldUpgradeAutomatically() const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    if (props == nullptr || !props->IsAutomaticallyUpgradable || NumberOfUpgrades >= GetMaxUpgradeLevel()) return false;
    if (!CanStartUpgradeNow()) return false;
    CGoodAmounts costs;
    GetUpgradeCosts(costs);
    // Only the first cost entry is compared, the same one RequestUpgrade subtracts from the earned
    // gold.
    return EarnedGold >= costs.GetAt(0).Amount;
}

void CUpgradableBuilding::NotifyStoreHouseOfUpgrade() {
    // A type without a worker sends no notice.
    if (GetWorker() != 0) SendEntityEvent(PlayerStoreHouse(), EVENT_UPGRADE_STARTED_AT, GetID());
}

void CUpgradableBuilding::LimitFireToLevel(int32_t level) {
    const CBuildingProps* props = GetBuildingProps();
    const float minimum = props != nullptr ? props->MinFloorFireSize : 0.0f;
    // Each floor adds its share to the largest fire, the ground floor included. With a minimum of
    // 10 and a maximum of 100 per floor, level 1 allows a RealFireSize up to 210 and a FireSize up
    // to 200, the minimum being taken off the latter.
    const float limit = (props != nullptr ? props->MaxFloorFireSize : 0.0f) * static_cast<float>(level + 1);
    RealFireSize = std::min(std::max(RealFireSize, 0.0f), minimum + limit);
    FireSize = std::min(std::max(RealFireSize - minimum, 0.0f), std::max(limit, 0.0f));
}

void CUpgradableBuilding::RefreshAnimations() {
    for (const uint32_t id : {EVENT_REFRESH_SUB_ANIMATIONS, EVENT_REFRESH_SPOUSE_ANIMATION, EVENT_REFRESH_UV_ANIMATION}) {
        // The building handles these events itself and at once, so the level must already be set
        // when this is called.
        Tw::CEvent refresh(id);
        HandleEvent(refresh);
    }
}

void CUpgradableBuilding::StartUpgrade() {
    NrOfFloorsDestroyed = 0;
    IsCancellingUpgradeDisplay = false;
    // The storehouse is told before the level is raised, so GetUpgradeCosts still names this
    // upgrade's costs while the event is handled.
    NotifyStoreHouseOfUpgrade();
    NumberOfUpgrades += 1;
    UpgradeProgress = 0.0f;
    WakeUp();
    ConstructionProgress = 0.0f;
    LimitFireToLevel(GetUpgradeLevel());
    RefreshAnimations();
    // The level was raised above, so there is room for the added health. With 200 per level and 20
    // for the site, a first upgrade starts at 220 of 400. For types that downgrade on damage this
    // also matters to ShouldCollapseUpgradeLevel: at 200 of 400 the new level would collapse on
    // the next turn.
    const int64_t health = static_cast<int64_t>(Health) + GetLogicPropertiesOrDefaults().GetConstructionSiteHealth();
    SetHealth(static_cast<int32_t>(std::min<int64_t>(health, GetMaxHealth())));
}

void CUpgradableBuilding::OnUpgradeFinished() {
    const uint32_t id = GetID();
    const uint32_t toApproach = ObserverEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE);
    if (CEntity* settler = LookupEntity(toApproach)) {
        settler->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, id, false);
    }
    // Fills what the truncated steps of AdvanceUpgrade left out.
    SetHealth(GetMaxHealth());
    for (const int32_t type : {ATTACHMENT_WORKER_CONSTRUCTION_SITE, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE}) {
        // Each settler is detached before it hears the event, so the loop moves on to the next one
        // and the settler is free of the site when it starts work.
        while (CEntity* settler = DetachLastAttached(type)) {
            Tw::CEvent start(EVENT_WORKER_START_WORK);
            settler->HandleEvent(start);
        }
    }
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    if (props != nullptr && props->IsAutomaticallyUpgradable) {
        CallScript("GameCallback_Feedback_BuildingAutomaticallyUpgraded", 3, PlayerID, static_cast<int32_t>(id),
                   NumberOfUpgrades, true);
    } else {
        CallScript("GameCallback_OnBuildingUpgradeFinished", 3, PlayerID, static_cast<int32_t>(id), NumberOfUpgrades,
                   false);
        CallScript("GameCallback_Feedback_OnBuildingUpgradeFinished", 3, PlayerID, static_cast<int32_t>(id),
                   NumberOfUpgrades, true);
    }
    // StartUpgrade leaves the stock capacity alone; it is applied for the new level only once the
    // upgrade stands.
    ApplyOutStockCapacity();
}

void CUpgradableBuilding::CancelUpgradeIfPossible() {
    if (CanCancelUpgrade()) CancelUpgrade();
}

// With builders at the site the upgrade is not dropped at once: the flag makes UpgradeTick run the
// progress back to 0. With builders only on their way it ends immediately. With neither, only the
// display flag changes.
void CUpgradableBuilding::CancelUpgrade() {
    IsCancellingUpgradeDisplay = true;
    if (CountAttached(ATTACHMENT_WORKER_CONSTRUCTION_SITE) != 0) {
        IsCancellingUpgrade = true;
        CEntity* worker = LookupEntity(ObserverEntities.GetLast(ATTACHMENT_WORKER_CONSTRUCTION_SITE));
        CWorkerBehavior* behavior = worker != nullptr ? worker->GetBehavior<CWorkerBehavior>() : nullptr;
        if (behavior != nullptr) {
            CGoodAmounts compensation;
            // Must be the running upgrade's costs, since the level is still the raised one. The
            // last builder alone is handed the whole compensation, scaled by the sale percentage.
            GetRunningUpgradeCosts(compensation);
            const double share = static_cast<double>(GetLogicPropertiesOrDefaults().GetCompensationOnBuildingSale()) * 0.01;
            for (CGoodAmount& amount : compensation.Amounts) amount.Amount = Scaled(amount.Amount, share);
            behavior->TakeConstructionMaterial(compensation);
        }
    } else if (CountAttached(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE) != 0) {
        FinishCancelledUpgrade();
    }
}

void CUpgradableBuilding::FinishCancelledUpgrade() {
    ConstructionProgress = 1.0f;
    UpgradeProgress = 1.0f;
    // The level falls before the health is capped, so the cap is that of the lower level: with 200
    // per level, a building going back to level 0 keeps at most 200.
    NumberOfUpgrades = std::max(0, NumberOfUpgrades - 1);
    IsCancellingUpgrade = false;
    SetHealth(std::min(GetMaxHealth(), Health));
    ReleaseOneBuilder();
    CallScript("GameCallback_Feedback_BuildingDowngraded", 2, static_cast<int32_t>(GetID()), NumberOfUpgrades, 0,
               false);
}

// Ends a running upgrade at once, without the way back through RegressUpgrade, and does nothing
// when none is running. It releases no builder and calls no script, as it serves the cases in
// which the builder is already lost.
void CUpgradableBuilding::DropUpgrade() {
    if (UpgradeProgress >= 1.0f) return;
    UpgradeProgress = 1.0f;
    if (NumberOfUpgrades > 0) NumberOfUpgrades -= 1;
    IsCancellingUpgradeDisplay = true;
    IsCancellingUpgrade = false;
    SetHealth(std::min(GetMaxHealth(), Health));
}

void CUpgradableBuilding::OnApproachingBuilderLost() {
    // The upgrade is dropped first, so the base class finds a building without one.
    DropUpgrade();
    CBuilding::OnApproachingBuilderLost();
}

void CUpgradableBuilding::OnBuilderLost() {
    DropUpgrade();
    CBuilding::OnBuilderLost();
}

// Releases a single builder, preferring one still on its way to one at the site. The link is cut
// before the event is sent, so the builder is no longer attached when it handles the refusal.
void CUpgradableBuilding::ReleaseOneBuilder() {
    for (const int32_t type : {ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, ATTACHMENT_WORKER_CONSTRUCTION_SITE}) {
        CEntity* builder = LookupEntity(ObserverEntities.GetLast(type));
        if (builder == nullptr) continue;
        builder->DetachEntity(type, GetID(), false);
        SendEntityEvent(builder, EVENT_WORKER_REFUSED, GetID());
        return;
    }
}

void CUpgradableBuilding::ReleaseOneWorker() {
    CEntity* worker = LookupEntity(ObserverEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE));
    if (worker == nullptr) return;
    worker->DetachEntity(ATTACHMENT_WORKER_WORKPLACE, GetID(), false);
    SendEntityEvent(worker, EVENT_WORKER_REFUSED, GetID());
}

// Builders go before regular workers, and one call releases at most one settler.
void CUpgradableBuilding::ReleaseWorkersForUpgrade() {
    if (HasBuilders()) {
        ReleaseOneBuilder();
    } else {
        ReleaseOneWorker();
    }
}

// ---- levels ---------------------------------------------------------------------------------------

void CUpgradableBuilding::SetUpgradeLevel(int32_t level) {
    // Sets the level directly, without costs or builders. A level outside the type's range is
    // moved to its nearest end, and the health is then filled up to the new limit.
    NumberOfUpgrades = std::clamp(level, 0, GetMaxUpgradeLevel());
    WakeUp();
    SetHealth(GetMaxHealth());
    ApplyOutStockCapacity();
}

void CUpgradableBuilding::ApplyOutStockCapacity() {
    CEventGetValueBool query(EVENT_QUERY_APPLIES_OUT_STOCK);
    // The answer starts as yes, so the capacity is applied unless a handler of the query says
    // otherwise.
    query.Result = true;
    HandleEvent(query);
    if (!query.Result) return;
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    IBuildingOutStock* stock = GetBuildingOutStock(*this);
    if (props != nullptr && stock != nullptr) stock->SetCapacity(props->GetOutStockCapacity(GetUpgradeLevel()));
}

// A level is lost once the damage reaches a full level's health. With 200 per level and 2 upgrades
// the limit is 600 and the first collapse comes at 400; the limit is then 400 and the next comes
// at 200.
bool CUpgradableBuilding::ShouldCollapseUpgradeLevel() const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    return NumberOfUpgrades > 0 && props != nullptr && props->DowngradeOnDamage &&
           static_cast<int64_t>(Health) <= static_cast<int64_t>(GetMaxHealth()) - GetLevelHealth();
}

void CUpgradableBuilding::CollapseUpgradeLevel() {
    const uint32_t id = GetID();
    ConstructionProgress = 1.0f;
    UpgradeProgress = 1.0f;
    // Health needs no change when ShouldCollapseUpgradeLevel led here: it is already at or below
    // the lower level's limit. A running upgrade ends with the level, its progress having been set
    // to 1.
    NumberOfUpgrades = std::max(0, NumberOfUpgrades - 1);
    NrOfFloorsDestroyed += 1;
    IsCancellingUpgrade = false;
    // From now on ExecuteTurn runs CollapseStep, until OnCollapseFinished clears the flag.
    HandlingUpgradedFloorCollapse = true;
    WakeUp();
    CallScript("GameCallback_OnUpgradeLevelCollapsed", 3, PlayerID, static_cast<int32_t>(id), NumberOfUpgrades, false);
    // The steps from here on work with the lowered level, so they must stay below the decrement.
    LimitFireToLevel(GetUpgradeLevel());
    if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) aspect->LimitMourningToWorkerLimit();
    ReleaseWorkersForUpgrade();
    CreateCrushEffect(true);
    ApplyOutStockCapacity();
    RefreshAnimations();
    if (const SAttachmentEntry* entry = ObserverEntities.FindEntry(ATTACHMENT_SETTLER_ENTERED_BUILDING)) {
        // The list is copied because a settler that handles the event may leave the building and
        // change the original during the walk.
        const std::vector<SAttachmentPair> inside = entry->Pairs;
        for (const SAttachmentPair& pair : inside) {
            CEntity* settler = LookupEntity(static_cast<uint32_t>(pair.ID));
            // Theatre spectators are passed over, as are settlers removed by an earlier step of
            // the walk.
            if (settler == nullptr || settler->IsRemoved() ||
                settler->ObservedEntities.Count(ATTACHMENT_THEATRE_SPECTATOR) != 0) {
                continue;
            }
            SendEntityEvent(settler, EVENT_UPGRADE_LEVEL_COLLAPSED, id);
        }
    }
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUpgradeLevelCollapsed(id);
    // The building hears of the collapse last, after the settlers inside and the AI.
    SendEntityEvent(this, EVENT_UPGRADE_LEVEL_COLLAPSED, id);
}

void CUpgradableBuilding::OnCollapseFinished() {
    // Without the flag the whole building has come down and the base class finishes it. With the
    // flag only a floor fell, and the building goes on standing.
    if (!HandlingUpgradedFloorCollapse) {
        CBuilding::OnCollapseFinished();
        return;
    }
    HandlingUpgradedFloorCollapse = false;
    ConstructionProgress = 1.0f;
    // Short of full health the count of destroyed floors is kept; OnRepairComplete clears it
    // later.
    if (Health == GetMaxHealth()) NrOfFloorsDestroyed = 0;
}

// ---- repairs, knock-down, snapshots, display -------------------------------------------------------

int32_t CUpgradableBuilding::GetRepairerCount() const {
    const CUpgradableBuildingProps* props = GetUpgradableProps();
    // Only types with the outpost mechanics follow the rules below: no repair while an attacker
    // targets the building, otherwise one repairer if the entity blocking it is not busy fighting.
    // Without such an entity the answer is 0.
    if (props == nullptr || !props->OutpostRepairMechanics) return CBuilding::GetRepairerCount();
    if (CountAttached(ATTACHMENT_ATTACKER_TARGET) != 0) return 0;
    CEntity* blocking = LookupEntity(
        const_cast<CUpgradableBuilding*>(this)->ObserverEntities.GetLast(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING));
    const IFightBusyState* fight = blocking != nullptr ? FindFightBusyState(*blocking) : nullptr;
    return fight != nullptr && !fight->IsBusy() ? 1 : 0;
}

void CUpgradableBuilding::OnRepairComplete() {
    NrOfFloorsDestroyed = 0;
    // One worker stays for each level and one for the ground level, so 2 upgrades keep 3. Those
    // beyond are detached and refused, last first.
    const int64_t keep = static_cast<int64_t>(NumberOfUpgrades) + 1;
    while (static_cast<int64_t>(CountAttached(ATTACHMENT_WORKER_WORKPLACE)) > keep) {
        const int32_t last = ObserverEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE);
        CEntity* worker = LookupEntity(static_cast<uint32_t>(last));
        if (worker == nullptr) {
            // An ID that no longer resolves must be removed, or the count would not fall and the
            // loop would not end.
            ObserverEntities.Remove(ATTACHMENT_WORKER_WORKPLACE, last);
            continue;
        }
        worker->DetachEntity(ATTACHMENT_WORKER_WORKPLACE, GetID(), false);
        SendEntityEvent(worker, EVENT_WORKER_REFUSED, GetID());
    }
}

bool CUpgradableBuilding::CanBeKnockedDown(bool feedback) {
    // A running upgrade refuses the knock-down without asking the base class, even when feedback
    // was requested.
    return UpgradeProgress < 1.0f ? false : CBuilding::CanBeKnockedDown(feedback);
}

void CUpgradableBuilding::OnKnockedDown() {
    CallScript("GameCallback_Feedback_BuildingKnockedDown", 3, PlayerID, static_cast<int32_t>(GetID()), NumberOfUpgrades,
               true);
}

void CUpgradableBuilding::OnBurnedDown() {
    CallScript("GameCallback_Feedback_BuildingBurnedDown", 3, PlayerID, static_cast<int32_t>(GetID()), NumberOfUpgrades,
               true);
}

void CUpgradableBuilding::UpdateKnockDown() {
    CBuildingInhabitantAspect* aspect = GetInhabitantAspect();
    // Mourning is ended before the base class carries on with the knock-down.
    if (aspect != nullptr && aspect->WorkersInMourning != 0) aspect->SetWorkersInMourning(0);
    CBuilding::UpdateKnockDown();
}

SEntityStateSnapshot* CUpgradableBuilding::SaveStateSnapshot() const {
    auto* snapshot = new SUpgradableSnapshot();
    snapshot->Base = CBuilding::SaveStateSnapshot();
    // The base values are copied to the outer snapshot so that code which knows only the general
    // type finds them there.
    snapshot->Health = snapshot->Base->Health;
    snapshot->HeightOffset = snapshot->Base->HeightOffset;
    snapshot->Level = GetUpgradeLevel();
    return snapshot;
}

void CUpgradableBuilding::RestoreStateSnapshot(const SEntityStateSnapshot* snapshot) {
    if (snapshot == nullptr) return;
    // The cast is unchecked, so the snapshot must come from this class's SaveStateSnapshot.
    const auto* own = static_cast<const SUpgradableSnapshot*>(snapshot);
    // The level comes back before the base state because GetMaxHealth depends on it. The check at
    // the end caps a health above that limit.
    NumberOfUpgrades = own->Level;
    CBuilding::RestoreStateSnapshot(own->Base);
    if (Health > GetMaxHealth()) SetHealth(GetMaxHealth());
}

// Each layer frees what it allocated: the base class its own snapshot, then this one the wrapper.
void CUpgradableBuilding::FreeStateSnapshot(SEntityStateSnapshot* snapshot) const {
    auto* own = static_cast<SUpgradableSnapshot*>(snapshot);
    if (own == nullptr) return;
    CBuilding::FreeStateSnapshot(own->Base);
    delete own;
}

// Holds a reference to the building, which owns this part, so the two end together.
IUpgradableBuildingDisplay::IUpgradableBuildingDisplay(CUpgradableBuilding& building)
    : IBuildingDisplay(building), m_Upgradable(building) {}

int32_t IUpgradableBuildingDisplay::GetNumberOfUpgrades() const { return m_Upgradable.NumberOfUpgrades; }

bool IUpgradableBuildingDisplay::IsUpgrading() const { return m_Upgradable.IsBeingUpgraded(); }

uint32_t IUpgradableBuildingDisplay::GetNrOfFloorsDestroyed() const { return m_Upgradable.NrOfFloorsDestroyed; }

bool IUpgradableBuildingDisplay::IsHandlingUpgradedFloorCollapse() const {
    return m_Upgradable.HandlingUpgradedFloorCollapse;
}

bool IUpgradableBuildingDisplay::IsCancellingUpgradeDisplay() const { return m_Upgradable.IsCancellingUpgradeDisplay; }

bool IUpgradableBuildingDisplay::AreLightsOn() const {
    const uint32_t lights = GetLogicPropertiesOrDefaults().GetWealthGoodUsedForBuildingLights();
    // Without a configured good the lights are on everywhere; otherwise a building without
    // inhabitants stays dark.
    if (lights == 0) return true;
    const CBuildingInhabitantAspect* aspect = m_Upgradable.GetInhabitantAspect();
    return aspect != nullptr && aspect->GetWealthGoodState(lights) > 0.0f;
}

void CUpgradableBuilding::CreateDisplayPart() {
    CBuilding::CreateDisplayPart();
    // An existing part is kept, so pointers already handed out by QueryDisplayPart stay valid when
    // this runs again.
    if (m_UpgradeDisplayPart == nullptr) m_UpgradeDisplayPart = std::make_unique<IUpgradableBuildingDisplay>(*this);
}

void* CUpgradableBuilding::QueryDisplayPart(uint32_t partId) {
    // Null until CreateDisplayPart has run. The building keeps ownership of the pointer it hands
    // out.
    if (partId == IUpgradableBuildingDisplay::kPartId) return m_UpgradeDisplayPart.get();
    return CBuilding::QueryDisplayPart(partId);
}

}  // namespace EGL
