// The wealth need: luxury goods taken from a provider (or carried home)
// raise the need while their effect lasts.

#include <cstdint>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/SettlerNeedBehavior.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {

namespace {

// The civil unit's hand events: put a good into a hand, ask a hand, empty
// the right hand.
constexpr uint32_t kPutIntoHand = 0x13011;
// These event numbers must match the ones the unit's hand handlers were registered under. kAskHand
// is a question: the handler writes its answer into the event object, which
// HandleTaskFulfilWealthNeed() then reads.
constexpr uint32_t kAskHand = 0x13012;
constexpr uint32_t kEmptyRightHand = 0x13013;
constexpr uint32_t kWealthBringHomeKind = 57;
constexpr uint32_t kWealthSucceededKind = 60;
constexpr int32_t kWealthFulfillingState = 22;

// The raise of the need and its later drop both use this value, so the two cancel out while the
// good's properties stay the same. Good 0 or absent goods properties give 0, which leaves the need
// where it is.
float WealthGoodValue(uint32_t good) {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr && good != 0 ? goods->GetGoodProps(good).Value : 0.0f;
}

}  // namespace

void CSettlerNeedWealth::AttachToEntity(uint32_t entityId) {
    TSettlerNeed::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using W = CSettlerNeedWealth;
    entity->AddEventHandler(kEventEverySecond, NewHandler<Tw::CEvent>(this, &W::HandleEventWealthSecond));
    entity->AddEventHandler(kEventLuxuryGoodState, NewHandler<Tw::CEvent>(this, &W::HandleEventLuxuryGoodState));
    entity->AddEventHandler(kEventGetLuxuryGoodEndTurn,
                            NewHandler<Tw::CEvent>(this, &W::HandleEventGetLuxuryGoodEndTurn));
    const std::pair<uint32_t, void (W::*)(CTaskArgs&)> tasks[] = {
        {TASK_SEARCH_FOR_WEALTH_PROVIDER, &W::HandleTaskSearchWealth},
        {TASK_TRY_TO_FULFILL_WEALTH_NEED, &W::HandleTaskTryToFulfilWealth},
        {TASK_TRY_TO_GET_WEALTH_GOOD, &W::HandleTaskTryToGetWealthGood},
        {TASK_FULFILL_WEALTH_NEED, &W::HandleTaskFulfilWealthNeed},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    // One slot for each luxury good, at the same index as in the logic properties. 0 means that no
    // effect is running; a positive value is the last logic turn of the effect.
    m_LuxuryEndTurns.assign(GetLogicPropertiesOrDefaults().GetNumberOfLuxuryGoods(), 0);
}

// Need and end turns are cleared together: an end turn left behind would later take a value off a
// need that no longer contains it.
void CSettlerNeedWealth::ResetWealth() {
    if (CBuildingInhabitantAspect* inhabitants = GetInhabitants()) inhabitants->SetNeedState(GetNeedID(), 0.0f);
    m_LuxuryEndTurns.assign(m_LuxuryEndTurns.size(), 0);
}

// Returns the index shared by the logic's list and m_LuxuryEndTurns, or -1 for a good that is no
// luxury. Good 0 is refused explicitly, as it would otherwise match a list entry without a good.
int32_t CSettlerNeedWealth::FindLuxuryGoodIndex(uint32_t goodType) {
    const CLogicProperties& logic = GetLogicPropertiesOrDefaults();
    for (uint32_t i = 0; i < logic.GetNumberOfLuxuryGoods(); ++i) {
        if (goodType != 0 && logic.GetLuxuryGood(i).m_GoodType == goodType) return static_cast<int32_t>(i);
    }
    return -1;
}

// An index outside the list reads like an effect that isn't running.
int32_t CSettlerNeedWealth::GetLuxuryGoodEndTurn(uint32_t index) const {
    return index < m_LuxuryEndTurns.size() ? m_LuxuryEndTurns[index] : 0;
}

bool CSettlerNeedWealth::IsLuxuryGoodUsable(uint32_t index) const {
    const CLogicProperties& logic = GetLogicPropertiesOrDefaults();
    CEntity* entity = GetEntity();
    // A good whose effect still runs can't be used again, so the settler has to pick a different
    // one or wait until its end turn is cleared.
    if (entity == nullptr || index >= logic.GetNumberOfLuxuryGoods() || GetLuxuryGoodEndTurn(index) > 0) return false;
    return !logic.GetLuxuryGood(index).m_SpouseOnly || entity->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKER) != 0;
}

// Picks the usable good with the highest value, and on equal values the one with the larger stock.
// Values 0.2, 0.3 and 0.3 with amounts 9, 1 and 4 give the third good. 0 means that nothing fits.
uint32_t CSettlerNeedWealth::FindBestLuxuryGood(const CStockBehavior& stock, uint32_t goodCategory) const {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    if (goods == nullptr) return 0;
    uint32_t best = 0;
    float bestValue = 0.0f;
    uint32_t bestAmount = 0;
    for (uint32_t i = 0; i < stock.GetEntryCount(); ++i) {
        const uint32_t good = stock.GetGoodTypeByIndex(i);
        const uint32_t amount = stock.GetAvailableAmount(good);
        const int32_t luxury = FindLuxuryGoodIndex(good);
        // The test for a negative index has to come before the cast to unsigned further on.
        if (amount == 0 || luxury < 0 || goods->GetGoodProps(good).GoodCategory != goodCategory ||
            !IsLuxuryGoodUsable(static_cast<uint32_t>(luxury))) {
            continue;
        }
        const float value = goods->GetGoodProps(good).Value;
        // The test for best == 0 lets the first candidate in even if its value is 0, which would
        // not beat the starting value.
        if (best == 0 || value > bestValue || (value == bestValue && amount > bestAmount)) {
            best = good;
            bestValue = value;
            bestAmount = amount;
        }
    }
    return best;
}

void CSettlerNeedWealth::StartLuxuryGood(uint32_t goodType) {
    const int32_t index = FindLuxuryGoodIndex(goodType);
    if (index < 0 || static_cast<size_t>(index) >= m_LuxuryEndTurns.size()) return;
    // Calculated in 64 bits so that a long duration can't overflow. At turn 5000 a duration of 90
    // seconds adds 90 * 1000 / 100 = 900 turns, so the end turn is 5900.
    const int64_t seconds = GetLogicPropertiesOrDefaults().GetLuxuryGood(static_cast<uint32_t>(index)).m_DurationInSeconds;
    // Ten turns a second; a duration beyond the turn counter's range ends
    // with it.
    const int64_t end = static_cast<int64_t>(GetLogicTurn()) + seconds * 1000 / 100;
    m_LuxuryEndTurns[static_cast<size_t>(index)] = static_cast<int32_t>(end > INT32_MAX ? INT32_MAX : end);
}

void CSettlerNeedWealth::EndExpiredLuxuryGoods() {
    // While the need is inactive the end turns stay untouched. An effect that ran out in the
    // meantime is settled at the first check after the need has become active again.
    if (!IsNeedActive()) return;
    const CLogicProperties& logic = GetLogicPropertiesOrDefaults();
    const int32_t now = GetLogicTurn();
    float expired = 0.0f;
    for (size_t i = 0; i < m_LuxuryEndTurns.size(); ++i) {
        // The end turn still belongs to the effect: with an end of 5900 the good counts during
        // turn 5900 and expires from 5901 on. An end turn of INT32_MAX is never passed.
        if (m_LuxuryEndTurns[i] <= 0 || m_LuxuryEndTurns[i] >= now) continue;
        m_LuxuryEndTurns[i] = 0;
        if (i < logic.GetNumberOfLuxuryGoods()) {
            expired += WealthGoodValue(logic.GetLuxuryGood(static_cast<uint32_t>(i)).m_GoodType);
        }
    }
    // Goods that ran out together lower the need in one step: values of 0.2 and 0.3 take off 0.5.
    if (expired > 0.0f) ChangeNeedState(-expired);
}

// The provider is fetched before its link is dropped, as the link is what leads to it. After this
// call the settler has no provider, whether or not a stock was found.
CStockBehavior* CSettlerNeedWealth::ProviderOutStock() {
    CEntity* provider = GetProvider();
    DetachProvider();
    return provider != nullptr ? GetOutStockBehavior(*provider) : nullptr;
}

// Chooses the good on arrival, so it may differ from the one the search saw. On failure it has
// already called GiveUp(), and callers just return when they get 0.
uint32_t CSettlerNeedWealth::TakeLuxuryGood() {
    CStockBehavior* stock = ProviderOutStock();
    const uint32_t good = stock != nullptr ? FindBestLuxuryGood(*stock, GetWantedGoodCategory()) : 0;
    // A missing stock leaves good at 0, and the short circuit then keeps the null pointer from
    // being used.
    if (good == 0 || !stock->RemoveGood(CGoodAmount(good, 1), false)) {
        GiveUp(true);
        return 0;
    }
    return good;
}

// Common end of both ways to use a good, at the provider or at home. The caller must have removed
// the good from the stock or the hand before.
void CSettlerNeedWealth::Fulfil(uint32_t goodType) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    AddHistoryEntry(kWealthSucceededKind, goodType, false);
    MilliSecondsToFulfill = GetFulfillingTime();
    // The same value is taken off again when the effect started below ends.
    ChangeNeedState(WealthGoodValue(goodType));
    DetachFetching();
    StartLuxuryGood(goodType);
    entity->SetCurrentTaskState(kWealthFulfillingState);
}

void CSettlerNeedWealth::HandleTaskSearchWealth(CTaskArgs& /*task*/) {
    // Wealth reserves nothing: the search only links the provider whose
    // out-stock offers the best good of the wanted category; the tasks take
    // what it offers when the settler gets there.
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // An earlier provider is released first, so the settler is not linked to two of them.
    DetachProvider();
    uint32_t provider = 0;
    uint32_t good = 0;
    // The category is set before the search and stays set when the search fails; a provider that
    // was found clears it again.
    MissingGoodCategory = GetWantedGoodCategory();
    if (!FindProvider(MissingGoodCategory, provider, good)) {
        GiveUp(false);
        return;
    }
    MissingGoodCategory = 0;
    entity->AttachEntity(ATTACHMENT_SETTLER_PROVIDER, provider, 0, static_cast<int32_t>(GetProviderLostEvent()));
    Fulfilling = true;
}

void CSettlerNeedWealth::HandleTaskTryToFulfilWealth(CTaskArgs& /*task*/) {
    const uint32_t good = TakeLuxuryGood();
    if (good == 0) return;
    if (const CSettlerNeedBehaviorProps* props = GetNeedProps()) TimesDisappointed = props->MaxTimesDisappointed;
    Fulfil(good);
}

void CSettlerNeedWealth::HandleTaskTryToGetWealthGood(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const uint32_t good = entity != nullptr ? TakeLuxuryGood() : 0;
    if (good == 0) return;
    // The right hand is emptied before the new good goes in, so what it held before is not mixed
    // with it.
    Tw::CEvent empty(kEmptyRightHand);
    entity->HandleEvent(empty);
    CEventCarriedGoodStatus put(kPutIntoHand, good, 1, 1, false);
    entity->HandleEvent(put);
    AddHistoryEntry(kWealthBringHomeKind, good, false);
}

void CSettlerNeedWealth::HandleTaskFulfilWealthNeed(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Type and amount go in as 0, so a question that nobody answers looks like an empty hand.
    CEventCarriedGoodStatus hand(kAskHand, 0, 0, 1, false);
    entity->HandleEvent(hand);
    Tw::CEvent empty(kEmptyRightHand);
    // Emptied before the check, so the hand is free afterwards in both cases. The answer stays
    // readable because it is held in the local event.
    entity->HandleEvent(empty);
    // An empty hand fulfils nothing.
    if (hand.GoodType == 0 || hand.Amount <= 0) return;
    Fulfil(hand.GoodType);
}

void CSettlerNeedWealth::HandleEventWealthSecond(Tw::CEvent& /*event*/) { EndExpiredLuxuryGoods(); }

void CSettlerNeedWealth::HandleEventLuxuryGoodState(Tw::CEvent& event) {
    const auto* state = dynamic_cast<const CEventLuxuryGoodState*>(&event);
    const CLogicProperties& logic = GetLogicPropertiesOrDefaults();
    // Scripts name the luxury good by its index: one outside the list names
    // nothing.
    if (state == nullptr || state->LuxuryGoodIndex < 0 ||
        static_cast<size_t>(state->LuxuryGoodIndex) >= m_LuxuryEndTurns.size() ||
        static_cast<uint32_t>(state->LuxuryGoodIndex) >= logic.GetNumberOfLuxuryGoods()) {
        return;
    }
    const auto index = static_cast<size_t>(state->LuxuryGoodIndex);
    const uint32_t good = logic.GetLuxuryGood(static_cast<uint32_t>(index)).m_GoodType;
    // State 0 ends the effect and state 1 starts or prolongs it; other values change nothing.
    // Ending an effect that isn't running must not lower the need, hence the check for 0.
    if (state->State == 0) {
        if (m_LuxuryEndTurns[index] == 0) return;
        m_LuxuryEndTurns[index] = 0;
        ChangeNeedState(-WealthGoodValue(good));
    } else if (state->State == 1) {
        // A running effect is only prolonged.
        if (m_LuxuryEndTurns[index] == 0) ChangeNeedState(WealthGoodValue(good));
        StartLuxuryGood(good);
    }
}

void CSettlerNeedWealth::HandleEventGetLuxuryGoodEndTurn(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetLuxuryGoodEndTurn*>(&event);
    if (query == nullptr || query->LuxuryGoodIndex < 0) return;
    const auto index = static_cast<uint32_t>(query->LuxuryGoodIndex);
    // For an unknown index EndTurn keeps the value the sender put in.
    if (index < m_LuxuryEndTurns.size()) query->EndTurn = m_LuxuryEndTurns[index];
}

}  // namespace EGL
