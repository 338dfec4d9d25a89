#pragma once
// The building mini world with the upgradable kinds: a workshop with two
// upgrade levels, a worker-less well, a cathedral, a castle and a
// storehouse (category Storehouse), a settler type with a worker behavior,
// and an out-stock behavior that records what the buildings set and store.

#include <map>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/BuildingOutStock.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Buildings/tests/BuildingLifeWorld.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"

namespace BuildingTest {

// An out-stock: one capacity for goods (or depot and treasury), stored
// amounts by good.
class COutStockFake final : public CBehavior, public IBuildingOutStock {
public:
    uint32_t GetClassIdentifier() const override { return kStockOutBehaviorClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void SetCapacity(uint32_t capacity) override { Depot = Treasury = capacity; }
    void SetDepotCapacity(uint32_t capacity) override { Depot = capacity; }
    void SetTreasuryCapacity(uint32_t capacity) override { Treasury = capacity; }
    bool CanStore(uint32_t good, uint32_t amount) const override {
        return static_cast<uint64_t>(GetStoredTotal(good)) + amount <= GetCapacity(good);
    }
    void Store(uint32_t good, uint32_t amount, bool overflow) override {
        Stored[good] += amount;
        Overflows += overflow ? 1 : 0;
    }
    uint32_t GetCapacity(uint32_t good) const override { return good == GoodGold ? Treasury : Depot; }
    uint32_t GetStoredTotal(uint32_t good) const override {
        uint32_t total = 0;
        for (const auto& [type, amount] : Stored) total += (type == GoodGold) == (good == GoodGold) ? amount : 0;
        return total;
    }
    uint32_t GetAvailable(uint32_t good) const override {
        const auto found = Stored.find(good);
        return found != Stored.end() ? found->second : 0;
    }
    bool Take(uint32_t good, uint32_t amount) override {
        if (GetAvailable(good) < amount) return false;
        Stored[good] -= amount;
        return true;
    }
    uint32_t Depot = 0;
    uint32_t Treasury = 0;
    std::map<uint32_t, uint32_t> Stored;
    int32_t Overflows = 0;
};

// The players' services with the rules in force, a tax estimate, the
// knight parameters of player 1's knight (when HasKnight) and the
// storehouses and stocks of other players the tests give.
class CRulesPlayerServices final : public IPlayerServices {
public:
    static constexpr uint32_t kKnightId = 0x7001;
    const CLogicProperties& GetLogicProperties() const override { return GetLogicPropertiesOrDefaults(); }
    uint32_t GetCurrentTurn() const override;
    uint32_t GetGoldGoodType() const override { return GoodGold; }
    void EstimateTaxes(int32_t, uint32_t levelCount, std::vector<uint32_t>& estimates, uint32_t& buildingsToTax) override {
        estimates.assign(levelCount, Tax);
        buildingsToTax = BuildingsToTax;
    }
    uint32_t GetPrimaryKnightIDOfPlayer(int32_t player) const override {
        return player == 1 && HasKnight ? kKnightId : 0;
    }
    bool GetHeroParameters(uint32_t id, SHeroParameters& parameters) const override {
        parameters = Knight;
        return id == kKnightId;
    }
    uint32_t GetStoreHouseID(int32_t player) const override {
        const auto found = StoreHouses.find(player);
        return found != StoreHouses.end() ? found->second : 0;
    }
    IGoodStock* GetOutStock(uint32_t buildingId) const override {
        const auto found = Stocks.find(buildingId);
        return found != Stocks.end() ? found->second : nullptr;
    }
    uint32_t Tax = 0;
    uint32_t BuildingsToTax = 0;
    bool HasKnight = false;
    SHeroParameters Knight;
    std::map<int32_t, uint32_t> StoreHouses;
    std::map<uint32_t, IGoodStock*> Stocks;
};

enum EUpgradeType : uint32_t {
    TypeWorkshop = TypeLastBuilding + 1,  // two upgrades, 10 s each, MaxHealth 100, worker U_Worker
    TypeWell,                             // worker-less, one upgrade of 0 s
    TypeChapel,                           // a cathedral
    TypeKeep,                             // a castle (category Headquarters)
    TypeStore,                            // a storehouse (category Storehouse), way points 2 and 3
    TypeTower,                            // a special building, prestige 5 and 12
    TypeWorkerSettler,                    // a settler with a worker behavior
};

class CUpgradeWorld : public CBuildingLifeWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class TProps>
    TProps& AddTyped(uint32_t type, const std::string& name, const std::string& xml);
    // A building of the class, made as the logic makes it; with a stock, the
    // out-stock is there before its initialisation.
    template <class T>
    T* Make(uint32_t type, C2DVector position = C2DVector(5000, 5000), bool withStock = false, int32_t player = 1) {
        auto* building = dynamic_cast<T*>(NewEntityOfClass(T::kClassId));
        if (building == nullptr) return nullptr;
        if (withStock) building->AddBehavior(new COutStockFake());
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        building->InitFromCreator(creator);
        building->InitEntityFromProperties();
        return building;
    }
    static COutStockFake* StockOf(CEntity* entity) {
        return entity != nullptr ? dynamic_cast<COutStockFake*>(GetBuildingOutStock(*entity)) : nullptr;
    }
    // A settler linked to the building under the attachment type.
    CEntity* LinkedSettler(CEntity& building, int32_t type);
    void Turns(CEntity& entity, int32_t count) {
        for (int32_t i = 0; i < count && m_Manager->LookupEntityByID(entity.GetID()) == &entity; ++i) entity.ExecuteTurn();
    }
    std::unique_ptr<CWorkerBehaviorProps> m_WorkerProps;
    CRulesPlayerServices m_PlayerServices;
    IPlayerServices* m_PreviousPlayerServices = nullptr;
};

}  // namespace BuildingTest
