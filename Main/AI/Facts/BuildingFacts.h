#pragma once
// The list facts about an AI player's own buildings.
//
// EAI::CFactListOfRankedEntities: own entities that need attention, ranked
// (DMSS the damaged special structures, BRNB the burning buildings).  The
// notifications add entities to Pending; a recomputation ranks every listed
// entity again and keeps those that rank above 0, lowest rank first.
//
// EAI::CFactListOfOwnDestroyedBuildings: a queue of build orders (BLDP the
// pre-placed buildings by phase, DEBL DEWL DEWG the rebuild orders of
// destroyed buildings, wall segments and gates).  The fact owns its orders
// and keeps them in phase order; orders of one phase stay in the order they
// came in.

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/Fact.h"

namespace EGL {
class CEntity;
}

namespace EAI {

class CFactListOfRankedEntities : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0xBE192DF5;
    struct SEntry {
        float Rank = 0.0f;
        int32_t EntityID = 0;
    };

    // Ascending rank; equal ranks in the order they were ranked.
    std::vector<SEntry> Ranked;
    std::vector<int32_t> Pending;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override;
    // How urgently the entity needs attention; 0 or less leaves it out.
    virtual float Rank(const EGL::CEntity& entity) const = 0;

    // Queues the entity (moved to the back when it is queued already) and
    // marks the fact dirty.
    void AddPending(int32_t entityId);
    bool IsEmpty() {
        EnsureValid();
        return Ranked.empty();
    }
    const std::vector<SEntry>& GetEntries() {
        EnsureValid();
        return Ranked;
    }
};

// DMSS: 1 - health / maximum health; 0 at full health.
class CFactListOfOwnDamagedSpecialStructures final : public CFactListOfRankedEntities {
public:
    static constexpr uint32_t kClassId = 0xCB0024A5;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    float Rank(const EGL::CEntity& entity) const override;
};

// BRNB: fire size + maximum health / health for a building that burns,
// still stands and has no fire alarm raised; else 0.
class CFactListOfOwnBurningBuildings final : public CFactListOfRankedEntities {
public:
    static constexpr uint32_t kClassId = 0x6C830095;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    float Rank(const EGL::CEntity& entity) const override;
};

class CFactListOfOwnDestroyedBuildings final : public FS::CFact, public IBuildOrderSink {
public:
    static constexpr uint32_t kClassId = 0x16555B85;
    struct SEntry {
        std::unique_ptr<CBuildOrder> BuildOrder;
        int32_t DestroyTime = 0;  // the logic turn the entry was added
    };

    std::vector<SEntry> Destroyed;  // by phase
    std::vector<SEntry> Pending;    // not merged yet

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override;

    // Queues the order with the current turn and marks the fact dirty; a
    // null order is ignored.
    void AddOrder(std::unique_ptr<CBuildOrder> order) override;
    bool IsEmpty() {
        EnsureValid();
        return Destroyed.empty();
    }
    // The order of the index-th entry; null past the end.
    CBuildOrder* PeekOrder(size_t index);
    // Removes the index-th entry and hands its order over (null past the
    // end, nothing changed); the list is recomputed at the next read.
    std::unique_ptr<CBuildOrder> TakeOrder(size_t index);
};

}  // namespace EAI
