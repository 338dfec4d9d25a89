// The player commands end to end: the logic's real players, entities with
// recording handlers, a recording neighbour for the buildings, stocks,
// merchants and roads, and the feedback that leaves through the command
// queue.

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Testing/GoodStockFake.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace GameLogicTest {

namespace {

// These ids double as text in the expected logs: kStone shows up as 7 and kWood as 8, as in
// "earned 8 2" or "deliver 1 3 7 1 1". Changing a value here means changing those strings too.
constexpr uint32_t kStone = 7;
constexpr uint32_t kWood = 8;
constexpr uint32_t kGold = 9;

// Every call is a line of the log; buildings, stocks and answers are set by
// the test.
class CRecordingNeighbours final : public EGL::ICommandNeighbours {
public:
    // A type without an entry in TypeInfos is answered with false and info stays as it was. That
    // is how a test says "this type is no building": CPlacementTest registers kOtherType, so
    // placing kLoggedType ends with code 8.
    bool GetBuildingTypeInfo(uint32_t type, EGL::SBuildingTypeInfo& info) override {
        const auto found = TypeInfos.find(type);
        if (found == TypeInfos.end()) return false;
        info = found->second;
        return true;
    }
    // The flags are logged before the answer is given, so even a refused placement leaves a line.
    // A missing line therefore means that an earlier check, such as the cost, stopped the
    // building. State 0 lets the placement go on; the tests use 7 as a state that refuses it.
    int32_t GetBuildingPlacementState(uint32_t, int32_t, const EGL::C2DVector&, float, uint32_t flags) override {
        Lines.push_back("placement flags " + std::to_string(flags));
        return PlacementState;
    }
    bool IsFertileSoil(uint32_t, int32_t, const EGL::C2DVector&, float) override { return Fertile; }
    EGL::SConstructionSite PlaceConstructionSite(uint32_t, int32_t player, const EGL::C2DVector&, float,
                                                 bool ready) override {
        Lines.push_back("site for " + std::to_string(player) + (ready ? " ready" : ""));
        return Site;
    }
    // One answer for every position. A test that sets Blocked blocks the door, the centre of a
    // battalion and the soldiers' own squares alike, and has to clear it again before a step that
    // needs free ground.
    bool IsBlocked(const EGL::C2DVector&, int32_t) override { return Blocked; }
    // The start point itself is handed back as the free place, even while Blocked is set, so a
    // test can predict where the unit ends up. The radius is logged because it tells the callers
    // apart: 32 for carts and thieves, 40 for a battalion, 20 for an entity made at a building.
    bool FindFreePlace(uint32_t, const EGL::C2DVector& near, int32_t radius, EGL::C2DVector& place) override {
        Lines.push_back("free place within " + std::to_string(radius));
        place = near;
        return true;
    }
    bool IsConstructionComplete(EGL::CEntity&) override { return Complete; }
    // There are two ways to be a building: by entity ID, for a single entity a test has picked, or
    // by type, which covers entities made later whose IDs the test cannot know in advance.
    // CPlacementTest uses the second.
    bool IsBuilding(EGL::CEntity& entity) override {
        return Buildings.count(entity.GetID()) != 0 || BuildingTypes.count(entity.EntityType) != 0;
    }
    // The alarm state depends on the kind alone and is the same for every building. Starting or
    // stopping an alarm only logs; it does not change ActiveAlarms, so a later command still sees
    // the state the test set.
    bool IsAlarmActive(EGL::CEntity&, int32_t kind) override { return ActiveAlarms.count(kind) != 0; }
    void StartAlarm(EGL::CEntity& b, int32_t kind) override { Log("start alarm " + std::to_string(kind), b); }
    void StopAlarm(EGL::CEntity& b, int32_t kind) override { Log("stop alarm " + std::to_string(kind), b); }
    void SetBuildingStopped(EGL::CEntity& b, bool stopped) override { Log("stopped " + std::to_string(stopped), b); }
    bool CanKnockDown(EGL::CEntity&) override { return true; }
    void KnockDown(EGL::CEntity& b) override { Log("knock down", b); }
    void CancelKnockDownIfWaiting(EGL::CEntity& b) override { Log("cancel knock down", b); }
    // Every upgrade kind costs two kStone, so a player stock of 2 pays for exactly one upgrade.
    // The price is appended to costs, which the caller is expected to pass in empty.
    bool GetUpgradeCosts(EGL::CEntity&, int32_t, EGL::CGoodAmounts& costs) override {
        costs.Amounts.emplace_back(kStone, 2);
        return true;
    }
    void StartUpgrade(EGL::CEntity& b, int32_t kind) override { Log("upgrade " + std::to_string(kind), b); }
    void CancelUpgrade(EGL::CEntity& b) override { Log("cancel upgrade", b); }
    void SetNeedAttentionThreshold(EGL::CEntity& b, int32_t need, float threshold) override {
        Log("threshold " + std::to_string(need) + " " + Number(threshold), b);
    }
    void SetNeedActive(EGL::CEntity& b, int32_t need, bool active) override {
        Log("need " + std::to_string(need) + " " + std::to_string(active), b);
    }
    bool IsGathererBuilding(EGL::CEntity&) override { return true; }
    void SetOptionalHuntableActive(EGL::CEntity& b, int32_t huntable, bool active) override {
        Log("huntable " + std::to_string(huntable) + " " + std::to_string(active), b);
    }
    bool IsMarketplace(EGL::CEntity&) override { return true; }
    void StartTheatrePlay(EGL::CEntity& e) override { Log("play", e); }
    void SetActiveTradeSlot(EGL::CEntity& e, int32_t slot) override { Log("trade slot " + std::to_string(slot), e); }
    // Both points are written even when there is no door, so the return value decides whether they
    // may be used. The leave point lies 100 units along Y from the door: a door at (700, 800)
    // gives (700, 900).
    bool GetDoor(EGL::CEntity&, EGL::C2DVector& door, EGL::C2DVector& leave) override {
        door = Door;
        leave = Door + EGL::C2DVector(0, 100);
        return HasDoor;
    }
    void StartSermon(int32_t player) override { Lines.push_back("sermon " + std::to_string(player)); }
    void StartTaxCollection(int32_t player) override { Lines.push_back("taxes " + std::to_string(player)); }
    void StartFestival(int32_t player, int32_t festival) override {
        Lines.push_back("festival " + std::to_string(player) + " " + std::to_string(festival));
    }
    // A building without an entry has no out-stock at all, which differs from an entry with
    // nothing in it. The returned pointer stays valid while further stocks are added, because
    // std::map does not move its elements.
    EGL::IGoodStock* GetOutStock(EGL::CEntity& building) override {
        const auto found = Stocks.find(building.GetID());
        return found != Stocks.end() ? &found->second : nullptr;
    }
    void BookEarnedValue(EGL::CEntity& b, uint32_t good, uint32_t amount) override {
        Log("earned " + std::to_string(good) + " " + std::to_string(amount), b);
    }
    void RemoveFromStock(EGL::CEntity& e, bool inStock, uint32_t good, uint32_t amount) override {
        Log("remove " + std::to_string(inStock) + " " + std::to_string(good) + " " + std::to_string(amount), e);
    }
    void StartGoodsDelivery(int32_t player, int32_t partner, uint32_t good, uint32_t amount, int32_t factor) override {
        Lines.push_back("deliver " + std::to_string(player) + " " + std::to_string(partner) + " " +
                        std::to_string(good) + " " + std::to_string(amount) + " " + std::to_string(factor));
    }
    void SendGold(int32_t player, int32_t receiver, uint32_t amount) override {
        Lines.push_back("gold " + std::to_string(player) + " " + std::to_string(receiver) + " " +
                        std::to_string(amount));
    }
    void PerformMerchantOffer(EGL::CEntity& m, int32_t player, int32_t offer) override {
        Log("offer " + std::to_string(player) + " " + std::to_string(offer), m);
    }
    void ApplyMerchantItem(EGL::CEntity& m, int32_t player, int32_t item, int32_t value) override {
        Log("item " + std::to_string(player) + " " + std::to_string(item) + " " + std::to_string(value), m);
    }
    // Only the X coordinates of the two ends are logged, so a road test has to vary X to be seen.
    // The outcome is whatever the test put into Road beforehand, and the end in that outcome may
    // differ from the end asked for.
    EGL::SRoadBuild BuildRoad(int32_t player, bool trail, const EGL::C2DVector& start,
                              const EGL::C2DVector& end) override {
        Lines.push_back("road " + std::to_string(player) + " " + std::to_string(trail) + " " + Number(start.X) + " " +
                        Number(end.X));
        return Road;
    }
    void RemoveRoad(int32_t player, int32_t road) override {
        Lines.push_back("remove road " + std::to_string(player) + " " + std::to_string(road));
    }
    bool IsWallSegmentFreeToMount(EGL::CEntity&) override { return true; }
    bool IsWallGate(EGL::CEntity&) override { return true; }
    int32_t GetGateState(EGL::CEntity&) override { return GateState; }
    void SetGateState(EGL::CEntity& g, int32_t state) override { Log("gate " + std::to_string(state), g); }
    // Each wall step logs the plan as it looks on arrival there. Flags the logic has cleared in
    // between are thus missing from the line, and the log shows which overrides reached which
    // step.
    bool AreWallEndsAtTurrets(EGL::CWallPlan& plan) override {
        Lines.push_back(WallLine("wall ends", plan));
        return WallEndsAtTurrets;
    }
    void RecalculateWallSegments(EGL::CWallPlan&) override { Lines.push_back("recalculate"); }
    bool BuildWallFromPlan(EGL::CWallPlan& plan) override {
        Lines.push_back(WallLine("build wall", plan));
        return true;
    }
    bool PlaceWallConstructionSites(EGL::CWallPlan& plan) override {
        Lines.push_back(WallLine("wall sites", plan));
        return WallSitesPlaced;
    }
    uint32_t PlaceWallGateConstructionSite(EGL::CWallGatePlan& plan) override {
        Lines.push_back("gate site " + std::to_string(plan.PlayerId) + (plan.IgnoreGateCost ? " free" : ""));
        return 1;
    }
    int32_t GetSoldierCount(EGL::CEntity&) override { return SoldierCount; }
    int32_t GetSoldierLimit(EGL::CEntity&) override { return SoldierLimit; }
    int32_t GetThiefGold(EGL::CEntity&) override { return ThiefGold; }
    void AddToTreasury(EGL::CEntity& hq, int32_t gold) override { Log("treasury " + std::to_string(gold), hq); }
    uint32_t BuyGeologist(int32_t player, uint32_t object) override {
        Lines.push_back("geologist " + std::to_string(player) + " to " + std::to_string(object));
        return 0;
    }
    void StopWork(EGL::CEntity& worker) override { Log("stop work", worker); }
    // The pair is ordered cart first, source second. Inserting it the other way round would make
    // the query answer false and the conversion look refused.
    bool IsSiegeCartSource(uint32_t cart, uint32_t source) override {
        return SiegeSources.count({cart, source}) != 0;
    }
    uint32_t GetSiegeTowerEntity(EGL::CEntity&) override { return SiegeTower; }

    // The overrides are written in a fixed order and only when set. A plan of player 1 with all
    // three reads "wall ends 1 free forced now", the same plan without them "wall ends 1".
    static std::string WallLine(const char* what, const EGL::CWallPlan& plan) {
        return std::string(what) + " " + std::to_string(plan.PlayerId) + (plan.IgnoreCost ? " free" : "") +
               (plan.ForceValid ? " forced" : "") + (plan.BuildImmediately ? " now" : "");
    }
    // The %g format drops trailing zeros, so 300.0f becomes "300" and a quarter "0.25", which
    // keeps the expected strings short. It also rounds to six significant digits, so values that
    // differ beyond that look equal in the log.
    static std::string Number(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Calls about an entity end in " @" and its ID. CEveryCommandTest relies on this form: after
    // replacing the ID it searches for "@E" to see whether the entity was touched.
    void Log(const std::string& what, EGL::CEntity& entity) {
        Lines.push_back(what + " @" + std::to_string(entity.GetID()));
    }

    // The calls in the order in which they were made, across all methods. Tests compare the whole
    // vector, so an extra call, a missing one or a changed order fails; a test with several phases
    // clears it between them.
    std::vector<std::string> Lines;
    std::set<uint32_t> Buildings;
    std::set<uint32_t> BuildingTypes;
    std::set<int32_t> ActiveAlarms;
    // Keyed by the ID of the building. The storehouse has its entry here as well, so this map
    // holds both the players' goods and the goods in the out-stocks of single buildings.
    std::map<uint32_t, LogicTest::CGoodStockFake> Stocks;
    EGL::SRoadBuild Road;
    int32_t GateState = 0;
    std::map<uint32_t, EGL::SBuildingTypeInfo> TypeInfos;
    int32_t PlacementState = 0;
    bool Fertile = true;
    EGL::SConstructionSite Site;
    bool Complete = false;
    bool Blocked = false;
    bool HasDoor = false;
    EGL::C2DVector Door;
    bool WallEndsAtTurrets = true;
    bool WallSitesPlaced = true;
    int32_t SoldierCount = 0;
    int32_t SoldierLimit = 0;
    int32_t ThiefGold = 0;
    std::set<std::pair<uint32_t, uint32_t>> SiegeSources;
    uint32_t SiegeTower = 0;
};

// The logic's services with a storehouse per player, so that the players'
// stocks are the recording neighbour's.
class CStockServices final : public EGL::IPlayerServices {
public:
    // The logic's services are kept by reference and must outlive this object. The map goes from
    // player to the entity ID of the storehouse; it is fixed for the life of the object, so the
    // storehouse must exist before this is built.
    CStockServices(EGL::IPlayerServices& logic, std::map<int32_t, uint32_t> storehouses)
        : m_Logic(logic), m_Storehouses(std::move(storehouses)) {}
    const EGL::CLogicProperties& GetLogicProperties() const override { return m_Logic.GetLogicProperties(); }
    EGL::CPlayerManager* GetPlayerManager() const override { return m_Logic.GetPlayerManager(); }
    void CallGlobalScript(const char* name, std::span<const int32_t> arguments) override {
        m_Logic.CallGlobalScript(name, arguments);
    }
    void QueueScriptCall(const char* name, std::span<const int32_t> arguments) override {
        m_Logic.QueueScriptCall(name, arguments);
    }
    // The gold good is pinned to kGold instead of being asked from the logic, so a test can fill
    // PlayerStock(kGold) and know that a territory price is taken from there.
    uint32_t GetGoldGoodType() const override { return kGold; }
    // Headquarters and storehouse are the same building here. The gold of a killed thief is
    // therefore expected at m_Storehouse, and a player without a storehouse has no headquarters
    // either.
    uint32_t GetHeadquartersID(int32_t player) const override { return GetStoreHouseID(player); }
    // A player without an entry gets 0, the ID that stands for no entity. With the map from SetUp
    // that is the case for player 2, which the cart and thief tests use to show that nothing is
    // made.
    uint32_t GetStoreHouseID(int32_t player) const override {
        const auto found = m_Storehouses.find(player);
        return found != m_Storehouses.end() ? found->second : 0;
    }
    EGL::IGoodStock* GetOutStock(uint32_t building) const override { return m_Logic.GetOutStock(building); }

private:
    EGL::IPlayerServices& m_Logic;
    std::map<int32_t, uint32_t> m_Storehouses;
};

// Records the events an entity receives: id and the payload that matters.
class CEntityProbe {
public:
    // The first matching branch wins, so an event class that derives from another one in the chain
    // has to be tested before it. An event that matches none is logged by its bare id, such as
    // "15017".
    void Record(Tw::CEvent& event) {
        std::string line = ToHex(event.GetEventId());
        // The flag printed after "move" comes from the bool of the command: an order posted with
        // true reads "move 1 to 300", one posted with false "move 0 to 400". Only X of the target
        // is written.
        if (auto* move = dynamic_cast<EGL::CQueuedEventMove*>(&event)) {
            line += " move " + std::to_string(move->ProcessingFlag) + " to " + CRecordingNeighbours::Number(move->Position.X);
        } else if (auto* attack = dynamic_cast<EGL::CQueuedEventAttack*>(&event)) {
            line += " attack " + std::to_string(attack->TargetID);
        } else if (auto* target = dynamic_cast<EGL::CQueuedEventEntityID*>(&event)) {
            line += " order on " + std::to_string(target->EntityID);
        } else if (auto* one = dynamic_cast<EGL::CEvent1Entity*>(&event)) {
            line += " entity " + std::to_string(one->EntityID);
        } else if (auto* value = dynamic_cast<EGL::CEventValueInt*>(&event)) {
            line += " value " + std::to_string(value->Value);
        }
        Seen.push_back(line);
    }
    static std::string ToHex(uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", id);
        return text;
    }
    // One list is shared by all probed entities, and a line does not say who received the event.
    // Where that matters, a test has to tell the receivers apart by event id or by order.
    std::vector<std::string> Seen;
};

// Takes the place of the command queue in the entity services, so that feedback sent by the logic
// ends up in Seen as text and can be compared in order.
class CFeedbackQueue final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        std::string line = CEntityProbe::ToHex(event.GetEventId());
        // The order of the casts matters: an event with an entity and an integer is also a plain
        // entity event. If the plain one were tested first, the value would be lost and "23011
        // value 1 @5" would read "23011 @5".
        if (auto* simple = dynamic_cast<EGL::CFeedbackEventSimple*>(&event)) {
            line += " type " + std::to_string(simple->Type) + " @" + std::to_string(simple->EntityID);
        } else if (auto* integer = dynamic_cast<EGL::CNetEventEntityIDAndInteger*>(&event)) {
            line += " value " + std::to_string(integer->Value) + " @" + std::to_string(integer->EntityID);
        } else if (auto* entity = dynamic_cast<EGL::CNetEventEntityID*>(&event)) {
            line += " @" + std::to_string(entity->EntityID);
        }
        Seen.push_back(line);
    }
    std::vector<std::string> Seen;
};

class CRecordingListener final : public EGL::IAIInterface {
public:
    // Returning false lets the logic go on with the hit. The listener hears of a hit on a unit
    // inside a building, although no damage follows, but not of one struck while everything is
    // invulnerable.
    bool OnEntityAttacked(uint32_t victim, uint32_t attacker) override {
        Lines.push_back("hurt " + std::to_string(victim) + " by " + std::to_string(attacker));
        return false;
    }
    void OnEntityChangedPlayer(uint32_t entity, int32_t player) override {
        Lines.push_back("recreated " + std::to_string(entity) + " for " + std::to_string(player));
    }
    std::vector<std::string> Lines;
};

class CGameLogicCommandsTest : public CGameLogicTest {
protected:
    void SetUp() override {
        CGameLogicTest::SetUp();
        // Derived fixtures register their entity types and properties in this hook, which has to
        // run before the logic is created and before Make creates the first entity from those
        // properties.
        BeforeCreate();
        MakeLuaState();
        EGL::SetGameLogicParts(Parts());  // by default the logic's own: real territories
        EGL::SGameLogicInit init = MakeInit();
        init.OutsideListener = &m_Listener;
        Create(init);
        auto owned = std::make_unique<EGL::CPlayerManager>();
        // The raw pointer is taken before the manager is moved into the logic, which owns it from
        // then on. It is for use during the test only; Destroy ends its life.
        m_Players = owned.get();
        m_Logic->SetPlayerManager(std::move(owned));
        // Player 5 is left out on purpose. Tests send commands as player 5 to show that a player
        // who does not exist achieves nothing, so adding it here would break them.
        for (int32_t player : {1, 2, 3, 4, 6}) m_Players->AddPlayer(player);
        m_PreviousNeighbours = EGL::SetCommandNeighbours(&m_Neighbours);
        // The services are copied, one member is changed and the whole is set again, so the other
        // services the logic has installed stay in place.
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.CommandQueue = &m_Feedback;
        EGL::SetEntityServices(services);
        // The entities used by nearly every test: one of player 1, who gives most of the commands,
        // and one of player 2 as the stranger or the target. They are made after the players
        // exist.
        m_Own = Make(1);
        m_Foreign = Make(2);
        m_Storehouse = Make(1);
        // Indexing the map is enough to create an empty stock. Without the entry the storehouse
        // would have no out-stock, and goods could neither be stored for the players nor taken
        // from them.
        m_Neighbours.Stocks[m_Storehouse];
        m_LogicServices = &EGL::GetPlayerServices();
        // Players 1 and 3 share one storehouse, so what one of them spends is gone for the other
        // as well. Player 2 has none and can pay for nothing from a player stock.
        m_Services = std::make_unique<CStockServices>(*m_LogicServices, std::map<int32_t, uint32_t>{{1, m_Storehouse}, {3, m_Storehouse}});
        // Installed last, since it needs the ID of the storehouse. The pointer fetched two lines
        // earlier has to be read before this call, or the wrapper would be handed itself.
        EGL::SetPlayerServices(m_Services.get());
    }
    void TearDown() override {
        // The player services and the neighbours go back to what they were before the logic is
        // destroyed. Otherwise later tests in the same process would go on calling objects that
        // died with this fixture.
        EGL::SetPlayerServices(m_LogicServices);
        EGL::SetCommandNeighbours(m_PreviousNeighbours);
        Destroy();
        CGameLogicTest::TearDown();
    }
    virtual void BeforeCreate() {}
    virtual EGL::CGameLogicParts* Parts() { return nullptr; }
    // Makes an entity of kOtherType for the given player. What such an entity can do depends on
    // m_OtherProps at that time, which some tests change before they call this.
    uint32_t Make(int32_t player) {
        EGL::CEntityCreator creator;
        creator.EntityType = kOtherType;
        creator.PlayerID = player;
        const uint32_t id = m_Logic->CreateEntity(creator, true);
        return id;
    }
    // The result of the lookup is dereferenced without a test, so the ID must belong to a living
    // entity. Where an entity may be gone, the tests call LookupEntityByID themselves and compare
    // with nullptr.
    EGL::CEntity& Entity(uint32_t id) { return *EGL::GetEntityManager()->LookupEntityByID(id); }
    // Only the listed events are recorded. An empty m_Probe.Seen therefore says nothing about
    // other events the entity may have received; a test that expects silence has to list each
    // event it means.
    void Probe(uint32_t id, std::initializer_list<uint32_t> events) {
        for (uint32_t event : events) {
            Entity(id).AddEventHandler(event, EGL::NewHandler<Tw::CEvent>(&m_Probe, &CEntityProbe::Record));
        }
    }
    // A reference into the storehouse's stock, created as 0 when the good is new. There is no
    // player argument because players 1 and 3 share that storehouse. The reference follows later
    // payments, so it can be kept and compared.
    uint32_t& PlayerStock(uint32_t good) { return m_Neighbours.Stocks[m_Storehouse].Amounts[good]; }
    // Lets a test post a command made on the spot. Inside the function the named parameter is an
    // lvalue again, so it binds to the same PostEvent as the overload below, which serves commands
    // a test has changed or wants to post twice.
    void Post(EGL::CNetEvent&& command) { m_Logic->PostEvent(command); }
    void Post(EGL::CNetEvent& command) { m_Logic->PostEvent(command); }
    // Some callbacks are queued and run only when flushed, such as those for chat, hurt units and
    // placed walls. Reading the global without the flush would miss them. Tests whose callbacks
    // run at once read Global("Calls") directly.
    std::string Calls() {
        m_Logic->FlushScriptCalls();
        return Global("Calls");
    }

    CRecordingListener m_Listener;
    EGL::CPlayerManager* m_Players = nullptr;
    CRecordingNeighbours m_Neighbours;
    EGL::ICommandNeighbours* m_PreviousNeighbours = nullptr;
    CFeedbackQueue m_Feedback;
    CEntityProbe m_Probe;
    EGL::IPlayerServices* m_LogicServices = nullptr;
    std::unique_ptr<CStockServices> m_Services;
    uint32_t m_Own = 0;
    uint32_t m_Foreign = 0;
    uint32_t m_Storehouse = 0;
};

// Radians in one degree. The rotation table is written in degrees; multiplying goes to the
// function's radians and dividing comes back for the comparison.
constexpr float kDegree = 3.14159265358979f / 180.0f;

TEST(CommandHelpers, TheShortestRotationTakesTheShorterWayRound) {
    struct SCase {
        float from, to, turn;
    };
    // From 350 to 10 the way through zero is 20 degrees, not 340 back. 725 is 5 after two full
    // turns, so going to -5 is a turn of -10: whole turns in the input must not reach the result.
    // The 170 case lies just below the half turn, where the direction would flip.
    const SCase cases[] = {
        {350, 10, 20}, {10, 350, -20}, {0, 90, 90}, {720 + 5, -5, -10}, {-90, 80, 170},
    };
    for (const SCase& c : cases) {
        // The signed turn is the return value and its size comes back through the pointer, so both
        // are checked against the same number from the table.
        float magnitude = 0.0f;
        const float turn = EGL::ShortestRotation(c.from * kDegree, c.to * kDegree, &magnitude);
        EXPECT_NEAR(turn / kDegree, c.turn, 1e-3) << c.from << " -> " << c.to;
        EXPECT_NEAR(magnitude / kDegree, std::fabs(c.turn), 1e-3);
    }
}

TEST(CommandHelpers, ARoadCostsEachGoodPerRoadUnitRoundedUpAndAtLeastOne) {
    EGL::CGoodAmounts perUnit;
    perUnit.Amounts = {{kStone, 2}, {kWood, 0}};
    EGL::CGoodAmounts cost;
    // The 150 world units are 1.5 road units of one metre each, so two stones per unit make 3.
    // Rounding the length up first would give 4. Wood costs 0 per unit and is still charged once,
    // because each listed good costs at least one.
    ASSERT_TRUE(EGL::ComputeRoadCost(perUnit, 1.0f, {100, 0}, {250, 0}, cost));  // 150 world units
    EXPECT_EQ(cost.Amounts, (std::vector<EGL::CGoodAmount>{{kStone, 3}, {kWood, 1}}));
    // No length at all, and a unit length that is no positive number.
    cost.Amounts.clear();
    // Length and unit are both zero here, a quotient that has no value. The function has to answer
    // with the minimum of one per good instead of passing such a number on to an amount.
    ASSERT_TRUE(EGL::ComputeRoadCost(perUnit, 0.0f, {0, 0}, {0, 0}, cost));
    EXPECT_EQ(cost.Amounts, (std::vector<EGL::CGoodAmount>{{kStone, 1}, {kWood, 1}}));
    // Positions from another machine that are no numbers or too far apart.
    cost.Amounts.clear();
    // A refusal is reported by the return value, before any amount is made from the length. In the
    // next case 3e38 divided by 1e-30 lies far beyond the range of a float, so no amount could be
    // computed from it.
    EXPECT_FALSE(EGL::ComputeRoadCost(perUnit, 1.0f, {0, 0}, {NAN, 0}, cost));
    EXPECT_FALSE(EGL::ComputeRoadCost(perUnit, 1e-30f, {0, 0}, {3e38f, 0}, cost));
}

// The player's stock first, then the building's out-stock; a building of
// another player is no source, one that does not exist pays nothing.
TEST_F(CGameLogicCommandsTest, CostsArePaidFromThePlayerAndThenFromTheBuilding) {
    // The player has stone but no wood, and each of the two buildings has wood but no stone.
    // Neither side can pay alone, so only the combination of player and own building covers the
    // costs.
    PlayerStock(kStone) = 5;
    m_Neighbours.Stocks[m_Own].Amounts = {{kWood, 4}};
    m_Neighbours.Stocks[m_Foreign].Amounts = {{kWood, 4}};
    EGL::CGoodAmounts costs;
    costs.Amounts = {{kStone, 3}, {kWood, 2}};
    EXPECT_FALSE(EGL::CanAffordCosts(*m_Logic, costs, 1, 0));
    EXPECT_TRUE(EGL::CanAffordCosts(*m_Logic, costs, 1, m_Own));
    EXPECT_FALSE(EGL::CanAffordCosts(*m_Logic, costs, 1, m_Foreign));
    // 0x7FFF0001 is the ID the tests use for an entity that does not exist. The player's own stock
    // lacks the wood, so the costs stay out of reach.
    EXPECT_FALSE(EGL::CanAffordCosts(*m_Logic, costs, 1, 0x7FFF0001));

    // The player could pay the stone in this call, yet keeps all 5: with a building that does not
    // exist nothing is taken at all, not even the player's part.
    EGL::PayCosts(*m_Logic, costs, 1, 0x7FFF0001);
    EXPECT_EQ(PlayerStock(kStone), 5u);
    EGL::PayCosts(*m_Logic, costs, 1, m_Own);
    // The player pays 3 of the 5 stones and has 2 left. It has no wood, so both pieces come from
    // the building, which goes from 4 to 2.
    EXPECT_EQ(PlayerStock(kStone), 2u);
    EXPECT_EQ(m_Neighbours.Stocks[m_Own].Amounts[kWood], 2u);
    // Only what the building contributed is booked as earned by it, here 2 of good 8. The stone
    // paid by the player leaves no line.
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"earned 8 2 @" + std::to_string(m_Own)}));
}

// A busy unit is refused with feedback and gets no order; a free one gets
// the order and the feedback of the row.
TEST_F(CGameLogicCommandsTest, OrdersForBusyUnitsAreRefusedWithFeedback) {
    const uint32_t barracks = Make(1);
    const uint32_t inTraining = Make(1);
    // A unit counts as busy because of its attachments: this one is in training at a barracks, the
    // next has entered a building. Nothing else sets them apart from m_Own.
    Entity(inTraining).AttachEntity(EGL::ATTACHMENT_FIGHTER_BARRACKS, barracks, 0, 0);
    const uint32_t inside = Make(1);
    Entity(inside).AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, barracks, 0, 0);
    for (uint32_t unit : {m_Own, inTraining, inside}) Probe(unit, {0x30003, 0x30007, 0x30008, 0x3000D, 0x14008});

    // Three kinds of order, a move, an attack and one with an integer, are refused in the same
    // way: one feedback of type 1 naming the unit, and no order for the unit itself.
    Post(EGL::CNetEventQueuiblePositionAndOrientation(0x2100D, 1, true, static_cast<int32_t>(inTraining), {300, 0}));
    Post(EGL::CNetEventQueuibleAttack(0x21011, 1, false, static_cast<int32_t>(inside), static_cast<int32_t>(m_Foreign)));
    Post(EGL::CNetEventEntityIDAndInteger(0x21012, 1, static_cast<int32_t>(inTraining), 2));
    EXPECT_TRUE(m_Probe.Seen.empty());
    const std::string refusal = "23004 type 1 @";
    EXPECT_EQ(m_Feedback.Seen, (std::vector<std::string>{refusal + std::to_string(inTraining),
                                                         refusal + std::to_string(inside),
                                                         refusal + std::to_string(inTraining)}));

    m_Feedback.Seen.clear();
    const std::string own = std::to_string(m_Own);
    Post(EGL::CNetEventQueuiblePositionAndOrientation(0x2100D, 1, true, static_cast<int32_t>(m_Own), {300, 0}));
    Post(EGL::CNetEventQueuiblePositionAndOrientation(0x21015, 1, false, static_cast<int32_t>(m_Own), {400, 0}));
    Post(EGL::CNetEventQueuibleAttack(0x21011, 1, false, static_cast<int32_t>(m_Own), static_cast<int32_t>(m_Foreign)));
    // A guard order needs a free target too; the attack a live one.
    Post(EGL::CNetEventQueuibleTargetID(0x21016, 1, false, static_cast<int32_t>(m_Own), static_cast<int32_t>(inside)));
    // The same order is repeated with a target that is free. The attempt before it named the unit
    // inside the building and left neither an order nor feedback.
    Post(EGL::CNetEventQueuibleTargetID(0x21016, 1, false, static_cast<int32_t>(m_Own), static_cast<int32_t>(m_Foreign)));
    Post(EGL::CNetEventQueuibleAttack(0x21011, 1, false, static_cast<int32_t>(m_Own), 0x7FFF0001));
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"30007 move 1 to 300", "30008 move 0 to 400",
                                                      "30003 attack " + std::to_string(m_Foreign),
                                                      "3000d order on " + std::to_string(m_Foreign)}));
    // Four feedback lines come from three orders: the move gives two, the attack-move and the
    // attack one each. The guard order is carried out without feedback, and the attack on an
    // entity that does not exist is dropped in silence.
    EXPECT_EQ(m_Feedback.Seen, (std::vector<std::string>{"23004 type 0 @" + own, "2300e @" + own,
                                                         "23011 value 1 @" + own, "23004 type 3 @" + own}));
    // Orders for units of another player do nothing at all.
    m_Probe.Seen.clear();
    m_Feedback.Seen.clear();
    // These orders name a sender who does not own the unit. Unlike a busy unit, this brings no
    // refusal: the sender learns nothing and the unit receives nothing.
    Post(EGL::CNetEventQueuiblePositionAndOrientation(0x2100D, 2, true, static_cast<int32_t>(m_Own), {300, 0}));
    Post(EGL::CNetEventQueuibleAttack(0x21011, 2, false, static_cast<int32_t>(m_Own), static_cast<int32_t>(m_Foreign)));
    EXPECT_TRUE(m_Probe.Seen.empty());
    EXPECT_TRUE(m_Feedback.Seen.empty());
}

TEST_F(CGameLogicCommandsTest, OnlyTheListedKnightAbilitiesAreUsed) {
    Run("Calls = '' function GameCallback_KnightAbilityUsed(p, t) Calls = Calls .. p .. ':' .. t .. ' ' end");
    Probe(m_Own, {0x15017, 0x15018, 0x1501C, 0x1900B});
    // Eight values go in and four abilities come out. Each accepted value sends its own event to
    // the knight and calls the script once; a value that is not listed does neither.
    for (int32_t value : {2, 18, 25, -1, 1, 19, 23, 24}) {
        Post(EGL::CNetEventEntityIDAndInteger(0x21022, 1, static_cast<int32_t>(m_Own), value));
    }
    // Value 1 was accepted for player 1 just before, so the owner is the one thing that can stop
    // this command.
    Post(EGL::CNetEventEntityIDAndInteger(0x21022, 2, static_cast<int32_t>(m_Own), 1));  // not the player's
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"15017", "15018", "1501c", "1900b"}));
    EXPECT_EQ(Global("Calls"), "1:2 1:2 1:2 1:2 ");
}

TEST_F(CGameLogicCommandsTest, ChatMessagesReachTheirRecipients) {
    Run("Calls = '' function GameCallback_ChatMessageReceived(text, sender, mask, kind) "
        "Calls = Calls .. text .. ':' .. sender .. ':' .. mask .. ':' .. kind .. ' ' end");
    // Three players share team 1 and player 3 is in another team, so a team message of player 2
    // has exactly two receivers besides its sender.
    m_Players->GetPlayerStatus(2)->TeamId = 1;
    m_Players->GetPlayerStatus(4)->TeamId = 1;
    m_Players->GetPlayerStatus(6)->TeamId = 1;
    m_Players->GetPlayerStatus(3)->TeamId = 2;
    Post(EGL::CNetEventChatMessage(0x21034, 2, "team", 0, 3));
    Post(EGL::CNetEventChatMessage(0x21034, 7, "whisper", 3, 2));  // the sender need not exist
    Post(EGL::CNetEventChatMessage(0x21034, 1, "all", 0, 1));
    Post(EGL::CNetEventChatMessage(0x21034, 7, "nobody", 0, 1));
    Post(EGL::CNetEventChatMessage(0x21034, 1, "kind4", 3, 4));
    // Targets that name no player are dropped. The mask has one bit per player, so a target such
    // as 33 or the largest integer must be sorted out before it is used as a bit position.
    for (int32_t target : {0, -1, 9, 33, 0x7FFFFFFF}) Post(EGL::CNetEventChatMessage(0x21034, 1, "bad", target, 2));
    // The third number is the mask of receivers, with bit p-1 for player p. Players 4 and 6 give 8
    // + 32 = 40; a whisper to player 3 gives 4; a message to all from player 1 gives 2 + 4 + 8 +
    // 32 = 46. The sender is left out. A sender who does not exist can whisper but not speak to
    // all.
    EXPECT_EQ(Calls(), "team:2:40:3 whisper:7:4:2 all:1:46:1 ");
}

TEST_F(CGameLogicCommandsTest, TaxLevelsAndCityStatusStayInTheirRange) {
    EGL::CPlayerStatus& status = *m_Players->GetPlayerStatus(1);
    const uint32_t levels = m_Logic->GetLogicProperties()->GetNumberOfTaxLevels();
    ASSERT_GE(levels, 2u);
    Post(EGL::CNetEventInteger(0x21030, 1, 1));
    EXPECT_EQ(status.GetTaxLevel(), 1u);
    // Out-of-range levels are not dropped but moved to the nearest end: -5 becomes 0, and 1000
    // becomes the last level in the properties.
    Post(EGL::CNetEventInteger(0x21030, 1, -5));
    EXPECT_EQ(status.GetTaxLevel(), 0u);
    Post(EGL::CNetEventInteger(0x21030, 1, 1000));
    EXPECT_EQ(status.GetTaxLevel(), levels - 1);  // the status's own bound

    // The next city status only, and only when paid.
    const EGL::CGoodAmounts& cost = m_Logic->GetLogicProperties()->GetCityStatusCost(1);
    Post(EGL::CNetEventInteger(0x21023, 1, 1));
    // The stock is still empty, so the status rises at once only if the properties ask nothing for
    // it. The test reads the cost instead of assuming it and holds for either case.
    EXPECT_EQ(status.CityStatus, cost.IsEmpty() ? 1u : 0u);
    for (const EGL::CGoodAmount& pair : cost.Amounts) PlayerStock(pair.GoodType) += pair.Amount;
    // This asks for a status that skips one: 2 when the player is at 0, 3 when it is at 1. The
    // full price of status 1 is in stock, so the refusal is due to the skipped step.
    Post(EGL::CNetEventInteger(0x21023, 1, 2 + static_cast<int32_t>(status.CityStatus)));
    Post(EGL::CNetEventInteger(0x21023, 1, 1));
    EXPECT_EQ(status.CityStatus, 1u);
    // Exactly one price was put into the stock, so zero shows that the rise was paid once and that
    // the refused command took nothing.
    for (const EGL::CGoodAmount& pair : cost.Amounts) EXPECT_EQ(PlayerStock(pair.GoodType), 0u);
}

// The road is paid before it is built, and the goods come back whenever no
// road results.
TEST_F(CGameLogicCommandsTest, ARoadIsPaidAndRefundedWhenNoneResults) {
    Run("Calls = '' function GameCallback_Street_Placed_Global(p, x, y) Calls = Calls .. p .. ':' .. x .. ':' .. y end");
    const EGL::CLogicProperties& properties = *m_Logic->GetLogicProperties();
    // The rest of the test reckons with a single good. If the properties listed a second one, the
    // stock set up below would not cover the price.
    ASSERT_EQ(properties.GetRoadCostPerRoadUnit().GetCount(), 1u);
    const EGL::CGoodAmount perUnit = properties.GetRoadCostPerRoadUnit().Amounts[0];
    // Three road units.
    const float length = 300.0f * properties.GetRoadMetersPerRoadUnit();
    uint32_t& stock = PlayerStock(perUnit.GoodType);
    // Stock for exactly one road. A payment that is not given back after the first failure would
    // leave nothing for the next attempt, and that attempt would no longer reach BuildRoad.
    stock = 3 * perUnit.Amount;

    for (EGL::ERoadBuildResult result : {EGL::ERoadBuildResult::Refused, EGL::ERoadBuildResult::Failed}) {
        m_Neighbours.Road.Result = result;
        // The text comes with Failed but not with Refused. Both outcomes have to return the goods,
        // with or without a trace.
        m_Neighbours.Road.FailureTrace = result == EGL::ERoadBuildResult::Failed
                                             ? "Failed to create new road for player %d\n"
                                             : nullptr;
        Post(EGL::CNetEventRoadCreator(0x21002, 1, {0, 0}, {length, 0}, false));
        EXPECT_EQ(stock, 3 * perUnit.Amount);
    }
    // The road ends 5 units before the end that was asked for and 40 off in Y. The callback has to
    // be given this real end, as the comparison below checks.
    m_Neighbours.Road = {EGL::ERoadBuildResult::Created, {length - 5, 40}, nullptr};
    Post(EGL::CNetEventRoadCreator(0x21002, 1, {0, 0}, {length, 0}, false));
    EXPECT_EQ(stock, 0u);
    EXPECT_EQ(Global("Calls"), "1:" + std::to_string(static_cast<int32_t>(length - 5)) + ":40");
    // Nothing more to pay with: no road is asked for.  A trail is free.
    Post(EGL::CNetEventRoadCreator(0x21002, 1, {0, 0}, {length, 0}, false));
    Post(EGL::CNetEventRoadCreator(0x21002, 1, {0, 0}, {length, 0}, true));
    Post(EGL::CNetEventRoadCreator(0x21002, 5, {0, 0}, {length, 0}, true));  // no such player
    const std::string road = "road 1 0 0 " + CRecordingNeighbours::Number(length);
    // Three paid attempts reach the neighbour: refused, failed and created. The fourth road is
    // stopped by the empty stock before BuildRoad, and player 5 is stopped as well, so the last
    // line is the free trail.
    EXPECT_EQ(m_Neighbours.Lines,
              (std::vector<std::string>{road, road, road, "road 1 1 0 " + CRecordingNeighbours::Number(length)}));
}

// Building commands act on the player's own buildings only; merchants of
// any owner serve every existing player.
TEST_F(CGameLogicCommandsTest, BuildingCommandsReachTheNeighbourForOwnBuildings) {
    Run("Calls = '' function GameCallback_MerchantInteraction(e, p, v) Calls = Calls .. p .. ':' .. v end");
    // Both entities are buildings, so a command that does nothing for the foreign one is held back
    // by its owner and not by what the entity is.
    m_Neighbours.Buildings = {static_cast<uint32_t>(m_Own), static_cast<uint32_t>(m_Foreign)};
    m_Neighbours.ActiveAlarms = {2};
    PlayerStock(kStone) = 2;
    const int32_t own = static_cast<int32_t>(m_Own);
    const int32_t foreign = static_cast<int32_t>(m_Foreign);
    // The commands are kept as objects because the same list is posted three times: as player 1,
    // as a player who does not exist, and with no neighbour installed.
    std::vector<std::unique_ptr<EGL::CNetEvent>> commands;
    // Takes over the raw pointer, so the bare new expressions below do not need a delete.
    auto add = [&](EGL::CNetEvent* command) { commands.emplace_back(command); };
    add(new EGL::CNetEventEntityIDAndBool(0x21004, 1, own, true));   // fire alarm off: started
    add(new EGL::CNetEventEntityIDAndBool(0x21005, 1, own, true));   // repair alarm on: nothing
    add(new EGL::CNetEventEntityIDAndBool(0x21005, 1, own, false));  // ... stopped
    add(new EGL::CNetEventEntityIDAndBool(0x21007, 1, own, true));
    add(new EGL::CNetEventEntityID(0x2100F, 1, own));
    add(new EGL::CNetEventEntityIDAndInteger(0x21010, 1, own, 3));  // no such upgrade kind
    add(new EGL::CNetEventEntityIDAndInteger(0x21010, 1, own, 1));
    add(new EGL::CNetEventEntityIDAndInteger(0x21010, 1, own, 1));  // paid already: nothing left
    add(new EGL::CNetEventEntityID(0x21014, 1, own));
    // The value is in thousandths: 250 arrives as the threshold 0.25. The next line sends 5000,
    // which would be 5 and is held at 1.
    add(new EGL::CNetEventEntityIDAndInteger(0x21028, 1, own, 250));
    add(new EGL::CNetEventEntityIDAndInteger(0x2102B, 1, own, 5000));
    add(new EGL::CNetEventEntityIDAnd2Integer(0x21036, 1, own, 9, 1));  // no need 9
    add(new EGL::CNetEventEntityIDAnd2Integer(0x21036, 1, own, 8, 1));
    add(new EGL::CNetEventEntityID(0x21037, 1, own));
    add(new EGL::CNetEventEntityIDAnd2Integer(0x2103F, 1, own, 2, 0));
    add(new EGL::CNetEventStockParams(0x2103E, 1, own, EGL::CGoodAmount(kWood, 0), true));  // nothing to take
    // Read as a signed number this amount is negative. It leaves no line, just like the amount 0
    // before it, while the ordinary 3 that follows is taken.
    add(new EGL::CNetEventStockParams(0x2103E, 1, own, EGL::CGoodAmount(kWood, 0x80000000u), true));
    add(new EGL::CNetEventStockParams(0x2103E, 1, own, EGL::CGoodAmount(kWood, 3), true));
    // The bool is turned into a gate state: false asks for state 2, and true, as the table for
    // every command shows, for state 0.
    add(new EGL::CNetEventEntityIDAndBool(0x21058, 1, own, false));
    add(new EGL::CNetEventEntityID(0x2105C, 1, own));
    add(new EGL::CNetEventEntityIDAndInteger(0x2106B, 1, own, 2));
    // The merchant belongs to player 2 and still serves player 1. The offer number is handed on
    // whole, so 0x10002 appears as 65538 in the log and in the callback.
    add(new EGL::CNetEventEntityIDAndInteger(0x21021, 1, foreign, 0x10002));
    add(new EGL::CNetEventEntityIDAnd2Integer(0x2104D, 1, foreign, 5, 6));
    add(new EGL::CNetEvent(0x21006, 1));
    add(new EGL::CNetEvent(0x2102F, 1));
    add(new EGL::CNetEventInteger(0x21031, 1, -1));
    add(new EGL::CNetEventInteger(0x21031, 1, 2));
    add(new EGL::CNetEvent4Values(0x21057, 1, 2, kWood, -4, 1));  // a negative amount
    add(new EGL::CNetEvent4Values(0x21057, 1, 5, kWood, 4, 1));   // no such partner
    add(new EGL::CNetEvent4Values(0x21057, 1, 2, kWood, NAN, 1));
    // The values travel as floats and are handed on as integers: the factor 1.5 arrives as 1. A
    // value that is no number, as in the line before, is refused.
    add(new EGL::CNetEvent4Values(0x21057, 1, 2, kWood, 4, 1.5f));
    add(new EGL::CNetEvent2Values(0x21061, 1, 3, -10));
    add(new EGL::CNetEvent2Values(0x21061, 1, 3, 10));
    add(new EGL::CNetEventInteger(0x21003, 1, 12));
    for (auto& command : commands) Post(*command);
    const std::string at = " @" + std::to_string(m_Own);
    const std::string atForeign = " @" + std::to_string(m_Foreign);
    // The lines stand in the order of the commands. A refused command simply has no line, so the
    // list also shows which of the doubtful values above were let through.
    EXPECT_EQ(m_Neighbours.Lines,
              (std::vector<std::string>{"start alarm 1" + at, "stop alarm 2" + at, "stopped 1" + at, "knock down" + at,
                                        "upgrade 1" + at, "cancel upgrade" + at, "threshold 1 0.25" + at,
                                        "threshold 4 1" + at, "need 8 1" + at, "cancel knock down" + at,
                                        "huntable 2 0" + at, "remove 1 8 3" + at, "gate 2" + at, "play" + at,
                                        "trade slot 2" + at, "offer 1 65538" + atForeign, "item 1 5 6" + atForeign,
                                        "sermon 1", "taxes 1", "festival 1 2", "deliver 1 2 8 4 1", "gold 1 3 10",
                                        "remove road 1 12"}));
    // One entry for two merchant commands: the offer calls this callback, the item does not.
    EXPECT_EQ(Global("Calls"), "1:65538");

    // The same commands from another player, or without a neighbour, change
    // nothing (the merchants serve player 2 as well).
    m_Neighbours.Lines.clear();
    // The commands are reused with a changed sender. Everything else in them is as valid as
    // before, so the player number alone decides, even for merchants that serve any existing
    // player.
    for (auto& command : commands) {
        command->PlayerID = 5;  // no such player
        Post(*command);
    }
    EXPECT_TRUE(m_Neighbours.Lines.empty());
    // With no neighbour installed the same valid commands must pass without a call through the
    // null pointer. TearDown puts the earlier neighbour back.
    EGL::SetCommandNeighbours(nullptr);
    for (auto& command : commands) {
        command->PlayerID = 1;
        Post(*command);
    }
    EXPECT_TRUE(m_Neighbours.Lines.empty());
}

// Name and colours of a player change only by a command made on this
// machine or by the player itself.
TEST_F(CGameLogicCommandsTest, PlayersFromOtherMachinesChangeOnlyTheirOwnColours) {
    Run("Calls = '' function GameCallback_Feedback_EventSetPlayerColorDataProcessed() Calls = Calls .. 'c' end");
    // Ties player 2 to setup slot 2. A command with SenderSlot 2 then counts as coming from the
    // machine of player 2, and may change player 2 but not player 3.
    m_Players->GetPlayerStatus(2)->SetGameSetupSlot(2);
    EGL::CNetEventSetPlayerColorData foreign(0x2106A, 2, 3, 5, 6, 7);
    foreign.SenderSlot = 2;
    Post(foreign);
    // The index is still at its starting value of -1, so nothing of the refused command was
    // stored.
    EXPECT_EQ(m_Players->GetPlayerStatus(3)->PlayerColorIndex, -1);
    EGL::CNetEventSetPlayerColorData own(0x2106A, 2, 2, 5, 6, 7);
    own.SenderSlot = 2;
    Post(own);
    EXPECT_EQ(m_Players->GetPlayerStatus(2)->PlayerColorIndex, 5);
    EXPECT_EQ(m_Players->GetPlayerStatus(2)->PlayerPatternIndex, 7);
    // SenderSlot is left at its default here, which marks the command as made on this machine.
    // Such a command may change a player other than its sender.
    Post(EGL::CNetEventSetPlayerColorData(0x2106A, 1, 3, 8, 8, 8));  // made here: any player
    EXPECT_EQ(m_Players->GetPlayerStatus(3)->PlayerLogoIndex, 8);
    // Two of the three commands were accepted, and each called the script once; the refused one
    // made no call.
    EXPECT_EQ(Calls(), "cc");

    EGL::CNetEventSetPlayerName rename(0x21069, 2, Tw::CWStr("Other"), 3);
    rename.SenderSlot = 2;
    Post(rename);
    EXPECT_TRUE(m_Players->GetPlayerStatus(3)->PlayerName.empty());
    Post(EGL::CNetEventSetPlayerName(0x21069, 1, Tw::CWStr("Here"), 3));
    EXPECT_EQ(m_Players->GetPlayerStatus(3)->PlayerName, Tw::CWStr("Here"));
}

TEST_F(CGameLogicCommandsTest, KnightTitlesRiseWithinTheTitlesOnly) {
    EGL::CPlayerStatus& status = *m_Players->GetPlayerStatus(1);
    const int32_t titles = static_cast<int32_t>(m_Logic->GetLogicProperties()->GetKnightTitles().size());
    ASSERT_GE(titles, 2);
    // Titles are counted from 0, so the number of titles is itself one past the last valid title.
    // Together with -1 this checks both ends of the range.
    Post(EGL::CNetEventInteger(0x21067, 1, titles));
    Post(EGL::CNetEventInteger(0x21067, 1, -1));
    EXPECT_EQ(status.KnightTitle, 0u);
    // The script decides about a promotion and is asked with the next title, not the present one:
    // both players stand at 0, so it sees "1:1" and "2:1". It agrees for player 1 only.
    Run("Asked = '' function CanKnightBePromoted(p, t) Asked = Asked .. p .. ':' .. t .. ' ' return p == 1 end");
    Post(EGL::CNetEvent(0x21060, 1));
    Post(EGL::CNetEvent(0x21060, 2));
    EXPECT_EQ(status.KnightTitle, 1u);
    EXPECT_EQ(m_Players->GetPlayerStatus(2)->KnightTitle, 0u);
    EXPECT_EQ(Global("Asked"), "1:1 2:1 ");
    // This command sets a title directly. It may skip titles and does not ask the script, since
    // Asked was compared before and the range is the only limit tested here.
    Post(EGL::CNetEventInteger(0x21067, 1, titles - 1));
    EXPECT_EQ(status.KnightTitle, static_cast<uint32_t>(titles - 1));
}

// Gives an entity the flag that lets it be hurt and resets it to 100 health, the base for the
// numbers in the tests. Calling it again on a wounded unit would heal it, so a second hit uses
// Entity directly.
EGL::CEntity& Attackable(EGL::CEntity& entity) {
    entity.EntityFlags |= EGL::CEntity::kFlagAttackable;
    entity.SetHealth(100);
    return entity;
}

TEST_F(CGameLogicCommandsTest, NothingIsHurtWhileInvulnerableOrInsideABuilding) {
    EGL::CEntity& victim = Attackable(Entity(m_Own));
    EGL::CEntity& attacker = Entity(m_Foreign);
    m_Logic->GlobalInvulnerability = true;
    // Global invulnerability stops the hit before anyone hears of it: the listener stays silent
    // too. The second part of the test differs here, as the listener is told of a hit that does no
    // damage.
    m_Logic->HurtEntity(&attacker, victim, 30);
    EXPECT_EQ(victim.Health, 100);
    EXPECT_TRUE(m_Listener.Lines.empty());
    m_Logic->GlobalInvulnerability = false;
    victim.AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, m_Storehouse, 0, 0);
    m_Logic->HurtEntity(&attacker, victim, 30);
    EXPECT_EQ(victim.Health, 100);
    EXPECT_EQ(m_Listener.Lines, (std::vector<std::string>{"hurt " + std::to_string(m_Own) + " by " +
                                                          std::to_string(m_Foreign)}));
    EXPECT_TRUE(m_Feedback.Seen.empty());
}

// Within a player: damage and the kill count, no feedback and no script.
// Between players: both feedback events and the callbacks; a soldier whose
// leader lives gets no killed feedback.
TEST_F(CGameLogicCommandsTest, HurtingTellsThePlayersOnlyAcrossPlayers) {
    Run("Calls = '' function GameCallback_EntityHurt(v, vp, a, ap) Calls = Calls .. 'hurt' .. vp .. ap .. ' ' end "
        "function GameCallback_EntityKilled(v, vp, a, ap) Calls = Calls .. 'killed' .. vp .. ap .. ' ' end "
        "function GameCallback_Feedback_EntityKilled(v, vp, a, ap) Calls = Calls .. 'feedback' .. vp .. ap .. ' ' end");
    // Two hits from a friend leave a single 20099 line that names the attacker, and no 14005. That
    // second event does reach a worker hurt by another player in a later test.
    Probe(m_Own, {0x14005, 0x20099});
    EGL::CEntity& victim = Attackable(Entity(m_Own));
    EGL::CEntity& friendAttacker = Entity(Make(1));
    m_Logic->HurtEntity(&friendAttacker, victim, 40);
    EXPECT_EQ(victim.Health, 60);
    // 70 points meet the remaining 60, and health stops at 0 instead of falling to -10.
    m_Logic->HurtEntity(&friendAttacker, victim, 70);
    EXPECT_EQ(victim.Health, 0);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_Feedback.Seen.empty());
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"20099 entity " + std::to_string(friendAttacker.GetID())}));
    const EGL::CGameStatistics& one = m_Players->GetPlayerStatus(1)->GetStatistics();
    // Victim and killer both belong to player 1, so the same statistics count one unit killed and
    // one lost.
    EXPECT_EQ(one.NumberOfUnitsKilled, 1u);
    EXPECT_EQ(one.NumberOfUnitsDied, 1u);

    // A soldier of player 1 whose leader lives, hurt and killed by player 2.
    const uint32_t soldier = Make(1);
    const uint32_t leader = Make(1);
    Entity(leader).AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, soldier, 0, 0);
    EGL::CEntity& enemy = Entity(m_Foreign);
    m_Logic->HurtEntity(&enemy, Attackable(Entity(soldier)), 50);
    // The second hit must not go through Attackable, which would put the soldier back to 100. This
    // way 50 and 50 use up its health and the hit kills.
    m_Logic->HurtEntity(&enemy, Entity(soldier), 50);
    // The numbers are the victim's player followed by the attacker's. Both hits report "hurt", the
    // second one "killed" as well; "feedback12" is missing because the leader still lives.
    EXPECT_EQ(Calls(), "hurt12 hurt12 killed12 ");
    const std::string foreign = std::to_string(m_Foreign);
    // Each of the two hits sends the same pair of feedback events, whether it kills or not.
    EXPECT_EQ(m_Feedback.Seen, (std::vector<std::string>{"2300d @" + foreign, "23008", "2300d @" + foreign, "23008"}));
    EXPECT_EQ(m_Players->GetPlayerStatus(2)->GetStatistics().NumberOfUnitsKilled, 1u);
    // Without a leader the kill is fed back.
    Run("Calls = ''");
    m_Logic->HurtEntity(&enemy, Attackable(Entity(Make(1))), 500);
    EXPECT_EQ(Calls(), "hurt12 killed12 feedback12 ");
}

TEST_F(CGameLogicCommandsTest, EntitiesChangeOwnerByBeingMadeAnew) {
    // The calls that cannot work come first. An unknown player or the present owner leaves the
    // entity as it is and returns its own ID; an ID without an entity returns 0. A caller can thus
    // tell "unchanged" from "nothing there".
    EXPECT_EQ(m_Logic->ChangeSettlerPlayerID(m_Own, 5), m_Own);  // no such player
    EXPECT_EQ(m_Logic->ChangeSettlerPlayerID(0, 2), 0u);
    EXPECT_EQ(m_Logic->ChangeSettlerPlayerID(0x7FFF0001, 2), 0u);
    EXPECT_EQ(m_Logic->ChangeSettlerPlayerID(m_Own, 1), m_Own);
    Entity(m_Own).SetHealth(35);
    const uint32_t moved = m_Logic->ChangeSettlerPlayerID(m_Own, 2);
    ASSERT_NE(moved, 0u);
    EXPECT_EQ(Entity(moved).PlayerID, 2);
    EXPECT_EQ(Entity(moved).Health, 35);
    EXPECT_EQ(EGL::GetEntityManager()->LookupEntityByID(m_Own), nullptr);
    // Just one line, so the listener hears of a change that took place and not of the refused
    // calls before it.
    EXPECT_EQ(m_Listener.Lines, (std::vector<std::string>{"recreated " + std::to_string(moved) + " for 2"}));

    // A leader with three soldiers: a new leader with the same health and
    // three new soldiers; the old ones are gone.
    const uint32_t leader = Make(1);
    Entity(leader).SetHealth(70);
    std::vector<uint32_t> soldiers = {Make(1), Make(1), Make(1)};
    for (uint32_t soldier : soldiers) Entity(leader).AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, soldier, 0, 0);
    const uint32_t newLeader = m_Logic->RecreateLeaderForPlayer(Entity(leader), 3);
    ASSERT_NE(newLeader, 0u);
    EXPECT_EQ(Entity(newLeader).PlayerID, 3);
    EXPECT_EQ(Entity(newLeader).Health, 70);
    EXPECT_EQ(EGL::GetEntityManager()->LookupEntityByID(leader), nullptr);
    for (uint32_t soldier : soldiers) EXPECT_EQ(EGL::GetEntityManager()->LookupEntityByID(soldier), nullptr);
    const EGL::CEntityManager& entities = *EGL::GetEntityManager();
    uint32_t ofPlayer3 = 0;
    // Slots are counted from 1 and the highest used one is included. A slot may be empty, and an
    // entity may already be removed while it still sits in its slot, so both cases are skipped.
    for (int32_t slot = 1; slot <= entities.GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities.GetSlot(slot).Item;
        if (entity != nullptr && !entity->IsRemoved() && entity->PlayerID == 3) ++ofPlayer3;
    }
    // Player 3 had no entity before, since the shared storehouse belongs to player 1. The new
    // leader and its three soldiers make 4; an old soldier handed over in addition would raise the
    // count.
    EXPECT_EQ(ofPlayer3, 4u);
}

// Answers the conversion queries of an entity.
class CConvertible {
public:
    // One handler serves both queries. Each cast matches its own event class, so the permission
    // and the goods are filled in independently of each other.
    void Answer(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventPositionAndEntityTypeGetBool*>(&event)) query->Result = Allowed;
        if (auto* goods = dynamic_cast<EGL::CEventGoodAmount*>(&event)) goods->GoodAmount = {kWood, 6};
    }
    bool Allowed = true;
};

TEST_F(CGameLogicCommandsTest, AConvertedUnitKeepsItsShareOfHealthItsGoodsAndItsLeader) {
    CConvertible convertible;
    const uint32_t soldier = Make(1);
    const uint32_t leader = Make(1);
    Entity(leader).AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, soldier, 0, 0);
    Probe(leader, {0x3000E});
    // The unit answers two queries of the conversion: whether it may be converted, and which goods
    // it carries.
    for (uint32_t event : {0x2008Cu, 0x20039u}) {
        Entity(soldier).AddEventHandler(event, EGL::NewHandler<Tw::CEvent>(&convertible, &CConvertible::Answer));
    }
    Entity(soldier).SetHealth(30);
    // Another player's unit, a refusing unit, and type 0 are not converted.
    Post(EGL::CNetEventEntityIDAndEntityType(0x2103C, 2, static_cast<int32_t>(soldier), kLoggedType));
    Post(EGL::CNetEventEntityIDAndEntityType(0x2103C, 1, static_cast<int32_t>(soldier), 0));
    convertible.Allowed = false;
    Post(EGL::CNetEventEntityIDAndEntityType(0x2103C, 1, static_cast<int32_t>(soldier), kLoggedType));
    // None of the three refused commands may have removed the old unit. This has to be certain
    // before the next step, since ConvertEntityType works on the same ID.
    ASSERT_NE(EGL::GetEntityManager()->LookupEntityByID(soldier), nullptr);
    EXPECT_TRUE(m_Feedback.Seen.empty());

    convertible.Allowed = true;
    m_LoggedProps.MaxHealth = 200;
    // Called directly and not as a command, because the ID of the new unit is needed and a command
    // returns nothing.
    const uint32_t made = m_Logic->ConvertEntityType(soldier, 1, kLoggedType, false);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(EGL::GetEntityManager()->LookupEntityByID(soldier), nullptr);
    // Health is carried over as a share of the maximum: 30 becomes 60 when the new type's maximum
    // is 200. Copying the bare number would leave a half-healthy unit nearly dead after a change
    // to a stronger type.
    EXPECT_EQ(Entity(made).Health, 60);
    EXPECT_EQ(Entity(made).PlayerID, 1);
    // The old unit's own leaving (0x23010) follows the two of the conversion.
    EXPECT_EQ(m_Feedback.Seen, (std::vector<std::string>{"2300b", "2300c", "23010 @" + std::to_string(soldier)}));
    // The leader is sent an order that names the new unit, so its battalion does not go on
    // pointing at the entity that is gone.
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"3000e order on " + std::to_string(made)}));

    // An old type without maximum health: the new unit at its maximum.
    m_OtherProps.MaxHealth = 0;
    const uint32_t fragile = Make(1);
    // The share of a maximum of 0 cannot be computed, as it would divide by zero. The unit answers
    // the permission query alone and carries no goods.
    Entity(fragile).AddEventHandler(0x2008C, EGL::NewHandler<Tw::CEvent>(&convertible, &CConvertible::Answer));
    const uint32_t sturdy = m_Logic->ConvertEntityType(fragile, 1, kLoggedType, false);
    ASSERT_NE(sturdy, 0u);
    EXPECT_EQ(Entity(sturdy).Health, 200);
}

TEST(CommandHelpers, ABattalionGetsTheSoldiersAskedForUpToItsLimit) {
    struct SCase {
        int32_t asked, limit, further;
    };
    // The first soldier is always made; these are the others.
    const SCase cases[] = {{0, 8, 7}, {3, 8, 2}, {12, 8, 7}, {1, 8, 0}, {-4, 8, 7}, {5, 0, 0}};
    for (const SCase& c : cases) {
        // The result leaves out the first soldier. Asking for 3 of 8 gives 2 more. Zero or a
        // negative number means as many as the limit allows, and so does 12, which gives 7. A
        // limit of 0 gives none, even when 5 are asked for.
        EXPECT_EQ(EGL::FurtherSoldierCount(c.asked, c.limit), c.further) << c.asked << " of " << c.limit;
    }
}

class CBattalionTest : public CGameLogicCommandsTest {
protected:
    void BeforeCreate() override {
        // The entity types are registered by name because the logic finds the leader, cart and
        // thief types that way. The tests check that leader and cart received the numbers 3 and 4.
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        m_LeaderType = types->RegisterID("U_MilitaryLeader", 3);
        m_CartType = types->RegisterID("U_AmmunitionCart", 4);
        m_ThiefType = types->RegisterID("U_Thief");
        // The reset follows the registrations, and the two types of the base fixture are then
        // entered again next to the new ones. Every type a test creates needs its properties here.
        m_EntitiesProps.Reset(types);
        m_EntitiesProps.SetProps(kLoggedType, &m_LoggedProps);
        m_EntitiesProps.SetProps(kOtherType, &m_OtherProps);
        m_LeaderProps.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(m_LeaderType, &m_LeaderProps);
        m_CartProps.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(m_CartType, &m_CartProps);
        m_ThiefProps.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(m_ThiefType, &m_ThiefProps);
    }
    // Counts living entities of one type and owner. Tests use it where the logic makes an entity
    // without telling them its ID, as commands do.
    uint32_t CountOfType(uint32_t type, int32_t player) {
        const EGL::CEntityManager& entities = *EGL::GetEntityManager();
        uint32_t count = 0;
        for (int32_t slot = 1; slot <= entities.GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = entities.GetSlot(slot).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == type && entity->PlayerID == player) {
                ++count;
            }
        }
        return count;
    }
    uint32_t m_LeaderType = 0;
    uint32_t m_CartType = 0;
    uint32_t m_ThiefType = 0;
    EGL::CEntityProps m_LeaderProps;
    EGL::CEntityProps m_CartProps;
    EGL::CEntityProps m_ThiefProps;
};

// Player 1's storehouse has a door; a cart bought there moves on when the
// door is taken.  Player 2 has no storehouse.
TEST_F(CBattalionTest, AnAmmunitionCartIsMadeAtTheStorehouse) {
    ASSERT_EQ(m_CartType, 4u);
    // The storehouse exists but has no door, so there is no place to put the cart and none is
    // made.
    Post(EGL::CNetEvent(0x21047, 1));  // no door
    EXPECT_EQ(CountOfType(m_CartType, 1), 0u);
    m_Neighbours.HasDoor = true;
    m_Neighbours.Door = EGL::C2DVector(700, 800);
    Post(EGL::CNetEvent(0x21047, 1));
    Post(EGL::CNetEvent(0x21047, 2));
    Post(EGL::CNetEvent(0x21047, 5));
    EXPECT_EQ(CountOfType(m_CartType, 1), 1u);
    EXPECT_EQ(CountOfType(m_CartType, 2), 0u);
    // The door was free, so no search for a place was started. With Blocked set below, the same
    // command searches within 32 and still makes its cart.
    EXPECT_TRUE(m_Neighbours.Lines.empty());
    m_Neighbours.Blocked = true;
    Post(EGL::CNetEvent(0x21047, 1));
    EXPECT_EQ(CountOfType(m_CartType, 1), 2u);
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"free place within 32"}));
}

// Without soldiers' behaviors no limit is known: the leader gets its first
// soldier only.  Big units and players without status get no battalion.
TEST_F(CBattalionTest, ABattalionIsALeaderWithItsFirstSoldier) {
    ASSERT_EQ(m_LeaderType, 3u);
    const uint32_t leader = m_Logic->CreateBattalion(kOtherType, {500, 500}, 0.0f, 1, 8, false);
    ASSERT_NE(leader, 0u);
    EXPECT_EQ(Entity(leader).EntityType, m_LeaderType);
    EXPECT_EQ(Entity(leader).PlayerID, 1);
    // Entities (a barracks) reach it through the logic's entity services.
    EGL::ILogicForEntities& services = *m_Logic;
    // The same work through the interface that entities see. Calling it by way of the base
    // reference checks that the interface leads to the logic's own version.
    const uint32_t recruited = services.CreateBattalion(kOtherType, {500, 500}, 0.0f, 1, 8, false);
    ASSERT_NE(recruited, 0u);
    EXPECT_EQ(Entity(recruited).EntityType, m_LeaderType);
    EXPECT_EQ(m_Logic->CreateBattalion(kOtherType, {500, 500}, 0.0f, 5, 8, false), 0u);
    // The change is made to the shared properties after the earlier calls succeeded with the same
    // arguments, so the block size alone explains the 0.
    m_OtherProps.BlockSize = 2;
    EXPECT_EQ(m_Logic->CreateBattalion(kOtherType, {500, 500}, 0.0f, 1, 8, false), 0u);
}

TEST_F(CGameLogicCommandsTest, ABuffIsGivenForAKnownBuffTypeOnly) {
    EGL::CBuffTable& buffs = EGL::GetBuffTable();
    // The buff table is global and outlives the logic. It is emptied before the test, so that type
    // 2 is the one known buff, and again at the end, so that later tests do not find it.
    buffs.Reset();
    EGL::CBuffProperties festive;
    festive.BuffCategory = 1;
    festive.DurationInSeconds = 3.0f;
    festive.CityReputationModifier = 0.2f;
    buffs.SetBuffProperties(2, festive);
    for (int32_t value : {0, -1, 3, 0x7FFFFFFF}) Post(EGL::CNetEventInteger(0x21064, 1, value));
    Post(EGL::CNetEventInteger(0x21064, 5, 2));  // no such player
    EXPECT_TRUE(m_Players->GetPlayerStatus(1)->GetBuffs().empty());
    Post(EGL::CNetEventInteger(0x21064, 1, 2));
    ASSERT_EQ(m_Players->GetPlayerStatus(1)->GetBuffs().size(), 1u);
    // A duration in seconds is stored as turns: 3 seconds become 30, ten turns to the second.
    EXPECT_EQ(m_Players->GetPlayerStatus(1)->GetBuffs()[0].TurnsLeft, 30u);
    buffs.Reset();
}

class CPlacementTest : public CGameLogicCommandsTest {
protected:
    void BeforeCreate() override {
        // Every entity of the other type is a cathedral of its player.
        m_OtherProps.EntityCategories.push_back(1);
        // The category is kept twice, as a list entry and as a bit in the mask, and both have to
        // agree. Tests that want no cathedral clear the two together.
        m_OtherProps.CategoryMask |= uint64_t{1} << 1;
        m_OtherProps.Cost.Amounts = {{kStone, 2}};
    }
    void SetUp() override {
        CGameLogicCommandsTest::SetUp();
        m_Neighbours.TypeInfos[kOtherType] = EGL::SBuildingTypeInfo{};
        m_Neighbours.BuildingTypes = {kOtherType};
    }
    int32_t Place(int32_t player, bool ignoreCosts = false, bool ignorePlacement = false) {
        // Starts at a value that is no result code, so a path that forgets to set the result shows
        // up as -1 and not as a success.
        int32_t result = -1;
        // Position (250, 250) lies on territory square (2, 2), which the price test gives to its
        // new territory. The hexadecimal flags appear in the log in decimal, as 4294967263.
        m_Placed = m_Logic->PlaceBuilding(player, 0, m_Type, {250, 250}, 0.0f, result, 0xFFFFFFDFu, ignoreCosts,
                                          ignorePlacement, false);
        return result;
    }
    uint32_t m_Type = kOtherType;
    uint32_t m_Placed = 0;
};

TEST_F(CPlacementTest, EachRefusalHasItsCode) {
    EXPECT_EQ(Place(0), 1);
    EXPECT_EQ(Place(5), 1);
    // Goods are checked before the ground: with an empty stock the answer is 2, and the placement
    // state is looked at once the stock is filled.
    EXPECT_EQ(Place(3), 2);  // nothing to pay with
    PlayerStock(kStone) = 10;
    m_Neighbours.PlacementState = 7;
    EXPECT_EQ(Place(3), 3);
    m_Neighbours.PlacementState = 0;
    m_Type = kLoggedType;  // no building
    EXPECT_EQ(Place(3), 8);
    m_Type = kOtherType;
    m_Neighbours.TypeInfos[kOtherType].MaxWorkers = 2;
    EGL::CPlayerStatus& status = *m_Players->GetPlayerStatus(3);
    // Fills the worker places one by one, because the limit is not known here. The upper bound
    // keeps the loop finite if the limit is never reached, and the assertion that follows then
    // reports it.
    for (int i = 0; i < 10000 && !status.IsWorkerLimitReached(); ++i) status.IncreaseNumberOfWorkers();
    ASSERT_TRUE(status.IsWorkerLimitReached());
    EXPECT_EQ(Place(3), 4);
    m_Neighbours.TypeInfos[kOtherType].MaxWorkers = 0;
    m_Neighbours.TypeInfos[kOtherType].RequiresFertileSoilToBuild = true;
    m_Neighbours.Fertile = false;
    EXPECT_EQ(Place(3), 5);
    EXPECT_EQ(Place(3, false, true), 0);  // placement ignored: no soil test
    // One building was paid in the whole test, 10 - 2 = 8. None of the refusals before it took
    // anything.
    EXPECT_EQ(PlayerStock(kStone), 8u);
    m_Neighbours.Fertile = true;
    EXPECT_EQ(Place(3), 6);  // the first one is a cathedral
    // Player 1 is refused without having placed anything: the entities made in SetUp are of the
    // same type and so already count as its cathedrals.
    EXPECT_EQ(Place(1), 6);
    EXPECT_EQ(PlayerStock(kStone), 8u);
}

TEST_F(CPlacementTest, TheTerritoryPriceIsAddedInGoldAndIgnoredCostsPayNothing) {
    // Switched off so that player 3 may place several buildings in a row; otherwise the second one
    // would end with code 6.
    m_OtherProps.EntityCategories.clear();
    m_OtherProps.CategoryMask = 0;
    m_Neighbours.TypeInfos[kOtherType].PlacementAcquiresTerritoryOwnership = true;
    m_Neighbours.Site = {0x7FFF0002, 0};  // a site that reports no building
    EGL::CTerritoryManager& territories = *m_Logic->GetTerritories();
    territories.Reset(8, 8);
    // One territory only: no price.
    PlayerStock(kStone) = 2;
    EXPECT_EQ(Place(3), 0);
    EXPECT_EQ(PlayerStock(kStone), 0u);
    const uint32_t territory = territories.CreateTerritory(0, "Hills", 0);
    // The new territory receives just the square under the building. With a second territory in
    // the world its price now comes on top of the building's own costs.
    territories.SetTerritoryIDAt(territory, 2, 2);
    territories.SetTerritoryPriceCategory(territory, 0);
    const uint32_t price = territories.GetTerritoryPrice(territory);
    ASSERT_GT(price, 0u);
    PlayerStock(kStone) = 2;
    // One gold piece short. The stone is there, yet the answer is the same code 2 as for missing
    // stone, and nothing is taken, since the next try succeeds with the same two stones.
    PlayerStock(kGold) = price - 1;
    EXPECT_EQ(Place(3), 2);
    PlayerStock(kGold) = price;
    EXPECT_EQ(Place(3), 0);
    EXPECT_EQ(PlayerStock(kStone), 0u);
    EXPECT_EQ(PlayerStock(kGold), 0u);
    EXPECT_EQ(Place(3, true), 0);
    EXPECT_EQ(Place(3, true, true), 0);
    // Four sites for five calls: the one that could not pay logged nothing. When both costs and
    // placement are ignored, the flags line is missing as well and the site is ordered as ready.
    EXPECT_EQ(m_Neighbours.Lines,
              (std::vector<std::string>{"placement flags 4294967263", "site for 3", "placement flags 4294967263",
                                        "site for 3", "placement flags 4294967263", "site for 3",
                                        "site for 3 ready"}));
}

// The building command tells the player that it cannot pay; the placed
// building, without a site, is made at once.
TEST_F(CPlacementTest, ThePlacingCommandReportsMissingGoods) {
    m_OtherProps.EntityCategories.clear();
    m_OtherProps.CategoryMask = 0;
    Post(EGL::CNetEventBuildingCreator(0x2100E, 3, kOtherType, {250, 250}, 0.0f, 0));
    // Missing goods are the refusal that the command reports back, by an event without an entity.
    // After the stock is filled, the same command pays and sends no feedback.
    EXPECT_EQ(m_Feedback.Seen, (std::vector<std::string>{"23007"}));
    PlayerStock(kStone) = 2;
    m_Feedback.Seen.clear();
    Post(EGL::CNetEventBuildingCreator(0x2100E, 3, kOtherType, {250, 250}, 0.0f, 0));
    EXPECT_TRUE(m_Feedback.Seen.empty());
    EXPECT_EQ(PlayerStock(kStone), 0u);
}

TEST_F(CPlacementTest, ABuildingUnderConstructionIsNotReplaced) {
    class CReplaceable {
    public:
        void Answer(Tw::CEvent& event) {
            // Of the bool queries just 0x2007B is answered with true. The other one has to stay
            // false, since the building is meant to be replaceable and otherwise free.
            if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) query->Result = event.GetEventId() == 0x2007B;
            if (auto* replace = dynamic_cast<EGL::CEventGetValueInt*>(&event)) replace->Result = 4242;
        }
    } replaceable;
    m_Neighbours.Buildings = {static_cast<uint32_t>(m_Own)};
    for (uint32_t query : {0x2007Bu, 0x2007Du, 0x2007Cu}) {
        Entity(m_Own).AddEventHandler(query, EGL::NewHandler<Tw::CEvent>(&replaceable, &CReplaceable::Answer));
    }
    // The entity allows the replacement, but the neighbour says that it is not complete. Once
    // Complete is set, the owner is the next condition, and the last call meets both.
    EXPECT_EQ(m_Logic->ReplaceBuilding(1, Entity(m_Own)), 0u);
    m_Neighbours.Complete = true;
    EXPECT_EQ(m_Logic->ReplaceBuilding(2, Entity(m_Own)), 0u);  // not the player's
    // The number is the one the entity's handler wrote into the event, so the logic passes on what
    // the building answers and makes up no ID of its own.
    EXPECT_EQ(m_Logic->ReplaceBuilding(1, Entity(m_Own)), 4242u);
}

EGL::CWallPlan WallPlanOf(int32_t player, bool overrides) {
    EGL::CWallPlan plan;
    plan.PlayerId = player;
    plan.Points = {{100, 100}, {600, 100}, {900, 300}};
    // Sets the three overrides together. The tests then look at whether all of them survive or all
    // are gone.
    plan.IgnoreCost = plan.ForceValid = plan.BuildImmediately = overrides;
    return plan;
}

// Only the sender's own plans; a plan from another machine loses its
// overrides; placed sites call the scripts with the plan's last point.
TEST_F(CGameLogicCommandsTest, WallsAreBuiltFromTheSendersOwnPlans) {
    Run("Calls = '' function GameCallback_Wall_Placed_Global(p, x, y) Calls = Calls .. p .. ':' .. x .. ':' .. y end");
    Post(EGL::CNetEventBuildWall(0x21024, 1, WallPlanOf(2, false)));  // another player's plan
    Post(EGL::CNetEventBuildWall(0x21024, 5, WallPlanOf(5, false)));  // no such player
    EGL::CWallPlan oneEnd = WallPlanOf(1, false);
    // A wall needs two ends, and one point gives no segment. The next plan has enough points but
    // one coordinate that is no number. Both must be dropped before the neighbour sees them.
    oneEnd.Points.resize(1);
    Post(EGL::CNetEventBuildWall(0x21024, 1, oneEnd));
    EGL::CWallPlan notANumber = WallPlanOf(1, false);
    notANumber.Points[1].Y = NAN;
    Post(EGL::CNetEventBuildWall(0x21024, 1, notANumber));
    EXPECT_TRUE(m_Neighbours.Lines.empty());

    Post(EGL::CNetEventBuildWall(0x21024, 1, WallPlanOf(1, true)));  // the editor: built at once, free
    EGL::CNetEventBuildWall remote(0x21024, 1, WallPlanOf(1, true));
    // The slot fits the sending player, so the plan is accepted as its own. What the foreign
    // machine loses is the overrides: the wall is checked, paid and placed as sites instead of
    // being built at once.
    remote.SenderSlot = 2;
    m_Players->GetPlayerStatus(1)->SetGameSetupSlot(2);
    Post(remote);
    EXPECT_EQ(m_Neighbours.Lines,
              (std::vector<std::string>{"wall ends 1 free forced now", "recalculate", "build wall 1 free forced now",
                                        "wall ends 1", "recalculate", "wall sites 1"}));
    // One callback for two accepted walls. The one built at once makes none; the placed sites
    // report the last point of the plan, (900, 300).
    EXPECT_EQ(Calls(), "1:900:300");

    // Ends away from turrets, or no site placed: no callback.
    m_Neighbours.Lines.clear();
    m_Neighbours.WallEndsAtTurrets = false;
    Post(EGL::CNetEventBuildWall(0x21024, 1, WallPlanOf(1, false)));
    m_Neighbours.WallEndsAtTurrets = true;
    m_Neighbours.WallSitesPlaced = false;
    Post(EGL::CNetEventBuildWall(0x21024, 1, WallPlanOf(1, false)));
    // The first plan stops at its ends, the second goes through all steps and fails at the sites.
    // Neither adds a callback, so Calls is the same as before.
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"wall ends 1", "wall ends 1", "recalculate", "wall sites 1"}));
    EXPECT_EQ(Calls(), "1:900:300");

    // Gates: the sender's own plan; free only when made on this machine.
    m_Neighbours.Lines.clear();
    EGL::CWallGatePlan gate;
    gate.PlayerId = 1;
    gate.IgnoreGateCost = true;
    Post(EGL::CNetEventBuildWallGate(0x21025, 1, gate));
    EGL::CNetEventBuildWallGate remoteGate(0x21025, 1, gate);
    remoteGate.SenderSlot = 2;
    Post(remoteGate);
    // The plan belongs to player 1 while player 2 sends it, so it is dropped. So is the last one,
    // whose orientation is not finite.
    Post(EGL::CNetEventBuildWallGate(0x21025, 2, gate));
    gate.Orientation = INFINITY;
    Post(EGL::CNetEventBuildWallGate(0x21025, 1, gate));
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"gate site 1 free", "gate site 1"}));
}

// Group orders through the logic's meta-formation manager: repeated orders
// and other players' units are dropped; each own unit that can join leaves
// its formation and goes to its place in the new one.
class CMetaFormationCommandsTest : public CGameLogicCommandsTest {
protected:
    static constexpr uint32_t kUnitType = 3;
    void BeforeCreate() override {
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        ASSERT_EQ(types->RegisterID("PU_Unit", kUnitType), kUnitType);
        // The units have to be real moving entities, because formations and movement flags belong
        // to that class. Moving relies on it too.
        m_UnitProps.Class = EGL::CMovingEntity::kClassId;
        m_UnitProps.ForceNoPlayer = false;
        m_EntitiesProps.SetProps(kUnitType, &m_UnitProps);
    }
    void SetUp() override {
        CGameLogicCommandsTest::SetUp();
        // The map is made before the units, which stand at (1500, 1500) and need ground under them
        // for the places the formation gives out.
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        m_A = Unit(1);
        m_B = Unit(1);
        m_Enemy = Unit(2);
        for (uint32_t unit : {m_A, m_B, m_Enemy}) Probe(unit, {0x30003, 0x30007, 0x30008});
    }
    uint32_t Unit(int32_t player) {
        EGL::CEntityCreator creator;
        creator.EntityType = kUnitType;
        creator.PlayerID = player;
        creator.Position = {1500, 1500};
        return m_Logic->CreateEntity(creator, true);
    }
    // For units made by Unit only. An entity of another class is no moving entity, and the result
    // is dereferenced without a test.
    EGL::CMovingEntity& Moving(uint32_t id) { return *Entity(id).AsMovingEntity(); }

public:
    // A fight behavior's answer: the unit is fighting.
    void Fighting(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) query->Result = true;
    }

protected:
    // Looks the formation up by the number the unit carries at this moment, where 0 means none.
    // The pointer is no longer valid after an order that dissolves the formation, so tests fetch
    // it again.
    EGL::CMilMetaFormation* FormationOf(uint32_t id) {
        return EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(
            static_cast<uint32_t>(Moving(id).MetaFormationID));
    }
    static EGL::CNetEventQueuibleMetaFormationMove Move(uint32_t id, std::initializer_list<uint32_t> members) {
        EGL::CNetEventQueuibleMetaFormationMove command(id, 1, true);
        command.TargetPosition = {1000, 2000};
        for (uint32_t member : members) command.AddMember(static_cast<int32_t>(member));
        return command;
    }
    EGL::CEntityProps m_UnitProps;
    uint32_t m_A = 0;
    uint32_t m_B = 0;
    uint32_t m_Enemy = 0;
};

TEST_F(CMetaFormationCommandsTest, OwnUnitsFormANewFormationAndGoToTheTarget) {
    Post(Move(0x2105D, {}));
    Post(Move(0x2105D, {m_Enemy}));
    EXPECT_TRUE(m_Probe.Seen.empty());
    EXPECT_EQ(Moving(m_Enemy).MetaFormationID, 0);

    // The foreign unit stands between the two own ones. Leaving it out must not end the loop or
    // leave a gap, so both own units are expected and the member count is 2.
    Post(Move(0x2105D, {m_A, m_Enemy, m_B}));
    EGL::CMilMetaFormation* first = FormationOf(m_A);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FormationOf(m_B), first);
    EXPECT_EQ(first->GetMemberCount(), 2u);
    EXPECT_EQ(first->TargetPos, EGL::C2DVector(1000, 2000));
    // Facing east, the first stands at the target, the second to its left
    // (on the nearest square of its sector).
    EGL::C2DVector place;
    ASSERT_TRUE(first->GetMemberPlace(m_A, place));
    EXPECT_EQ(place, EGL::C2DVector(1000, 2000));
    ASSERT_TRUE(first->GetMemberPlace(m_B, place));
    EXPECT_NEAR(place.X, 1000.0f, 1.0f);
    // The wide tolerance allows for the square the place is snapped to; the exact distance between
    // neighbours is not what the test is about.
    EXPECT_NEAR(place.Y, 2450.0f, 50.0f);
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"30007 move 1 to 1000", "30007 move 1 to 1000"}));

    // A new order: both leave the first formation, which goes; the
    // attack-move uses 0x30008.  A unit that is fighting cannot join and is
    // given nothing.
    m_Probe.Seen.clear();
    // The number is read before the new order, since the unit carries another one afterwards and
    // the old formation could no longer be asked for.
    const uint32_t firstId = static_cast<uint32_t>(Moving(m_A).MetaFormationID);
    // The cast gives the pointer the type of the fixture that declares Fighting. NewHandler is
    // thus called with an object and a method of the same class, although the test itself is a
    // class derived from the fixture.
    auto* self = static_cast<CMetaFormationCommandsTest*>(this);
    Entity(m_B).AddEventHandler(0x20100, EGL::NewHandler<Tw::CEvent>(self, &CMetaFormationCommandsTest::Fighting));
    auto attackMove = Move(0x2105E, {m_A, m_B});
    attackMove.TargetPosition = {3000, 2000};
    Post(attackMove);
    EXPECT_FALSE(EGL::CMilMetaFormationManager::Get()->HasMetaFormation(firstId));
    // The fighting unit left its old formation and joined no new one, so it carries 0. The new
    // formation has the other unit as its single member.
    EXPECT_EQ(Moving(m_B).MetaFormationID, 0);
    ASSERT_NE(FormationOf(m_A), nullptr);
    EXPECT_EQ(FormationOf(m_A)->GetMemberCount(), 1u);
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"30008 move 1 to 3000"}));
}

TEST_F(CMetaFormationCommandsTest, ARepeatedOrderIsDropped) {
    Post(Move(0x2105D, {m_A, m_B}));
    const int32_t formation = Moving(m_A).MetaFormationID;
    ASSERT_NE(formation, 0);
    // Ready: no member carries a movement flag.
    Moving(m_A).MovingEntityFlags = 0;
    // A unit under way would make the next order count as new. The flags are therefore cleared by
    // hand, as no time passes in the test for the units to arrive.
    Moving(m_B).MovingEntityFlags = 0;
    m_Probe.Seen.clear();
    auto near = Move(0x2105D, {m_B, m_A});
    // The target is 90 off on each axis, about 127 in a straight line, and still counts as the
    // same place. A target 101 off along X alone is a new one further down, so the axes are
    // compared one by one. The order of the members plays no part either.
    near.TargetPosition = {1090, 1910};
    Post(near);
    EXPECT_TRUE(m_Probe.Seen.empty());
    EXPECT_EQ(Moving(m_A).MetaFormationID, formation);
    // The orientation counts when used: below 2 degrees is the same.
    auto turned = Move(0x2105D, {m_A});
    turned.UseOrientation = true;
    // 0.03 radians are about 1.7 degrees and 0.04 about 2.3, one on each side of the limit. The
    // order names one of the two members and is dropped all the same, so a part of the formation
    // counts as a repetition.
    turned.Orientation = 0.03f;
    Post(turned);
    EXPECT_TRUE(m_Probe.Seen.empty());
    turned.Orientation = 0.04f;
    Post(turned);
    // One unit was named, so one order goes out, and the unit now belongs to a formation of its
    // own.
    EXPECT_EQ(m_Probe.Seen.size(), 1u);
    EXPECT_NE(Moving(m_A).MetaFormationID, formation);

    // Any difference makes it a new order: a member more, a far target, a
    // member under way.
    struct SChange {
        std::vector<uint32_t> Members;
        EGL::C2DVector Target;
        uint32_t Flags;
    };
    const SChange changes[] = {{{m_A, m_B, m_Enemy}, {1000, 2000}, 0}, {{m_A, m_B}, {1101, 2000}, 0},
                               {{m_A, m_B}, {1000, 2000}, 1}};
    for (const SChange& change : changes) {
        // Each round starts from a formation of both units at the usual target, ready and with no
        // events recorded. A single change is then made, so the result can be put down to it.
        Post(Move(0x2105D, {m_A, m_B}));
        Moving(m_A).MovingEntityFlags = 0;
        Moving(m_B).MovingEntityFlags = change.Flags;
        m_Probe.Seen.clear();
        auto again = Move(0x2105D, {});
        again.TargetPosition = change.Target;
        for (uint32_t member : change.Members) again.AddMember(static_cast<int32_t>(member));
        Post(again);
        // Two orders in each round, also when the foreign unit is named: it makes the order a new
        // one but receives nothing itself.
        EXPECT_EQ(m_Probe.Seen.size(), 2u) << change.Target.X << " " << change.Flags;
    }
}

// An order none of whose units can join leaves no formation behind, so
// that such orders cannot fill the manager.
TEST_F(CMetaFormationCommandsTest, AnOrderNoUnitCanJoinLeavesNoFormation) {
    auto* self = static_cast<CMetaFormationCommandsTest*>(this);
    for (uint32_t unit : {m_A, m_B}) {
        Entity(unit).AddEventHandler(0x20100, EGL::NewHandler<Tw::CEvent>(self, &CMetaFormationCommandsTest::Fighting));
    }
    Post(Move(0x2105D, {m_A, m_B}));
    // The count of the manager is compared, not just the units' numbers, because an empty
    // formation left behind would be seen nowhere else.
    EXPECT_EQ(EGL::CMilMetaFormationManager::Get()->GetNumberOfItems(), 0);
    EXPECT_EQ(Moving(m_A).MetaFormationID, 0);
    EXPECT_TRUE(m_Probe.Seen.empty());
    // A member with a target still attacks it.
    EGL::CNetEventQueuibleMetaFormationAttack command(0x2105F, 1, false);
    // The unit is still fighting and cannot join, but its target is valid. The attack order goes
    // out, and again no formation remains.
    command.AddMember(static_cast<int32_t>(m_A), static_cast<int32_t>(m_Enemy));
    Post(command);
    EXPECT_EQ(EGL::CMilMetaFormationManager::Get()->GetNumberOfItems(), 0);
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"30003 attack " + std::to_string(m_Enemy)}));
}

TEST_F(CMetaFormationCommandsTest, AnAttackSendsMembersWithTargetsToAttack) {
    EGL::CNetEventQueuibleMetaFormationAttack command(0x2105F, 1, false);
    command.TargetPosition = {500, 500};
    command.AddMember(static_cast<int32_t>(m_A), static_cast<int32_t>(m_Enemy));
    // A target of 0 means that the member has none. It goes to its place by an attack-move
    // instead, while the other member is sent against its target.
    command.AddMember(static_cast<int32_t>(m_B), 0);
    Post(command);
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"30003 attack " + std::to_string(m_Enemy),
                                                      "30008 move 0 to 500"}));
    // The attacking member belongs to the new formation as well; having a target does not keep it
    // out.
    EXPECT_NE(FormationOf(m_A), nullptr);
}

// An AI that hears nothing, and its installation for one test.
class CQuietAI : public EGL::IAIInterface {};

struct SAIInstalled {
    // Previous is read in the initializer list, before Set replaces the AI in the body. An
    // instance must be declared after the AI object it installs, so that it is destroyed first and
    // nothing points at a dead AI.
    explicit SAIInstalled(EGL::IAIInterface* ai) : Previous(EGL::GetEntityServices().AI) { Set(ai); }
    ~SAIInstalled() { Set(Previous); }
    static void Set(EGL::IAIInterface* ai) {
        // Copy, change one member, set again: the command queue the fixture has installed stays as
        // it is.
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.AI = ai;
        EGL::SetEntityServices(services);
    }
    EGL::IAIInterface* Previous;
};

// Each new soldier carries a limited attachment behavior allowing 8
// soldiers: a battalion gets the count asked for, up to 8.
TEST_F(CBattalionTest, ABattalionGetsItsSoldiersUpToTheLimitTheSoldierTells) {
    EGL::CLimitedAttachmentBehaviorProps limited;
    limited.Class = EGL::CLimitedAttachmentBehavior::kClassId;
    limited.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", 8, true}};
    m_OtherProps.Behaviors.push_back(&limited);
    // Takes the pointer to the local limited off the shared properties at the end of the scope,
    // also when an ASSERT leaves the test early. It is declared after limited and is therefore
    // destroyed before it.
    struct SRestore {
        EGL::CEntityProps& Props;
        ~SRestore() { Props.Behaviors.pop_back(); }
    } restore{m_OtherProps};
    CQuietAI ai;
    SAIInstalled installed(&ai);
    const std::pair<int32_t, uint32_t> cases[] = {{0, 8}, {3, 3}, {12, 8}, {1, 1}};
    int32_t player = 1;
    for (auto [asked, made] : cases) {
        // The players take turns, 3, 1, 3, 1. Earlier battalions stay in the world, so the count
        // taken before each call is subtracted.
        player = player == 1 ? 3 : 1;
        const uint32_t before = CountOfType(kOtherType, player);
        ASSERT_NE(m_Logic->CreateBattalion(kOtherType, {500, 500}, 0.0f, player, asked, false), 0u);
        // The leader is of another type and not part of this count. The soldiers alone must match:
        // 0 asks for the full 8, 12 is cut to 8, and 1 gives just the first soldier.
        EXPECT_EQ(CountOfType(kOtherType, player) - before, made) << asked;
    }
}

// The soldiers in use leave the entity for a new leader at the centre of
// their box; on a blocked centre the leader goes to the nearest free
// square, and soldiers on blocked spots join it there.
TEST_F(CBattalionTest, SoldiersAreFormedIntoABattalionAtTheirCentre) {
    class CRecordingAI final : public CQuietAI {
    public:
        void OnUnitReplaced(uint32_t entity, uint32_t leader) override { Regrouped.emplace_back(entity, leader); }
        std::vector<std::pair<uint32_t, uint32_t>> Regrouped;
    } ai;
    SAIInstalled installed(&ai);
    const uint32_t first = Make(1);
    const uint32_t second = Make(1);
    Entity(first).SetPosition({100, 100});
    Entity(second).SetPosition({300, 500});
    Probe(m_Own, {0x14003});
    Probe(first, {0x14002});
    // An ID without an entity stands between the two soldiers. It is skipped and has no influence
    // on the box, whose corners (100, 100) and (300, 500) have their centre at (200, 300).
    const uint32_t leader = m_Logic->FormBattalion(Entity(m_Own), {first, 0x7FFF0001, second});
    ASSERT_NE(leader, 0u);
    EXPECT_EQ(Entity(leader).EntityType, m_LeaderType);
    EXPECT_EQ(Entity(leader).Position, EGL::C2DVector(200, 300));
    // Each soldier leaving sends one event to the entity it leaves and one to itself. The second
    // soldier is not probed, so its own event is missing here.
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"14003 entity " + std::to_string(first),
                                                      "14002 entity " + std::to_string(m_Own),
                                                      "14003 entity " + std::to_string(second)}));
    EXPECT_EQ(ai.Regrouped, (std::vector<std::pair<uint32_t, uint32_t>>{{m_Own, leader}}));

    m_Neighbours.Blocked = true;
    const uint32_t moved = m_Logic->FormBattalion(Entity(m_Own), {first});
    ASSERT_NE(moved, 0u);
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"free place within 40"}));
    // Every square is blocked, so both the leader's centre and the soldier's spot are. The soldier
    // has to stand exactly where the leader was put.
    EXPECT_EQ(Entity(first).Position, Entity(moved).Position);
}

TEST_F(CBattalionTest, AThiefIsMadeWhileTheHeadquartersHasRoom) {
    const uint32_t thiefType = m_ThiefType;
    m_Neighbours.HasDoor = true;
    m_Neighbours.SoldierCount = 4;
    m_Neighbours.SoldierLimit = 4;
    // All 4 places are taken, so no thief is made. The neighbour's count does not grow with the
    // thieves made below, which is why two more commands succeed with a limit of 5.
    Post(EGL::CNetEvent(0x2105B, 1));
    Post(EGL::CNetEvent(0x2105B, 2));  // no headquarters
    EXPECT_EQ(CountOfType(thiefType, 1), 0u);
    m_Neighbours.SoldierLimit = 5;
    Post(EGL::CNetEvent(0x2105B, 1));
    EXPECT_EQ(CountOfType(thiefType, 1), 1u);
    m_Neighbours.Blocked = true;
    Post(EGL::CNetEvent(0x2105B, 1));
    EXPECT_EQ(CountOfType(thiefType, 1), 2u);
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"free place within 32"}));
}

// Only with the add-on constants, for an existing player and an entity
// number; the worker's purchase checks the rest.
TEST_F(CBattalionTest, AGeologistIsBoughtOnlyWithTheAddOnConstants) {
    const uint32_t mine = Make(0);
    Post(EGL::CNetEventEntityID(0x2106C, 1, static_cast<int32_t>(mine)));
    EXPECT_TRUE(m_Neighbours.Lines.empty());
    // The presence of these constants is the switch: the same command did nothing a moment ago.
    // They are global, so the test removes them at the end, or later tests would run with the
    // add-on.
    EGL::CreateLogicConstantsEx1();
    Post(EGL::CNetEventEntityID(0x2106C, 1, static_cast<int32_t>(mine)));
    Post(EGL::CNetEventEntityID(0x2106C, 9, static_cast<int32_t>(mine)));  // no such player
    // A negative number is no entity number and is refused before the purchase. The neighbour
    // would otherwise receive it converted to a huge unsigned one.
    Post(EGL::CNetEventEntityID(0x2106C, 1, -4));
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"geologist 1 to " + std::to_string(mine)}));
    EGL::DestroyLogicConstantsEx1();
}

TEST_F(CGameLogicCommandsTest, AWorkerLeavesOnlyWithTheAddOnConstants) {
    Post(EGL::CNetEventEntityID(0x2106D, 1, static_cast<int32_t>(m_Own)));
    EXPECT_TRUE(m_Neighbours.Lines.empty());
    EGL::CreateLogicConstantsEx1();
    Post(EGL::CNetEventEntityID(0x2106D, 1, static_cast<int32_t>(m_Foreign)));
    // The foreign worker in the line before leaves no trace, so the single line expected below
    // comes from this command.
    Post(EGL::CNetEventEntityID(0x2106D, 1, static_cast<int32_t>(m_Own)));
    EGL::DestroyLogicConstantsEx1();
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"stop work @" + std::to_string(m_Own)}));
}

TEST_F(CGameLogicCommandsTest, AUnitBecomesASiegeCartOfItsSourceType) {
    class CSiegeUnit {
    public:
        void Answer(Tw::CEvent& event) {
            if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) {
                // The one handler serves two queries with different answers: Ready for 0x200C2,
                // and false for 0x20100, which the formation tests answer with true for a unit
                // that is fighting.
                query->Result = event.GetEventId() == 0x200C2 ? Ready : false;
            }
        }
        bool Ready = false;
    } unit;
    const uint32_t soldier = Make(1);
    const uint32_t leader = Make(1);
    const uint32_t tower = Make(1);
    Entity(leader).AttachEntity(EGL::ATTACHMENT_LEADER_SOLDIER, soldier, 0, 0);
    Probe(leader, {0x3000D, 0x3000E});
    Probe(tower, {0x20102});
    for (uint32_t event : {0x200C2u, 0x20100u}) {
        Entity(soldier).AddEventHandler(event, EGL::NewHandler<Tw::CEvent>(&unit, &CSiegeUnit::Answer));
    }
    Post(EGL::CNetEventEntityIDAndEntityType(0x21049, 1, static_cast<int32_t>(soldier), kLoggedType));  // not ready
    unit.Ready = true;
    Post(EGL::CNetEventEntityIDAndEntityType(0x21049, 1, static_cast<int32_t>(soldier), kLoggedType));  // no source
    // From here on the neighbour knows the pair, and the unit is ready. The command that follows
    // is held back by its sender alone.
    m_Neighbours.SiegeSources.insert({kLoggedType, kOtherType});
    Post(EGL::CNetEventEntityIDAndEntityType(0x21049, 2, static_cast<int32_t>(soldier), kLoggedType));
    ASSERT_NE(EGL::GetEntityManager()->LookupEntityByID(soldier), nullptr);
    EXPECT_TRUE(m_Probe.Seen.empty());

    m_Neighbours.SiegeTower = tower;
    Post(EGL::CNetEventEntityIDAndEntityType(0x21049, 1, static_cast<int32_t>(soldier), kLoggedType));
    EXPECT_EQ(EGL::GetEntityManager()->LookupEntityByID(soldier), nullptr);
    ASSERT_EQ(m_Probe.Seen.size(), 2u);
    EXPECT_EQ(m_Probe.Seen[0], "20102");
    // The ID of the new cart is not known to the test, so only the 15 characters before it are
    // compared. The leader is told about its new member after the tower has received its event.
    EXPECT_EQ(m_Probe.Seen[1].substr(0, 15), "3000d order on ");
}

// A worker on a blocked square does not turn to fight; a killed thief's
// gold goes to the attacker's headquarters.
TEST_F(CGameLogicCommandsTest, HurtWorkersAndThieves) {
    class CThief {
    public:
        void Answer(Tw::CEvent& event) {
            if (auto* query = dynamic_cast<EGL::CEventGetValueBool*>(&event)) query->Result = true;
        }
    } thief;
    // Set on the shared properties, so it holds for each entity of this type, including the thief
    // made later.
    m_OtherProps.CategoryMask |= uint64_t{1} << 13;  // "Worker"
    const uint32_t worker = Make(2);
    Probe(worker, {0x14005});
    m_Neighbours.Blocked = true;
    m_Logic->HurtEntity(&Entity(m_Own), Attackable(Entity(worker)), 10);
    m_Neighbours.Blocked = false;
    m_Logic->HurtEntity(&Entity(m_Own), Entity(worker), 10);
    EXPECT_EQ(m_Probe.Seen, (std::vector<std::string>{"14005 entity " + std::to_string(m_Own)}));
    // Both hits did their 10 points of damage. The blocked square held back the event that would
    // make the worker turn on its attacker, not the damage.
    EXPECT_EQ(Entity(worker).Health, 80);

    const uint32_t thiefId = Make(2);
    Entity(thiefId).AddEventHandler(0x200EE, EGL::NewHandler<Tw::CEvent>(&thief, &CThief::Answer));
    m_Neighbours.ThiefGold = 75;
    m_Logic->HurtEntity(&Entity(m_Own), Attackable(Entity(thiefId)), 10);
    EXPECT_TRUE(m_Neighbours.Lines.empty());
    // A wound pays nothing; the kill hands over all 75 at once. The attacker belongs to player 1,
    // whose headquarters is the storehouse here.
    m_Logic->HurtEntity(&Entity(m_Own), Entity(thiefId), 500);
    EXPECT_EQ(m_Neighbours.Lines, (std::vector<std::string>{"treasury 75 @" + std::to_string(m_Storehouse)}));
}

// --- every command id --------------------------------------------------------

// Every id a command has: 0x21002 to 0x2106D but the eight without one.
std::vector<uint32_t> AllCommandIds() {
    std::vector<uint32_t> ids;
    // The scan starts before the first known id and ends after the last one, so a command added at
    // either end is found too. Ids without a class are passed over. The list comes out in
    // ascending order, which the table relies on.
    for (uint32_t id = 0x21000; id <= 0x21070; ++id) {
        if (EGL::FindCommandClass(id) != nullptr) ids.push_back(id);
    }
    return ids;
}

// What a command did: the events and orders the entity received, the
// feedback, the neighbour's work and the script callbacks, each with the
// entity's ID written as "E" and the target's as "T".
class CEveryCommandTest : public CGameLogicCommandsTest {
protected:
    void SetUp() override {
        CGameLogicCommandsTest::SetUp();
        // Every callback a handler may call records its name.
        Run("Calls = '' setmetatable(_G, {__index = function(t, name) "
            "if type(name) == 'string' and name:find('^GameCallback_') then "
            "return function() Calls = Calls .. name:sub(14) .. ' ' end end end})");
        // Without a door several commands would stop early and look like refused ones. The stone
        // below pays for those that cost something.
        m_Neighbours.HasDoor = true;
        PlayerStock(kStone) = 10;
    }
    // The command of the id's class with the entity in every entity field, the
    // target as target and small values.
    static std::unique_ptr<EGL::CNetEvent> MakeCommand(uint32_t id, int32_t player, uint32_t entity, uint32_t target) {
        Tw::IClassFactory* factory = Tw::GetClassFactory();
        Tw::IObject* object = factory->CreateObject(factory->GetClassIDByName(EGL::FindCommandClass(id)->ClassName));
        // The factory returns a general object. If it is no command, the cast gives null and the
        // object is deleted by hand, as no smart pointer owns it yet.
        std::unique_ptr<EGL::CNetEvent> command(dynamic_cast<EGL::CNetEvent*>(object));
        if (command == nullptr) {
            delete object;
            return nullptr;
        }
        const auto own = static_cast<int32_t>(entity);
        const auto other = static_cast<int32_t>(target);
        // One class serves many ids, so the id is not fixed by the class and has to be set on the
        // object.
        command->SetEventId(id);
        command->PlayerID = player;
        EGL::CNetEvent* c = command.get();
        // The tests that follow are separate ifs and no chain: a command that is an entity command
        // with an integer matches twice and gets both fields. A chain would leave the second one
        // at its default.
        if (auto* e = dynamic_cast<EGL::CNetEventEntityID*>(c)) e->EntityID = own;
        if (auto* e = dynamic_cast<EGL::CNetEventEntityIDAndBool*>(c)) e->BoolValue = true;
        if (auto* e = dynamic_cast<EGL::CNetEventEntityIDAndPos*>(c)) e->X = 300, e->Y = 400;
        if (auto* e = dynamic_cast<EGL::CNetEventEntityIDAndEntityType*>(c)) e->EntityType = kLoggedType;
        if (auto* e = dynamic_cast<EGL::CNetEventEntityIDAndInteger*>(c)) e->Value = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventEntityIDAnd2Integer*>(c)) e->Value1 = e->Value2 = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventOrderDefenseWeapon*>(c)) e->SlotIdx = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventStockParams*>(c)) e->GoodAmount = {kStone, 1};
        if (auto* e = dynamic_cast<EGL::CNetEvent2Entities*>(c)) e->EntityID1 = own, e->EntityID2 = other;
        if (auto* e = dynamic_cast<EGL::CNetEventInteger*>(c)) e->Value = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventFloat*>(c)) e->Value = 1.0f;
        // The first value names the receiver, and player 3 exists. With the usual 1 the sender
        // would be sending to itself.
        if (auto* e = dynamic_cast<EGL::CNetEvent2Values*>(c)) e->Value1 = 3.0f, e->Value2 = 1.0f;
        if (auto* e = dynamic_cast<EGL::CNetEvent4Values*>(c)) e->Value1 = 3.0f, e->Value2 = kStone, e->Value3 = e->Value4 = 1.0f;
        if (auto* e = dynamic_cast<EGL::CNetEventBuildingCreator*>(c)) e->EntityType = kOtherType;
        if (auto* e = dynamic_cast<EGL::CNetEventRoadCreator*>(c)) e->EndPosition = {300, 0};
        if (auto* e = dynamic_cast<EGL::CNetEventBuildWall*>(c)) e->WallPlan.PlayerId = player;
        if (auto* e = dynamic_cast<EGL::CNetEventBuildWallGate*>(c)) e->WallGatePlan.PlayerId = player;
        if (auto* e = dynamic_cast<EGL::CNetEventCreateEntityAtBuilding*>(c)) {
            e->BuildingID = own;
            e->EntityType = kLoggedType;
        }
        if (auto* e = dynamic_cast<EGL::CNetEventGoodTypeAndInteger*>(c)) e->GoodType = kStone, e->Value = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventScriptCommand*>(c)) e->ScriptCommand = "Calls = Calls .. 'script '";
        if (auto* e = dynamic_cast<EGL::CNetEventChatMessage*>(c)) e->MessageType = 1;
        if (auto* e = dynamic_cast<EGL::CNetEventSetPlayerName*>(c)) e->AffectedPlayerID = player;
        if (auto* e = dynamic_cast<EGL::CNetEventSetPlayerColorData*>(c)) e->AffectedPlayerID = player;
        if (auto* e = dynamic_cast<EGL::CNetEventQueuible*>(c)) e->ReceiverID = own;
        if (auto* e = dynamic_cast<EGL::CNetEventQueuiblePosition*>(c)) e->Position = {300, 400};
        if (auto* e = dynamic_cast<EGL::CNetEventQueuibleTargetID*>(c)) e->TargetID = other;
        if (auto* e = dynamic_cast<EGL::CNetEventQueuibleMetaFormationMove*>(c)) e->AddMember(own);
        if (auto* e = dynamic_cast<EGL::CNetEventQueuibleMetaFormationAttack*>(c)) e->AddMember(own, other);
        return command;
    }
    std::string Carry(uint32_t id, int32_t player) {
        // Each command gets a fresh entity, always of player 1; the player argument is the sender.
        // What one command does to its entity cannot influence the next row, but stocks and player
        // status carry over.
        const uint32_t entity = Make(1);
        m_Neighbours.Buildings.insert(entity);
        m_Neighbours.Stocks[entity].Amounts[kStone] = 5;
        Probe(entity, kEntityEvents);
        // Cleared after the entity is made and probed, so that events of its creation do not get
        // into the result.
        m_Probe.Seen.clear();
        m_Feedback.Seen.clear();
        m_Neighbours.Lines.clear();
        Run("Calls = ''");
        std::unique_ptr<EGL::CNetEvent> command = MakeCommand(id, player, entity, m_Foreign);
        if (command == nullptr) return "no command";
        // Taken before the command runs. If the entity is replaced it can no longer be found by
        // its ID, while the object itself still has to be deleted below.
        EGL::CEntity* made = &Entity(entity);
        m_Logic->PostEvent(*command);
        // A replaced entity is only taken out of the world; its owner deletes it.
        if (id == EGL::COMMAND_REPLACE_ENTITY && made->IsRemoved()) made->Delete(false);
        std::string done;
        auto add = [&](const std::vector<std::string>& lines) {
            for (const std::string& line : lines) done += (done.empty() ? "" : "; ") + line;
        };
        add(m_Probe.Seen);
        add(m_Feedback.Seen);
        add(m_Neighbours.Lines);
        const std::string calls = Calls();
        // Each callback leaves its name and a space; the last space is cut off so that the rows
        // can be written without it.
        if (!calls.empty()) done += (done.empty() ? "" : "; ") + calls.substr(0, calls.size() - 1);
        for (auto [name, value] : {std::pair{"E", entity}, std::pair{"T", m_Foreign}}) {
            const std::string number = std::to_string(value);
            // The search goes on from the place just replaced. The new name holds no digits, so it
            // cannot match again and the loop comes to an end.
            for (size_t at = done.find(number); at != std::string::npos; at = done.find(number, at)) {
                done.replace(at, number.size(), name);
            }
        }
        return done;
    }
    static constexpr std::initializer_list<uint32_t> kEntityEvents = {
        0x14008, 0x1500C, 0x15011, 0x15012, 0x15017, 0x15018, 0x1501D, 0x1501E, 0x16013, 0x16014, 0x1900B,
        0x20024, 0x20038, 0x20050, 0x20068, 0x20069, 0x2006A, 0x2007B, 0x20084, 0x200B4, 0x200BD, 0x200CD,
        0x200D2, 0x200D5, 0x200D7, 0x200E1, 0x200E3, 0x200E4, 0x200EF, 0x200F1, 0x30003, 0x30004, 0x30006,
        0x30007, 0x30008, 0x30009, 0x3000A, 0x3000B, 0x3000C, 0x3000D, 0x3000E, 0x3000F, 0x30010, 0x30011};
};

// What each id does for the player's own fresh building-like entity "E"
// with the foreign entity "T" as target (entity events and orders, then
// feedback, then the neighbour's work, then script callbacks).  An empty
// row is a command whose checks refuse these values (no tribute 1, no
// leader, no add-on constants, ...).
struct SCommandRow {
    uint32_t Id;
    const char* Done;
};
// The rows follow the ids upwards, since the test walks both lists with one index. They run on one
// fixture one after the other, so goods spent by an earlier row are missing in a later one, and
// moving a row can change results.
const SCommandRow kEveryCommand[] = {
    {0x21002, "road 1 1 0 300"},
    {0x21003, "remove road 1 1"},
    {0x21004, "start alarm 1 @E"},
    {0x21005, "start alarm 2 @E"},
    {0x21006, "sermon 1"},
    {0x21007, "stopped 1 @E"},
    {0x21008, "20038"},
    {0x21009, ""},
    {0x2100A, "script"},
    {0x2100B, ""},
    {0x2100D, "30007 move 0 to 300; 23004 type 0 @E; 2300e @E"},
    {0x2100E, "placement flags 4294967263"},
    {0x2100F, "knock down @E"},
    {0x21010, "upgrade 1 @E"},
    {0x21011, "30003 attack T; 23004 type 3 @E"},
    {0x21012, ""},
    {0x21013, ""},
    {0x21014, "cancel upgrade @E"},
    {0x21015, "30008 move 0 to 300; 23011 value 1 @E"},
    {0x21016, "3000d order on T"},
    {0x21017, ""},
    {0x2101B, "15011 entity T; 23004 type 0 @E"},
    {0x2101C, "1500c; 23012 value 7 @E"},
    {0x2101D, "15012; 23012 value 8 @E"},
    {0x2101F, "16013"},
    {0x21020, "16014"},
    {0x21021, "offer 1 1 @E; MerchantInteraction"},
    {0x21022, "15017; KnightAbilityUsed"},
    {0x21023, ""},
    {0x21024, "wall ends 1; recalculate; wall sites 1; Wall_Placed_Local Wall_Placed_Global"},
    {0x21025, "gate site 1"},
    {0x21026, "20068"},
    {0x21027, "20069"},
    {0x21028, "threshold 1 0.001 @E"},
    {0x21029, "threshold 2 0.001 @E"},
    {0x2102A, "threshold 3 0.001 @E"},
    {0x2102B, "threshold 4 0.001 @E"},
    {0x2102C, "30009 order on T"},
    {0x2102D, "3000a"},
    {0x2102E, "3000e order on T"},
    {0x2102F, "taxes 1"},
    {0x21030, ""},
    {0x21031, "festival 1 1"},
    {0x21032, "2006a"},
    {0x21034, "ChatMessageReceived"},
    {0x21035, ""},
    {0x21036, "need 1 1 @E"},
    {0x21037, "cancel knock down @E"},
    {0x21038, "2007b"},
    {0x21039, "2007b"},
    {0x2103A, "20084"},
    {0x2103B, "20024; 23010 @E"},
    {0x2103C, ""},
    {0x2103D, ""},
    {0x2103E, "remove 0 7 1 @E"},
    {0x2103F, "huntable 1 1 @E"},
    {0x21040, ""},
    {0x21041, ""},
    {0x21042, ""},
    {0x21044, "200cd"},
    {0x21045, "200d2"},
    {0x21046, "200d5 entity T"},
    {0x21047, ""},
    {0x21048, "200d7"},
    {0x21049, ""},
    {0x2104A, "30004"},
    {0x2104B, "30006"},
    {0x2104C, "3000f order on T"},
    {0x2104D, "item 1 1 1 @E"},
    {0x2104E, "200e1"},
    {0x2104F, "200e4"},
    {0x21050, "200e3"},
    {0x21051, "30011 order on T"},
    {0x21052, "1501d entity T; 23004 type 0 @E"},
    {0x21053, "3000b order on T"},
    {0x21054, "3000c"},
    {0x21055, "30010"},
    {0x21056, "1501e"},
    {0x21057, "deliver 1 3 7 1 1"},
    {0x21058, "gate 0 @E"},
    {0x21059, "200ef entity T"},
    {0x2105A, "200f1"},
    {0x2105B, ""},
    {0x2105C, "play @E"},
    {0x2105D, ""},  // a building-like entity cannot join a formation
    {0x2105E, ""},
    {0x2105F, "30003 attack T"},
    {0x21060, ""},
    {0x21061, "gold 1 3 1"},
    {0x21062, ""},
    {0x21063, "SetTraitorType"},
    {0x21064, ""},
    {0x21065, "SetSoldierPaymentLevel"},
    {0x21066, "GoodsSendDuringQuest"},
    {0x21067, "KnightTitleChanged Feedback_KnightTitleChanged"},
    {0x21068, "free place within 20"},
    {0x21069, ""},
    {0x2106A, "Feedback_EventSetPlayerColorDataProcessed"},
    {0x2106B, "trade slot 1 @E"},
    {0x2106C, ""},
    {0x2106D, ""},
};

TEST_F(CEveryCommandTest, EachCommandDoesWhatItsIdSays) {
    const std::vector<uint32_t> ids = AllCommandIds();
    // Checked first and as an assertion, so the loop cannot read past the table. A new command
    // without a row fails here, before any row is compared.
    ASSERT_EQ(ids.size(), std::size(kEveryCommand));
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], kEveryCommand[i].Id);
        EXPECT_EQ(Carry(ids[i], 1), kEveryCommand[i].Done) << std::hex << ids[i];
    }
}

// Claiming a territory and making an entity at a building are commands of
// this machine (the editor, the local scripts): sent from another machine
// they are dropped, even from the player's own slot.
TEST_F(CEveryCommandTest, ClaimingTerritoriesAndMakingEntitiesAtBuildingsAreLocalOnly) {
    EGL::CTerritoryManager& territories = *m_Logic->GetTerritories();
    const uint32_t territory = territories.CreateTerritory(0, "Hills", 0);
    // Slot 1 is now the slot of player 1 itself. The first case is thus refused although sender
    // and player fit together.
    m_Players->GetPlayerStatus(1)->SetGameSetupSlot(1);
    const uint32_t building = Make(1);
    m_Neighbours.Buildings.insert(building);
    struct SCase {
        int32_t slot;
        bool done;
    };
    // The refused case comes first, while the territory still belongs to nobody. The other way
    // round, the owner set by the local command would hide whether the remote one was dropped.
    for (const SCase& c : {SCase{1, false}, SCase{0, true}}) {
        SCOPED_TRACE(c.slot);
        EGL::CNetEventInteger claim(0x21035, 1, static_cast<int32_t>(territory));
        claim.SenderSlot = c.slot;
        m_Logic->PostEvent(claim);
        EXPECT_EQ(territories.GetTerritoryPlayerID(territory), c.done ? 1 : 0);

        m_Neighbours.Lines.clear();
        std::unique_ptr<EGL::CNetEvent> make = MakeCommand(0x21068, 1, building, m_Foreign);
        ASSERT_NE(make, nullptr);
        make->SenderSlot = c.slot;
        m_Logic->PostEvent(*make);
        EXPECT_EQ(m_Neighbours.Lines, c.done ? std::vector<std::string>{"free place within 20"}
                                            : std::vector<std::string>{});
    }
}

// The same commands from another player touch nothing of player 1's entity,
// except the merchants, the interactive objects and the editor's entity
// creation at any building.
TEST_F(CEveryCommandTest, CommandsOfAnotherPlayerLeaveTheEntityAlone) {
    const std::set<uint32_t> anyOwner = {0x21021, 0x2104D, 0x21056, 0x21068};
    for (uint32_t id : AllCommandIds()) {
        // The entity belongs to player 1 and the sender is player 2, with values that succeed for
        // the owner in the table above.
        const std::string done = Carry(id, 2);
        if (anyOwner.count(id) != 0) {
            EXPECT_NE(done, "") << std::hex << id;
        } else {
            EXPECT_TRUE(m_Probe.Seen.empty()) << std::hex << id;
            // Lines without the entity are allowed, as player 2 may still hold a sermon or build a
            // trail of its own. Feedback or work that names the entity of player 1 is not.
            EXPECT_EQ(done.find("@E"), std::string::npos) << std::hex << id << ": " << done;
        }
    }
}

}  // namespace

}  // namespace GameLogicTest
