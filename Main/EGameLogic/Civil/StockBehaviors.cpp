/*
 * Fits the common stock to four uses by overriding the points where they differ: what is stored,
 * which attachment and event belong to a reservation, and how capacity is counted. Entries and
 * reservations stay in the base class. The in-out stock also keeps a running total, Amount, so its
 * overrides that change stored amounts must adjust the total along with the base. Limits are
 * tested against that total, and lowering the capacity takes surplus goods out through the
 * ordinary removal path.
 */
#include "EGameLogic/Civil/StockBehaviors.h"

#include <algorithm>
#include <vector>

#include "EGameLogic/Civil/GrowFoodBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CStockOutBehavior, EGL::CStockOutBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CMarketslotBehavior, EGL::CMarketslotBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CStockInBehavior, EGL::CStockInBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CStockInOutBehavior, EGL::CStockInOutBehavior::kClassId);

namespace EGL {

namespace {

// A member table holding only the base-class entry.
template <class T>
void SerializeBaseOnly(Tw::ISerializer* serializer, T* object) {
    // Each T gets its own static table, built on the first call and shared by all objects of that
    // class.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<T, CStockBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, object);
}

// The base's attachment, the handler of the reserver-detached event and
// the display slot.
template <class T>
void AttachStock(T* stock, uint32_t entityId) {
    // The qualified name bypasses virtual dispatch. A plain AttachToEntity would land in the
    // override that called this helper and recurse without end.
    stock->CStockBehavior::AttachToEntity(entityId);
    CEntity* entity = stock->GetEntity();
    if (entity == nullptr) return;
    // The event id comes from a virtual getter, so each class listens for its own release event
    // although the handler is the same base method.
    entity->AddEventHandler(static_cast<uint32_t>(stock->GetReservationReleasedEvent()),
                            NewHandler<Tw::CEvent>(static_cast<CStockBehavior*>(stock),
                                                   &CStockBehavior::HandleEventReserverDetached));
}

}  // namespace

// ---- out-stock -------------------------------------------------------------------------------------

void CStockOutBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
}

void CStockOutBehavior::AttachToEntity(uint32_t entityId) { AttachStock(this, entityId); }

int32_t CStockOutBehavior::GetReservationAttachmentType() const { return ATTACHMENT_OUTSTOCK_GOOD_RESERVATION; }

float CStockOutBehavior::GetGrowFraction() const {
    CEntity* entity = GetEntity();
    const CGrowFoodBehavior* food = entity != nullptr ? FindGrowFoodBehavior(*entity) : nullptr;
    return food != nullptr ? food->GetFillLevel() : 0.0f;
}

// ---- market slot -----------------------------------------------------------------------------------

void CMarketslotBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table names CStockBehavior as the base and not CStockOutBehavior, so the out-stock level
    // leaves no entry of its own in the stored data.
    SerializeBaseOnly(serializer, this);
}

void CMarketslotBehavior::AttachToEntity(uint32_t entityId) { CStockBehavior::AttachToEntity(entityId); }

bool CMarketslotBehavior::RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial) {
    // Removal comes first because the check that follows looks at what is left. The check runs
    // whatever the result, so a failed removal of a good with nothing available also tells the
    // settler.
    const bool removed = CStockOutBehavior::RemoveGoodAtRank(rank, amount, partial);
    TellSettlerIfRanOut(amount.GoodType);
    return removed;
}

bool CMarketslotBehavior::RemoveGood(const CGoodAmount& amount, bool partial) {
    // Calls the out-stock's version directly. Going through this class's own RemoveGoodAtRank
    // would run the check twice and could send the event twice.
    const bool removed = CStockOutBehavior::RemoveGoodAtRank(kHighestRank, amount, partial);
    TellSettlerIfRanOut(amount.GoodType);
    return removed;
}

void CMarketslotBehavior::TellSettlerIfRanOut(uint32_t goodType) {
    // The test is on the available amount, not the stored one.
    if (GetAvailableAmount(goodType) != 0) return;
    CEntity* slot = GetEntity();
    if (slot == nullptr) return;
    // Only the first settler recorded as having entered is told. An empty slot, or an id that no
    // longer leads to a settler, ends the call quietly.
    SAttachmentEntry* inside = slot->ObserverEntities.FindEntry(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    if (inside == nullptr || inside->Pairs.empty()) return;
    auto* settler = dynamic_cast<CSettler*>(GetEntityIfValid(static_cast<uint32_t>(inside->Pairs.front().ID)));
    if (settler == nullptr) return;
    Tw::CEvent event(kEventGoodRanOut);
    settler->HandleEvent(event);
}

// ---- in-stock --------------------------------------------------------------------------------------

void CStockInBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBaseOnly(serializer, this);
}

void CStockInBehavior::AttachToEntity(uint32_t entityId) { AttachStock(this, entityId); }

int32_t CStockInBehavior::GetReservationAttachmentType() const { return ATTACHMENT_INSTOCK_GOOD_RESERVATION; }

// ---- in-out stock ----------------------------------------------------------------------------------

void CStockInOutBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CStockInOutBehavior;
        Tw::InitMemberDescBaseClass<S, CStockBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, Amount), "Amount", Tw::SerializationFlagOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, MaxAmount), "MaxAmount", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CStockInOutBehavior::AttachToEntity(uint32_t entityId) { AttachStock(this, entityId); }

void CStockInOutBehavior::InitFromProperties(CBehaviorProps* props) {
    CStockBehavior::InitFromProperties(props);
    // Must follow the base call, which comes first so that CurrentMaxAmountOnStock is ready to be
    // copied as the capacity for the sum.
    MaxAmount = CurrentMaxAmountOnStock;
}

int32_t CStockInOutBehavior::GetReservationAttachmentType() const { return ATTACHMENT_INOUTSTOCK_GOOD_RESERVATION; }

bool CStockInOutBehavior::ClearGood(uint32_t goodType) {
    // The stored amount has to be read before the base clears it. The minimum keeps the unsigned
    // total from wrapping below zero should it be smaller than the entry.
    Amount -= std::min(Amount, GetStoredAmount(goodType));
    return CStockBehavior::ClearGood(goodType);
}

void CStockInOutBehavior::RemoveGoodEntry(uint32_t goodType) {
    // Same order as in ClearGood: once the entry is gone, its amount can no longer be subtracted.
    Amount -= std::min(Amount, GetStoredAmount(goodType));
    CStockBehavior::RemoveGoodEntry(goodType);
}

bool CStockInOutBehavior::HasRoomFor(const CGoodAmount& amount, bool defaultForNewGood) const {
    // Added in 64 bits so that a huge request can't wrap and appear to fit. With a capacity of 10
    // and a total of 7, 3 more units fit and 4 do not.
    if (MaxAmount < static_cast<uint64_t>(Amount) + amount.Amount) return false;
    return GetIndexOfGoodType(amount.GoodType) >= 0 || defaultForNewGood;
}

bool CStockInOutBehavior::AddGood(const CGoodAmount& amount, bool createEntry, bool ignoreMaximum, bool clamp) {
    bool created = false;
    uint32_t slot = 0;
    if (!FindEntryToAddTo(amount.GoodType, createEntry, slot, created)) return false;
    const uint64_t total = static_cast<uint64_t>(Amount) + amount.Amount;
    if (!ignoreMaximum && total > MaxAmount) {
        // An entry made just for this call is taken out again, so a refused add leaves the stock
        // as it was.
        if (created) EraseEntry(slot);
        return false;
    }
    // Sums beyond 32 bits are cut at the largest amount.
    const uint32_t old = m_Stock[slot].Amount;
    uint64_t entry = std::min<uint64_t>(static_cast<uint64_t>(old) + amount.Amount, UINT32_MAX);
    uint64_t newTotal = std::min<uint64_t>(total, UINT32_MAX);
    // Clamping matters only together with ignoreMaximum, since otherwise the total already fits
    // here. With capacity 10, total 8 and an entry of 5, adding 6 gives an excess of 4: the entry
    // ends at 7 and the total at 10. With a total of 12, adding 3 is taken back entirely.
    if (clamp && newTotal > MaxAmount) {
        // Only what this call added is taken back: a total already above
        // the capacity keeps the goods it had.
        const uint64_t excess = std::min<uint64_t>(newTotal - MaxAmount, entry - old);
        entry -= excess;
        newTotal -= excess;
    }
    Amount = static_cast<uint32_t>(newTotal);
    SetAmountByIndex(slot, static_cast<uint32_t>(entry));
    return true;
}

void CStockInOutBehavior::SetMaxAmountOfGood(uint32_t /*goodType*/, uint32_t maximum) {
    MaxAmount = maximum;
    if (Amount <= MaxAmount) return;
    // Passes take one available unit from each entry in turn until the total
    // fits.  What they take is worked out at once: every entry gives up to
    // `level` units (the most whole passes the excess allows), and the first
    // `extra` entries that still have units give one more.  Each entry is
    // then taken from once, so the work stays linear in the entries however
    // large the amounts are.
    const uint64_t excess = Amount - MaxAmount;
    // Only available units can be taken. If they don't cover the excess, the total stays above the
    // new capacity after this call.
    std::vector<uint32_t> available(m_Stock.size());
    uint32_t most = 0;
    for (size_t i = 0; i < m_Stock.size(); ++i) {
        available[i] = GetAvailableAmount(m_Stock[i].GoodType);
        most = std::max(most, available[i]);
    }
    const auto takenByPasses = [&](uint64_t passes) {
        uint64_t sum = 0;
        for (uint32_t a : available) sum += std::min<uint64_t>(a, passes);
        return sum;
    };
    uint64_t low = 0;
    uint64_t high = most;
    while (low < high) {
        // Finds the largest pass count whose yield stays within the excess; the yield never falls
        // as passes grow. Rounding the middle up is needed because low is set to it: rounded down,
        // a range of two neighbours would never shrink.
        const uint64_t middle = low + (high - low + 1) / 2;
        if (takenByPasses(middle) <= excess) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const uint64_t level = low;
    // With 5, 2 and 4 units available and an excess of 4, one pass yields 3 and two would yield 6.
    // The level is 1 and one unit is left over, so the entries give 2, 1 and 1.
    uint64_t extra = excess - takenByPasses(level);
    std::vector<uint32_t> take(m_Stock.size());
    for (size_t i = 0; i < m_Stock.size(); ++i) {
        take[i] = static_cast<uint32_t>(std::min<uint64_t>(available[i], level));
        if (extra > 0 && available[i] > level) {
            ++take[i];
            --extra;
        }
    }
    BeginCancellations();
    for (size_t i = 0; i < m_Stock.size() && i < take.size(); ++i) {
        // The override in this class is used on purpose: it lowers Amount by what leaves. It also
        // opens its own cancellation bracket inside the one around this loop.
        if (take[i] != 0) RemoveGoodAtRank(kHighestRank, CGoodAmount(m_Stock[i].GoodType, take[i]), false);
    }
    EndCancellations();
}

void CStockInOutBehavior::SetMaxAmount(bool /*gold*/, uint32_t maximum) { SetMaxAmountOfGood(0, maximum); }

int32_t CStockInOutBehavior::GetTotalAmount() const {
    // Capped before the cast, as a total above INT32_MAX would otherwise turn negative.
    return static_cast<int32_t>(std::min<uint32_t>(Amount, INT32_MAX));
}

bool CStockInOutBehavior::RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial) {
    // The total drops by the measured difference, not by the amount asked for, because a partial
    // removal may take less. If an entry goes from 4 to 1, Amount falls by 3 whatever was
    // requested.
    const uint32_t before = GetStoredAmount(amount.GoodType);
    if (GetIndexOfGoodType(amount.GoodType) < 0) return false;
    // The total is brought up to date before the reservers hear of what the
    // removal cancelled.
    BeginCancellations();
    const bool removed = CStockBehavior::RemoveGoodAtRank(rank, amount, partial);
    const uint32_t after = GetStoredAmount(amount.GoodType);
    if (before > after) Amount -= std::min(Amount, before - after);
    EndCancellations();
    return removed;
}

void CStockInOutBehavior::Clear() {
    // Set before the base clears the entries, so code reached from there already sees an empty
    // total.
    Amount = 0;
    CStockBehavior::Clear();
}

bool CStockInOutBehavior::CanStore(uint32_t goodType, uint32_t amount) const {
    // Passing true means that a good without an entry is accepted too, as long as the shared
    // capacity has room.
    return HasRoomFor(CGoodAmount(goodType, amount), true);
}

}  // namespace EGL
