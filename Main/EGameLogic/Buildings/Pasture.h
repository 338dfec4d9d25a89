#pragma once
// EGL::CPasture: the fenced field of a farm where its animals graze and
// drink.  It has a fixed set of slots (its type's slot positions), each held
// by at most one animal of its player, and a stock whose water the animals
// inside drink.  An animal holding a slot observes the pasture as
// ATTACHMENT_FARMANIMAL_PASTURE and, once inside, as
// ATTACHMENT_FARMANIMAL_ENTERED_PASTURE.  When every slot is taken, a new
// animal gets one only by displacing a holder that has not entered and
// walks strictly farther to the pasture than the newcomer; a holder's
// walking distance is computed at most once every 30 turns.
//
// EGL::IPasture is what the rest of the logic asks of a pasture; the farm
// animals' behaviour answers EGL::IFarmAnimalAlarm (predators near the
// pasture alarm the animals inside).

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class IPasture {
public:
    virtual ~IPasture() = default;
    // The pasture's stock holds no water while at least one animal is
    // inside; false without a stock.
    virtual bool NeedsWater() const = 0;
};

// A farm animal as predators near its pasture alarm it.
class IFarmAnimalAlarm {
public:
    virtual ~IFarmAnimalAlarm() = default;
    virtual void AlarmFarmAnimal() = 0;
};

class CPastureProperties : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0xEED9D2C5u;
    // Stored lists of slot positions longer than this are refused.
    static constexpr uint32_t kMaxSlotPositions = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "SlotPositions" (elements
    // "Position").
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Relative to the pasture.
    std::vector<C2DVector> SlotPositions;
    C2DVector NavCenter;
};

class CPasture : public CBuilding, public IPasture {
public:
    static constexpr uint32_t kClassId = 0xC272EC65u;
    // The pasture hears this when an animal's reservation link ends
    // (EGL::CEvent1Entity with the animal).
    static constexpr uint32_t kEventReservationDissolved = 0x200AF;
    // An animal hears this when the pasture ends its reservation.
    static constexpr uint32_t kEventPastureLost = 0x200AE;
    // A holder's walking distance is kept this many turns.
    static constexpr int32_t kDistanceKeptTurns = 30;

    struct SSlot {
        int32_t EntityID = 0;  // 0: free
        float Distance = 0.0f;
        int32_t DistanceUpdatedTurn = 0;
        bool operator==(const SSlot&) const = default;
    };

    CPasture();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Props of another class, or without slot positions, delete the pasture.
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;

    // IPasture
    bool NeedsWater() const override;

    // Reserves a slot for the animal (see the file comment); false when it
    // gets none.
    bool TryReserveSlot(uint32_t animalId);
    // The slot position relative to the pasture; the zero vector beyond the
    // list.
    C2DVector GetSlotPosition(uint32_t index) const;
    // The slot position on the map.
    C2DVector GetSlotWorldPosition(uint32_t index) const;
    // The slot the animal holds; -1 when none.
    int32_t FindSlotOf(uint32_t animalId) const;
    // Frees the animal's slot and ends its links to this pasture.
    void ReleaseSlot(uint32_t animalId);
    // The animals inside (linked as entered).
    std::vector<uint32_t> CollectAnimalsInPasture();
    // An ill animal inside is linked as ATTACHMENT_PASTURE_ILL_FARMANIMAL.
    void NotifyIll(uint32_t animalId);
    void NotifyCured(uint32_t animalId);
    // Takes one water from the stock; false when there is none.
    bool TakeWater();
    // The number of reservations (ATTACHMENT_FARMANIMAL_PASTURE links).
    uint32_t GetReservationCount();

    const std::vector<SSlot>& GetSlots() const { return PastureSlots; }

    std::vector<SSlot> PastureSlots;

private:
    const CPastureProperties* GetPastureProps() const;
    // Deletes the pasture when its props cannot hold animals; sizes the
    // slots to the slot positions otherwise.
    void CheckPastureProps();
    void TakeSlot(uint32_t index, uint32_t animalId);
    // The animal's sector and the sector of the pasture's approach position
    // for it; 0 when there is none.
    uint32_t SectorOfAnimal(const CEntity& animal) const;
    uint32_t SectorTowardsPasture(const CEntity& animal) const;
    float WalkDistanceOf(const CEntity& animal) const;
    void HandleEventReservationDissolved(Tw::CEvent& event);
};

}  // namespace EGL
