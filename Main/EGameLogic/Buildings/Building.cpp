#include "EGameLogic/Buildings/Building.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/ProductionStatistics.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LookupEntity;
using BuildingSupport::SquareOf;

namespace {

CStaticEffectTypeID g_CrushBuildingFloorEffect("FXCrushBuildingFloor");
CStaticEffectTypeID g_RubbleEffect("E_Rubble");
CStaticEffectTypeID g_WealthEffect("E_Wealth");
CStaticTaskListID g_LeaveBuildingTL("TL_LEAVE_BUILDING");
CStaticTaskListID g_WorkerLeaveKeepTL("TL_WORKER_LEAVE_KEEP");
CStaticTaskListID g_WorkerLeaveKeepWithCartTL("TL_WORKER_LEAVE_KEEP_WITH_CART");
CStaticTaskListID g_WorkerKnockDownTL("TL_WORKER_GO_TO_BUILDING_TO_KNOCK_DOWN");
CStaticTaskListID g_WorkerLeaveTL("TL_WORKER_LEAVE");

// A building has no more builder slots or statistics than this in a saved
// state.
constexpr uint32_t kMaxStoredSlots = 4096;
constexpr uint32_t kMaxStoredStatistics = 65536;

const char* const kIncreaseProgressCaller = "EGL::CBuilding::IncreaseConstructionProgress";
const char* const kBookDepartureCaller = "int EGL::CBuilding::BookNextAvailableDepartureTurn()";

const std::vector<CBlockingRect>& NoAreas() {
    static const std::vector<CBlockingRect> none;
    return none;
}

Tw::CMemberTable& BuildingMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using B = CBuilding;
        auto Bool = [&b](uint32_t offset, const char* name) { Tw::InitMemberDescBool(b.Next(), offset, name, o); };
        auto Int = [&b](uint32_t offset, const char* name) { Tw::InitMemberDescInt32(b.Next(), offset, name, o); };
        auto Float = [&b](uint32_t offset, const char* name) { Tw::InitMemberDescFloat(b.Next(), offset, name, o); };
        auto Vector = [&b](uint32_t offset, const char* name) {
            Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), offset, name, o);
        };
        Tw::InitMemberDescBaseClass<CBuilding, CEntity>(b.Next(), "Entity", o);
        Tw::InitMemberDescBaseClass<CBuilding, IApproachable>(b.Next(), "Approachable", o);
        Bool(TW_MEMBER_OFFSET(B, IsActive), "IsActive");
        Bool(TW_MEMBER_OFFSET(B, EverBeenFullyConstructed), "EverBeenFullyConstructed");
        Bool(TW_MEMBER_OFFSET(B, ConstructionStarted), "ConstructionStarted");
        Float(TW_MEMBER_OFFSET(B, ConstructionProgress), "ConstructionProgress");
        Int(TW_MEMBER_OFFSET(B, MostRecentDepartureTurn), "MostRecentDepartureTurn");
        Float(TW_MEMBER_OFFSET(B, RealFireSize), "RealFireSize");
        Float(TW_MEMBER_OFFSET(B, FireSize), "FireSize");
        Bool(TW_MEMBER_OFFSET(B, IsStopped), "IsStopped");
        Bool(TW_MEMBER_OFFSET(B, NoAutoRepair), "NoAutoRepair");
        Int(TW_MEMBER_OFFSET(B, CrushBuildingEffectID), "CrushBuildingEffectID");
        Int(TW_MEMBER_OFFSET(B, ProductionPreviousMonth), "ProductionPreviousMonth");
        Int(TW_MEMBER_OFFSET(B, ProductionCurrentMonth), "ProductionCurrentMonth");
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, EarnedGold), "EarnedGold", o);
        Int(TW_MEMBER_OFFSET(B, LastTaxCollectionID), "LastTaxCollectionID");
        Int(TW_MEMBER_OFFSET(B, AIBuildingOrder), "AIBuildingOrder");
        Bool(TW_MEMBER_OFFSET(B, FireAlarmActive), "FireAlarmActive");
        Bool(TW_MEMBER_OFFSET(B, RepairAlarmActive), "RepairAlarmActive");
        Bool(TW_MEMBER_OFFSET(B, WaitingForKnockDown), "WaitingForKnockDown");
        Bool(TW_MEMBER_OFFSET(B, IsTriggeringUpdateOfBlocking), "IsTriggeringUpdateOfBlocking");
        Bool(TW_MEMBER_OFFSET(B, EnableBlockingUpdates), "EnableBlockingUpdates");
        Vector(TW_MEMBER_OFFSET(B, LeavePosition), "LeavePosition");
        Vector(TW_MEMBER_OFFSET(B, OutstockPosition), "OutstockPosition");
        Vector(TW_MEMBER_OFFSET(B, IdlePosition), "IdlePosition");
        Bool(TW_MEMBER_OFFSET(B, StillNeedToAdaptTerritoryEntities), "StillNeedToAdaptTerritoryEntities");
    });
    return table;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CBuilding, CBuilding::kClassId);

CBuilding::CBuilding() {
    AddEventHandler(EVENT_WORKER_DETACHED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventWorkerDetached));
    AddEventHandler(EVENT_SET_ON_FIRE, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventSetOnFire));
    AddEventHandler(EVENT_CRUSH_EFFECT_ENDED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventCrushEffectEnded));
    AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventEverySecond));
    AddEventHandler(EVENT_ENTITY_KILLED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventDestroyed));
    AddEventHandler(EVENT_KNOCK_DOWN_WORKER_DETACHED,
                    NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventKnockDownWorkerDetached));
    AddEventHandler(EVENT_IS_BEING_REPLACED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventIsBeingReplaced));
    AddEventHandler(EVENT_APPROACHING_BUILDER_DETACHED,
                    NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventApproachingBuilderDetached));
    AddEventHandler(EVENT_BUILDER_DETACHED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventBuilderDetached));
    AddEventHandler(EVENT_ATTACKED, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventAttacked));
    AddEventHandler(EVENT_TRADE_POST_GONE, NewHandler<Tw::CEvent>(this, &CBuilding::HandleEventTradePostGone));
    SetStateHandler(kTaskStateCollapsing, new TStateHandler<CBuilding>(this, &CBuilding::HandleStateCollapsing));
}

CBuilding::~CBuilding() {
    // The fire's looped sound ends with the building.
    if (GetEntityServices().Sound != nullptr) PostSound(0, false, 0.0f, 0.0f, 0, false, 0);
    m_DisplayPart.reset();
    m_InhabitantAspect.reset();
    m_ProductionStatistics.clear();
    m_BuilderSlots.clear();
}

// ---- props ---------------------------------------------------------------------------

const CBuildingProps* CBuilding::GetBuildingProps() const { return dynamic_cast<const CBuildingProps*>(GetTypeProps()); }

const CBuildingProps* CBuilding::GetBuildingPropsByType(uint32_t entityType) {
    const CEntitiesProps* all = GetEntityServices().EntitiesProps;
    return all != nullptr ? dynamic_cast<const CBuildingProps*>(all->GetProps(entityType)) : nullptr;
}

int32_t CBuilding::GetMaxWorkers() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->MaxWorkers : 0;
}

uint32_t CBuilding::GetWorker() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->Worker : 0;
}

bool CBuilding::CanBeKnockedDownByType() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr && props->CanBeKnockedDown;
}

float CBuilding::GetCollapseTime() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->CollapseTime : 2.0f;
}

const std::vector<CBlockingRect>& CBuilding::GetBlockingAreas() const {
    const CEntityProps* props = GetTypeProps();
    return props != nullptr ? props->GetBlockingAreas() : NoAreas();
}

const std::vector<CBlockingRect>& CBuilding::GetBuildBlockingAreas() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr ? props->GetBuildBlockingAreas() : NoAreas();
}

// ---- creation and removal ---------------------------------------------------------------

void CBuilding::InitFromCreator(const CEntityCreator& creator) {
    const CEntityCreator copy(creator);
    CEntity::InitFromCreator(copy);
    if ((static_cast<uint32_t>(creator.Flags) & kCreatorFlagUnbuilt) != 0) {
        ConstructionStarted = false;
        SetConstructionProgress(0.0f);
    }
    AIBuildingOrder = creator.AIBuildingOrder;
    CreateDisplayPart();
}

void CBuilding::FillEntityCreator(CEntityCreator& creator) const {
    CEntity::FillEntityCreator(creator);
    creator.AIBuildingOrder = AIBuildingOrder;
}

void CBuilding::InitEntityFromProperties() {
    // 1. The type's props, which must be building props.
    const CEntityProps* entityProps = ResolveTypeProps();
    if (entityProps == nullptr || IsRemoved()) return;
    const CBuildingProps* props = dynamic_cast<const CBuildingProps*>(entityProps);
    if (props == nullptr) {
        Delete(false);
        return;
    }
    // 2.
    NoAutoRepair = props->NoAutoRepair;
    // 3. The ground: on a building base, or flattened with the blocking applied.
    if (!props->BuildOns.empty()) {
        AttachToBuildingBase(true);
    } else {
        FlattenGround();
        EntityFlags &= ~kFlagBlockingRemoved;
        ApplyBuildingBlocking(true);
    }
    // The inhabitants of a building with workers.
    if (HasWorkers() && GetInhabitantAspect() == nullptr) {
        auto aspect = std::make_unique<CBuildingInhabitantAspect>();
        aspect->Bind(this);
        aspect->InitFromProps(*props);
        m_InhabitantAspect = std::move(aspect);
    }
    // 4. The entity part, which must not block while it runs.
    const bool started = ConstructionStarted;
    ConstructionStarted = false;
    CEntity::InitEntityFromProperties();
    ConstructionStarted = started;
    if (IsRemoved()) return;
    CountProsperity(true);
    // 5. The player's building in a territory its placement acquires.
    const SEntityServices& services = GetEntityServices();
    if (props->PlacementAcquiresTerritoryOwnership && services.Territory != nullptr) {
        const uint32_t territory = TerritoryOfSquare();
        if (territory != ITerritoryForEntities::kNoTerritoryID &&
            services.Territory->GetPlayerBuilding(territory, PlayerID) == 0) {
            services.Territory->SetPlayerBuilding(territory, PlayerID, static_cast<int32_t>(GetID()));
        }
    }
    // 8. A finished building is complete at once.
    if (ConstructionProgress == 1.0f) {
        ClearFootprintAfterPlacement();
        if (IsRemoved()) return;
        OnConstructionComplete();
    }
    // 9.
    SetCurrentTaskState(0);
}

void CBuilding::OnSetUpCompleted() {
    if (IWeaponSlotBehavior* slots = GetBehavior<IWeaponSlotBehavior>()) slots->OnBuildingSetUpCompleted();
}

void CBuilding::InitEntityAfterLoad() {
    CEntity::InitEntityAfterLoad();
    const CEntityProps* props = ResolveTypeProps();
    if (props == nullptr || IsRemoved()) return;
    if (dynamic_cast<const CBuildingProps*>(props) == nullptr) {
        Delete(false);
        return;
    }
    if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) aspect->Bind(this);
    CreateDisplayPart();
}

void CBuilding::RemoveFromWorld(bool quiet) {
    BeforeRemoval();
    if (!IsRemoved()) CountProsperity(false);
    if (!quiet && !IsRemoved()) {
        if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) aspect->OnRemoval();
        FireAlarmActive = false;
        RepairAlarmActive = false;
        ReleaseTerritory();
        const CBuildingProps* props = GetBuildingProps();
        ITerritoryForEntities* territories = GetEntityServices().Territory;
        if (props != nullptr && props->PlacementAcquiresTerritoryOwnership && territories != nullptr) {
            const uint32_t territory = TerritoryOfSquare();
            if (territory != ITerritoryForEntities::kNoTerritoryID &&
                territories->GetPlayerBuilding(territory, PlayerID) == static_cast<int32_t>(GetID())) {
                territories->SetPlayerBuilding(territory, PlayerID, 0);
            }
        }
        if (props != nullptr && !props->BuildOns.empty()) {
            ReleaseBuildingBase();
        } else {
            // The blocking goes now; the entity part must not lift it again.
            IsTriggeringUpdateOfBlocking = true;
            RemoveBuildingBlocking();
            RemoveBlocking();
            IsTriggeringUpdateOfBlocking = false;
            EnableBlockingUpdates = false;
        }
    }
    CEntity::RemoveFromWorld(quiet);
}

void CBuilding::CreateDisplayPart() {
    if (m_DisplayPart == nullptr) m_DisplayPart = std::make_unique<IBuildingDisplay>(*this);
}

namespace {

// The leader holding a soldier; any other entity itself.
CEntity* LeaderOrSelf(CEntity* entity) {
    if (entity == nullptr) return nullptr;
    CEntity* leader = LookupEntity(
        CEntityAttachments::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_LEADER_SOLDIER));
    return leader != nullptr ? leader : entity;
}

}  // namespace

CEntity* CBuilding::GetBlockingLeaderOfType(int32_t attachmentType) const {
    return LeaderOrSelf(LookupEntity(CEntityAttachments::GetAttachedEntityOfType(
        const_cast<CBuilding*>(this)->ObserverEntities, attachmentType)));
}

namespace {

// The soldiers of the leader of the battalion standing on a building.
SAttachmentEntry* BattalionSoldiers(const CBuilding& building) {
    CEntity* leader = building.GetBlockingLeaderOfType(building.GetBattalionAttachmentType());
    return leader != nullptr ? leader->ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER) : nullptr;
}

}  // namespace

uint32_t CBuilding::GetLeaderSoldierID(uint32_t index) const {
    const SAttachmentEntry* soldiers = BattalionSoldiers(*this);
    if (soldiers == nullptr || index >= soldiers->Pairs.size()) return 0;
    return static_cast<uint32_t>(soldiers->Pairs[index].ID);
}

uint32_t CBuilding::GetLeaderSoldierCount() const {
    const SAttachmentEntry* soldiers = BattalionSoldiers(*this);
    return soldiers != nullptr ? static_cast<uint32_t>(soldiers->Pairs.size()) : 0;
}

void* CBuilding::QueryDisplayPart(uint32_t partId) {
    return partId == IBuildingDisplay::kPartId ? m_DisplayPart.get() : nullptr;
}

// ---- turns and events ---------------------------------------------------------------------

float CBuilding::GetExplorationRange() const {
    const CEntityProps* props = GetTypeProps();
    float range = props != nullptr ? props->Exploration : ExplorationRange;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    if (!IsConstructionComplete()) return range * rules.GetBuildingUnderConstructionExplorationFactor();
    const ILogicForEntities* logic = GetEntityServices().Logic;
    const int32_t precipitation = logic != nullptr ? logic->GetPrecipitation() : 0;
    if (precipitation == 1) range *= rules.GetWeatherExplorationBuildingRainFactor();
    if (precipitation == 2) range *= rules.GetWeatherExplorationBuildingSnowFactor();
    return range;
}

void CBuilding::ExecuteTurn() {
    if (Health != 0) {
        if (WaitingForKnockDown) {
            UpdateKnockDown();
        } else if (EverBeenFullyConstructed && Health < GetMaxHealth()) {
            RepairStep();
        }
        if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect(); aspect != nullptr && !IsRemoved()) {
            aspect->ExecuteTurn();
        }
        if (RepairAlarmActive && Health == GetMaxHealth()) StopAlarm(2);
        if (StillNeedToAdaptTerritoryEntities) {
            StillNeedToAdaptTerritoryEntities = false;
            ITerritoryForEntities* territories = GetEntityServices().Territory;
            const uint32_t territory = TerritoryOfSquare();
            if (territories != nullptr && territory != ITerritoryForEntities::kNoTerritoryID &&
                territories->GetAcquiringBuilding(territory) == static_cast<int32_t>(GetID())) {
                territories->ConvertTerritoryEntities(territory);
            }
        }
    } else {
        CollapseStep();
    }
    if (IsRegistered()) CEntity::ExecuteTurn();
}

int32_t CBuilding::GetIdleUntil(int32_t turn) const {
    // What ExecuteTurn does before the entity's turn.
    if (Health == 0 || WaitingForKnockDown || RepairAlarmActive || StillNeedToAdaptTerritoryEntities ||
        (EverBeenFullyConstructed && Health < GetMaxHealth())) {
        return turn + 1;
    }
    if (const CBuildingInhabitantAspect* aspect = GetInhabitantAspect(); aspect != nullptr && !IsRemoved() &&
                                                                         aspect->HasTurnWork()) {
        return turn + 1;
    }
    return GetTaskIdleUntil(turn);
}

void CBuilding::AddObserverEntity(int32_t type, uint32_t id, int32_t eventId) {
    WakeUp();
    CEntity::AddObserverEntity(type, id, eventId);
    if (type == ATTACHMENT_WORKER_CONSTRUCTION_SITE || type == ATTACHMENT_CONSTRUCTION_SITE_BUILDING) {
        WakeConstructionSites();
    }
}

void CBuilding::RemoveObserverEntity(int32_t type, uint32_t id) {
    if (type == ATTACHMENT_CONSTRUCTION_SITE_BUILDING) {
        if (CEntity* site = LookupEntity(id)) site->WakeUp();
    }
    CEntity::RemoveObserverEntity(type, id);
    if (type == ATTACHMENT_WORKER_CONSTRUCTION_SITE) WakeConstructionSites();
}

void CBuilding::WakeConstructionSites() {
    if (ObserverEntities.IsEmpty()) return;
    for (const uint32_t id : SettlersLinked(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)) {
        if (CEntity* site = LookupEntity(id)) site->WakeUp();
    }
}

int32_t CBuilding::GetEverySecondIdleUntil(int32_t due) const {
    if (GetEverySecondHandlerCount() != 1 || FireSize > 0.0f || RealFireSize > 0.0f) return due;
    if (const CBuildingInhabitantAspect* aspect = GetInhabitantAspect();
        aspect != nullptr && !aspect->IsEverySecondIdle()) {
        return due;
    }
    const uint32_t length = GetMonthLengthInTurns();
    if (length == 0) return ProductionCurrentMonth == 0 ? INT32_MAX : due;
    if (static_cast<int32_t>(static_cast<uint32_t>(due) / length) != ProductionCurrentMonth) return due;
    // The first second at or after the next month's first turn.
    const int64_t next = (int64_t{ProductionCurrentMonth} + 1) * length;
    const int64_t seconds = (next - due + kTurnsPerEverySecondEvent - 1) / kTurnsPerEverySecondEvent;
    return static_cast<int32_t>(std::min<int64_t>(due + seconds * kTurnsPerEverySecondEvent, INT32_MAX));
}

void CBuilding::CollapseStep() {
    const float collapse = GetCollapseTime();
    const float step = collapse > 0.0f ? 0.1f / collapse : 1.0f;
    SetConstructionProgress(std::max(0.0f, ConstructionProgress - step));
    if (ConstructionProgress == 0.0f) OnCollapseFinished();
}

int32_t CBuilding::HandleStateCollapsing(int32_t /*budget*/) {
    CollapseStep();
    return -1;
}

void CBuilding::HandleEventWorkerDetached(CEvent1Entity& /*event*/) { OnWorkerLost(); }

void CBuilding::OnWorkerLost() {
    if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect(); aspect != nullptr && !IsRemoved()) {
        aspect->CheckWorkerCount();
    }
}

void CBuilding::HandleEventCrushEffectEnded(Tw::CEvent& /*event*/) { CrushBuildingEffectID = 0; }

void CBuilding::HandleEventIsBeingReplaced(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueBool*>(&event);
    if (query != nullptr && ObservedEntities.Count(ATTACHMENT_BUILDING_REPLACEMENT) != 0) query->Result = true;
}

void CBuilding::HandleEventApproachingBuilderDetached(CEvent1Entity& /*event*/) { OnApproachingBuilderLost(); }

void CBuilding::HandleEventBuilderDetached(CEvent1Entity& /*event*/) { OnBuilderLost(); }

void CBuilding::HandleEventAttacked(CEvent1Entity& event) {
    CEntity* attacker = LeaderOrSelf(LookupEntity(static_cast<uint32_t>(event.EntityID)));
    if (attacker == nullptr) return;
    if (!attacker->ObservesEntity(ATTACHMENT_ATTACKER_TARGET, GetID())) {
        attacker->AttachEntity(ATTACHMENT_ATTACKER_TARGET, GetID(), 0, 0);
    }
}

void CBuilding::HandleEventTradePostGone(CEvent1Entity& /*event*/) { Delete(false); }

// ---- construction -----------------------------------------------------------------------------

void CBuilding::SetConstructionProgress(float value) {
    if (!(value >= 0.0f)) value = 0.0f;  // NaN too
    if (value > 1.0f) value = 1.0f;
    const bool reached = value == 1.0f && ConstructionProgress != 1.0f;
    ConstructionProgress = value;
    if (reached) OnConstructionComplete();
}

float CBuilding::GetConstructionProgressPerTurn() const {
    const CBuildingProps* props = GetBuildingProps();
    const int32_t time = props != nullptr ? props->ConstructionInfo.Time : 0;
    return time > 0 ? 1.0f / (static_cast<float>(time) * 10.0f) : 0.0f;
}

void CBuilding::IncreaseConstructionProgress(float delta) {
    const CEntityProps* props = GetTypeProps();
    const int32_t maxHealth = props != nullptr ? props->MaxHealth : GetMaxHealth();
    const int64_t health = static_cast<int64_t>(static_cast<float>(maxHealth) * delta + static_cast<float>(Health));
    SetHealth(static_cast<int32_t>(std::min<int64_t>(GetMaxHealth(), health)));
    SetConstructionProgress(ConstructionProgress + delta);
    const uint32_t draws = GetLogicRandom16(kIncreaseProgressCaller).Random(4);
    for (uint32_t i = 0; i < draws; ++i) GetLogicRandom16(kIncreaseProgressCaller).Step();
}

int32_t CBuilding::BookNextAvailableDepartureTurn() {
    const int32_t gap = static_cast<int32_t>(GetLogicRandom16(kBookDepartureCaller).Random(3)) + 10;
    const int64_t now = static_cast<uint32_t>(GetLogicTurn());
    if (MostRecentDepartureTurn != 0 && MostRecentDepartureTurn >= now - gap) {
        MostRecentDepartureTurn += gap;
    } else {
        MostRecentDepartureTurn = static_cast<int32_t>(now + 1);
    }
    return MostRecentDepartureTurn;
}

void CBuilding::OnConstructionComplete() {
    const uint32_t id = GetID();
    ClaimTerritory();
    MarkEverBeenFullyConstructed();
    SetHealth(GetMaxHealth());
    if (CBuildingInhabitantAspect* aspect = GetInhabitantAspect()) aspect->MarkWorkersNeedToBeStarted();
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback("GameCallback_OnBuildingConstructionComplete", 2, PlayerID, static_cast<int32_t>(id),
                                  0, false);
        logic->CallScriptCallback("GameCallback_Feedback_OnBuildingConstructionComplete", 2, PlayerID,
                                  static_cast<int32_t>(id), 0, true);
    }
    if (!IsRegistered()) return;
    const uint32_t toApproach = ObserverEntities.GetLast(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE);
    if (CEntity* settler = LookupEntity(toApproach)) {
        settler->DetachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, id, false);
    }
    TransferConstructionWorkers();
    // The site over the building lets it go and goes itself.
    if (CConstructionSite* site = GetConstructionSite()) site->OnBuildingRemoved(id);
    DeleteReplacedEntity();
    if (!IsRegistered()) return;
    Tw::CEvent complete(EVENT_BUILDING_CONSTRUCTION_COMPLETE);
    HandleEvent(complete);
    if (!IsRegistered()) return;
    AfterConstructionComplete();
    CEntity::CreateAttachedEffect();
}

void CBuilding::TransferConstructionWorkers() {
    for (const int32_t type : {ATTACHMENT_WORKER_CONSTRUCTION_SITE, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE}) {
        for (const uint32_t settlerId : SettlersLinked(type)) {
            CEntity* settler = LookupEntity(settlerId);
            if (settler == nullptr) continue;
            settler->DetachEntity(type, GetID(), false);
            if (CConstructionSite* site = GetConstructionSite()) {
                site->AttachBuilder(settlerId);
            } else {
                AttachWorker(settlerId);
            }
        }
    }
}

void CBuilding::DeleteReplacedEntity() {
    CEntity* replaced = LookupEntity(ObserverEntities.GetLast(ATTACHMENT_BUILDING_REPLACEMENT));
    if (replaced == nullptr) return;
    // The link goes quietly first: its break event tells the replacement
    // that the building it replaces was destroyed.
    replaced->DetachEntity(ATTACHMENT_BUILDING_REPLACEMENT, GetID(), false);
    replaced->Delete(false);
}

void CBuilding::OnApproachingBuilderLost() { OnBuilderLost(); }

void CBuilding::OnBuilderLost() {
    if (EverBeenFullyConstructed) {
        ConstructionProgress = 1.0f;
        return;
    }
    ConstructionProgress = 0.0f;
    Delete(false);
}

void CBuilding::AddApproachingBuilder(uint32_t settlerId) {
    LinkSettler(settlerId, ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, EVENT_APPROACHING_BUILDER_DETACHED,
                EVENT_WORKER_REFUSED);
}

void CBuilding::AssignBuilderToApproach(uint32_t settlerId) {
    if (CConstructionSite* site = GetConstructionSite()) {
        site->AttachBuilderToApproach(settlerId);
        return;
    }
    LinkSettler(settlerId, ATTACHMENT_WORKER_BUILDING_TO_APPROACH_AT_CONSTRUCTION_SITE, 0, 0);
}

void CBuilding::OnBuilderArrived(uint32_t settlerId) {
    CEntity* settler = LookupEntity(settlerId);
    if (settler == nullptr) return;
    settler->DetachEntity(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, GetID(), false);
    if (ConstructionProgress < 1.0f || GetUpgradeProgress() < 1.0f) {
        LinkSettler(settlerId, ATTACHMENT_WORKER_CONSTRUCTION_SITE, EVENT_BUILDER_DETACHED, EVENT_WORKER_REFUSED);
        if (!ConstructionStarted) {
            // From now on the building stands on its ground.
            ConstructionStarted = true;
            ApplyBlocking();
            ApplyBuildingBlocking(true);
        }
        return;
    }
    AttachWorker(settlerId);
    if (LookupEntity(settlerId) == nullptr) return;
    CEvent1Entity start(EVENT_WORKER_START_WORK, static_cast<int32_t>(GetID()));
    settler->HandleEvent(start);
}

void CBuilding::AttachWorker(uint32_t settlerId) {
    CEntity* settler = LookupEntity(settlerId);
    if (settler == nullptr || settler->Health <= 0) return;
    if (HasWorkers()) {
        AddWorker(*settler);
        return;
    }
    if (GetWorker() != 0 && !WaitingForKnockDown && g_WorkerLeaveTL.GetID() != 0) {
        settler->SetTaskList(g_WorkerLeaveTL, true, true);
    }
}

void CBuilding::AddWorker(CEntity& settler) {
    const uint32_t workplace = settler.GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE);
    if (workplace == GetID()) return;
    if (static_cast<int32_t>(GetWorkerCount()) >= GetMaxWorkers()) {
        CEvent1Entity refused(EVENT_WORKER_REFUSED, static_cast<int32_t>(GetID()));
        settler.HandleEvent(refused);
        return;
    }
    if (workplace != 0) return;
    settler.AttachEntity(ATTACHMENT_WORKER_WORKPLACE, GetID(), EVENT_WORKER_DETACHED, EVENT_WORKER_REFUSED);
}

void CBuilding::DispatchSettler(uint32_t settlerId) {
    CEntity* settler = LookupEntity(settlerId);
    if (settler == nullptr) return;
    if (!WaitingForKnockDown || HasWorkers()) {
        if (g_WorkerLeaveKeepTL.GetID() != 0) settler->SetTaskList(g_WorkerLeaveKeepTL, true, true);
    } else if (GetWorker() != 0 && g_WorkerKnockDownTL.GetID() != 0) {
        settler->SetTaskList(g_WorkerKnockDownTL, true, true);
    }
}

void CBuilding::SendWorkerWithCart(uint32_t settlerId) {
    if (CConstructionSite* site = GetConstructionSite()) {
        site->SendWorkerAway(settlerId);
        return;
    }
    CEntity* settler = LookupEntity(settlerId);
    if (settler != nullptr && g_WorkerLeaveKeepWithCartTL.GetID() != 0) {
        settler->SetTaskList(g_WorkerLeaveKeepWithCartTL, true, true);
    }
}

uint32_t CBuilding::GetFreeWorkTaskList() const {
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr || props->WorkTaskLists.empty()) return 0;
    auto& observers = const_cast<CAttachmentList&>(ObserverEntities);
    std::vector<uint32_t> inUse;
    if (const SAttachmentEntry* entry = observers.FindEntry(ATTACHMENT_WORKER_WORKPLACE)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* worker = LookupEntity(static_cast<uint32_t>(pair.ID));
            const STaskListItem* item = worker != nullptr ? worker->GetCurrentTaskListItem() : nullptr;
            if (item != nullptr) inUse.push_back(item->TaskListID);
        }
    }
    for (const uint32_t list : props->WorkTaskLists) {
        if (std::find(inUse.begin(), inUse.end(), list) == inUse.end()) return list;
    }
    return props->WorkTaskLists.back();
}

int32_t CBuilding::SumWorkerTaskTimes(std::vector<int32_t>& out, uint32_t row) const {
    out.assign(CTaskTimeLogger::kLogTypeCount, 0);
    int32_t total = 0;
    if (const SAttachmentEntry* entry =
            const_cast<CAttachmentList&>(ObserverEntities).FindEntry(ATTACHMENT_WORKER_WORKPLACE)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* worker = LookupEntity(static_cast<uint32_t>(pair.ID));
            const CTaskTimeLogger* logger = worker != nullptr ? worker->GetBehavior<CTaskTimeLogger>() : nullptr;
            if (logger == nullptr) continue;
            const CTaskTimeLogger::CMonthLog& log = logger->GetMonthLog(row);
            for (uint32_t i = 0; i < CTaskTimeLogger::kLogTypeCount; ++i) {
                out[i] += static_cast<int32_t>(log[i]);
                total += static_cast<int32_t>(log[i]);
            }
        }
    }
    return total;
}

void CBuilding::GetCosts(CGoodAmounts& costs) const {
    if (const CConstructionSite* site = const_cast<CBuilding*>(this)->GetConstructionSite(); site != nullptr && site != this) {
        site->GetCosts(costs);
        return;
    }
    const CEntityProps* props = GetTypeProps();
    costs = props != nullptr ? props->Cost : CGoodAmounts();
}

int32_t CBuilding::GetWorkerLimit() const { return HasWorkers() ? GetUpgradeLevel() + 1 : 0; }

bool CBuilding::HasWorkers() const {
    const CBuildingProps* props = GetBuildingProps();
    return props != nullptr && props->HasWorkers();
}

uint32_t CBuilding::GetWorkerCount() const {
    return const_cast<CAttachmentList&>(ObserverEntities).Count(ATTACHMENT_WORKER_WORKPLACE);
}

CConstructionSite* CBuilding::GetConstructionSite() {
    return DynamicCastToConstructionSite(LookupEntity(ObserverEntities.GetLast(ATTACHMENT_CONSTRUCTION_SITE_BUILDING)));
}

// ---- territory ----------------------------------------------------------------------------------

uint32_t CBuilding::TerritoryOfSquare() const {
    ITerritoryForEntities* territories = GetEntityServices().Territory;
    if (territories == nullptr) return ITerritoryForEntities::kNoTerritoryID;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    return territories->GetTerritoryAtSquare(column, row);
}

void CBuilding::ClaimTerritory() {
    const SEntityServices& services = GetEntityServices();
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr || !props->PlacementAcquiresTerritoryOwnership || services.Territory == nullptr) return;
    if (services.Logic != nullptr && !services.Logic->AreTerritoryChangesAllowed()) return;
    ITerritoryForEntities& territories = *services.Territory;
    const uint32_t territory = TerritoryOfSquare();
    if (territory == ITerritoryForEntities::kNoTerritoryID || !territories.IsTerritoryClaimable(territory) ||
        territories.GetAcquiringBuilding(territory) != 0) {
        return;
    }
    territories.SetTerritoryOwnerAndAcquirer(territory, PlayerID, static_cast<int32_t>(GetID()));
    StillNeedToAdaptTerritoryEntities = true;
    WakeUp();
    for (int32_t player = 0; player <= 8; ++player) {
        if (player == PlayerID) continue;
        CBuilding* other = CastEntityToBuilding(LookupEntity(static_cast<uint32_t>(territories.GetPlayerBuilding(territory, player))));
        if (other == nullptr || other == this || other->IsRemoved()) continue;
        if (other->EverBeenFullyConstructed) {
            other->SetWaitingForKnockDown(true);
            other->Hurt(other->Health);
        } else if (other->CanBeKnockedDownByType() && !other->WaitingForKnockDown && other->Health > 0) {
            // Knocked down: by its worker, or at once when its type has none.
            other->SetWaitingForKnockDown(true);
            if (other->GetWorker() == 0) other->Hurt(other->Health);
        }
    }
    if (services.AI != nullptr) services.AI->OnTerritoryOwnershipChanged(static_cast<int32_t>(territory), PlayerID);
    if (services.Logic != nullptr) {
        services.Logic->CallScriptCallback("GameCallback_TerritoryOwnershipChanged", 3,
                                           static_cast<int32_t>(territory), PlayerID, 0, false);
        services.Logic->CallScriptCallback("GameCallback_Feedback_TerritoryOwnershipChanged", 3,
                                           static_cast<int32_t>(territory), PlayerID, 0, true);
    }
}

void CBuilding::ReleaseTerritory() {
    const SEntityServices& services = GetEntityServices();
    const CBuildingProps* props = GetBuildingProps();
    if (props == nullptr || !props->PlacementAcquiresTerritoryOwnership || services.Territory == nullptr) return;
    if (services.Logic != nullptr && !services.Logic->AreTerritoryChangesAllowed()) return;
    ITerritoryForEntities& territories = *services.Territory;
    const uint32_t territory = TerritoryOfSquare();
    if (territory == ITerritoryForEntities::kNoTerritoryID || !territories.IsTerritoryClaimable(territory) ||
        territories.GetAcquiringBuilding(territory) != static_cast<int32_t>(GetID())) {
        return;
    }
    const int32_t oldPlayer = territories.GetTerritoryOwner(territory);
    territories.SetTerritoryOwnerAndAcquirer(territory, 0, 0);
    territories.ConvertTerritoryEntities(territory);
    if (services.AI != nullptr) services.AI->OnTerritoryOwnershipChanged(static_cast<int32_t>(territory), 0);
    if (services.Logic != nullptr) {
        services.Logic->CallScriptCallback("GameCallback_TerritoryOwnershipChanged", 3,
                                           static_cast<int32_t>(territory), 0, oldPlayer, false);
        services.Logic->CallScriptCallback("GameCallback_Feedback_TerritoryOwnershipChanged", 3,
                                           static_cast<int32_t>(territory), 0, oldPlayer, true);
    }
}

// ---- links ----------------------------------------------------------------------------------------

void CBuilding::LinkSettler(uint32_t settlerId, int32_t type, int32_t eventForBuilding, int32_t eventForSettler) {
    if (CEntity* settler = LookupEntity(settlerId)) {
        settler->AttachEntity(type, GetID(), eventForBuilding, eventForSettler);
    }
}

std::vector<uint32_t> CBuilding::SettlersLinked(int32_t type) {
    std::vector<uint32_t> ids;
    if (const SAttachmentEntry* entry = ObserverEntities.FindEntry(type)) {
        for (const SAttachmentPair& pair : entry->Pairs) ids.push_back(static_cast<uint32_t>(pair.ID));
    }
    return ids;
}

// ---- checksum, serialization -----------------------------------------------------------------------

void CBuilding::AddToChecksum(uint32_t& crc) {
    CEntity::AddToChecksum(crc);
    for (const uint32_t id : SettlersLinked(ATTACHMENT_WORKER_WORKPLACE)) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                  static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
        crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
    }
}

void CBuilding::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    BuildingMemberTable().Serialize(serializer, this);

    if (reading) {
        Tw::IObject* object = serializer->ReadNewObject("InhabitantAspect", 0);
        m_InhabitantAspect.reset(object);
    } else {
        serializer->WriteObject(m_InhabitantAspect.get(), "InhabitantAspect", 0);
    }

    uint32_t count = serializer->BeginOfCollection("Slots", static_cast<uint32_t>(m_BuilderSlots.size()), 0);
    if (reading) {
        if (count > kMaxStoredSlots) {
            Tw::ThrowFormattedError("%u builder slots on a building, at most %u are allowed", count, kMaxStoredSlots);
        }
        m_BuilderSlots.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t index = 0;
            int32_t serf = 0;
            serializer->BeginOfBlock("Slot", 1, 1, 0);
            serializer->SerializeInt32(index, "Index", 0);
            serializer->SerializeInt32(serf, "SerfID", 0);
            serializer->EndOfBlock();
            m_BuilderSlots[index] = serf;
        }
    } else {
        for (auto& [index, serf] : m_BuilderSlots) {
            int32_t i = index;
            serializer->BeginOfBlock("Slot", 1, 1, 0);
            serializer->SerializeInt32(i, "Index", 0);
            serializer->SerializeInt32(serf, "SerfID", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    count = serializer->BeginOfCollection("ProductionStatistics", static_cast<uint32_t>(m_ProductionStatistics.size()),
                                          0);
    if (reading) {
        if (count > kMaxStoredStatistics) {
            Tw::ThrowFormattedError("%u production statistics on a building, at most %u are allowed", count,
                                    kMaxStoredStatistics);
        }
        m_ProductionStatistics.clear();
        for (uint32_t i = 0; i < count; ++i) {
            int32_t good = 0;
            auto statistics = std::make_unique<CProductionStatistics>();
            serializer->BeginOfBlock("ProductionStatistic", 1, 1, 0);
            serializer->SerializeInt32(good, "GoodType", 0);
            const uint32_t version = serializer->BeginOfBlock("Statistic", 1, 1, 0);
            statistics->Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            m_ProductionStatistics[good] = std::move(statistics);
        }
    } else {
        for (auto& [good, statistics] : m_ProductionStatistics) {
            int32_t g = good;
            serializer->BeginOfBlock("ProductionStatistic", 1, 1, 0);
            serializer->SerializeInt32(g, "GoodType", 0);
            serializer->BeginOfBlock("Statistic", 1, statistics->GetSerializationVersion(), 0);
            statistics->Serialize(serializer, statistics->GetSerializationVersion());
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
