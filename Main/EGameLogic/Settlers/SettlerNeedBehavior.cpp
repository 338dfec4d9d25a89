/*
 * Runs one need of a settler, from its slow loss to its fulfilment or to giving up. The level
 * itself is kept by the inhabitants aspect of the settler's workplace. Tasks and the every-second
 * event change it, and two thresholds decide whether it is critical or wants attention. That
 * answer selects the good category, provider category, fulfilling time and reservation priority
 * from the props. A failed try goes through GiveUp, which counts it, and on to
 * AfterDisappointment, which starts another task list or resets the settler. What differs between
 * the needs, such as task numbers, events and states, comes from a table of constants.
 */
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"

#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/AnimProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CSettlerNeedBehaviorProps, EGL::CSettlerNeedBehaviorProps::kClassId);

// The need classes are aliases of one template: they register under the
// names the data uses.
namespace {
const Tw::TClassRegistration<EGL::CSettlerNeedNutrition> s_SettlerNeedNutritionRegistration{EGL::CSettlerNeedNutrition::kClassId, "EGL::CSettlerNeedNutrition"};
const Tw::TClassRegistration<EGL::CSettlerNeedHygiene> s_SettlerNeedHygieneRegistration{EGL::CSettlerNeedHygiene::kClassId, "EGL::CSettlerNeedHygiene"};
const Tw::TClassRegistration<EGL::CSettlerNeedEntertainment> s_SettlerNeedEntertainmentRegistration{EGL::CSettlerNeedEntertainment::kClassId, "EGL::CSettlerNeedEntertainment"};
const Tw::TClassRegistration<EGL::CSettlerNeedWealth> s_SettlerNeedWealthRegistration{EGL::CSettlerNeedWealth::kClassId, "EGL::CSettlerNeedWealth"};
const Tw::TClassRegistration<EGL::CSettlerNeedClothing> s_SettlerNeedClothingRegistration{EGL::CSettlerNeedClothing::kClassId, "EGL::CSettlerNeedClothing"};
const Tw::TClassRegistration<EGL::CSettlerNeedMedicine> s_SettlerNeedMedicineRegistration{EGL::CSettlerNeedMedicine::kClassId, "EGL::CSettlerNeedMedicine"};
}  // namespace

namespace EGL {

namespace {

constexpr uint32_t kNeedOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kNeedAnimationsKey = CLogicProperties::kAnimationsKey;
// The civil unit's reset: it drops what it does and returns to its framework.
constexpr uint32_t kNeedEventResetSettler = 0x13003;
constexpr uint32_t kReleaseSlotEvent = 0x2004F;

}  // namespace

// The numbers agree with the second value of each need's table below, for example 6 for Clothing
// in both places. Security (5) and Prosperity (8) have no such table.
CStaticNeedID NeedNutrition("NeedNutrition", 1u);
CStaticNeedID NeedHygiene("NeedHygiene", 2u);
CStaticNeedID NeedEntertainment("NeedEntertainment", 3u);
CStaticNeedID NeedWealth("NeedWealth", 4u);
CStaticNeedID NeedSecurity("NeedSecurity", 5u);
CStaticNeedID NeedClothing("NeedClothing", 6u);
CStaticNeedID NeedMedicine("NeedMedicine", 7u);
CStaticNeedID NeedProsperity("NeedProsperity", 8u);

// ---- the six needs ------------------------------------------------------------------------

using L = CLogicProperties;

// The values are matched to SNeedConstants by position, so a new field there has to be added at
// the same place in each of the six tables. A null loss getter, as in Wealth and Medicine, makes
// GetIdleLoss and GetWorkLoss answer 0, so the work and idle tasks leave the level of those needs
// as it is.
const SNeedConstants kNutritionNeed = {
    "Nutrition", 1, 19, 24, 43, 42, 44, 41, 52, 87, &L::GetNutritionLossIdle, &L::GetNutritionLossWork, 6, 94,
    0x20027, 0x2002F, 0x200A7,
    {30, 31, 32, 33, 53, 65, 66, 67, 82, 89, 95, 336, 335, 398, 21}};
const SNeedConstants kHygieneNeed = {
    "Hygiene", 2, 20, 25, 30, 29, 31, 28, 54, 88, &L::GetHygieneLossIdle, &L::GetHygieneLossWork, 9, 95,
    0x20028, 0x20031, 0x200A8,
    {42, 43, 44, 45, 51, 59, 60, 61, 84, 87, 93, 344, 343, 399, 24}};
const SNeedConstants kEntertainmentNeed = {
    "Entertainment", 3, 18, 27, 17, 16, 18, 1, 55, 90, &L::GetEntertainmentLossIdle, &L::GetEntertainmentLossWork,
    10, 0, 0x2002A, 0x20033, 0x200A9,
    {26, 27, 28, 29, 50, 56, 57, 58, 80, 86, 92, 0, 0, 0, 23}};
const SNeedConstants kWealthNeed = {
    "Wealth", 4, 22, 28, 59, 58, 60, 1, 0, 91, nullptr, nullptr, 11, 0, 0x2002B, 0x2002E, 0,
    {46, 47, 48, 49, 55, 0, 0, 0, 81, 91, 97, 0, 0, 0, 0}};
const SNeedConstants kClothingNeed = {
    "Clothing", 6, 23, 29, 7, 6, 8, 5, 53, 92, &L::GetClothingLossIdle, &L::GetClothingLossWork, 7, 96,
    0x2002C, 0x20030, 0x200AB,
    {34, 35, 36, 37, 54, 68, 69, 70, 83, 90, 96, 338, 337, 400, 22}};
const SNeedConstants kMedicineNeed = {
    "Medicine", 7, 21, 26, 39, 38, 40, 3, 153, 89, nullptr, nullptr, 8, 154, 0x20029, 0x20032, 0x200AA,
    {38, 39, 40, 41, 52, 62, 63, 64, 85, 88, 94, 545, 546, 547, 25}};

// ---- props ------------------------------------------------------------------------------------

void CSettlerNeedBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The lambda runs once, on the first call, and later calls reuse the table for other props
    // objects. It may therefore describe only offsets and names and must not depend on the object
    // being serialized.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSettlerNeedBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, InitialValue), "InitialValue", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DisappointmentAnimation), kNeedAnimationsKey,
                                   "DisappointmentAnimation", kNeedOptional);
        const std::pair<uint32_t, const char*> lists[] = {
            {TW_MEMBER_OFFSET(P, NeedTaskList), "NeedTaskList"},
            {TW_MEMBER_OFFSET(P, CriticalTaskList), "CriticalTaskList"},
            {TW_MEMBER_OFFSET(P, GoodAtCastleTaskList), "GoodAtCastleTaskList"},
        };
        for (const auto& [offset, name] : lists) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, kNeedOptional);
        }
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AttentionGoodCategory), kGoodCategoriesIDManagerKey,
                                   "AttentionGoodCategory", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AttentionFallbackGoodCategory),
                                   kGoodCategoriesIDManagerKey, "AttentionFallbackGoodCategory", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AttentionDisappointmentGoodTaskList),
                                   kTaskListsIDManagerKey, "AttentionDisappointmentGoodTaskList", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CriticalGoodCategory), kGoodCategoriesIDManagerKey,
                                   "CriticalGoodCategory", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CriticalDisappointmentGoodTaskList),
                                   kTaskListsIDManagerKey, "CriticalDisappointmentGoodTaskList", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AttentionProviderCategory),
                                   kEntityCategoriesIDManagerKey, "AttentionProviderCategory", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, CriticalProviderCategory),
                                   kEntityCategoriesIDManagerKey, "CriticalProviderCategory", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, AttentionFulfillingMilliSeconds),
                                "AttentionFulfillingMilliSeconds", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, CriticalFulfillingMilliSeconds),
                                "CriticalFulfillingMilliSeconds", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxTimesDisappointed), "MaxTimesDisappointed",
                                kNeedOptional);
    });
    table.Serialize(serializer, this);
}

// ---- life cycle ------------------------------------------------------------------------------

void CSettlerNeedBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The cached m_BuildingID is not among the described members. It can be left out because
    // GetBuilding finds the workplace again through the civil unit's attachment whenever the cache
    // is 0.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using N = CSettlerNeedBehavior;
        Tw::InitMemberDescBaseClass<N, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, MilliSecondsToFulfill), "MilliSecondsToFulfill",
                                kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, TimesDisappointed), "TimesDisappointed", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, TurnToWaitForDisappointment),
                                "TurnToWaitForDisappointment", kNeedOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(N, NeedAffectedPerSecond), "NeedAffectedPerSecond",
                                kNeedOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(N, UseAttentionFallbackGoodCategory),
                               "UseAttentionFallbackGoodCategory", kNeedOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(N, Fulfilling), "Fulfilling", kNeedOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(N, SkipCleanup), "SkipCleanup", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, CheckForBetterProviderTurn),
                                "CheckForBetterProviderTurn", kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(N, ReservedGoodType), kGoodsIDManagerKey,
                                   "ReservedGoodType", kNeedOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, ReservationPriority), "ReservationPriority",
                                kNeedOptional);
        // An entity ID, stored signed as the other entity members are.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(N, ReservationEntity), "ReservationEntity",
                                kNeedOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(N, MissingGoodCategory), kGoodCategoriesIDManagerKey,
                                   "MissingGoodCategory", kNeedOptional);
    });
    table.Serialize(serializer, this);
}

void CSettlerNeedBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using N = CSettlerNeedBehavior;
    // Returning to the framework and an activity reset share one handler, so either of them drops
    // the provider, the slot, the fetching link and the reservation.
    const std::pair<uint32_t, void (N::*)(Tw::CEvent&)> events[] = {
        {kEventEverySecond, &N::HandleEventEverySecond},
        {CCivilUnitBehavior::kEventBackToFramework, &N::HandleEventRelease},
        {CCivilUnitBehavior::kEventActivityReset, &N::HandleEventRelease},
        {kEventInitComplete, &N::HandleEventInitComplete},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    // A need works only on a settler. Another kind of entity that carries this behavior by mistake
    // in its data is deleted at once.
    if (dynamic_cast<CSettler*>(entity) == nullptr) entity->Delete(false);
}

// Connects the task, event and state numbers of this need's table to the shared handlers. A 0 in
// the table means that the need does not have that step, and the tests below then leave the
// handler out.
void CSettlerNeedBehavior::RegisterNeedTasks() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using N = CSettlerNeedBehavior;
    const SNeedConstants::STasks& tasks = GetNeedConstants().Tasks;
    const std::pair<uint32_t, void (N::*)(CTaskArgs&)> plain[] = {
        {tasks.ResetDisappointment, &N::HandleTaskResetDisappointment},
        {tasks.WorkAffect, &N::HandleTaskWorkAffectsNeed},
        {tasks.IdleAffect, &N::HandleTaskIdleAffectsNeed},
        {tasks.ReleaseProviderSlot, &N::HandleTaskReleaseProviderSlot},
        {tasks.SwitchToProviderTaskList, &N::HandleTaskSwitchToProviderTaskList},
        {tasks.GetProviderSlot, &N::HandleTaskGetProviderSlot},
        {tasks.TryToCarry, &N::HandleTaskTryToCarry},
        {tasks.FulfilFromCarried, &N::HandleTaskFulfilFromCarried},
    };
    for (const auto& [task, handler] : plain) {
        if (task != 0) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    }
    // Wealth searches and fulfils in its own way.
    if (GetNeedID() != CBuildingInhabitantAspect::NeedWealth) {
        // Unlike the other task numbers, these two are registered without a test for 0, so a need
        // other than Wealth must give both in its table.
        entity->AddTaskHandler(tasks.Search, NewHandler<CTaskArgs>(this, &N::HandleTaskSearch));
        entity->AddTaskHandler(tasks.TryToFulfil, NewHandler<CTaskArgs>(this, &N::HandleTaskTryToFulfil));
    }
    if (tasks.MoveToProvider != 0) {
        entity->AddTaskHandler(tasks.MoveToProvider, NewHandler<CTaskArgs>(this, &N::HandleTaskMoveToProvider));
    }
    if (tasks.MoveFailed != 0) {
        entity->AddTaskHandler(tasks.MoveFailed, NewHandler<CTaskArgs>(this, &N::HandleTaskMoveFailed));
    }
    if (tasks.SetTaskListIfCarrying != 0) {
        entity->AddTaskHandler(tasks.SetTaskListIfCarrying,
                               NewHandler<CTaskArgs>(this, &N::HandleTaskSetTaskListIfCarrying));
    }
    // These handlers take the arguments of an execute-on-abort task, which is a different member
    // function type, so they cannot stand in the plain list above. Both ignore what the arguments
    // hold.
    const std::pair<uint32_t, void (N::*)(CTaskArgsExecuteOnAbort&)> onAbort[] = {
        {tasks.Freeze, &N::HandleTaskFreezeNeed},
        {tasks.ProviderCleanup, &N::HandleTaskCleanup},
    };
    for (const auto& [task, handler] : onAbort) {
        if (task != 0) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    }
    if (GetProviderLostEvent() != 0) {
        entity->AddEventHandler(GetProviderLostEvent(), NewHandler<Tw::CEvent>(this, &N::HandleEventProviderLost));
    }
    if (GetReservationCancelledEvent() != 0) {
        entity->AddEventHandler(GetReservationCancelledEvent(),
                                NewHandler<Tw::CEvent>(this, &N::HandleEventReservationCancelled));
    }
    // Nutrition and Medicine alone answer the query whether the settler is critical. The other
    // needs register nothing here and so leave the query's result untouched.
    if (GetNeedID() == CBuildingInhabitantAspect::NeedNutrition || GetNeedID() == CBuildingInhabitantAspect::NeedMedicine) {
        entity->AddEventHandler(kEventIsCriticalQuery, NewHandler<Tw::CEvent>(this, &N::HandleEventIsCriticalQuery));
    }
    entity->SetStateHandler(GetFulfillingTaskState(), new TStateHandler<N>(this, &N::HandleStateFulfilling));
    entity->SetStateHandler(GetDisappointedTaskState(), new TStateHandler<N>(this, &N::HandleStateDisappointed));
}

// Runs after a fresh start as well as after loading. A null props pointer fails the cast just as
// props of a wrong class do, and both delete the entity. An entity that is already invalid is left
// alone and not deleted a second time.
void CSettlerNeedBehavior::CheckNeedProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && !IsEntityInvalid() && dynamic_cast<CSettlerNeedBehaviorProps*>(props) == nullptr) {
        entity->Delete(false);
    }
}

void CSettlerNeedBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CheckNeedProps(props);
}

void CSettlerNeedBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckNeedProps(props);
}

// Needs the civil unit behavior and the worker needs behavior beside it on the same entity. The
// test waits for the init-complete event because in AttachToEntity a behavior that is added later
// would still seem to be missing.
void CSettlerNeedBehavior::HandleEventInitComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity != nullptr &&
        (GetCivilUnit() == nullptr || entity->GetBehaviorByClass(kWorkerNeedsBehaviorClassId) == nullptr)) {
        entity->Delete(false);
    }
}

// ---- look-ups ---------------------------------------------------------------------------------

const CSettlerNeedBehaviorProps* CSettlerNeedBehavior::GetNeedProps() const {
    return Tw::Downcast<const CSettlerNeedBehaviorProps>(GetProps());
}

CCivilUnitBehavior* CSettlerNeedBehavior::GetCivilUnit() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetBehavior<CCivilUnitBehavior>() : nullptr;
}

// Finds the workplace and caches its ID, not a pointer, so a building that has gone is noticed at
// the next call. The cached ID is checked each time: an entity that is no longer valid, is not a
// building, has no health or is removed clears the cache and answers null. The call after that
// asks the civil unit's attachment again. While the cached building stands, the attachment is not
// asked.
CBuilding* CSettlerNeedBehavior::GetBuilding() const {
    if (m_BuildingID == 0) {
        const CCivilUnitBehavior* civil = GetCivilUnit();
        CBuilding* building = civil != nullptr ? civil->GetAttachedBuilding(civil->GetWorkplaceAttachmentType())
                                               : nullptr;
        m_BuildingID = building != nullptr ? building->GetID() : 0;
    }
    CEntity* entity = m_BuildingID != 0 ? GetEntityIfValid(m_BuildingID) : nullptr;
    CBuilding* building = entity != nullptr ? entity->CastToBuilding() : nullptr;
    if (building == nullptr || building->Health == 0 || building->IsRemoved()) {
        m_BuildingID = 0;
        return nullptr;
    }
    return building;
}

CBuildingInhabitantAspect* CSettlerNeedBehavior::GetInhabitants() const {
    CBuilding* building = GetBuilding();
    return building != nullptr ? building->GetInhabitantAspect() : nullptr;
}

// Answers the amount as the logic properties give it, called through the getter in the need's
// table. The sign comes later: HandleTaskIdleAffectsNeed subtracts it from the level.
float CSettlerNeedBehavior::GetIdleLoss() const {
    const auto loss = GetNeedConstants().IdleLoss;
    return loss != nullptr ? (GetLogicPropertiesOrDefaults().*loss)() : 0.0f;
}

float CSettlerNeedBehavior::GetWorkLoss() const {
    const auto loss = GetNeedConstants().WorkLoss;
    return loss != nullptr ? (GetLogicPropertiesOrDefaults().*loss)() : 0.0f;
}

// ---- the need's level ---------------------------------------------------------------------

bool CSettlerNeedBehavior::IsNeedActive() const {
    const CBuildingInhabitantAspect* inhabitants = GetInhabitants();
    return inhabitants != nullptr && inhabitants->IsNeedActive(GetNeedID());
}

// The level belongs to the building and is looked up by need alone, so settlers with the same
// workplace read and change the same value. A settler without a workplace has the InitialValue of
// its props instead, and ChangeNeedState cannot alter that.
float CSettlerNeedBehavior::GetNeedState() const {
    if (GetBuilding() == nullptr) {
        const CSettlerNeedBehaviorProps* props = GetNeedProps();
        return props != nullptr ? props->InitialValue : 0.0f;
    }
    const CBuildingInhabitantAspect* inhabitants = GetInhabitants();
    return inhabitants != nullptr ? inhabitants->GetNeedState(GetNeedID()) : 0.0f;
}

// Without a building, or with one that has no inhabitants aspect, the change is dropped. The sum
// is handed on as it is, with no limit applied here.
void CSettlerNeedBehavior::ChangeNeedState(float delta) {
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) {
        inhabitants->SetNeedState(GetNeedID(), GetNeedState() + delta);
    }
}

bool CSettlerNeedBehavior::IsCritical() const {
    // Without a building the threshold stays at -1, so a settler with an InitialValue of 0 or more
    // is never critical.
    float threshold = -1.0f;
    if (GetBuilding() != nullptr) {
        const CBuildingInhabitantAspect* inhabitants = GetInhabitants();
        threshold = inhabitants != nullptr ? inhabitants->GetNeedCriticalThreshold(GetNeedID()) : 0.0f;
    }
    // A level equal to the threshold is already critical: with a threshold of 0.25, levels of 0.25
    // and 0.1 both count.
    return threshold >= GetNeedState();
}

bool CSettlerNeedBehavior::StateWantsAttention() const {
    const CBuildingInhabitantAspect* inhabitants = GetInhabitants();
    const float threshold = inhabitants != nullptr ? inhabitants->GetNeedAttentionThreshold(GetNeedID()) : 0.0f;
    // This test is strict, unlike the one in IsCritical: a level equal to the attention threshold
    // does not want attention yet.
    return threshold > GetNeedState();
}

void CSettlerNeedBehavior::HandleEventIsCriticalQuery(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsCritical();
}

// Decides whether this settler should act on the need now. It is more than a question, since a
// negative answer can end the settler's fetching link to the building. GetWantedGoodCategory,
// GetProviderCategory and GetFulfillingTime can cause this too, because they call it.
bool CSettlerNeedBehavior::NeedsAttention() {
    CBuilding* building = GetBuilding();
    CEntity* entity = GetEntity();
    if (building == nullptr || entity == nullptr) return false;
    const int32_t fetching = GetFetchingAttachmentType();
    // One settler at a time fetches for a building. If another one already observes it with this
    // need's fetching attachment, this settler has nothing to do, whatever the level is.
    if (fetching != 0) {
        const uint32_t fetcher = CAttachablePart::GetAttachedEntityOfType(building->ObserverEntities, fetching);
        if (fetcher != 0 && fetcher != entity->GetID()) return false;
    }
    bool result = false;
    const CCivilUnitBehavior* civil = GetCivilUnit();
    const CGoodAmount carried = civil != nullptr ? civil->GetCarriedGood(CCivilUnitBehavior::kRightHand)
                                                 : CGoodAmount();
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    // A load in the right hand decides in place of the level: the settler goes on if the good
    // suits this need, even when the level has meanwhile risen above the threshold, and stops if
    // it carries something else.
    if (carried.Amount != 0 && props != nullptr) {
        const CGoodsProps* goods = GetLogicPointers().GoodsProps;
        const uint32_t category = goods != nullptr ? goods->GetGoodProps(carried.GoodType).GoodCategory : 0;
        const uint32_t critical =
            props->CriticalGoodCategory != 0 ? props->CriticalGoodCategory : props->AttentionGoodCategory;
        // The test against 0 comes first because unset categories in the props are 0 as well.
        // Without it, a good with no category would match a need that has no fallback category.
        result = category != 0 && (category == props->AttentionGoodCategory ||
                                   category == props->AttentionFallbackGoodCategory || category == critical);
    } else {
        result = StateWantsAttention();
    }
    // The settler gives its fetching link back when it has no reason to act, since the test above
    // would otherwise keep the building's other settlers from fetching.
    if (!result && fetching != 0 && entity->ObservesEntity(fetching, building->GetID())) {
        entity->DetachEntity(fetching, building->GetID(), false);
    }
    return result;
}

void CSettlerNeedBehavior::OnEverySecond() {
    if (!IsNeedActive()) return;
    // HandleTaskFreezeNeed sets this rate to 0, and the level then no longer changes by the
    // second.
    if (NeedAffectedPerSecond != 0.0f) ChangeNeedState(NeedAffectedPerSecond);
    if (!ShouldLookForBetterProvider()) return;
    // The load goes before the new search starts. NeedsAttention judges a settler with a load by
    // that load, so one that is still carrying would not be judged by its level.
    if (CCivilUnitBehavior* civil = GetCivilUnit()) civil->ClearCarriedGood(CCivilUnitBehavior::kRightHand, false);
    ReSearch();
}

void CSettlerNeedBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { OnEverySecond(); }

// ---- choices from the props -------------------------------------------------------------------

uint32_t CSettlerNeedBehavior::GetWantedGoodCategory() {
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    if (props == nullptr) return 0;
    if (IsCritical() && (props->CriticalGoodCategory != 0 || props->AttentionGoodCategory != 0)) {
        return props->CriticalGoodCategory != 0 ? props->CriticalGoodCategory : props->AttentionGoodCategory;
    }
    if (NeedsAttention()) {
        return UseAttentionFallbackGoodCategory ? props->AttentionFallbackGoodCategory : props->AttentionGoodCategory;
    }
    return 0;
}

// Chooses in the same order as GetWantedGoodCategory, but there is no fallback category for
// providers, so UseAttentionFallbackGoodCategory plays no part.
uint32_t CSettlerNeedBehavior::GetProviderCategory() {
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    if (props == nullptr) return 0;
    if (IsCritical() && (props->CriticalProviderCategory != 0 || props->AttentionProviderCategory != 0)) {
        return props->CriticalProviderCategory != 0 ? props->CriticalProviderCategory
                                                    : props->AttentionProviderCategory;
    }
    return NeedsAttention() ? props->AttentionProviderCategory : 0;
}

// Answers milliseconds. A critical need without a positive time in either field falls through to
// the attention test. The answer 1 stands for no real wait, since HandleStateFulfilling takes 100
// off in one whole turn.
int32_t CSettlerNeedBehavior::GetFulfillingTime() {
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    if (props == nullptr) return 1;
    if (IsCritical()) {
        const int32_t critical = props->CriticalFulfillingMilliSeconds != 0 ? props->CriticalFulfillingMilliSeconds
                                                                            : props->AttentionFulfillingMilliSeconds;
        if (critical > 0) return critical;
    }
    return NeedsAttention() ? props->AttentionFulfillingMilliSeconds : 1;
}

// Ranks this settler's claim on a good, a higher number being the stronger claim. The base comes
// from the need's place in the priority list, and a critical need gains up to three steps of 9. A
// player status that disables priorities gives 0 for each need, which makes the claims equal.
int32_t CSettlerNeedBehavior::GetReservationPriority() {
    CEntity* entity = GetEntity();
    const IPlayersForEntities* players = GetEntityServices().Players;
    const CPlayerStatus* status = entity != nullptr && players != nullptr ? players->GetStatusOfPlayer(entity->PlayerID)
                                                                          : nullptr;
    if (status != nullptr && status->DisableReservationPriorities) return 0;
    const std::vector<uint32_t>& order = GetLogicPropertiesOrDefaults().GetNeedSatisfactionPriorities();
    int32_t priority = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == static_cast<uint32_t>(GetNeedID())) {
            // The first of n listed needs gets 2n and the last n + 1, so with six needs the values
            // run from 12 down to 7. A need that is not listed keeps 0 and ranks below the listed
            // ones.
            priority = static_cast<int32_t>(2 * order.size() - i);
            break;
        }
    }
    if (!IsCritical()) return priority;
    // With six listed needs the lowest critical value is 7 + 9 = 16, above the highest other value
    // of 12. This order holds for lists of up to nine needs; with ten, the last critical need and
    // the first ordinary one both reach 20.
    priority += 9;
    CBuilding* building = GetBuilding();
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    const uint32_t produced = building != nullptr ? building->GetProducedGood().GoodType : 0;
    // A settler whose own workplace makes the wanted kind of good gains a step, and another if the
    // out stock has at least one available. The first of six needs can so reach 12 + 27 = 39. The
    // building is known to exist here, since produced is 0 without one.
    if (produced != 0 && goods != nullptr && goods->GetGoodProps(produced).GoodCategory == GetWantedGoodCategory()) {
        priority += 9;
        const CStockBehavior* out = GetOutStockBehavior(*building);
        if (out != nullptr && out->HasAvailableAmount(CGoodAmount(produced, 1))) priority += 9;
    }
    return priority;
}

// ---- tasks ------------------------------------------------------------------------------------

void CSettlerNeedBehavior::HandleTaskResetDisappointment(CTaskArgs& /*task*/) { TimesDisappointed = 0; }

void CSettlerNeedBehavior::HandleTaskWorkAffectsNeed(CTaskArgs& /*task*/) {
    if (IsNeedActive()) ChangeNeedState(-GetWorkLoss());
}

void CSettlerNeedBehavior::HandleTaskIdleAffectsNeed(CTaskArgs& /*task*/) {
    if (IsNeedActive()) ChangeNeedState(-GetIdleLoss());
}

// Stops only the change by the second. The work and idle tasks still lower the level while it is
// frozen.
void CSettlerNeedBehavior::HandleTaskFreezeNeed(CTaskArgsExecuteOnAbort& /*task*/) { NeedAffectedPerSecond = 0.0f; }

void CSettlerNeedBehavior::HandleTaskReleaseProviderSlot(CTaskArgs& /*task*/) { ReleaseProviderSlot(); }

void CSettlerNeedBehavior::HandleTaskCleanup(CTaskArgsExecuteOnAbort& /*task*/) {
    // SkipCleanup spares the links for a single cleanup. The flag is cleared below in either case,
    // so the next cleanup task releases the provider and the slot again unless the flag has been
    // set anew.
    if (!SkipCleanup) {
        DetachProvider();
        ReleaseProviderSlot();
    }
    SkipCleanup = false;
}

// Drops the links to other entities and the state of a fulfilment under way. TimesDisappointed is
// left as it is; HandleTaskResetDisappointment is the handler that sets it back to 0.
void CSettlerNeedBehavior::HandleEventRelease(Tw::CEvent& /*event*/) {
    DetachProvider();
    ReleaseProviderSlot();
    DetachFetching();
    Fulfilling = false;
    ReservedGoodType = 0;
    ReservationPriority = 0;
    ReservationEntity = 0;
}

// ---- links ------------------------------------------------------------------------------------

void CSettlerNeedBehavior::StartTaskList(uint32_t taskList) {
    CEntity* entity = GetEntity();
    // A list of 0 is one the props do not name, and the settler then keeps the task list it has.
    if (entity != nullptr && taskList != 0) entity->SetTaskList(taskList, true, true);
}

void CSettlerNeedBehavior::AddHistoryEntry(uint32_t kind, uint32_t good, bool force) {
    CEntity* entity = GetEntity();
    CTaskHistory* history = entity != nullptr ? entity->GetBehavior<CTaskHistory>() : nullptr;
    if (history == nullptr) return;
    STaskHistoryEntry entry;
    entry.TaskType = kind;
    entry.GoodType = good;
    history->AddEntry(entry, force);
}

void CSettlerNeedBehavior::ResetSettler() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    Tw::CEvent reset(kNeedEventResetSettler);
    entity->HandleEvent(reset);
}

// Frees the building for another settler, because NeedsAttention turns settlers away while someone
// else holds this link. A need without a fetching attachment type has nothing to free.
void CSettlerNeedBehavior::DetachFetching() {
    CEntity* entity = GetEntity();
    const int32_t fetching = GetFetchingAttachmentType();
    if (entity == nullptr || fetching == 0) return;
    const uint32_t building = entity->GetAttachedEntityOfType(fetching);
    if (building != 0) entity->DetachEntity(fetching, building, false);
}

void CSettlerNeedBehavior::DetachProvider() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The settler may hold more than one provider link. The next one is asked for afresh each time
    // round because detaching changes the list, and the loop ends when the answer is 0.
    while (const uint32_t provider = entity->GetAttachedEntityOfType(ATTACHMENT_SETTLER_PROVIDER)) {
        entity->DetachEntity(ATTACHMENT_SETTLER_PROVIDER, provider, false);
    }
}

void CSettlerNeedBehavior::ReleaseProviderSlot() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // This link runs the other way from the one in DetachProvider: the provider is attached to the
    // settler, so it is found among the settler's observers. The two links have different
    // attachment types and can be released in either order.
    const uint32_t holder = CAttachablePart::GetAttachedEntityOfType(entity->ObserverEntities,
                                                                     ATTACHMENT_SLOT_PROVIDER_SETTLER);
    CEntity* provider = holder != 0 ? GetEntityIfValid(holder) : nullptr;
    if (provider == nullptr) return;
    // The event carries the settler's ID so that the provider can tell whose slot becomes free.
    CEvent1Entity release(kReleaseSlotEvent, static_cast<int32_t>(entity->GetID()));
    provider->HandleEvent(release);
    // The movement ends only when a slot was really held. A settler without one, or whose provider
    // is no longer valid, has returned above and walks on.
    if (auto* moving = dynamic_cast<CMovingEntity*>(entity)) moving->EndMovement(2, 0);
}

// Forgets the reservation on the settler's side only; ReservationEntity is not told.
void CSettlerNeedBehavior::ClearReservation() {
    ReservedGoodType = 0;
    ReservationPriority = 0;
    ReservationEntity = 0;
}

// ---- giving up and waiting ----------------------------------------------------------------------

void CSettlerNeedBehavior::GiveUp(bool withAnimation) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    ReleaseProviderSlot();
    DetachProvider();
    ++TimesDisappointed;
    DetachFetching();
    Fulfilling = false;
    if (!withAnimation) {
        AfterDisappointment();
        return;
    }
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    const uint32_t animation = props != nullptr ? props->DisappointmentAnimation : 0;
    CTaskArgsAnimation play(TASK_SET_ANIM, animation, false, 0, true);
    entity->HandleTask(play);
    const IAnimsProps* anims = GetLogicPointers().AnimsProps;
    // Without an animation, or with one that has no length, the default number of turns is used,
    // so the state still ends.
    const int32_t length = anims != nullptr && animation != 0 ? anims->GetDuration(animation) : 0;
    TurnToWaitForDisappointment = GetLogicTurn() + (length > 0 ? length : kDefaultDisappointmentTurns);
    entity->SetCurrentTaskState(GetDisappointedTaskState());
}

// Chooses what follows a failed try. With a limit of 3, the first and second failures start the
// need's task list again, the third may start a disappointment list, and a later one resets the
// settler. With a limit of 0 the first failure already counts 1 and leads straight to the reset.
void CSettlerNeedBehavior::AfterDisappointment() {
    const CSettlerNeedBehaviorProps* props = GetNeedProps();
    if (props == nullptr) return;
    if (TimesDisappointed < props->MaxTimesDisappointed) {
        StartTaskList(props->NeedTaskList);
        return;
    }
    if (TimesDisappointed == props->MaxTimesDisappointed) {
        // Moves the count past the limit, so the disappointment lists get one chance and a further
        // call goes to the reset until the count is set back.
        ++TimesDisappointed;
        // A critical settler takes the critical list, or the attention list where that is 0. If
        // neither is given, the settler is reset in this same call.
        if (IsCritical() &&
            (props->CriticalDisappointmentGoodTaskList != 0 || props->AttentionDisappointmentGoodTaskList != 0)) {
            StartTaskList(props->CriticalDisappointmentGoodTaskList != 0 ? props->CriticalDisappointmentGoodTaskList
                                                                         : props->AttentionDisappointmentGoodTaskList);
            return;
        }
        if (NeedsAttention() && props->AttentionDisappointmentGoodTaskList != 0) {
            StartTaskList(props->AttentionDisappointmentGoodTaskList);
            return;
        }
    }
    // The entry is made before the reset, with good 0 because no good belongs to giving up.
    AddHistoryEntry(GetGaveUpHistoryKind(), 0, false);
    ResetSettler();
}

int32_t CSettlerNeedBehavior::HandleStateFulfilling(int32_t budget) {
    // A whole turn (1000 thousandths) fulfils 100 ms.
    MilliSecondsToFulfill -= budget * 100 / 1000;
    // A fulfilment of 250 ms takes three whole turns: 150 and 50 remain after the first two, and
    // the third goes below zero. The rest is then set to 0, so no negative time is carried into
    // the next fulfilment.
    if (MilliSecondsToFulfill > 0) return kStayInState;
    MilliSecondsToFulfill = 0;
    return kLeaveState;
}

int32_t CSettlerNeedBehavior::HandleStateDisappointed(int32_t /*budget*/) {
    // The end turn itself still belongs to the wait. If GiveUp ran in turn 500 with a length of
    // 30, the settler stays through turn 530 and goes on in turn 531. The budget does not matter,
    // since the wait is measured by the turn number.
    if (GetLogicTurn() <= TurnToWaitForDisappointment) return kStayInState;
    AfterDisappointment();
    return kLeaveState;
}

}  // namespace EGL
