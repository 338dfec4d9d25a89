/*
 * Keeps the goods an entity holds, limits them by two maxima and lets other entities reserve part
 * of them by rank. Stored amounts change through SetAmountByIndex, which leads to the player's
 * status when the props ask for it. A change that leaves less than the reservations add up to goes
 * on to CancelLowerRankedReservations. A reservation has two halves that must agree: a record in
 * m_Reservations and an attachment from the reserver to the stock's entity. Cancelled records wait
 * in m_PendingCancellations until the outermost EndCancellations, so their events go out after
 * amounts and records are settled.
 */
#include "EGameLogic/Civil/StockBehavior.h"

#include <algorithm>

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventFieldInterfaces.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

namespace {

// The entity was destroyed.
constexpr uint32_t kEventEntityDestroyed = 0x20010;

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would give a
// negative amount.
int32_t ClampToInt32(uint64_t value) { return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX)); }

// Reads or writes a vector as a collection of blocks.
template <class T, class F>
void SerializeBlocks(Tw::ISerializer* serializer, std::vector<T>& items, const char* collection, const char* block,
                     F serializeItem) {
    // Reading and writing share this one path, so the block layout cannot differ between the two
    // directions.
    BuildingSupport::SerializeStoredList(serializer, items, collection, CStockBehavior::kMaxStoredEntries,
                                         Tw::SerializationFlagOptional, [&](T& item) {
                                             serializer->BeginOfBlock(block, 1, 1, 0);
                                             serializeItem(item);
                                             serializer->EndOfBlock();
                                         });
}

}  // namespace

// ---- interface parts -----------------------------------------------------------------------------

int32_t CStockQueriesPart::GetCapacity(uint32_t goodType) const { return ClampToInt32(GetMaxAmountOfGood(goodType)); }

// Answers with the maximum of the goods other than gold; the gold maximum is only reachable
// through GetCapacity with the gold type.
int32_t CStockQueriesPart::GetGoodsCapacity() const { return ClampToInt32(GetMaxAmount(false)); }

// ---- serialization -----------------------------------------------------------------------------

void SStockReservation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once on the first call and shared by all records; it holds member offsets, not values,
    // so it works for any instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using R = SStockReservation;
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(R, GoodAmount), "GoodAmount", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(R, EntityID), "EntityID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(R, Rank), "Rank", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(R, EventType), "EventType", 0);
    });
    table.Serialize(serializer, this);
}

// The gold type is looked up here and is not serialized. It stays 0 when the goods props are not
// there yet, and then no good is treated as gold.
CStockBehavior::CStockBehavior() {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    m_GoldGoodType = goods != nullptr ? goods->GetGoldGoodType() : 0;
}

// Saves the maxima, the model index, the entries and the reservations. Pending cancellations are
// not saved, and the props come back through InitAfterLoad.
void CStockBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CStockBehavior;
        Tw::InitMemberDescBaseClass<S, CBehavior>(b.Next(), nullptr, 0);
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, CurrentMaxAmountOnStock), "CurrentMaxAmountOnStock",
                                 optional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, CurrentMaxAmountOnStockGold),
                                 "CurrentMaxAmountOnStockGold", optional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, ModelIndex), "ModelIndex", optional);
    });
    table.Serialize(serializer, this);
    SerializeBlocks(serializer, m_Stock, "Stock", "StockParams",
                    [&](CGoodAmount& entry) { entry.Serialize(serializer, 1); });
    SerializeBlocks(serializer, m_Reservations, "Reservations", "Reservation",
                    [&](SStockReservation& record) { record.Serialize(serializer, 1); });
}

// ---- behavior slots ----------------------------------------------------------------------------

void CStockBehavior::AttachToEntity(uint32_t entityId) {
    // Set before the lookup, so the ID is known even when the entity is not valid; the handler and
    // the slot are then left out.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    entity->AddEventHandler(kEventEntityDestroyed,
                            NewHandler<Tw::CEvent>(this, &CStockBehavior::HandleEventDestroyed));
    // The cast picks the slot base out of several base classes, so the entity gets a pointer to
    // that part and not to the start of the object.
    entity->SetTypeSlotValue(static_cast<COutStockSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

const CStockBehaviorProps* CStockBehavior::GetStockProps() const {
    return Tw::Downcast<const CStockBehaviorProps>(m_Props);
}

bool CStockBehavior::CheckProps(CBehaviorProps* props) {
    // Has to come first, because GetStockProps below reads m_Props.
    m_Props = props;
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return false;
    const CStockBehaviorProps* own = GetStockProps();
    // A stock that can hold nothing makes its entity pointless: missing stock props or a maximum
    // of 0 delete the whole entity, and the false result stops the initialization.
    if (own == nullptr || own->MaxAmountOnStock == 0) {
        entity->Delete(false);
        return false;
    }
    return true;
}

// Runs for a new stock. Each good of the props gets an entry with amount 0, added directly because
// there is no change of amount to report.
void CStockBehavior::InitFromProperties(CBehaviorProps* props) {
    if (!CheckProps(props)) return;
    const CStockBehaviorProps* own = GetStockProps();
    CurrentMaxAmountOnStock = own->MaxAmountOnStock;
    CurrentMaxAmountOnStockGold = own->MaxAmountOnStockGold;
    for (uint32_t good : own->GoodTypes) m_Stock.emplace_back(good, 0);
}

// Only the props are checked. Setting maxima and entries as InitFromProperties does would
// overwrite the loaded maxima and add the goods a second time.
void CStockBehavior::InitAfterLoad(CBehaviorProps* props) { CheckProps(props); }

void CStockBehavior::OnEntityRemoved(bool keepEffect) {
    if (!keepEffect) Clear();
}

// If OnEntityRemoved has cleared the stock as well, the second Clear finds amounts of 0 and no
// reservations, so nothing is reported twice.
void CStockBehavior::HandleEventDestroyed(Tw::CEvent& /*event*/) { Clear(); }

// ---- queries ---------------------------------------------------------------------------------------

uint32_t CStockBehavior::GetGoodTypeByIndex(uint32_t index) const {
    return index < m_Stock.size() ? m_Stock[index].GoodType : 0;
}

// Returns a position that holds only until entries are erased, since EraseEntry moves the last
// entry into the gap; -1 means no entry.
int32_t CStockBehavior::GetIndexOfGoodType(uint32_t goodType) const {
    for (size_t i = 0; i < m_Stock.size(); ++i) {
        if (m_Stock[i].GoodType == goodType) return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t CStockBehavior::GetStoredAmount(uint32_t goodType) const {
    const int32_t index = GetIndexOfGoodType(goodType);
    return index >= 0 ? m_Stock[static_cast<size_t>(index)].Amount : 0;
}

int32_t CStockBehavior::GetAmount(uint32_t goodType) const { return ClampToInt32(GetStoredAmount(goodType)); }

// Counts the reservations a request of this rank must respect, its own rank included. With 4
// reserved at rank 1 and 3 at rank 5, rank 2 gets 3 and rank 1 gets 7. The sum runs in 64 bits and
// is capped, so it cannot wrap to a small number.
uint32_t CStockBehavior::GetReservedAmountAtRank(int32_t rank, uint32_t goodType) const {
    uint64_t sum = 0;
    for (const SStockReservation& r : m_Reservations) {
        if (r.GoodAmount.GoodType == goodType && r.Rank >= rank) sum += r.GoodAmount.Amount;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

// No rank lies below kLowestRank, so every reservation of the good is counted.
uint32_t CStockBehavior::GetTotalReservedAmount(uint32_t goodType) const {
    return GetReservedAmountAtRank(kLowestRank, goodType);
}

// Goods held by lower ranks count as available, since a request may displace them. At kHighestRank
// only reservations of exactly that rank are subtracted. The result is 0, not a wrapped number,
// when more is reserved than stored.
uint32_t CStockBehavior::GetAvailableAmountAtRank(int32_t rank, uint32_t goodType) const {
    const int32_t index = GetIndexOfGoodType(goodType);
    if (index < 0) return 0;
    const uint32_t stored = m_Stock[static_cast<size_t>(index)].Amount;
    const uint32_t reserved = GetReservedAmountAtRank(rank, goodType);
    return stored > reserved ? stored - reserved : 0;
}

int32_t CStockBehavior::GetAvailableAmountByIndexAtRank(int32_t rank, uint32_t index) const {
    // An index out of range gives -1, which callers can tell from 0, a good with nothing
    // available.
    if (index >= m_Stock.size()) return -1;
    return ClampToInt32(GetAvailableAmountAtRank(rank, m_Stock[index].GoodType));
}

// Writes stored as soon as the good has an entry, even if the answer is then false; without an
// entry stored keeps the caller's value.
bool CStockBehavior::HasAvailableAmountAtRank(int32_t rank, const CGoodAmount& amount, uint32_t& stored) const {
    const int32_t index = GetIndexOfGoodType(amount.GoodType);
    if (index < 0) return false;
    stored = m_Stock[static_cast<size_t>(index)].Amount;
    if (stored < amount.Amount) return false;
    // Added in 64 bits, because amount and reservations together may exceed 32 bits and would
    // otherwise wrap to a sum that seems to fit.
    return static_cast<uint64_t>(stored) >=
           static_cast<uint64_t>(amount.Amount) + GetReservedAmountAtRank(rank, amount.GoodType);
}

bool CStockBehavior::HasAvailableAmount(const CGoodAmount& amount) const {
    uint32_t stored = 0;
    return HasAvailableAmountAtRank(kHighestRank, amount, stored);
}

bool CStockBehavior::HasRoomFor(const CGoodAmount& amount, bool defaultForNewGood) const {
    const int32_t index = GetIndexOfGoodType(amount.GoodType);
    // A good without entry is not measured against its maximum; the caller decides what that case
    // means.
    if (index < 0) return defaultForNewGood;
    return static_cast<uint64_t>(GetMaxAmountOfGood(amount.GoodType)) >=
           static_cast<uint64_t>(m_Stock[static_cast<size_t>(index)].Amount) + amount.Amount;
}

uint32_t CStockBehavior::GetMaxAmount(bool gold) const {
    return gold ? CurrentMaxAmountOnStockGold : CurrentMaxAmountOnStock;
}

uint32_t CStockBehavior::GetMaxAmountOfGood(uint32_t goodType) const {
    // The test for 0 keeps good type 0 from matching an unset gold type and getting the gold
    // maximum.
    return GetMaxAmount(m_GoldGoodType != 0 && goodType == m_GoldGoodType);
}

int32_t CStockBehavior::GetTotalAmount() const {
    uint64_t sum = 0;
    for (const CGoodAmount& entry : m_Stock) sum += entry.Amount;
    return ClampToInt32(sum);
}

// Compares the entries of one category in list order, using what is free at the given rank.
// Excluded goods and goods with nothing free are passed over.
uint32_t CStockBehavior::FindBestGoodOfCategory(int32_t rank, uint32_t category, float& value,
                                                const std::vector<uint32_t>& excluded) const {
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    uint32_t best = 0;
    float bestValue = 0.0f;
    uint32_t bestFree = 0;
    if (goods != nullptr) {
        for (const CGoodAmount& entry : m_Stock) {
            const CGoodProps& props = goods->GetGoodProps(entry.GoodType);
            if (props.GoodCategory != category) continue;
            if (std::find(excluded.begin(), excluded.end(), entry.GoodType) != excluded.end()) continue;
            const uint32_t reserved = GetReservedAmountAtRank(rank, entry.GoodType);
            const uint32_t free = entry.Amount > reserved ? entry.Amount - reserved : 0;
            if (free == 0) continue;
            // Both conditions must hold for a later entry to take over. After a good of value 2
            // with 5 free, one of value 3 with 8 free replaces it, while one of equal value and
            // equal free amount does not, so the earlier entry wins a tie.
            if (props.Value >= bestValue && free > bestFree) {
                best = entry.GoodType;
                bestValue = props.Value;
                bestFree = free;
            }
        }
    }
    // Written on every path, so the caller never reads a leftover value from before the call.
    value = best != 0 ? bestValue : 0.0f;
    return best;
}

float CStockBehavior::GetBestGoodValueOfCategory(int32_t rank, uint32_t category) const {
    float value = 0.0f;
    FindBestGoodOfCategory(rank, category, value);
    const CStockBehaviorProps* props = GetStockProps();
    // The factor of the props scales the result only here; FindBestGoodOfCategory compares and
    // returns unscaled values.
    return value * (props != nullptr ? props->ValueFactor : 1.0f);
}

uint32_t CStockBehavior::FindGoodOfCategory(uint32_t goodCategory, int32_t parameter) const {
    float value = 0.0f;
    return FindBestGoodOfCategory(parameter, goodCategory, value);
}

// Appends one ID per reservation and keeps what the list already holds.
void CStockBehavior::CollectReserverIDs(std::vector<int32_t>& ids) const {
    for (const SStockReservation& r : m_Reservations) ids.push_back(r.EntityID);
}

// ---- amounts -----------------------------------------------------------------------------------------

void CStockBehavior::SetAmountByIndex(uint32_t index, uint32_t amount) {
    if (index >= m_Stock.size()) return;
    const uint32_t old = m_Stock[index].Amount;
    // An unchanged amount ends here, so OnAmountChanged never gets a difference of 0 from this
    // setter.
    if (old == amount) return;
    // Stored before the notice, so an override of OnAmountChanged that queries the stock sees the
    // new amount.
    m_Stock[index].Amount = amount;
    OnAmountChanged(m_Stock[index].GoodType, amount, old);
}

uint32_t CStockBehavior::GetOrAddEntryIndex(uint32_t goodType) {
    const int32_t index = GetIndexOfGoodType(goodType);
    if (index >= 0) return static_cast<uint32_t>(index);
    m_Stock.emplace_back(goodType, 0);
    return static_cast<uint32_t>(m_Stock.size() - 1);
}

// When it returns false, index is left unset and created is still true, so callers must check the
// result first.
bool CStockBehavior::FindEntryToAddTo(uint32_t goodType, bool createEntry, uint32_t& index, bool& created) {
    const int32_t found = GetIndexOfGoodType(goodType);
    created = found < 0;
    if (created && !createEntry) return false;
    index = created ? GetOrAddEntryIndex(goodType) : static_cast<uint32_t>(found);
    return true;
}

// Without ignoreMaximum the amount is added whole or not at all, and clamp has no effect. With
// ignoreMaximum alone the entry may rise above its maximum; with clamp as well it is filled up to
// it.
bool CStockBehavior::AddGood(const CGoodAmount& amount, bool createEntry, bool ignoreMaximum, bool clamp) {
    bool created = false;
    uint32_t slot = 0;
    if (!FindEntryToAddTo(amount.GoodType, createEntry, slot, created)) return false;
    const uint64_t maximum = GetMaxAmountOfGood(amount.GoodType);
    const uint64_t sum = static_cast<uint64_t>(m_Stock[slot].Amount) + amount.Amount;
    if (!ignoreMaximum && sum > maximum) {
        // Takes back the entry made a moment ago, so a refused good leaves no empty entry behind.
        if (created) EraseEntry(slot);
        return false;
    }
    uint64_t stored = std::min<uint64_t>(sum, UINT32_MAX);
    // Clamping drops what does not fit of the added amount; an entry that
    // already held more than the maximum keeps what it had.
    if (clamp && stored > maximum) stored = std::max<uint64_t>(maximum, m_Stock[slot].Amount);
    // With a maximum of 10, adding 5 to 8 under clamp stores 10. Adding 3 to an overfilled 12
    // stores 12, so adding never lowers an amount.
    SetAmountByIndex(slot, static_cast<uint32_t>(stored));
    return true;
}

void CStockBehavior::EraseEntry(uint32_t index) {
    if (index >= m_Stock.size()) return;
    // Set to 0 first, so the loss is reported while the entry still names its good.
    SetAmountByIndex(index, 0);
    // The last entry fills the gap, so its index changes and earlier indices to it no longer hold.
    // Reservations of the erased good are left to the caller.
    m_Stock[index] = m_Stock.back();
    m_Stock.pop_back();
}

// Takes goods for a request of the given rank. Reservations of that rank or above must stay
// covered, while lower ones may lose their goods and are then cancelled.
bool CStockBehavior::RemoveGoodAtRank(int32_t rank, const CGoodAmount& amount, bool partial) {
    const int32_t index = GetIndexOfGoodType(amount.GoodType);
    if (index < 0) return false;
    const uint32_t stored = m_Stock[static_cast<size_t>(index)].Amount;
    uint32_t taken = amount.Amount;
    if (stored < amount.Amount) {
        if (!partial) return false;
        // Partial cuts the request to what is stored, not to what is available; reservations of
        // this rank or above can still make it fail below.
        taken = stored;
    }
    // Nothing to take counts as success: a request of 0, or a partial one on an empty entry.
    if (taken == 0) return true;
    if (static_cast<uint64_t>(stored) < static_cast<uint64_t>(taken) + GetReservedAmountAtRank(rank, amount.GoodType)) {
        return false;
    }
    // With 10 stored, 4 reserved at rank 1 and 3 at rank 5, taking 5 at rank 3 passes the check
    // since 5 + 3 fits in 10. The 5 left are fewer than the 7 reserved, so lower ranks must give
    // way.
    const bool uncovers = stored - taken < GetTotalReservedAmount(amount.GoodType);
    SetAmountByIndex(static_cast<uint32_t>(index), stored - taken);
    // Comes last because it can send events whose handlers change the stock; index must not be
    // used after it.
    if (uncovers) CancelLowerRankedReservations(rank, amount.GoodType, stored - taken, stored);
    return true;
}

bool CStockBehavior::RemoveGood(const CGoodAmount& amount, bool partial) {
    return RemoveGoodAtRank(kHighestRank, amount, partial);
}

// Empties the good but keeps its entry, so the good can still be added where new entries are not
// allowed. Its reservations go whatever their rank.
bool CStockBehavior::ClearGood(uint32_t goodType) {
    const int32_t index = GetIndexOfGoodType(goodType);
    if (index < 0) return false;
    SetAmountByIndex(static_cast<uint32_t>(index), 0);
    CancelReservationsOfGood(goodType);
    return true;
}

void CStockBehavior::RemoveGoodEntry(uint32_t goodType) {
    const int32_t index = GetIndexOfGoodType(goodType);
    if (index < 0) return;
    // The entry goes before the cancellations, so a reserver that reacts to its event no longer
    // finds the good.
    EraseEntry(static_cast<uint32_t>(index));
    CancelReservationsOfGood(goodType);
}

void CStockBehavior::Clear() {
    // The bracket holds back the events until all amounts are 0 and the reservation list is empty.
    // The entries themselves stay.
    BeginCancellations();
    for (uint32_t i = 0; i < m_Stock.size(); ++i) SetAmountByIndex(i, 0);
    while (!m_Reservations.empty()) TakeReservationByIndex(static_cast<uint32_t>(m_Reservations.size() - 1));
    EndCancellations();
}

// There is no maximum per good: setting it for one good that is not gold sets it for all of them.
void CStockBehavior::SetMaxAmountOfGood(uint32_t goodType, uint32_t maximum) {
    ApplyMaximum(m_GoldGoodType != 0 && goodType == m_GoldGoodType, maximum);
}

void CStockBehavior::SetMaxAmount(bool gold, uint32_t maximum) { ApplyMaximum(gold, maximum); }

void CStockBehavior::ApplyMaximum(bool gold, uint32_t maximum) {
    uint32_t& current = gold ? CurrentMaxAmountOnStockGold : CurrentMaxAmountOnStock;
    const uint32_t old = current;
    // Must be set before the loop, since GetMaxAmountOfGood reads it to find the cut.
    current = maximum;
    if (maximum >= old) return;
    // Held open over the whole loop, so no handler can add or erase entries while the indices are
    // in use.
    BeginCancellations();
    for (uint32_t i = 0; i < m_Stock.size(); ++i) {
        const uint32_t good = m_Stock[i].GoodType;
        const uint32_t stored = m_Stock[i].Amount;
        // Each entry is held to its own maximum, so a good overfilled earlier is also cut when the
        // other maximum is lowered.
        const uint32_t cut = std::min(stored, GetMaxAmountOfGood(good));
        if (cut >= stored) continue;
        const bool uncovers = cut < GetTotalReservedAmount(good);
        SetAmountByIndex(i, cut);
        if (uncovers) CancelLowerRankedReservations(kHighestRank, good, cut, stored);
    }
    EndCancellations();
}

// Passes the change on as a positive difference: from 10 to 7 it reports 3 removed. Stocks whose
// props do not add to the player's stock, or whose player does not exist, report nothing.
void CStockBehavior::OnAmountChanged(uint32_t goodType, uint32_t newAmount, uint32_t oldAmount) {
    const CStockBehaviorProps* props = GetStockProps();
    if (props == nullptr || !props->AddsToGlobalPlayerStock) return;
    const CEntity* entity = GetEntity();
    IPlayersForEntities* players = GetEntityServices().Players;
    if (entity == nullptr || players == nullptr || !players->PlayerExists(entity->PlayerID)) return;
    CPlayerStatus* status = players->GetStatusOfPlayer(entity->PlayerID);
    if (status == nullptr) return;
    if (newAmount > oldAmount) {
        status->ResourceAddedToPlayerStock(goodType, newAmount - oldAmount);
    } else {
        status->ResourceRemovedFromPlayerStock(goodType, oldAmount - newAmount);
    }
}

// ---- reservations ------------------------------------------------------------------------------------

bool CStockBehavior::IsReserverAttached(int32_t reserver) const {
    // The link is kept on the reserver's side: it observes the stock's entity under the attachment
    // type of the derived stock.
    CEntity* entity = GetEntityIfValid(static_cast<uint32_t>(reserver));
    return entity != nullptr && entity->ObservesEntity(GetReservationAttachmentType(), static_cast<uint32_t>(EntityID));
}

void CStockBehavior::DetachReserver(int32_t reserver) const {
    CEntity* entity = GetEntityIfValid(static_cast<uint32_t>(reserver));
    if (entity == nullptr) return;
    const int32_t type = GetReservationAttachmentType();
    // Repeats until no link is left, so it also covers a reserver attached more than once under
    // this type.
    while (entity->ObservesEntity(type, static_cast<uint32_t>(EntityID))) {
        entity->DetachEntity(type, static_cast<uint32_t>(EntityID), false);
    }
}

bool CStockBehavior::AddReservation(int32_t reserver, int32_t rank, const CGoodAmount& amount, int32_t eventId) {
    if (amount.GoodType == 0 || amount.Amount == 0) return false;
    CEntity* entity = reserver > 0 ? GetEntityIfValid(static_cast<uint32_t>(reserver)) : nullptr;
    if (entity == nullptr) return false;
    // An entity already attached is refused, which limits it to one reservation at a time under
    // this attachment type.
    if (IsReserverAttached(reserver)) return false;
    uint32_t stored = 0;
    if (!HasAvailableAmountAtRank(rank, amount, stored)) return false;
    // Worked out before the new record is added, so the total holds only the older reservations.
    // The subtraction cannot wrap, because the check above made sure that stored is at least the
    // amount.
    const bool uncovers = stored - amount.Amount < GetTotalReservedAmount(amount.GoodType);
    m_Reservations.push_back(SStockReservation{amount, reserver, rank, eventId});
    entity->AttachEntityEx(GetReservationAttachmentType(), static_cast<uint32_t>(EntityID),
                           GetReservationReleasedEvent(), 0);
    // The stored amount is unchanged; the levels are passed as if the goods had been taken. The
    // new record has the rank itself and only lower ranks are cancelled, so it cannot cancel
    // itself.
    if (uncovers) CancelLowerRankedReservations(rank, amount.GoodType, stored - amount.Amount, stored);
    return true;
}

// Used when the reservation is no longer needed, so no cancellation event is sent. The amount must
// match in full: asking for 3 does not shorten a reservation of 5. Only the first match is
// removed.
void CStockBehavior::RemoveReservation(int32_t reserver, const CGoodAmount& amount) {
    if (amount.GoodType == 0 || amount.Amount == 0) return;
    for (size_t i = 0; i < m_Reservations.size(); ++i) {
        const SStockReservation& r = m_Reservations[i];
        if (r.EntityID != reserver || !(r.GoodAmount == amount)) continue;
        if (IsReserverAttached(reserver)) {
            GetEntityIfValid(static_cast<uint32_t>(reserver))
                ->DetachEntity(GetReservationAttachmentType(), static_cast<uint32_t>(EntityID), false);
        }
        m_Reservations[i] = m_Reservations.back();
        m_Reservations.pop_back();
        return;
    }
}

// Counts nested brackets; each call needs one EndCancellations, or events stay queued.
void CStockBehavior::BeginCancellations() { ++m_CancellationDepth; }

void CStockBehavior::EndCancellations() {
    // An inner bracket only counts down; the outermost one sends the events.
    if (m_CancellationDepth > 1) {
        --m_CancellationDepth;
        return;
    }
    // The reservers hear of their cancellations only once the operation has
    // finished with the reservation list: a handler that reserves anew or
    // takes goods then meets a consistent stock.  Cancellations its handler
    // causes queue behind the ones still to be sent, so that every reserver
    // hears of each cancelled reservation once, in order.
    for (size_t i = 0; i < m_PendingCancellations.size(); ++i) {
        // Copied, because a handler may queue more cancellations and the growing vector would move
        // its elements. The depth stays at 1 during the loop, so nested brackets return early and
        // only append.
        const SStockReservation record = m_PendingCancellations[i];
        CEventReservationCancelled event(static_cast<uint32_t>(record.EventType), EntityID,
                                         record.GoodAmount.GoodType);
        // Looked up at sending time, since an earlier handler may have removed this reserver; its
        // event is then dropped.
        if (CEntity* reserver = GetEntityIfValid(static_cast<uint32_t>(record.EntityID))) reserver->HandleEvent(event);
    }
    m_PendingCancellations.clear();
    m_CancellationDepth = 0;
}

// Call it only between BeginCancellations and EndCancellations, otherwise the queued event waits
// for the next bracket to close.
void CStockBehavior::TakeReservationByIndex(uint32_t index) {
    if (index >= m_Reservations.size()) return;
    const SStockReservation record = m_Reservations[index];
    m_Reservations[index] = m_Reservations.back();
    // The record leaves the list before the detaching below, so whatever the detaching sets off no
    // longer finds it.
    m_Reservations.pop_back();
    if (IsReserverAttached(record.EntityID)) {
        GetEntityIfValid(static_cast<uint32_t>(record.EntityID))
            ->DetachEntity(GetReservationAttachmentType(), static_cast<uint32_t>(EntityID), false);
    }
    m_PendingCancellations.push_back(record);
}

void CStockBehavior::CancelReservationByIndex(uint32_t index) {
    BeginCancellations();
    TakeReservationByIndex(index);
    EndCancellations();
}

void CStockBehavior::CancelReservationsOfGood(uint32_t goodType) {
    BeginCancellations();
    size_t i = 0;
    while (i < m_Reservations.size()) {
        if (m_Reservations[i].GoodAmount.GoodType == goodType) {
            // The last record has moved into position i, so i stays and that record is checked
            // next.
            TakeReservationByIndex(static_cast<uint32_t>(i));
        } else {
            ++i;
        }
    }
    EndCancellations();
}

// Cancels reservations below the rank, lowest first, until their amounts make up the drop from
// oldLevel to newLevel. From 10 to 5 with reservations of 2 and 4, high goes 10, 8, 4 and the loop
// ends.
void CStockBehavior::CancelLowerRankedReservations(int32_t rank, uint32_t goodType, uint32_t newLevel,
                                                   uint32_t oldLevel) {
    BeginCancellations();
    uint64_t high = oldLevel;
    while (high > newLevel) {
        int32_t found = -1;
        for (size_t i = 0; i < m_Reservations.size(); ++i) {
            const SStockReservation& r = m_Reservations[i];
            if (r.GoodAmount.GoodType != goodType || r.Rank >= rank) continue;
            // The strict comparison lets the record found first go first among equal ranks. The
            // search starts anew each round, because taking a record reorders the list.
            if (found < 0 || r.Rank < m_Reservations[static_cast<size_t>(found)].Rank) found = static_cast<int32_t>(i);
        }
        // What is left has the same or a higher rank and is kept, even if newLevel was not
        // reached.
        if (found < 0) break;
        const uint32_t amount = m_Reservations[static_cast<size_t>(found)].GoodAmount.Amount;
        high = high > amount ? high - amount : 0;
        TakeReservationByIndex(static_cast<uint32_t>(found));
    }
    EndCancellations();
}

// Removes the records before the links, and queues no event, since the reserver gives up or has
// already broken the link.
void CStockBehavior::DropReservationsOfEntity(int32_t reserver) {
    m_Reservations.erase(std::remove_if(m_Reservations.begin(), m_Reservations.end(),
                                        [&](const SStockReservation& r) { return r.EntityID == reserver; }),
                         m_Reservations.end());
    DetachReserver(reserver);
}

void CStockBehavior::HandleEventReserverDetached(Tw::CEvent& event) {
    // An event that carries no entity ID is ignored, as it does not tell whose reservations to
    // drop.
    if (const auto* carrier = dynamic_cast<const IEventEntityID*>(&event)) DropReservationsOfEntity(carrier->GetEntityID());
}

// ---- display and building interfaces ---------------------------------------------------------------

void CStockBehavior::FillSlotArgs(SSlotArgsOutStock& args) const {
    const CStockBehaviorProps* props = GetStockProps();
    // A pointer to the live list, not a copy: it follows later changes and must not be used after
    // the stock is gone.
    args.Stock = &m_Stock;
    args.GrowFraction = GetGrowFraction();
    args.CurrentMaxAmountOnStock = CurrentMaxAmountOnStock;
    args.MaxAmountOnStock = props != nullptr ? props->MaxAmountOnStock : 0;
    args.CurrentMaxAmountOnStockGold = CurrentMaxAmountOnStockGold;
    args.ModelIndex = ModelIndex;
}

void CStockBehavior::SetCapacity(uint32_t capacity) {
    SetMaxAmount(false, capacity);
    SetMaxAmount(true, capacity);
}

bool CStockBehavior::CanStore(uint32_t goodType, uint32_t amount) const {
    // Unlike HasRoomFor, a good without entry counts as 0 stored, so it fits as long as the amount
    // is within the maximum.
    return static_cast<uint64_t>(GetStoredAmount(goodType)) + amount <= GetMaxAmountOfGood(goodType);
}

void CStockBehavior::Store(uint32_t goodType, uint32_t amount, bool overflow) {
    // The overflow flag serves as both ignoreMaximum and clamp. At 8 of 10, storing 5 gives 10
    // with it and leaves 8 without it; the caller is not told which happened.
    AddGood(CGoodAmount(goodType, amount), true, overflow, overflow);
}

uint32_t CStockBehavior::GetStoredTotal(uint32_t goodType) const { return GetStoredAmount(goodType); }

void CStockBehavior::ForEachAvailableAmount(const std::function<void(uint32_t, uint32_t)>& visit) const {
    // Goods with nothing available are visited with 0. The visitor must not add or erase entries,
    // as that would break the running loop.
    for (const CGoodAmount& entry : m_Stock) visit(entry.GoodType, GetAvailableAmount(entry.GoodType));
}

// ---- free functions ----------------------------------------------------------------------------------

CStockBehavior* GetOutStockBehavior(const CEntity& entity) {
    // Gives null both when no behavior is found and when the one found is not a CStockBehavior.
    return dynamic_cast<CStockBehavior*>(FindOutStockBehavior(entity));
}

CStockBehavior* GetInStockBehavior(const CEntity& entity) {
    return dynamic_cast<CStockBehavior*>(FindInStockBehavior(entity));
}

void DropEntityReservationsAtStocks(CEntity& entity, int32_t attachmentType, uint32_t stockClassId,
                                    uint32_t secondClassId) {
    // The IDs are copied first, because detaching changes the pairs being read.
    std::vector<uint32_t> stocks;
    if (SAttachmentEntry* entry = entity.ObservedEntities.FindEntry(attachmentType)) {
        for (const SAttachmentPair& pair : entry->Pairs) stocks.push_back(static_cast<uint32_t>(pair.ID));
    }
    const int32_t self = static_cast<int32_t>(entity.GetID());
    for (uint32_t id : stocks) {
        CEntity* holder = CBehavior::GetEntityIfValid(id);
        if (holder == nullptr) continue;
        CBehavior* behavior = holder->GetBehaviorByClass(stockClassId);
        if (behavior == nullptr && secondClassId != 0) behavior = holder->GetBehaviorByClass(secondClassId);
        auto* stock = dynamic_cast<CStockBehavior*>(behavior);
        // Without a stock to tell, the attachment to this holder is left as it is.
        if (stock == nullptr) continue;
        while (entity.ObservesEntity(attachmentType, id)) entity.DetachEntity(attachmentType, id, false);
        // The links are already gone here, so this mainly removes the records that belonged to
        // them.
        stock->DropReservationsOfEntity(self);
    }
}

// Market slots share the attachment type of the out-stocks, so only the first call names a second
// class.
void DropAllEntityReservations(CEntity& entity) {
    DropEntityReservationsAtStocks(entity, ATTACHMENT_OUTSTOCK_GOOD_RESERVATION, kStockOutBehaviorClassId,
                                   CMarketslotBehavior::kClassId);
    DropEntityReservationsAtStocks(entity, ATTACHMENT_INSTOCK_GOOD_RESERVATION, kStockInBehaviorClassId);
    DropEntityReservationsAtStocks(entity, ATTACHMENT_INOUTSTOCK_GOOD_RESERVATION, kStockInOutBehaviorClassId);
}

}  // namespace EGL
