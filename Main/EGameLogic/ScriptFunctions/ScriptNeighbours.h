#pragma once
// What the "Logic" script functions ask of behaviors that other parts of
// the logic own: trade posts, the worker's flight, tax collectors,
// entertainers, farm animals and refillable wells.  Each behavior
// implements its interface beside its own class; the script functions find
// it among the entity's behaviors (FindBehaviorInterface), and an entity
// without it gives the functions' neutral answers.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

// One trade of a trade post: what its owner gives and what it gets.
struct STradeDefinition {
    uint32_t GivenGood = 0;
    uint32_t GivenAmount = 0;
    uint32_t GotGood = 0;
    uint32_t GotAmount = 0;
};

// The trade post behavior: four trade slots, the active one, the partner.
class ITradePostBehavior {
public:
    static constexpr int32_t kSlotCount = 4;

    virtual ~ITradePostBehavior() = default;
    // False when the slot (0 to 3) holds no definition.
    virtual bool GetTradeDefinition(int32_t slot, STradeDefinition& definition) const = 0;
    // The definition with the given amount as it applies to the player.
    virtual bool GetPlayerSpecificTradeDefinition(int32_t slot, int32_t player,
                                                  STradeDefinition& definition) const = 0;
    // False, storing nothing, when the behavior refuses the definition (a
    // good it does not trade, among them its reserved good).
    virtual bool SetTradeDefinition(int32_t slot, const STradeDefinition& definition) = 0;
    // -1 when none.
    virtual int32_t GetActiveTradeSlot() const = 0;
    virtual void SetActiveTradeSlot(int32_t slot) = 0;
    virtual void SetTradePartnerGenerateGoodsFlag(bool generate) = 0;
    virtual void SetTradePartnerPlayerID(int32_t player) = 0;
    virtual void SetActiveFlag(bool active) = 0;
    virtual bool GetActiveFlag() const = 0;
};

// The worker's flee behavior.
class IWorkerFleeBehavior {
public:
    virtual ~IWorkerFleeBehavior() = default;
    // Starts the flight away from the position unless the settler flees
    // already or cannot.
    virtual void StartFlight(int32_t player, uint32_t attacker, const C2DVector& position) = 0;
};

// What a tax collector carries.
class ITaxCollectorLoad {
public:
    virtual ~ITaxCollectorLoad() = default;
    virtual uint32_t GetCarriedTaxAmount() const = 0;
};

// The entertainer's behavior.
class IEntertainerBehavior {
public:
    virtual ~IEntertainerBehavior() = default;
    virtual void SetPositionAndPlayer(const C2DVector& position, int32_t player) = 0;
    virtual void Start() = 0;
};

// A farm animal's behavior.
class IFarmAnimalBehavior {
public:
    virtual ~IFarmAnimalBehavior() = default;
    virtual bool IsIll() const = 0;
    // Nothing when ill already.
    virtual void MakeIll() = 0;
    // The pasture the animal has entered (null when none).
    virtual CEntity* GetEnteredPasture() const = 0;
    // The new animal's ID when the player took it over, else 0.
    virtual uint32_t Steal(int32_t player) = 0;
};

// The well behavior of a well that breaks and is refilled.
class IRefillableWellBehavior {
public:
    virtual ~IRefillableWellBehavior() = default;
    // The good the well holds in its building's stock.
    virtual uint32_t GetWellGoodType() const = 0;
    virtual void SetBroken(bool broken) = 0;
    virtual bool IsBroken() const = 0;
};

}  // namespace EGL
