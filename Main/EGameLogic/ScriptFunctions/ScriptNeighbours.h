#pragma once
// What the "Logic" script functions ask of behaviors that other parts of
// the logic own: trade posts, merchants, theatres, thieves' loot, the
// worker's flight, tax collectors, entertainers, farm animals, refillable
// wells, respawning resources, the herds' territories, the workers' needs
// and the geologists' targets.  Each behavior implements its interface
// beside its own class; the script functions find it among the entity's
// behaviors (FindBehaviorInterface), and an entity without it gives the
// functions' neutral answers.  The geologists' target check serves
// geologists not bought yet as well, so it is one object for the process
// (SetGeologistTargets).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {

class CEntity;
class COffer;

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

// A merchant of a building (a behavior of it): a good trader, a mercenary
// trader or an entertainer trader with its offers in order (a slot may be
// empty).
class IMerchant {
public:
    enum EKind : int32_t { KindGoodTrader = 0, KindMercenaryTrader = 1, KindEntertainerTrader = 2 };
    virtual ~IMerchant() = default;
    virtual EKind GetMerchantKind() const = 0;
    virtual uint32_t GetMerchantID() const = 0;
    virtual uint32_t GetOfferCount() const = 0;
    // Null beyond the offers and for an empty slot.
    virtual COffer* GetOffer(uint32_t index) const = 0;
    // False beyond the offers; later offers move down by one.
    virtual bool RemoveOffer(uint32_t index) = 0;
    virtual void RemoveAllOffers() = 0;
};

// The merchant behavior of a building: its merchants in order and a state
// per player index 0 to 8.
class IBuildingMerchants {
public:
    virtual ~IBuildingMerchants() = default;
    virtual uint32_t GetMerchantCount() const = 0;
    // Null beyond the merchants.
    virtual IMerchant* GetMerchant(uint32_t index) = 0;
    virtual int32_t GetPlayerState(int32_t playerIndex) const = 0;
    virtual void SetPlayerState(int32_t playerIndex, int32_t state) = 0;
};

// What a thief carries: the gold it has stolen, the most it can carry
// (its props' MaxGoldAmount) and the kind of its loot.
class IThiefLoot {
public:
    virtual ~IThiefLoot() = default;
    virtual int32_t GetGoldAmount() const = 0;
    virtual int32_t GetMaxGoldAmount() const = 0;
    virtual int32_t GetLootType() const = 0;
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

// The behavior that regrows a resource and spawns resource entities from
// it (class key 0x3B8138DD).  Its amount grows on event 0x20063.
class IRespawnResourceBehavior {
public:
    static constexpr uint32_t kEventIncreaseAmount = 0x20063;

    virtual ~IRespawnResourceBehavior() = default;
    virtual int32_t GetCurrentAmount() const = 0;
    virtual int32_t GetMaxCapacity() const = 0;
    virtual void SetMaxCapacity(int32_t capacity) = 0;
    virtual float GetMinSpawn() const = 0;
    virtual void SetMinSpawn(float spawn) = 0;
    virtual float GetMaxSpawn() const = 0;
    virtual void SetMaxSpawn(float spawn) = 0;
    virtual int32_t GetMaxSpawnCapacity() const = 0;
    virtual void SetMaxSpawnCapacity(int32_t capacity) = 0;
};

// The behavior that spawns a resource entity when asked (class key
// 0x8E6B388D).
class IRespawnResourceEntityBehavior {
public:
    virtual ~IRespawnResourceEntityBehavior() = default;
    virtual void SpawnResourceEntity() = 0;
};

// The territory of a herd of plant eaters, carried by its spawner (class
// key 0xF0EB4745).
class IHerbivoreTerritoryBehavior {
public:
    virtual ~IHerbivoreTerritoryBehavior() = default;
    virtual bool GetMigrateFlag() const = 0;
    virtual void SetMigrateFlag(bool migrate) = 0;
};

// The territory of a pack of meat eaters, carried by its spawner (class key
// 0xC4DA4B55): its hunger and the thresholds of its hunts.
class ICarnivoreTerritoryBehavior {
public:
    virtual ~ICarnivoreTerritoryBehavior() = default;
    virtual float GetHungerThresholdForHunt() const = 0;
    virtual float GetHungerThresholdForAggressiveHunt() const = 0;
    virtual void SetHunger(float hunger) = 0;
};

// What the worker-needs behavior tells of its worker beyond its illness
// (which it tells as IWorkerNeedsConditions).
class IWorkerNeedsQueries {
public:
    virtual ~IWorkerNeedsQueries() = default;
    virtual bool IsStarving() const = 0;
    virtual bool IsBored() const = 0;
};

// The optional huntables of a gatherer building (kinds 1 and 2): whether
// its hunters also hunt the type's OptionalHuntableCategory1 or 2.
class IOptionalHuntables {
public:
    virtual ~IOptionalHuntables() = default;
    virtual bool IsActive(int32_t kind) const = 0;
    virtual void SetActive(int32_t kind, bool active) = 0;
};

// A geologist's target: the geologist (0 for one still to be bought), the
// object it is to refill and the player it works for.  The check fills in
// where the geologist will stand at the object and what the refill costs.
struct SGeologistTarget {
    uint32_t Geologist = 0;
    uint32_t Object = 0;
    int32_t Player = 0;
    C2DVector Position;
    CGoodAmounts Costs;
};

// The check of the worker behavior that decides whether a geologist can go
// to refill an object now.
class IGeologistTargets {
public:
    virtual ~IGeologistTargets() = default;
    // True when the geologist can go there now; the costs are filled in
    // even when it cannot (a drained mine that cannot be reached).
    virtual bool CheckTarget(SGeologistTarget& target) = 0;
};

// The check the script functions use (null: none); answers the previous
// one.  It is not owned.
IGeologistTargets* SetGeologistTargets(IGeologistTargets* targets);
IGeologistTargets* GetGeologistTargets();

}  // namespace EGL
