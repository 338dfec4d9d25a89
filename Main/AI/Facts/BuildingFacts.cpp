/*
 * Keeps an AI player's lists of damaged, burning and destroyed buildings up to date and saves
 * them. Additions go into a pending list and mark the fact dirty, and the read methods call
 * EnsureValid first, so the merge in Recompute waits until somebody looks. The ranked lists
 * recompute every entry from the entity's present state and drop what no longer matters. The
 * destroyed list instead owns its build orders, so its merge only adds and sorts, and an entry
 * leaves through TakeOrder.
 */
#include "AI/Facts/BuildingFacts.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

// Only the concrete facts are registered; the ranked base class has a pure virtual Rank and cannot
// be instantiated.
TW_REGISTER_CLASS(EAI::CFactListOfOwnDamagedSpecialStructures, EAI::CFactListOfOwnDamagedSpecialStructures::kClassId);
TW_REGISTER_CLASS(EAI::CFactListOfOwnBurningBuildings, EAI::CFactListOfOwnBurningBuildings::kClassId);
TW_REGISTER_CLASS(EAI::CFactListOfOwnDestroyedBuildings, EAI::CFactListOfOwnDestroyedBuildings::kClassId);

namespace EAI {

// --- ranked entities --------------------------------------------------------------------------

void CFactListOfRankedEntities::AddPending(int32_t entityId) {
    // Erasing first keeps each ID in the queue at most once: adding 5 to 5, 7, 9 gives 7, 9, 5.
    Pending.erase(std::remove(Pending.begin(), Pending.end(), entityId), Pending.end());
    Pending.push_back(entityId);
    MarkDirty();
}

// Merges the queue into Ranked, then rebuilds Ranked from live entities with fresh ranks. An
// entity that drops out here is forgotten and has to be queued again to come back.
void CFactListOfRankedEntities::Recompute() {
    for (int32_t id : Pending) {
        // An entity that is listed already keeps its one entry: it is
        // ranked again below anyway.
        const bool listed =
            std::any_of(Ranked.begin(), Ranked.end(), [id](const SEntry& entry) { return entry.EntityID == id; });
        // The 1.0 is only a placeholder, as the loop below ranks the entry anew. IDs of 0 or less
        // are discarded.
        if (id > 0 && !listed) Ranked.push_back({1.0f, id});
    }
    Pending.clear();
    std::vector<SEntry> kept;
    for (const SEntry& entry : Ranked) {
        // IDs can outlive their entities, so each one is resolved again before it is ranked.
        const EGL::CEntity* entity = EGL::CBehavior::GetEntityIfValid(static_cast<uint32_t>(entry.EntityID));
        if (entity == nullptr || entity->IsRemoved()) continue;
        const float rank = Rank(*entity);
        if (rank > 0.0f) kept.push_back({rank, entry.EntityID});
    }
    // The most urgent entry ends up last. The stable sort keeps entries of equal rank from
    // changing places between recomputations.
    std::stable_sort(kept.begin(), kept.end(), [](const SEntry& a, const SEntry& b) { return a.Rank < b.Rank; });
    Ranked.swap(kept);
}

// One pass serves both directions, so the sequence of calls is the save format and must be the
// same for reading and writing.
void CFactListOfRankedEntities::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CFactListOfRankedEntities, FS::CFact>(serializer, this);
    const bool reading = serializer->IsReading();
    uint32_t count = serializer->BeginOfCollection("Ranked", static_cast<uint32_t>(Ranked.size()), 0);
    if (reading) Ranked.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // Ranked has been cleared when reading, so it may only be indexed when writing.
        SEntry entry = reading ? SEntry() : Ranked[i];
        serializer->BeginOfBlock("Entity", 1, 1, 0);
        serializer->SerializeFloat(entry.Rank, "Rank", 0);
        serializer->SerializeInt32(entry.EntityID, "EntityID", 0);
        serializer->EndOfBlock();
        if (reading) Ranked.push_back(entry);
    }
    serializer->EndOfCollection();
    // The queue is saved as well, so entities waiting for their first ranking are not lost.
    count = serializer->BeginOfCollection("Pending", static_cast<uint32_t>(Pending.size()), 0);
    if (reading) Pending.clear();
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = reading ? 0 : Pending[i];
        serializer->SerializeInt32(id, "Entity", 0);
        if (reading) Pending.push_back(id);
    }
    serializer->EndOfCollection();
}

float CFactListOfOwnDamagedSpecialStructures::Rank(const EGL::CEntity& entity) const {
    const int32_t maximum = entity.GetMaxHealth();
    // Without a maximum there is no damage to speak of.
    if (maximum <= 0 || maximum == entity.Health) return 0.0f;
    // With 250 of 1000 health left the rank is 0.75. Health above the maximum gives a negative
    // rank, which Recompute drops.
    return 1.0f - static_cast<float>(entity.Health) / static_cast<float>(maximum);
}

float CFactListOfOwnBurningBuildings::Rank(const EGL::CEntity& entity) const {
    const auto* building = dynamic_cast<const EGL::CBuilding*>(&entity);
    // Rejecting health of 0 or less also protects the division at the end.
    if (building == nullptr || entity.Health <= 0 || building->IsAlarmActive(1)) return 0.0f;
    const float fire = building->GetFireSize();
    if (!(fire > 0.0f)) return 0.0f;
    // A fire of 0.5 on a building with 250 of 1000 health ranks 4.5, so ranks here are not limited
    // to 1.
    return fire + static_cast<float>(entity.GetMaxHealth()) / static_cast<float>(entity.Health);
}

// --- build-order queues -----------------------------------------------------------------------

namespace {

using SOrderEntry = CFactListOfOwnDestroyedBuildings::SEntry;

// Reads the phase through the order pointer, so no entry may hold a null order. AddOrder and the
// reading code below both keep nulls out.
void SortByPhase(std::vector<SOrderEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const SOrderEntry& a, const SOrderEntry& b) {
        return a.BuildOrder->BuildPhase < b.BuildOrder->BuildPhase;
    });
}

void SerializeOrderEntries(Tw::ISerializer* serializer, std::vector<SOrderEntry>& entries, const char* name) {
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(entries.size()), 0);
    if (serializer->IsReading()) {
        entries.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SOrderEntry entry;
            serializer->BeginOfBlock("Entry", 1, 1, 0);
            serializer->SerializeInt32(entry.DestroyTime, "DestroyTime", 0);
            // The order is read and the block closed before the null test, so a skipped entry
            // still consumes its data and the next one starts in the right place.
            entry.BuildOrder = ReadBuildOrder(*serializer, "BuildOrder");
            serializer->EndOfBlock();
            // An entry without an order has nothing to build.
            if (entry.BuildOrder != nullptr) entries.push_back(std::move(entry));
        }
    } else {
        for (SOrderEntry& entry : entries) {
            serializer->BeginOfBlock("Entry", 1, 1, 0);
            serializer->SerializeInt32(entry.DestroyTime, "DestroyTime", 0);
            serializer->WriteObject(entry.BuildOrder.get(), "BuildOrder", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace

void CFactListOfOwnDestroyedBuildings::AddOrder(std::unique_ptr<CBuildOrder> order) {
    if (order == nullptr) return;
    Pending.push_back({std::move(order), EGL::GetLogicTurn()});
    MarkDirty();
}

// Destroyed is not cleared, because it is the only place that holds these orders. New entries go
// behind the old ones before the stable sort: phases 1, 3 with 2, 1 pending become 1, 1, 2, 3, the
// older phase 1 order first.
void CFactListOfOwnDestroyedBuildings::Recompute() {
    for (SEntry& entry : Pending) Destroyed.push_back(std::move(entry));
    Pending.clear();
    SortByPhase(Destroyed);
}

// The fact keeps ownership. An index can point to another order once a later read has merged new
// entries.
CBuildOrder* CFactListOfOwnDestroyedBuildings::PeekOrder(size_t index) {
    EnsureValid();
    return index < Destroyed.size() ? Destroyed[index].BuildOrder.get() : nullptr;
}

std::unique_ptr<CBuildOrder> CFactListOfOwnDestroyedBuildings::TakeOrder(size_t index) {
    EnsureValid();
    if (index >= Destroyed.size()) return nullptr;
    // The order is moved out before the erase, which would otherwise destroy it along with its
    // entry.
    std::unique_ptr<CBuildOrder> order = std::move(Destroyed[index].BuildOrder);
    Destroyed.erase(Destroyed.begin() + static_cast<std::ptrdiff_t>(index));
    Invalidate();
    return order;
}

void CFactListOfOwnDestroyedBuildings::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::SerializeBaseClassOnly<CFactListOfOwnDestroyedBuildings, FS::CFact>(serializer, this);
    SerializeOrderEntries(serializer, Pending, "Pending");
    SerializeOrderEntries(serializer, Destroyed, "Destroyed");
    // A save written in another order still reads in phase order.
    if (serializer->IsReading()) SortByPhase(Destroyed);
}

}  // namespace EAI
