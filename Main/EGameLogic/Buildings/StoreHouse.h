#pragma once
// EGL::CStoreHouse: the player's storehouse, whose out-stock is the
// player's depot.  New settlers appear at its way points: workers for
// buildings without their own, builders who bring a building's costs,
// trade gatherers.  It answers how much room the depot has once the goods
// already on their way are counted.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Settlers/SettlerMovement.h"

namespace EGL {

class CEvent1Entity;
class CSettler;
class CStoreHouseProperties;

// A trade gatherer's behavior as the storehouse counts its goods.
class ITradeGatherer {
public:
    static constexpr uint32_t kBehaviorClassId = 0xFE88F6C5u;
    virtual ~ITradeGatherer() = default;
    // Starts gathering the amount of the good for a trade with the partner
    // at the price factor; false when it does not start.
    virtual bool StartGathering(int32_t partner, float priceFactor, uint32_t goodType, uint32_t amount) = 0;
    // What it still has to gather for the partner player.
    virtual uint32_t GetAmountToGatherFor(int32_t partner) const = 0;
    // What it still has to gather of the good (0 for a good it does not gather).
    virtual uint32_t GetAmountToGatherOf(uint32_t goodType) const = 0;
};

// A resource merchant's behavior: the goods it brings.
class IResourceMerchantLoad {
public:
    static constexpr uint32_t kBehaviorClassId = 0x23D99B14u;
    virtual ~IResourceMerchantLoad() = default;
    virtual CGoodAmount GetGoodAmount() const = 0;
};

class CStoreHouse : public CSpecialUpgradableBuilding, public IWayPointBuilding, public IStoreHouseSettlers {
public:
    static constexpr uint32_t kClassId = 0x1458F095u;

    CStoreHouse();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    void AddProduction(uint32_t, uint32_t) override {}
    void AddConsumption(uint32_t, uint32_t) override {}

    // IWayPointBuilding: the storehouse's list.
    const std::vector<C2DVector>* GetWayPoints(int32_t list) const override;

    // The way point turned by the orientation and placed at the storehouse;
    // its position beyond the list.
    C2DVector GetWayPoint(uint32_t index) const;
    uint32_t GetNumberOfWayPoints() const;
    // IStoreHouseSettlers: a settler of the type at way point 2 facing way
    // point 3, inside the storehouse; the flag (counted as a worker) goes to
    // its worker behavior.  0 for none.
    uint32_t CreateSettlerAtStoreHouse(uint32_t type, int32_t flag) override;
    // Sends a worker of the building's type: with costs as a builder who
    // brings them, else as a worker of its own.  The worker's ID, 0 for none.
    uint32_t DispatchWorkerToBuilding(uint32_t buildingId, bool withCosts);
    // A trade of the amount of the good with the partner at the price factor.
    // When the partner can store the good and the storehouse (or else the
    // headquarters) has the amount beyond reservations, one cart brings the
    // goods and one brings the price back (raised by the knight's trade
    // parameter), and 0 is answered.  Otherwise a trade gatherer (at most
    // two at a time) goes to gather the goods for it, and its ID is answered;
    // 0 when none went.
    uint32_t TradeWithPlayer(int32_t partner, float priceFactor, uint32_t goodType, uint32_t amount);
    // A cart with the gold leaves for the player, from the headquarters or,
    // without one, the storehouse.
    void SendGoldToPlayer(int32_t player, uint32_t amount);
    uint32_t CountTradeGatherers() const;
    uint32_t GetAmountToBeGatheredForPlayer(int32_t partner) const;
    // The same summed over the gatherers of one good.
    uint32_t GetAmountToBeGatheredOfGood(uint32_t goodType) const;
    // The goods the suppliers bring to the depot; suppliers that bring
    // nothing more are unlinked.
    uint32_t GetIncomingDepotAmount();
    bool CanDepotTake(const CGoodAmount& amount);
    bool CanDepotTakeAll(const CGoodAmounts& list);
    uint32_t GetUnreservedDepotSpace(uint32_t goodType);
    // Lowers the amount to the unreserved room and reports the full depot.
    void ClampToDepotSpace(CGoodAmount& amount);
    const CStoreHouseProperties* GetStoreHouseProps() const;

private:
    void HandleEventWorkerWanted(CEvent1Entity& event);
    void HandleEventBuilderWanted(CEvent1Entity& event);
    bool DepotFits(uint32_t goodType, uint64_t amount);
    uint32_t SumOverTradeGatherers(const std::function<uint32_t(const ITradeGatherer&)>& amount) const;
};

// The entity's trade gatherer and resource merchant behaviors; null when
// it has none.
ITradeGatherer* GetTradeGathererBehavior(const CEntity& entity);
IResourceMerchantLoad* GetResourceMerchantBehavior(const CEntity& entity);

// Null for null and for entities of other classes.
CStoreHouse* CastEntityToStoreHouse(CEntity* entity);
// The player's storehouse; null without one.
CStoreHouse* GetPlayerStoreHouse(int32_t player);

}  // namespace EGL
