/*
 * Runs the daily life of a building's inhabitants: how well each need is met, which wealth goods
 * are left, who is mourned, and when illness strikes. Changes of a need go through SetNeedState,
 * which compares the critical state before and after and passes a change on to effects, the
 * player's counters or the settlers. ExecuteTurn and EverySecond drive the timed parts, and
 * HasTurnWork and IsEverySecondIdle tell whether those calls would have anything to do. The aspect
 * must be bound to its building first, since most methods do nothing or answer a neutral value
 * without one.
 */
#include "EGameLogic/Buildings/InhabitantAspect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using BuildingSupport::LookupEntity;

TW_REGISTER_CLASS(EGL::CBuildingInhabitantAspect, CBuildingInhabitantAspect::kClassId);

namespace {

const char* const kFallIllCaller = "void EGL::CBuildingInhabitantAspect::FallIllWithProbability(float)";
// Upper bound, 65536, on the number of wealth good entries accepted when reading a save.
constexpr uint32_t kMaxStoredWealthGoods = 1u << 16;
constexpr int32_t kAttachmentIdleDueToNutrition = 87;
constexpr int32_t kAttachmentIdleDueToEntertainment = 90;
constexpr int32_t kAttachmentIdleDueToClothes = 92;

// The attachment of a need among needs 1, 2, 6 and 7 (the order of the
// table), or 0 for the others.
int32_t AttachmentOfNeed(int32_t need, const int32_t (&types)[4]) {
    // The result 0 stands for "no such attachment", which HasObserver answers with false, so
    // callers need no check of their own.
    switch (need) {
        case CBuildingInhabitantAspect::NeedNutrition: return types[0];
        case CBuildingInhabitantAspect::NeedHygiene: return types[1];
        case CBuildingInhabitantAspect::NeedClothes: return types[2];
        case CBuildingInhabitantAspect::NeedMedicine: return types[3];
        default: return 0;
    }
}

bool HasObserver(CBuilding* building, int32_t type) {
    return building != nullptr && type != 0 && building->ObserverEntities.Count(type) != 0;
}

}  // namespace

// ---- initialisation -----------------------------------------------------------------------

void CBuildingInhabitantAspect::InitFromProps(const CBuildingProps& props) {
    // One row per need, so the passes below treat them alike. NeedProsperity has no row and keeps
    // its present values.
    const struct {
        int32_t Need;
        float Attention;
        float Initial;
        float Critical;
    } rows[] = {
        {NeedNutrition, props.AttentionThresholdNutrition, props.InitialNutritionState, props.CriticalThresholdNutrition},
        {NeedHygiene, props.AttentionThresholdHygiene, props.InitialHygieneState, props.CriticalThresholdHygiene},
        {NeedEntertainment, props.AttentionThresholdEntertainment, props.InitialEntertainmentState,
         props.CriticalThresholdEntertainment},
        {NeedWealth, props.AttentionThresholdWealth, props.InitialWealthState, props.CriticalThresholdWealth},
        {NeedClothes, props.AttentionThresholdClothing, props.InitialClothingState, props.CriticalThresholdClothing},
        {NeedSecurity, props.AttentionThresholdSecurity, props.InitialSecurityState, props.CriticalThresholdSecurity},
        {NeedMedicine, props.AttentionThresholdMedicine, props.InitialMedicineState, props.CriticalThresholdMedicine},
    };
    // This pass goes through the setter and is clamped to 0 to 1, unlike the critical thresholds
    // below.
    for (const auto& row : rows) SetNeedAttentionThreshold(row.Need, row.Attention);
    // Needs a bound building: SetNeedState returns at once without one, and the initial states
    // would be lost.
    for (const auto& row : rows) SetNeedState(row.Need, row.Initial);
    // Copied as they stand: a negative threshold never makes its need critical.
    for (const auto& row : rows) Needs[static_cast<size_t>(row.Need)].CriticalThreshold = row.Critical;
}

CPlayerStatus* CBuildingInhabitantAspect::GetPlayerStatus() const {
    return m_Building != nullptr ? m_Building->GetPlayerStatus() : nullptr;
}

// ---- needs ------------------------------------------------------------------------------------

bool CBuildingInhabitantAspect::IsNeedActive(int32_t need) const {
    // Bit number "need" of the mask stands for the need, so hygiene (2) is the bit with value 4.
    // The range check comes first because it also keeps the shift within bounds.
    return IsNeedNumber(need) && (ActiveNeedMask & (1 << need)) != 0;
}

float CBuildingInhabitantAspect::GetNeedState(int32_t need) const {
    return IsNeedNumber(need) ? Needs[static_cast<size_t>(need)].State : 0.0f;
}

float CBuildingInhabitantAspect::GetNeedAttentionThreshold(int32_t need) const {
    // Medicine answers 0 even though a threshold is stored for it, because its checks use the
    // fixed 0.5 instead.
    return IsNeedNumber(need) && need != NeedMedicine ? Needs[static_cast<size_t>(need)].AttentionThreshold : 0.0f;
}

float CBuildingInhabitantAspect::GetNeedCriticalThreshold(int32_t need) const {
    return IsNeedNumber(need) && need != NeedMedicine ? Needs[static_cast<size_t>(need)].CriticalThreshold : 0.0f;
}

void CBuildingInhabitantAspect::SetNeedAttentionThreshold(int32_t need, float value) {
    // NaN is refused before the clamp, which would let it through and make every later comparison
    // false.
    if (IsNeedNumber(need) && !std::isnan(value)) Needs[static_cast<size_t>(need)].AttentionThreshold = std::clamp(value, 0.0f, 1.0f);
}

void CBuildingInhabitantAspect::SetNeedCriticalThreshold(int32_t need, float value) {
    if (IsNeedNumber(need) && !std::isnan(value)) Needs[static_cast<size_t>(need)].CriticalThreshold = std::clamp(value, 0.0f, 1.0f);
}

// An inactive need is never critical, whatever its state. A state equal to the threshold counts as
// critical, so a threshold of 0 still catches a need that has run down completely.
bool CBuildingInhabitantAspect::IsNeedCritical(int32_t need) const {
    if (!IsNeedActive(need)) return false;
    const SNeed& entry = Needs[static_cast<size_t>(need)];
    return need == NeedMedicine ? entry.State <= 0.5f : entry.State <= entry.CriticalThreshold;
}

// Same test as IsNeedCritical but against the attention threshold. For medicine both give the same
// answer.
bool CBuildingInhabitantAspect::IsNeedAttention(int32_t need) const {
    if (!IsNeedActive(need)) return false;
    const SNeed& entry = Needs[static_cast<size_t>(need)];
    return need == NeedMedicine ? entry.State <= 0.5f : entry.State <= entry.AttentionThreshold;
}

int32_t CBuildingInhabitantAspect::GetNeedCheckedTurn(int32_t need) const {
    return IsNeedNumber(need) ? Needs[static_cast<size_t>(need)].NeedCheckedTurn : 0;
}

void CBuildingInhabitantAspect::SetNeedCheckedTurn(int32_t need, int32_t turn) {
    if (IsNeedNumber(need)) Needs[static_cast<size_t>(need)].NeedCheckedTurn = turn;
}

bool CBuildingInhabitantAspect::GetFoundNoGoodForNeed(int32_t need) const {
    return IsNeedNumber(need) && Needs[static_cast<size_t>(need)].FoundNoGoodForNeed;
}

void CBuildingInhabitantAspect::SetFoundNoGoodForNeed(int32_t need, bool found) {
    if (IsNeedNumber(need)) Needs[static_cast<size_t>(need)].FoundNoGoodForNeed = found;
}

// Sets the state, clamped to 0 to 1, and acts on what the change means. The building is woken even
// when the value stays the same. Without a building nothing is stored.
void CBuildingInhabitantAspect::SetNeedState(int32_t need, float value) {
    if (m_Building == nullptr || !IsNeedNumber(need) || std::isnan(value)) return;
    m_Building->WakeUp();
    // Has to be read before the state is overwritten, as the crossings below are found by
    // comparing old and new.
    const bool wasCritical = IsNeedCritical(need);
    Needs[static_cast<size_t>(need)].State = std::clamp(value, 0.0f, 1.0f);
    // The dirty count moves only on a crossing. With a critical threshold of 0.3, going from 0.5
    // to 0.2 adds one, from 0.2 to 0.1 adds nothing, and from 0.1 to 0.6 takes one away. The
    // effects are asked for on each call, which is harmless because creating and destroying them
    // both check the stored ids.
    if (need == NeedHygiene && IsNeedActive(need)) {
        if (IsNeedCritical(need)) {
            CreateHygieneEffects();
            if (!wasCritical) ChangeDirtyCount(1);
        } else {
            DestroyHygieneEffects();
            if (wasCritical) ChangeDirtyCount(-1);
        }
    }
    // The settlers hear only of a change between ill and well, not of each new value.
    if (need == NeedMedicine && IsNeedCritical(need) != wasCritical) TellIllness();
}

// Passes the building's present illness to its workers and spouses. Settlers that cannot be found
// or have no medicine behaviour are passed over.
void CBuildingInhabitantAspect::TellIllness() const {
    if (m_Building == nullptr) return;
    const bool ill = IsNeedCritical(NeedMedicine);
    for (const int32_t type : {ATTACHMENT_WORKER_WORKPLACE, ATTACHMENT_SPOUSE_WORKPLACE}) {
        const SAttachmentEntry* inhabitants = m_Building->ObserverEntities.FindEntry(type);
        if (inhabitants == nullptr) continue;
        // A copy, so the loop stays valid if a settler's reaction changes the attachments.
        const std::vector<SAttachmentPair> pairs = inhabitants->Pairs;
        for (const SAttachmentPair& pair : pairs) {
            CEntity* settler = LookupEntity(static_cast<uint32_t>(pair.ID));
            auto* medicine = settler != nullptr ? settler->GetBehavior<CSettlerNeedMedicine>() : nullptr;
            if (medicine != nullptr) medicine->SetIllness(ill);
        }
    }
}

// Switches a need on or off. Switching off an active need also puts it back to the initial state
// of the building's type, so it starts afresh when it is switched on again.
void CBuildingInhabitantAspect::SetNeedActive(int32_t need, bool active) {
    if (!IsNeedNumber(need)) return;
    // Both answers depend on the mask, so they are taken before it changes.
    const bool wasCritical = IsNeedCritical(need);
    const bool wasActive = IsNeedActive(need);
    if (active) {
        ActiveNeedMask |= 1 << need;
    } else {
        ActiveNeedMask &= ~(1 << need);
    }
    // Switching medicine off while the inhabitants are ill makes them well at once. The reset
    // further down then finds the need inactive and does not tell them a second time.
    if (need == NeedMedicine && IsNeedCritical(need) != wasCritical) TellIllness();
    // Only a real change from active to inactive goes on to the reset.
    if (!wasActive || active) return;
    Needs[static_cast<size_t>(need)].FoundNoGoodForNeed = false;
    const CBuildingProps* props = m_Building != nullptr ? m_Building->GetBuildingProps() : nullptr;
    if (props == nullptr) return;
    switch (need) {
        case NeedNutrition: SetNeedState(need, props->InitialNutritionState); break;
        case NeedEntertainment: SetNeedState(need, props->InitialEntertainmentState); break;
        case NeedWealth: SetNeedState(need, props->InitialWealthState); break;
        case NeedSecurity: SetNeedState(need, props->InitialSecurityState); break;
        case NeedClothes: SetNeedState(need, props->InitialClothingState); break;
        case NeedMedicine: SetNeedState(need, props->InitialMedicineState); break;
        case NeedHygiene:
            // The mask bit is already cleared, so SetNeedState skips its hygiene part. The dirty
            // count and the effects therefore have to be taken back here, using the critical state
            // noted at the start.
            if (wasCritical) ChangeDirtyCount(-1);
            SetNeedState(need, props->InitialHygieneState);
            DestroyHygieneEffects();
            break;
        default: break;
    }
}

// Only the sign of delta counts: one call moves the player's total by one. The total stops at zero
// instead of going below it.
void CBuildingInhabitantAspect::ChangeDirtyCount(int32_t delta) {
    CPlayerStatus* status = GetPlayerStatus();
    if (status == nullptr) return;
    if (delta > 0) {
        ++status->DirtyBuildings;
    } else if (status->DirtyBuildings > 0) {
        --status->DirtyBuildings;
    }
}

void CBuildingInhabitantAspect::CreateHygieneEffects() {
    // A stored id other than 0 means the effect is already running, so repeated calls while the
    // need stays critical do not pile up effects.
    if (HygieneCriticalEffect1 != 0 || m_Building == nullptr) return;
    const CBuildingProps* props = m_Building->GetBuildingProps();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (props == nullptr || logic == nullptr) return;
    if (props->HygieneCriticalSwarmEffect != 0) {
        HygieneCriticalEffect1 = static_cast<int32_t>(
            logic->CreateEffect(props->HygieneCriticalSwarmEffect, m_Building->Position, m_Building->PlayerID));
    }
    // Checks its own id as well, because a type without a swarm effect leaves the first id at 0
    // and gets past the check at the top.
    if (props->HygieneCriticalSmokeEffect != 0 && HygieneCriticalEffect2 == 0) {
        HygieneCriticalEffect2 = static_cast<int32_t>(
            logic->CreateEffect(props->HygieneCriticalSmokeEffect, m_Building->Position, m_Building->PlayerID));
    }
}

// The ids are set to 0 even when there is no logic service to remove the effects, so a second call
// does nothing and new effects can be made later.
void CBuildingInhabitantAspect::DestroyHygieneEffects() {
    ILogicForEntities* logic = GetEntityServices().Logic;
    for (int32_t* effect : {&HygieneCriticalEffect1, &HygieneCriticalEffect2}) {
        if (*effect != 0 && logic != nullptr) logic->RemoveEffect(static_cast<uint32_t>(*effect));
        *effect = 0;
    }
}

bool CBuildingInhabitantAspect::IsGoodBeingBrought(int32_t need) const {
    static const int32_t types[4] = {ATTACHMENT_BRINGING_NUTRITION, ATTACHMENT_BRINGING_HYGIENE,
                                     ATTACHMENT_BRINGING_CLOTHING, ATTACHMENT_BRINGING_MEDICINE};
    return HasObserver(m_Building, AttachmentOfNeed(need, types));
}

bool CBuildingInhabitantAspect::IsGoodBeingFetched(int32_t need) const {
    static const int32_t types[4] = {
        ATTACHMENT_NUTRITION_FETCHING_WORKER_WORKPLACE, ATTACHMENT_HYGIENE_FETCHING_WORKER_WORKPLACE,
        ATTACHMENT_CLOTHING_FETCHING_WORKER_WORKPLACE, ATTACHMENT_MEDICINE_FETCHING_WORKER_WORKPLACE};
    return HasObserver(m_Building, AttachmentOfNeed(need, types));
}

// Needs other than these four leave the type at 0 and so answer false.
bool CBuildingInhabitantAspect::IsIdleForNeed(int32_t need) const {
    int32_t type = 0;
    if (need == NeedNutrition) type = kAttachmentIdleDueToNutrition;
    if (need == NeedEntertainment) type = kAttachmentIdleDueToEntertainment;
    if (need == NeedClothes) type = kAttachmentIdleDueToClothes;
    if (need == NeedMedicine) type = ATTACHMENT_IDLE_DUE_TO_MEDICINE;
    return HasObserver(m_Building, type);
}

// ---- wealth goods -----------------------------------------------------------------------------

float CBuildingInhabitantAspect::GetWealthGoodState(uint32_t good) const {
    const auto found = WealthGoodStates.find(good);
    return found != WealthGoodStates.end() ? found->second : 0.0f;
}

// Stores how much of a good is left and keeps the wealth need in step. Each good can fill at most
// one share, and only its presence counts towards the need, not its amount.
void CBuildingInhabitantAspect::SetWealthGoodState(uint32_t good, float value) {
    const size_t types = GetLogicPropertiesOrDefaults().GetWealthGoodTypes().size();
    // Without wealth good types there is no share to count.
    if (types == 0 || std::isnan(value)) return;
    // With four wealth good types a share is 0.25. A good going from 0 to 0.2 raises the wealth
    // need by 0.25, falling from 0.2 to 0.1 leaves it alone, and reaching 0 takes the 0.25 back.
    const float share = 1.0f / static_cast<float>(types);
    // Creates the entry at 0 when the good is new, so a first delivery counts as a rise from
    // nothing.
    float& state = WealthGoodStates[good];
    const float old = state;
    state = std::clamp(value, 0.0f, share);
    // A good that is present can decay, which is turn work, so the building must not stay asleep.
    if (state > 0.0f) WakeBuilding();
    if (old <= 0.0f && state > 0.0f) SetNeedState(NeedWealth, GetNeedState(NeedWealth) + share);
    if (old > 0.0f && state <= 0.0f) SetNeedState(NeedWealth, GetNeedState(NeedWealth) - share);
}

void CBuildingInhabitantAspect::ClearWealthGoods() {
    for (auto& [good, state] : WealthGoodStates) {
        // Goes through the setter so that the wealth need loses the good's share; clearing the map
        // alone would leave it too high. The key already exists, so the loop's map is not altered
        // in shape.
        if (state > 0.0f) SetWealthGoodState(good, 0.0f);
    }
    WealthGoodStates.clear();
}

// ---- workers ------------------------------------------------------------------------------------

void CBuildingInhabitantAspect::SetWorkersInMourning(uint32_t count) {
    if (CPlayerStatus* status = GetPlayerStatus()) {
        // Moves the player's total by the difference between the new and the old count: with a
        // total of 5, going from 3 to 1 here gives 3. The sum is signed and 64 bits wide, so a
        // decrease cannot wrap around before it is held at zero.
        const int64_t total = static_cast<int64_t>(status->BuildingWithDeceasedWorkers) + count - WorkersInMourning;
        status->BuildingWithDeceasedWorkers = static_cast<uint32_t>(std::max<int64_t>(0, total));
    }
    WorkersInMourning = count;
    WakeBuilding();
}

void CBuildingInhabitantAspect::MarkWorkersNeedToBeStarted() {
    WorkersNeedToBeStarted = true;
    WakeBuilding();
}

void CBuildingInhabitantAspect::WakeBuilding() const {
    if (m_Building != nullptr) m_Building->WakeUp();
}

// Allows one mourned worker more than the upgrade level: at level 0, a count of 3 drops to 1. A
// count within the limit is left alone.
void CBuildingInhabitantAspect::LimitMourningToWorkerLimit() {
    if (m_Building == nullptr) return;
    const int64_t limit = static_cast<int64_t>(m_Building->GetUpgradeLevel()) + 1;
    if (limit < static_cast<int64_t>(WorkersInMourning)) SetWorkersInMourning(static_cast<uint32_t>(std::max<int64_t>(0, limit)));
}

// Acts only while the mourning timer runs. The count goes through its setter, so the player's
// total falls with it.
void CBuildingInhabitantAspect::EndMourning() {
    if (WorkerMourningDurationMS <= 0) return;
    WorkerMourningDurationMS = 0;
    SetWorkersInMourning(0);
}

// Forgets the good and also lets go of the depot that was to supply it, the last one attached if
// there are several.
void CBuildingInhabitantAspect::ClearReservedGood() {
    ReservedGood = CGoodAmount();
    if (m_Building == nullptr) return;
    const int32_t depot = m_Building->ObservedEntities.GetLast(ATTACHMENT_SUPPLIER_BUILDING_DEPOT);
    if (depot != 0) m_Building->DetachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, static_cast<uint32_t>(depot), false);
}

bool CBuildingInhabitantAspect::HasSpouseProbability() const { return GetSpouseProbabilityFactor() > 0.0f; }

float CBuildingInhabitantAspect::GetSpouseProbabilityFactor() const {
    const CBuildingProps* props = m_Building != nullptr ? m_Building->GetBuildingProps() : nullptr;
    return props != nullptr ? props->SpouseProbabilityFactor : 0.0f;
}

// ---- illness --------------------------------------------------------------------------------------

void CBuildingInhabitantAspect::FallIllWithProbability(float probability) {
    // Drawn on every call, so the random sequence does not depend on p.
    const float draw = GetLogicRandom16(kFallIllCaller).RandomFloat(0.0f, 1.0f);
    // The first test keeps a draw of exactly 1 from counting, even when the probability is above
    // 1. A state of 0 is critical for an active medicine need, so SetNeedState then tells the
    // settlers.
    if (draw < 1.0f && draw < probability) SetNeedState(NeedMedicine, 0.0f);
}

// Works out the chance of illness from the player's number of workers and dirty buildings, scaled
// by the building type's modifier. Each early return comes before the draw, so such a building
// takes no number from the random sequence.
void CBuildingInhabitantAspect::CheckIllness() {
    const CBuildingProps* props = m_Building != nullptr ? m_Building->GetBuildingProps() : nullptr;
    if (props == nullptr || !(props->IllnessProbabilityModifier > 0.0f) || !IsNeedActive(NeedMedicine)) return;
    const CPlayerStatus* status = GetPlayerStatus();
    if (status == nullptr) return;
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    const int64_t settlers = status->Workers;
    if (settlers < rules.GetInitialIllnessNumSettlers()) return;
    float probability = rules.GetInitialIllnessProbability();
    const int32_t perSettlers = rules.GetIllnessProbabilityBySettlersNumSettlers();
    if (rules.GetIllnessProbabilityBySettlersAmount() > 0.0f && perSettlers >= 1) {
        // Whole steps only. If illness starts at 50 settlers and rises every 10, then 75 settlers
        // give (75 - 50) / 10 = 2 steps, and the amount is added twice.
        const int64_t steps = (settlers - rules.GetInitialIllnessNumSettlers()) / perSettlers;
        if (steps > 0) probability += rules.GetIllnessProbabilityBySettlersAmount() * static_cast<float>(steps);
    }
    if (rules.GetIllnessProbabilityPerDirtyBuilding() > 0.0f) {
        probability += rules.GetIllnessProbabilityPerDirtyBuilding() * static_cast<float>(status->DirtyBuildings);
    }
    FallIllWithProbability(props->IllnessProbabilityModifier * probability);
}

// ---- turn, second and removal -----------------------------------------------------------------------

void CBuildingInhabitantAspect::ExecuteTurn() {
    if (m_Building == nullptr) return;
    if (WorkersNeedToBeStarted) {
        // Cleared before the work, so a mark set again while the workers start is kept for the
        // next turn.
        WorkersNeedToBeStarted = false;
        // The number missing is taken once, which bounds the loop even if attaching a worker
        // fails. The first worker that cannot be made ends it.
        for (int64_t missing = static_cast<int64_t>(m_Building->GetWorkerLimit()) - m_Building->GetWorkerCount();
             missing > 0; --missing) {
            CEntity* worker = CreateWorker();
            if (worker == nullptr) break;
            m_Building->AttachWorker(worker->GetID());
        }
        if (const SAttachmentEntry* workers = m_Building->ObserverEntities.FindEntry(ATTACHMENT_WORKER_WORKPLACE)) {
            // Covers old and new workers alike. The pairs are copied because handling the event
            // may change the attachments.
            const std::vector<SAttachmentPair> pairs = workers->Pairs;
            for (const SAttachmentPair& pair : pairs) {
                if (CEntity* worker = LookupEntity(static_cast<uint32_t>(pair.ID))) {
                    Tw::CEvent start(EVENT_WORKER_START_WORK);
                    worker->HandleEvent(start);
                }
            }
        }
    }
    if (WorkerMourningDurationMS > 0) {
        // The timer is in milliseconds and loses one turn's worth, so a mourning of 30 seconds
        // lasts 300 turns.
        WorkerMourningDurationMS -= 100;
        if (WorkerMourningDurationMS <= 0) {
            // A replacement comes from the player's storehouse.
            if (RequestWorker() && WorkersInMourning > 0) SetWorkersInMourning(WorkersInMourning - 1);
            // The rule is given in seconds. The product is made in 64 bits and then clamped, so a
            // large value cannot overflow the timer.
            const int64_t duration = static_cast<int64_t>(GetLogicPropertiesOrDefaults().GetWorkerMourningDuration()) * 1000;
            WorkerMourningDurationMS =
                WorkersInMourning > 0 ? static_cast<int32_t>(std::clamp<int64_t>(duration, 0, INT32_MAX)) : 0;
        }
    }
    // A tenth of the rate per second, since ten turns make a second.
    const float decay = GetLogicPropertiesOrDefaults().GetWealthGoodDecayPerSecond() / 10.0f;
    if (decay > 0.0f) {
        // The keys are gathered first, so the map is not being walked while the setter works on
        // it. Entries already at 0 stay there without touching the wealth need.
        std::vector<uint32_t> goods;
        for (const auto& [good, state] : WealthGoodStates) goods.push_back(good);
        for (const uint32_t good : goods) SetWealthGoodState(good, std::max(0.0f, GetWealthGoodState(good) - decay));
    }
}

// Must stay in step with ExecuteTurn, down to the same division by ten in the decay test.
bool CBuildingInhabitantAspect::HasTurnWork() const {
    if (WorkersNeedToBeStarted || WorkerMourningDurationMS > 0) return true;
    if (!(GetLogicPropertiesOrDefaults().GetWealthGoodDecayPerSecond() / 10.0f > 0.0f)) return false;
    for (const auto& [good, state] : WealthGoodStates) {
        if (state > 0.0f) return true;
    }
    return false;
}

// True means only that the storehouse was told, not that a worker is on the way.
bool CBuildingInhabitantAspect::RequestWorker() {
    CEntity* storeHouse = m_Building != nullptr ? m_Building->PlayerStoreHouse() : nullptr;
    if (storeHouse == nullptr) return false;
    BuildingSupport::SendEntityEvent(storeHouse, EVENT_STOREHOUSE_WORKER_WANTED, m_Building->GetID());
    return true;
}

// The new worker is not yet attached to the building; ExecuteTurn does that with the id. A type
// without a worker gives null.
CEntity* CBuildingInhabitantAspect::CreateWorker() {
    if (m_Building == nullptr || m_Building->GetWorker() == 0) return nullptr;
    CEntityCreator creator;
    creator.EntityType = m_Building->GetWorker();
    creator.PlayerID = m_Building->PlayerID;
    creator.Position = m_Building->GetEntrancePosition();
    CEntity* worker = LookupEntity(BuildingSupport::CreateEntity(creator));
    if (worker == nullptr || worker->IsRemoved()) return nullptr;
    if (CWorkerBehavior* behavior = worker->GetBehavior<CWorkerBehavior>()) behavior->SetAddsToWorkerCount(true);
    return worker;
}

// Sends a single request per call, however large the difference is.
void CBuildingInhabitantAspect::CheckWorkerCount() {
    if (m_Building != nullptr &&
        static_cast<int64_t>(m_Building->GetWorkerLimit()) != static_cast<int64_t>(m_Building->GetWorkerCount())) {
        RequestWorker();
    }
}

// Fire drops security to 0 at once; without fire it climbs by a fixed step until SetNeedState
// holds it at 1. Afterwards the scripts are told of each need that has someone idle because of it,
// again every second while that lasts.
void CBuildingInhabitantAspect::EverySecond() {
    if (m_Building == nullptr) return;
    if (m_Building->GetFireSize() > 0.0f) {
        SetNeedState(NeedSecurity, 0.0f);
    } else {
        SetNeedState(NeedSecurity, GetNeedState(NeedSecurity) + GetLogicPropertiesOrDefaults().GetSecurityIncreasePerSecond());
    }
    ILogicForEntities* logic = GetEntityServices().Logic;
    for (int32_t need = 1; need < kNeedCount && logic != nullptr; ++need) {
        if (IsIdleForNeed(need)) {
            logic->CallScriptCallback("GameCallback_Feedback_NeedCriticalAtBuilding", 3, m_Building->PlayerID,
                                      static_cast<int32_t>(m_Building->GetID()), need, true);
        }
    }
}

// Foretells whether EverySecond would have an effect, without changing anything, so the two must
// be altered together. A burning building is never idle, even with security already at 0.
bool CBuildingInhabitantAspect::IsEverySecondIdle() const {
    if (m_Building == nullptr) return true;
    if (m_Building->GetFireSize() > 0.0f) return false;
    const float security = GetNeedState(NeedSecurity);
    const float raised = security + GetLogicPropertiesOrDefaults().GetSecurityIncreasePerSecond();
    // Applies the same clamp as SetNeedState. At security 1 a step of 0.01 gives 1.01, which
    // clamps back to 1, so nothing would change; at 0.5 it gives 0.51, and the call is needed.
    if (std::isnan(raised) || std::clamp(raised, 0.0f, 1.0f) != security) return false;
    // Without the logic service EverySecond makes no callbacks, so idle settlers do not matter.
    if (GetEntityServices().Logic == nullptr) return true;
    for (int32_t need = 1; need < kNeedCount; ++need) {
        if (IsIdleForNeed(need)) return false;
    }
    return true;
}

// Gives back what the building added to its player's totals for a running mourning and for
// critical hygiene, and removes the hygiene effects, which would otherwise outlive the building.
void CBuildingInhabitantAspect::OnRemoval() {
    EndMourning();
    SetNeedActive(NeedHygiene, false);
}

// ---- saving ---------------------------------------------------------------------------------------

void CBuildingInhabitantAspect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Reading and writing share the calls below, so their order and names are the layout of the
    // save. The link to the building is not stored and has to be bound again after loading.
    const bool reading = serializer->IsReading();
    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    serializer->SerializeInt32(WorkerMourningDurationMS, "WorkerMourningDurationMS", 0);
    serializer->SerializeUInt32(WorkersInMourning, "WorkersInMourning", 0);
    serializer->SerializeBool(WorkersNeedToBeStarted, "WorkersNeedToBeStarted", 0);
    serializer->SerializeInt32(ActiveNeedMask, "ActiveNeedMask", 0);
    serializer->BeginOfBlock("ReservedGood", 1, 1, 0);
    ReservedGood.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->SerializeInt32(HygieneCriticalEffect1, "HygieneCriticalEffect1", 0);
    serializer->SerializeInt32(HygieneCriticalEffect2, "HygieneCriticalEffect2", 0);
    serializer->BeginOfBlock("IdleStatus", 1, 1, 0);
    serializer->SerializeInt32(IdleStatus.WorkerType, "WorkerType", 0);
    serializer->SerializeInt32(IdleStatus.IdleReason, "IdleReason", 0);
    serializer->SerializeID(IdleStatus.MissingGoodType, goods, "MissingGoodType", 0);
    serializer->EndOfBlock();
    serializer->SerializeInt32(LastTurnSearchedWorkRelated, "LastTurnSearchedWorkRelated", 0);

    const uint32_t count = serializer->BeginOfCollection("NeedsData", kNeedCount, 0);
    // Checked before the loop, because the count from the save is used to index a fixed array.
    if (reading && count > kNeedCount) {
        Tw::ThrowFormattedError("%u needs in a building's inhabitants, at most %u are allowed", count,
                                static_cast<uint32_t>(kNeedCount));
    }
    // A save may hold fewer needs than there are now; the rest then keep their defaults instead of
    // old values.
    if (reading) Needs = {};
    for (uint32_t i = 0; i < (reading ? count : static_cast<uint32_t>(kNeedCount)); ++i) {
        SNeed& need = Needs[i];
        serializer->BeginOfBlock("NeedData", 1, 1, 0);
        serializer->SerializeFloat(need.State, "State", 0);
        serializer->SerializeFloat(need.AttentionThreshold, "AttentionThreshold", 0);
        serializer->SerializeFloat(need.CriticalThreshold, "CriticalThreshold", 0);
        serializer->SerializeInt32(need.NeedCheckedTurn, "NeedCheckedTurn", 0);
        serializer->SerializeBool(need.FoundNoGoodForNeed, "FoundNoGoodForNeed", 0);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();

    const uint32_t goodsCount =
        serializer->BeginOfCollection("WealthGoodStates", static_cast<uint32_t>(WealthGoodStates.size()), 0);
    if (reading) {
        // Refuses an oversized count before the old entries are dropped and the loop begins.
        if (goodsCount > kMaxStoredWealthGoods) {
            Tw::ThrowFormattedError("%u wealth goods in a building, at most %u are allowed", goodsCount,
                                    kMaxStoredWealthGoods);
        }
        WealthGoodStates.clear();
        for (uint32_t i = 0; i < goodsCount; ++i) {
            uint32_t good = 0;
            float state = 0.0f;
            serializer->BeginOfBlock("WealthGoodState", 1, 1, 0);
            serializer->SerializeID(good, goods, "GoodType", 0);
            serializer->SerializeFloat(state, "State", 0);
            serializer->EndOfBlock();
            // Written straight into the map. The wealth need's state was already read with the
            // needs, and SetWealthGoodState would add each share a second time. If a good appears
            // twice, the later entry wins.
            WealthGoodStates[good] = state;
        }
    } else {
        for (auto& [good, state] : WealthGoodStates) {
            // Map keys are const, so the id is copied into a variable the serializer can take.
            uint32_t g = good;
            serializer->BeginOfBlock("WealthGoodState", 1, 1, 0);
            serializer->SerializeID(g, goods, "GoodType", 0);
            serializer->SerializeFloat(state, "State", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
