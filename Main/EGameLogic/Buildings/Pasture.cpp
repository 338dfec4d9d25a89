/*
 * Manages a building whose fixed slots are reserved by animals of its own player, and reads and
 * writes its type's slot layout. A reservation lives in two places that must agree: the animal's
 * ID in PastureSlots and a FARMANIMAL_PASTURE link from the animal to the building. TryReserveSlot
 * picks a slot, TakeSlot writes both records, and ReleaseSlot clears both, also when the dissolved
 * event arrives. Separate links mark animals that have entered or are ill. PastureSlots is sized
 * to the type's SlotPositions on creation and after loading, so the other methods rely on that
 * step having run.
 */
#include "EGameLogic/Buildings/Pasture.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CPastureProperties, EGL::CPastureProperties::kClassId);
TW_REGISTER_CLASS(EGL::CPasture, EGL::CPasture::kClassId);

namespace EGL {

namespace {

CStaticGoodTypeID s_PastureWater("G_Water");
constexpr uint32_t kPastureOptional = Tw::SerializationFlagOptional;
// Stored pastures with more slots than this are refused.
constexpr uint32_t kMaxStoredPastureSlots = 4096;

// The pasture's stock: its in-stock, else its out-stock.
CStockBehavior* PastureStock(const CEntity& pasture) {
    CStockBehavior* stock = GetInStockBehavior(pasture);
    return stock != nullptr ? stock : GetOutStockBehavior(pasture);
}

}  // namespace

// NavCenter and the base class go through the member table; SlotPositions is handled by hand so
// that its length can be checked before anything is read into it.
void CPastureProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CPastureProperties;
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, NavCenter), "NavCenter",
                                                  kPastureOptional);
    });
    table.Serialize(serializer, this);

    if (serializer->IsReading()) {
        // Emptied first because the loop below appends; otherwise, reading into a filled object
        // would keep its old positions too.
        SlotPositions.clear();
        const uint32_t count = serializer->BeginOfCollection("SlotPositions", 0, kPastureOptional);
        if (count > kMaxSlotPositions) {
            // The collection is closed before the throw, so each path that opened it also ends it.
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("The list SlotPositions holds %u entries; at most %u are allowed.", count,
                                    kMaxSlotPositions);
        }
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector position;
            const uint32_t version = serializer->BeginOfBlock("Position", 1, 1, 0);
            position.Serialize(serializer, version);
            serializer->EndOfBlock();
            SlotPositions.push_back(position);
        }
    } else {
        serializer->BeginOfCollection("SlotPositions", static_cast<uint32_t>(SlotPositions.size()), kPastureOptional);
        for (C2DVector& position : SlotPositions) {
            const uint32_t version = serializer->BeginOfBlock("Position", 1, 1, 0);
            position.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    // Closes the collection for both branches above; the refused-count path has already closed its
    // own.
    serializer->EndOfCollection();
}

// --- the pasture ------------------------------------------------------------------------------

CPasture::CPasture() {
    // TakeSlot names this event when it links an animal, so the end of such a link leads back here
    // and frees the slot.
    AddEventHandler(kEventReservationDissolved,
                    NewHandler<Tw::CEvent>(this, &CPasture::HandleEventReservationDissolved));
}

void CPasture::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CPasture, CBuilding>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);

    // The size passed in matters when writing; when reading, the returned count is what the array
    // is built from.
    const uint32_t count =
        serializer->BeginOfCollection("PastureSlots", static_cast<uint32_t>(PastureSlots.size()), kPastureOptional);
    if (serializer->IsReading()) {
        if (count > kMaxStoredPastureSlots) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A pasture holds %u slots; at most %u are allowed.", count,
                                    kMaxStoredPastureSlots);
        }
        // Creates the slots up front so that the loop below can serve reading and writing alike,
        // filling or storing them in place.
        PastureSlots.assign(count, SSlot());
    }
    for (SSlot& slot : PastureSlots) {
        serializer->BeginOfBlock("Slot", 1, 1, 0);
        serializer->SerializeInt32(slot.EntityID, "EntityID", 0);
        serializer->SerializeFloat(slot.Distance, "Distance", 0);
        serializer->SerializeInt32(slot.DistanceUpdatedTurn, "DistanceUpdatedTurn", 0);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

const CPastureProperties* CPasture::GetPastureProps() const {
    return dynamic_cast<const CPastureProperties*>(GetTypeProps());
}

// Brings PastureSlots to the length the type prescribes. A pasture without pasture properties or
// without any slot position cannot work and is deleted, so callers must expect the building to be
// removed afterwards.
void CPasture::CheckPastureProps() {
    if (IsRemoved()) return;
    const CPastureProperties* props = GetPastureProps();
    if (props == nullptr || props->SlotPositions.empty()) {
        Delete(false);
        return;
    }
    // A stored pasture whose type changed its slots keeps the holders that
    // still have a slot.
    const size_t slots = props->SlotPositions.size();
    // Holders beyond the new length are released before the resize, while FindSlotOf can still
    // find them. With 6 stored slots and 4 in the type, the holders of slots 4 and 5 lose their
    // links and slots 0 to 3 stay; with 8 in the type, empty slots are added instead.
    for (size_t i = slots; i < PastureSlots.size(); ++i) {
        if (PastureSlots[i].EntityID != 0) ReleaseSlot(static_cast<uint32_t>(PastureSlots[i].EntityID));
    }
    PastureSlots.resize(slots);
}

void CPasture::InitEntityFromProperties() {
    CBuilding::InitEntityFromProperties();
    // Cleared so that the resize in CheckPastureProps yields only empty slots and has no holders
    // to release.
    PastureSlots.clear();
    CheckPastureProps();
}

void CPasture::InitEntityAfterLoad() {
    CBuilding::InitEntityAfterLoad();
    CheckPastureProps();
}

// True only when the water is used up and at least one animal has entered; reservations of animals
// still on their way do not count.
bool CPasture::NeedsWater() const {
    const CStockBehavior* stock = PastureStock(*this);
    if (stock == nullptr) return false;
    auto* self = const_cast<CPasture*>(this);
    return stock->GetAmount(s_PastureWater.GetID()) <= 0 &&
           self->ObserverEntities.Count(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE) != 0;
}

// Removes a single unit of water. Returns false without touching the stock if there is no stock,
// no valid water ID or nothing left.
bool CPasture::TakeWater() {
    CStockBehavior* stock = PastureStock(*this);
    const uint32_t water = s_PastureWater.GetID();
    if (stock == nullptr || water == 0 || stock->GetAmount(water) <= 0) return false;
    return stock->RemoveGood(CGoodAmount(water, 1), false);
}

// Counts links, not filled slots; TryReserveSlot compares this number with the slot count to tell
// whether the pasture is full.
uint32_t CPasture::GetReservationCount() { return ObserverEntities.Count(ATTACHMENT_FARMANIMAL_PASTURE); }

C2DVector CPasture::GetSlotPosition(uint32_t index) const {
    const CPastureProperties* props = GetPastureProps();
    if (props == nullptr || index >= props->SlotPositions.size()) return C2DVector();
    return props->SlotPositions[index];
}

// Slot positions are relative to the building, so the offset is turned by its orientation before
// its position is added.
C2DVector CPasture::GetSlotWorldPosition(uint32_t index) const {
    return Position + GetSlotPosition(index).GetRotated(Orientation);
}

int32_t CPasture::FindSlotOf(uint32_t animalId) const {
    // An ID of 0 marks an empty slot, so searching for it would otherwise return the first free
    // slot as if it were held.
    if (animalId == 0) return -1;
    for (size_t i = 0; i < PastureSlots.size(); ++i) {
        if (static_cast<uint32_t>(PastureSlots[i].EntityID) == animalId) return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t CPasture::SectorOfAnimal(const CEntity& animal) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return 0;
    int32_t column = 0;
    int32_t row = 0;
    animal.GetSquare(column, row);
    return landscape->GetPlayerSectorAt(static_cast<uint32_t>(animal.PlayerID),
                                        static_cast<uint32_t>(animal.GetPlayerSectorType()), column, row,
                                        animal.GetBlockSize());
}

// Uses the animal's own player, sector type and block size, as SectorOfAnimal does, so the two
// results can be compared: equal sectors mean the animal stands in the sector of its approach
// point. Without a landscape the result is 0.
uint32_t CPasture::SectorTowardsPasture(const CEntity& animal) const {
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return 0;
    const C2DVector approach =
        GetApproachPositionForPlayer(animal.PlayerID, animal.GetPlayerSectorType(), animal.GetBlockSize());
    return landscape->GetSectorID(static_cast<uint32_t>(animal.PlayerID),
                                  static_cast<uint32_t>(animal.GetPlayerSectorType()), approach,
                                  animal.GetBlockSize());
}

float CPasture::WalkDistanceOf(const CEntity& animal) const {
    const C2DVector approach =
        GetApproachPositionForPlayer(animal.PlayerID, animal.GetPlayerSectorType(), animal.GetBlockSize());
    return GetWalkDistanceService()->GetWalkDistance(animal.PlayerID, animal.GetPlayerSectorType(),
                                                     animal.GetPosition(), approach, CDistanceCompare::kUnreachable,
                                                     animal.GetBlockSize());
}

// Expects a valid index. Only the slot's EntityID changes here; the distance fields are left to
// the caller.
void CPasture::TakeSlot(uint32_t index, uint32_t animalId) {
    const uint32_t previous = static_cast<uint32_t>(PastureSlots[index].EntityID);
    // Stays null for an empty slot, for an animal retaking its own slot and for an ID that no
    // longer resolves; in those cases nobody is detached or told.
    CEntity* holder = previous != 0 && previous != animalId ? CBehavior::GetEntityIfValid(previous) : nullptr;
    // The holder's link ends quietly: its slot is handed on here.
    if (holder != nullptr) holder->DetachEntity(ATTACHMENT_FARMANIMAL_PASTURE, GetID(), false);
    PastureSlots[index].EntityID = static_cast<int32_t>(animalId);
    if (CEntity* animal = CBehavior::GetEntityIfValid(animalId)) {
        animal->AttachEntity(ATTACHMENT_FARMANIMAL_PASTURE, GetID(), kEventReservationDissolved, kEventPastureLost);
    }
    // Told last: the displaced animal may give up anything, even this
    // pasture's other links.
    if (holder != nullptr && CBehavior::GetEntityIfValid(previous) == holder && !holder->IsRemoved()) {
        CEvent1Entity lost(kEventPastureLost, static_cast<int32_t>(GetID()));
        holder->HandleEvent(lost);
    }
}

// Gives the animal a slot, first from the free ones, otherwise by displacing a holder that is
// gone, foreign, cut off or farther away. Returns true if the animal holds a slot afterwards.
bool CPasture::TryReserveSlot(uint32_t animalId) {
    CEntity* animal = animalId != 0 ? CBehavior::GetEntityIfValid(animalId) : nullptr;
    if (animal == nullptr || animal->IsRemoved() || animal->PlayerID != PlayerID || IsRemoved()) return false;
    // An animal holding a slot here keeps it; it never holds two.
    if (FindSlotOf(animalId) >= 0) return true;

    if (GetReservationCount() < PastureSlots.size()) {
        for (size_t i = 0; i < PastureSlots.size(); ++i) {
            if (PastureSlots[i].EntityID != 0) continue;
            TakeSlot(static_cast<uint32_t>(i), animalId);
            return true;
        }
        // Reservations and slots disagree: no slot is free, so none is
        // taken.
        return false;
    }

    const uint32_t sector = SectorTowardsPasture(*animal);
    // Applies only once the pasture is full: an animal that is not in the sector of its approach
    // point may not push out a holder.
    if (sector == 0 || sector != SectorOfAnimal(*animal)) return false;

    const int32_t now = GetLogicTurn();
    int32_t candidate = -1;
    float best = 0.0f;
    for (size_t i = 0; i < PastureSlots.size(); ++i) {
        SSlot& slot = PastureSlots[i];
        const uint32_t holderId = static_cast<uint32_t>(slot.EntityID);
        CEntity* holder = holderId != 0 ? CBehavior::GetEntityIfValid(holderId) : nullptr;
        // A slot whose holder no longer exists is taken at once, without comparing distances.
        if (holder == nullptr || holder->IsRemoved()) {
            TakeSlot(static_cast<uint32_t>(i), animalId);
            return true;
        }
        if (holder->PlayerID != PlayerID) {
            // An animal taken over by another player loses its slot with its
            // life.
            holder->Delete(false);
            // Deleting the holder may already have emptied the slot through the dissolved event.
            // The ID is cleared only if it is still there, so TakeSlot sees no previous holder to
            // detach or notify.
            if (PastureSlots[i].EntityID == static_cast<int32_t>(holderId)) PastureSlots[i].EntityID = 0;
            TakeSlot(static_cast<uint32_t>(i), animalId);
            return true;
        }
        // An animal already inside cannot be displaced: its distance is set to 0 and the slot is
        // never made the candidate.
        if (holder->ObservesEntity(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, GetID())) {
            slot.Distance = 0.0f;
            slot.DistanceUpdatedTurn = now;
            continue;
        }
        if (SectorTowardsPasture(*holder) != SectorOfAnimal(*holder)) {
            TakeSlot(static_cast<uint32_t>(i), animalId);
            return true;
        }
        // A slot measured within the last kDistanceKeptTurns turns is passed over and cannot
        // become the candidate in this call, which limits walk distance queries. The sum is
        // widened to 64 bits so that a large stored turn cannot overflow it.
        if (static_cast<int64_t>(slot.DistanceUpdatedTurn) + kDistanceKeptTurns > now) continue;
        slot.Distance = WalkDistanceOf(*holder);
        slot.DistanceUpdatedTurn = now;
        if (slot.Distance > best) {
            best = slot.Distance;
            candidate = static_cast<int32_t>(i);
        }
    }
    if (candidate < 0) return false;
    const float own = WalkDistanceOf(*animal);
    // The newcomer must be strictly nearer; on a tie the holder stays. If holders measured now are
    // 30 and 45 away, the second is the candidate: an animal at 40 displaces it and 40 is stored,
    // while one at 45 is refused.
    if (!(PastureSlots[candidate].Distance > own)) return false;
    TakeSlot(static_cast<uint32_t>(candidate), animalId);
    PastureSlots[candidate].Distance = own;
    PastureSlots[candidate].DistanceUpdatedTurn = now;
    return true;
}

// Ends everything that ties the animal to this pasture. The slot is reset before the animal is
// looked up, so it becomes free even if the animal no longer exists.
void CPasture::ReleaseSlot(uint32_t animalId) {
    const int32_t index = FindSlotOf(animalId);
    if (index >= 0) PastureSlots[static_cast<size_t>(index)] = SSlot();
    CEntity* animal = CBehavior::GetEntityIfValid(animalId);
    if (animal == nullptr) return;
    animal->DetachEntity(ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, GetID(), false);
    animal->DetachEntity(ATTACHMENT_FARMANIMAL_PASTURE, GetID(), false);
    animal->DetachEntity(ATTACHMENT_PASTURE_ILL_FARMANIMAL, GetID(), false);
}

// Lists animals that have entered, not reservation holders; one still walking here is missing from
// the result.
std::vector<uint32_t> CPasture::CollectAnimalsInPasture() {
    std::vector<int32_t> ids;
    CollectAttachedIDs(ObserverEntities, ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, ids);
    return std::vector<uint32_t>(ids.begin(), ids.end());
}

void CPasture::NotifyIll(uint32_t animalId) {
    CEntity* animal = CBehavior::GetEntityIfValid(animalId);
    // The check keeps repeated reports from adding a second illness link for the same animal.
    if (animal != nullptr && !animal->ObservesEntity(ATTACHMENT_PASTURE_ILL_FARMANIMAL, GetID())) {
        animal->AttachEntity(ATTACHMENT_PASTURE_ILL_FARMANIMAL, GetID(), 0, 0);
    }
}

void CPasture::NotifyCured(uint32_t animalId) {
    if (CEntity* animal = CBehavior::GetEntityIfValid(animalId)) {
        animal->DetachEntity(ATTACHMENT_PASTURE_ILL_FARMANIMAL, GetID(), false);
    }
}

void CPasture::HandleEventReservationDissolved(Tw::CEvent& event) {
    const auto* dissolved = dynamic_cast<const CEvent1Entity*>(&event);
    // Only a positive ID is passed on, since the signed value is cast to unsigned and a negative
    // one would turn into a large, unrelated ID.
    if (dissolved != nullptr && dissolved->EntityID > 0) ReleaseSlot(static_cast<uint32_t>(dissolved->EntityID));
}

}  // namespace EGL
