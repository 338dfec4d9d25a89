// The GUI interface's fight, resource, upgrade-group and building-type
// queries over a game logic with a new map: real fight behaviours, test
// doubles for what belongs to fight behaviours not built yet (a walking
// unit's acceptance of targets, a siege tower's battalion test), a
// recording walk-distance service and a building-type neighbour.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/GameLogic/tests/QueryAnswers.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Players/BuildingUpgradeManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIOperationNeighbours.h"
#include "EGameLogic/Services/ResourceEntity.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/System/Fpu.h"

namespace GUIOperationsTest {

using EGL::C2DVector;
using GUITest::CQueryAnswers;

// Ids 1 to 4 are left to the base fixture's own properties, which SetUp enters again beside these.
// The three house ids must stay consecutive, because SetUp stores their properties at kHouseType +
// i.
constexpr uint32_t kWoodType = 5;
constexpr uint32_t kUnitType = 6;
constexpr uint32_t kWeaponType = 7;  // category 15
constexpr uint32_t kLeaderType = 8;
constexpr uint32_t kHouseType = 9;  // upgrades to 10, then 11
constexpr uint32_t kHouse2Type = 10;
constexpr uint32_t kHouse3Type = 11;
constexpr uint32_t kGateType = 12;
constexpr uint32_t kWallTurretType = 13;
// Has to equal the GoodType given to m_Wood in SetUp, which is written there as a plain 2.
constexpr uint32_t kWoodGood = 2;

// A fight behaviour that takes the targets it is told to.
// A walking unit's fight behaviour that accepts the targets it is told to.
class CChoosyFight final : public EGL::CBaseFightBehavior, public EGL::IMobileFightBehavior {
public:
    // Accepts by entity id only; position, player and health play no part. An empty set refuses
    // every target, which is how each test starts.
    bool IsAttackableTarget(EGL::CEntity& entity) override { return Accepted.count(entity.GetID()) != 0; }
    std::set<uint32_t> Accepted;
};

// A siege tower's fight behaviour that takes the battalions it is told to.
class CTowerFight final : public EGL::CStationaryFightBehavior, public EGL::ISiegeTowerBattalion {
public:
    // Compares ids and nothing else, so the initial 0 refuses every real leader.
    bool CanTakeBattalion(uint32_t leaderId) override { return Takes == leaderId; }
    uint32_t Takes = 0;
};

// Makes an entity count as one with a respawn resource. The fixed 17 differs from the 0 that the
// interface gives for an entity without this behaviour, so a test can tell the two apart.
class CRespawn final : public EGL::CBehavior, public EGL::IRespawnResource {
public:
    static constexpr uint32_t kClassId = 0x7E57A203u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    int32_t GetRespawnResourceValue() const override { return 17; }
};

// Adds no answers of its own: a query can only notice that the entity has a behaviour with the
// well interface. The resource test relies on this to tell the unit that has it from the wood that
// has not.
class CWellPart final : public EGL::CBehavior, public EGL::IWellBehavior {
public:
    static constexpr uint32_t kClassId = 0x7E57A204u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
};

// Positions within 10 world units of one of the reachable ones are reached.
class CWalks final : public EGL::IWalkDistanceService {
public:
    // Player, block size and the other unnamed arguments do not influence the answer. An empty
    // Reachable list means that nothing can be reached.
    float GetWalkDistance(int32_t, int32_t, const C2DVector& from, const C2DVector& to, float,
                          int32_t) const override {
        Asked.push_back(to);
        for (const C2DVector& reachable : Reachable) {
            // The limit is strict, so a point exactly 10 away is not reached. The result is the
            // straight line from start to destination, not to the listed point: from (1000, 1000)
            // to (2000, 1000) it is 1000.
            if ((reachable - to).GetLength() < 10.0f) return (to - from).GetLength();
        }
        return EGL::CDistanceCompare::kUnreachable;
    }
    std::vector<C2DVector> Reachable;
    // Mutable because the service's method is const but still has to note each destination.
    mutable std::vector<C2DVector> Asked;
};

// Building types with offsets, replacements and work searches that record
// what they were asked.
class CTypeNeighbours final : public EGL::IBuildingTypeNeighbours {
public:
    // Makes one step of the chain only; 0 says that the type has no replacement. Following the
    // chain is left to the caller, so a test can build a loop here.
    uint32_t GetReplacementType(uint32_t type) override {
        const auto found = Replacements.find(type);
        return found != Replacements.end() ? found->second : 0;
    }
    C2DVector GetPositionOffset(uint32_t type) override {
        // The two offsets point along different axes, so the resulting position shows which type's
        // offset was used after replacements.
        return type == kHouse2Type ? C2DVector(0, 300) : C2DVector(100, 0);
    }
    // Only kHouseType gathers and only kHouse2Type farms, so each type leads to one kind of work
    // search. On false, info is left untouched.
    bool GetGathererInfo(uint32_t type, SGathererInfo& info) override {
        if (type != kHouseType) return false;
        info = Gatherer;
        return true;
    }
    bool GetFarmerInfo(uint32_t type, SFarmerInfo& info) override {
        if (type != kHouse2Type) return false;
        info = Farmer;
        return true;
    }
    void CollectHuntablesInRange(std::vector<uint32_t>& out, const C2DVector& centre, float range, int32_t player,
                                 uint32_t category) override {
        // Each search notes its arguments and appends one id of its own (101, 102 or 103) without
        // clearing the list. The final list therefore shows which searches ran and in which order.
        Calls.push_back({"huntables", range, static_cast<uint32_t>(player), category});
        Centre = centre;
        out.push_back(101);
    }
    void CollectResourcesOfGoodInRange(std::vector<uint32_t>& out, const C2DVector&, float range, int32_t player,
                                       uint32_t good) override {
        Calls.push_back({"resources", range, static_cast<uint32_t>(player), good});
        out.push_back(102);
    }
    void CollectFarmTargetsInRange(std::vector<uint32_t>& out, const C2DVector&, float range, int32_t player,
                                   uint32_t pastureType, uint32_t harvestableCategory, uint32_t good) override {
        // Packs three arguments into the single Value field: pasture type 5, category 6 and good 4
        // give 5 * 100 + 6 * 10 + 4 = 564. This stays unambiguous only while the category and the
        // good are single digits.
        Calls.push_back({"farm", range, static_cast<uint32_t>(player), pastureType * 100 + harvestableCategory * 10 + good});
        out.push_back(103);
    }

    // The defaulted comparison covers all four fields, so comparing two lists of calls checks the
    // order and every argument at once. Ranges are compared exactly, which works because the tests
    // use whole numbers that a float holds without rounding.
    struct SCall {
        std::string Search;
        float Range;
        uint32_t Player;
        uint32_t Value;
        bool operator==(const SCall&) const = default;
    };
    std::map<uint32_t, uint32_t> Replacements;
    SGathererInfo Gatherer;
    SFarmerInfo Farmer;
    std::vector<SCall> Calls;
    C2DVector Centre;
};

// Gives every test its own game logic with a fresh map, built over properties that the fixture
// owns. The tests create entities with Make, attach doubles with Add and then put their questions
// to m_GUI. Properties are shared by all entities of a type, so changing m_Unit in a test affects
// every unit in it, including those made earlier.
class CGUIOperationsTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        for (const auto& [type, name] : std::vector<std::pair<uint32_t, const char*>>{
                 {kWoodType, "R_Wood"}, {kUnitType, "U_Unit"}, {kWeaponType, "U_Weapon"}, {kLeaderType, "U_Leader"},
                 {kHouseType, "B_House"}, {kHouse2Type, "B_House2"}, {kHouse3Type, "B_House3"},
                 {kGateType, "XW_Gate"}, {kWallTurretType, "XW_Turret"}}) {
            // The constants are used as type ids everywhere below, so a registration that yields
            // another id must stop the test here. A fatal failure in SetUp keeps the test body
            // from running.
            ASSERT_EQ(types->RegisterID(name, type), type);
        }
        // A resource doodad of wood (good 2).
        m_Wood.Class = EGL::CResourceDoodad::kClassId;
        m_Wood.GoodType = 2;
        m_Wood.Capacity = 5;
        m_Wood.AccessCategory = 8;
        // Both kinds of unit are set up alike; only the category given to m_Weapon afterwards
        // makes it a heavy weapon for the ammunition query.
        for (EGL::CEntityProps* unit : {&m_Unit, &m_Weapon}) {
            unit->AccessCategory = 3;
            unit->ForceNoPlayer = false;
            unit->MaxHealth = 100;
        }
        m_Weapon.EntityCategories = {15};
        // The mask repeats the category list as bits: category 15 is bit 15. Both have to be
        // changed together.
        m_Weapon.CategoryMask = uint64_t{1} << 15;
        m_Leader.Class = EGL::CMilitaryLeader::kClassId;
        m_Leader.AccessCategory = 3;
        m_Leader.ForceNoPlayer = false;
        // Each entry is the type that the house at that place upgrades to: 9 to 10, 10 to 11, and
        // 0 ends the chain at 11. The order has to match the ids, since the index later selects
        // the type.
        for (uint32_t next : {kHouse2Type, kHouse3Type, 0u}) {
            auto& props = m_Houses.emplace_back(std::make_unique<EGL::CBuildingProps>());
            props->Class = EGL::CBuilding::kClassId;
            props->AccessCategory = 7;
            props->ForceNoPlayer = false;
            props->Upgrade.Type = next;
        }
        // The gate and the turret have different property classes, so both are cast to their
        // common base to share one loop.
        for (EGL::CWallBaseProps* wall : {static_cast<EGL::CWallBaseProps*>(&m_Gate),
                                          static_cast<EGL::CWallBaseProps*>(&m_WallTurret)}) {
            wall->AccessCategory = 7;
            wall->ForceNoPlayer = false;
            wall->MaxHealth = 100;
        }
        m_Gate.Class = EGL::CWallGate::kClassId;
        m_WallTurret.Class = EGL::CWallTurret::kClassId;
        m_EntitiesProps.Reset(types);
        m_EntitiesProps.SetProps(kGateType, &m_Gate);
        m_EntitiesProps.SetProps(kWallTurretType, &m_WallTurret);
        // Enters the base fixture's properties for types 1 to 4, so that this table holds them as
        // well as the new types.
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kWoodType, &m_Wood);
        m_EntitiesProps.SetProps(kUnitType, &m_Unit);
        m_EntitiesProps.SetProps(kWeaponType, &m_Weapon);
        m_EntitiesProps.SetProps(kLeaderType, &m_Leader);
        for (uint32_t i = 0; i < 3; ++i) m_EntitiesProps.SetProps(kHouseType + i, m_Houses[i].get());

        Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        // The goods manager is looked up by key and may already know the name, in which case it is
        // not registered a second time.
        if (goods->GetIDByName("G_Wood") == 0) goods->RegisterID("G_Wood", kWoodGood);
        m_Goods.SetGoodTypeIDManager(goods);
        m_Goods.IndexGoods();

        EGL::SGameLogicInit init{};
        // The logic is given addresses of fixture members. They stay valid through TearDown,
        // because members are destroyed only after it has run.
        init.EntitiesProps = &m_EntitiesProps;
        init.GoodsProps = &m_Goods;
        init.SeasonsProps = &m_SeasonsProps;
        init.GlobalScriptState = m_Lua;
        init.LocalScriptState = m_Lua;
        m_Logic = EGL::CreateGameLogic(init);
        ASSERT_NE(m_Logic, nullptr);
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        m_GUI = m_Logic->GetGUIInterface();
        // Keeps the service that was set before, so that TearDown can put it back.
        m_PreviousWalks = EGL::SetWalkDistanceService(&m_Walks);
    }

    void TearDown() override {
        // The services are reached through global pointers, while m_Walks ends with the fixture
        // and the type neighbours are a local of one test. Both pointers are replaced here so that
        // no later test calls into an object that is gone.
        EGL::SetWalkDistanceService(m_PreviousWalks);
        EGL::SetBuildingTypeNeighbours(nullptr);
        EGL::DestroyLogicConstantsEx1();
        Destroy();
        CMapTest::TearDown();
    }

    // Creates an entity, for player 1 unless told otherwise, and returns its id. Health is set to
    // 100 by hand because the leader and house properties are given no MaxHealth here, and several
    // queries refuse an entity whose health is 0.
    uint32_t Make(uint32_t type, const C2DVector& position, int32_t player = 1) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        const uint32_t id = m_Logic->CreateEntity(creator, true);
        if (EGL::CEntity* entity = Entity(id)) entity->Health = 100;
        return id;
    }
    EGL::CEntity* Entity(uint32_t id) { return EGL::GetEntityManager()->LookupEntityByID(id); }
    // Returns the same pointer with its own type, so that a test can go on changing the double's
    // answers once it is attached. The id must belong to an existing entity, as the lookup is not
    // checked.
    template <class B>
    B* Add(uint32_t id, B* behavior) {
        Entity(id)->AddBehavior(behavior);
        return behavior;
    }

    EGL::CResourceDoodadProperties m_Wood;
    EGL::CEntityProps m_Unit;
    EGL::CEntityProps m_Weapon;
    EGL::CSettlerProps m_Leader;
    // Held by pointer so that each property object keeps its address when the vector grows; the
    // properties table stores those addresses.
    std::vector<std::unique_ptr<EGL::CBuildingProps>> m_Houses;
    EGL::CWallGateProps m_Gate;
    EGL::CWallTurretProps m_WallTurret;
    EGL::CGoodsProps m_Goods;
    EGL::IGUIInterface* m_GUI = nullptr;
    CWalks m_Walks;
    const EGL::IWalkDistanceService* m_PreviousWalks = nullptr;
};

// The attacker's fight behaviour decides which targets count; the sector
// test then compares the target's position with the attacker's sector.
TEST_F(CGUIOperationsTest, AttackSectorAndAttackTestFollowTheFightBehaviour) {
    const uint32_t attacker = Make(kUnitType, C2DVector(1000, 1000));
    const uint32_t target = Make(kUnitType, C2DVector(1500, 1000), 2);
    EXPECT_FALSE(m_GUI->HasFightBehavior(attacker));
    // The results used in this test are 0 for no fight behaviour, no target or a refused one, 1
    // for a target outside the attacker's sectors and 2 for one inside.
    EXPECT_EQ(m_GUI->IsTargetInAttackSector(attacker, target, 0), 0);
    auto* fight = Add(attacker, new CChoosyFight());
    // Starts with 64, an answer that permits the attack, so the refusal checked below can come
    // only from the empty Accepted set.
    auto* answers = Add(attacker, new CQueryAnswers({{EGL::CStationaryFightBehavior::kQueryAttackFeasibility, 64}}));
    EXPECT_TRUE(m_GUI->HasFightBehavior(attacker));
    EXPECT_FALSE(m_GUI->HasFightBehavior(target));
    EXPECT_FALSE(m_GUI->HasFightBehavior(0));
    // A fight behaviour that only stands and fights is not one of a walking unit.
    const uint32_t tower = Make(kUnitType, C2DVector(2000, 1000));
    Add(tower, new CTowerFight());
    EXPECT_FALSE(m_GUI->HasFightBehavior(tower));

    EXPECT_EQ(m_GUI->IsTargetInAttackSector(attacker, target, 0), 0);  // refused
    EXPECT_FALSE(m_GUI->CanAttackTarget(attacker, target, 0, true));
    fight->Accepted.insert(target);
    EXPECT_EQ(m_GUI->IsTargetInAttackSector(attacker, target, 0), 2);
    EXPECT_EQ(m_GUI->IsTargetInAttackSector(attacker, 0, 0), 0);
    Entity(target)->Position = C2DVector(-3000, 1000);  // off the map: in no sector of the attacker
    EXPECT_EQ(m_GUI->IsTargetInAttackSector(attacker, target, 0), 1);
    // Back on the map, so that the cases below differ in the feasibility answer alone.
    Entity(target)->Position = C2DVector(1500, 1000);

    // The feasibility answer must be set and carry none of the bits 0x07.
    const struct {
        int32_t flag;
        bool attacks;
    } cases[] = {{0, false}, {1, false}, {2, false}, {65, false}, {68, false}, {64, true}, {8, true}};
    // 0 fails because nothing is set. 65 is 64 + 1 and 68 is 64 + 4, so each carries one of the
    // low three bits and fails despite the 64. 64 and 8 have none of those bits and pass.
    for (const auto& c : cases) {
        answers->Answers[EGL::CStationaryFightBehavior::kQueryAttackFeasibility] = c.flag;
        EXPECT_EQ(m_GUI->CanAttackTarget(attacker, target, 0, true), c.attacks) << c.flag;
    }
    // The last feasibility answer was 8, which permits the attack, so false here shows that the
    // behaviour's acceptance is needed as well.
    fight->Accepted.clear();
    EXPECT_FALSE(m_GUI->CanAttackTarget(attacker, target, 0, true));
    EXPECT_FALSE(m_GUI->CanAttackTarget(target, attacker, 0, true));  // no fight behaviour
}

// The cart walks to the weapon, or for a weapon with a target, to where it
// approaches that target.
TEST_F(CGUIOperationsTest, AmmunitionCartsSupplyWeaponsTheyReach) {
    const uint32_t cart = Make(kUnitType, C2DVector(1000, 1000));
    const uint32_t weapon = Make(kWeaponType, C2DVector(2000, 1000));
    // The cart is an ordinary unit; it counts as a supplier only through this query answer. The
    // weapon's target of 0 means that it has none, so the cart has to reach the weapon itself.
    auto* cartAnswers = Add(cart, new CQueryAnswers({{EGL::GUIQueryEvents::CanSupplyAmmunition, 1}}));
    auto* weaponAnswers = Add(weapon, new CQueryAnswers({{EGL::GUIQueryEvents::WeaponTarget, 0}}));
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 0);  // no fight behaviour
    Add(weapon, new CChoosyFight());

    // 0 means that the pair does not fit at all, 1 that it fits but the cart cannot get there, and
    // 2 that it can.
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 1);  // out of reach
    m_Walks.Reachable = {C2DVector(2000, 1000)};
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 2);

    // A target elsewhere moves the position to reach to its approach point.
    m_Unit.ApproachPos = C2DVector(0, -200);
    const uint32_t target = Make(kUnitType, C2DVector(3000, 3000), 2);
    weaponAnswers->Answers[EGL::GUIQueryEvents::WeaponTarget] = static_cast<int32_t>(target);
    // The weapon's own position is still the reachable one, yet the answer drops to 1. The point
    // to reach is now the target's (3000, 3000) plus the approach offset (0, -200), which is
    // (3000, 2800).
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 1);
    m_Walks.Reachable = {C2DVector(3000, 2800)};
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 2);

    // A weapon aiming at a wall: the cart may reach either end of it.
    const uint32_t gateId = Make(kGateType, C2DVector(4000, 1000), 2);
    auto* gate = dynamic_cast<EGL::CWallGate*>(Entity(gateId));
    ASSERT_NE(gate, nullptr);
    // Turrets are linked by entity id. They stand 400 to either side of the gate and give the wall
    // two separate ends.
    gate->FirstTurret = Make(kWallTurretType, C2DVector(3600, 1000), 2);
    gate->SecondTurret = Make(kWallTurretType, C2DVector(4400, 1000), 2);
    C2DVector first, second;
    // The expected points come from the gate itself, asked with the cart's block size, so the test
    // does not repeat their calculation. The count of 2 makes sure that both were filled in before
    // they are used.
    ASSERT_EQ(gate->GetTurretApproachPositions(first, second, Entity(cart)->GetBlockSize()), 2u);
    weaponAnswers->Answers[EGL::GUIQueryEvents::WeaponTarget] = static_cast<int32_t>(gateId);
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 1);
    // Makes just one end reachable at a time, so neither can stand in for the other.
    for (const C2DVector& end : {first, second}) {
        m_Walks.Reachable = {end};
        EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 2);
    }
    // With the second turret unlinked, its former approach point no longer counts, although it is
    // the one place that can be reached.
    gate->SecondTurret = 0;  // one end only
    m_Walks.Reachable = {second};
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 1);

    // The preconditions.
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(weapon, weapon), 0);
    // From here the valid pair would give 1, so each 0 below is a real refusal. Every condition is
    // broken alone and then restored, which keeps one refusal from hiding another; new checks
    // should do the same.
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, cart), 0);
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(0, weapon), 0);
    Entity(weapon)->PlayerID = 2;
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 0);
    Entity(weapon)->PlayerID = 1;
    cartAnswers->Answers[EGL::GUIQueryEvents::CanSupplyAmmunition] = 0;
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 0);
    cartAnswers->Answers[EGL::GUIQueryEvents::CanSupplyAmmunition] = 1;
    Entity(weapon)->Health = 0;
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, weapon), 0);
    Entity(weapon)->Health = 100;
    const uint32_t plain = Make(kUnitType, C2DVector(2000, 1500));  // not a heavy weapon
    Add(plain, new CChoosyFight());
    EXPECT_EQ(m_GUI->CanSupplyWithAmmunition(cart, plain), 0);
}

// A crewed tower that takes the battalion: 2 when the leader reaches its
// exit, 1 when not.
TEST_F(CGUIOperationsTest, ALeaderBoardsACrewedSiegeTowerThatTakesIt) {
    const uint32_t tower = Make(kUnitType, C2DVector(1400, 1000));
    const uint32_t leader = Make(kLeaderType, C2DVector(1000, 1000));
    const uint32_t crew = Make(kLeaderType, C2DVector(1600, 1000));
    // The tower needs two doubles: this one answers that it is a siege tower, the fight behaviour
    // decides which battalion it takes.
    Add(tower, new CQueryAnswers({{EGL::GUIQueryEvents::IsSiegeTower, 1}}));
    static EGL::CStationaryFightBehaviorProps props;  // outlives the entity, whose removal still asks it
    auto* fight = Add(tower, new CTowerFight());
    fight->InitFromProperties(&props);
    fight->Takes = leader;
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, tower), 0);  // nobody crews it
    Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, tower, 0, 0);
    // The answer is 2 although m_Walks lists no reachable point, so this query does not depend on
    // Reachable as the ammunition query does.
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, tower), 2);
    // Moves the tower's exit to x = 1400 - 5000 = -3600, off the map, where the leader cannot go.
    m_Unit.ApproachPos = C2DVector(-5000, 0);
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, tower), 1);
    // The offset belongs to all units of this type, so it is cleared before the checks that
    // follow.
    m_Unit.ApproachPos = C2DVector();

    fight->Takes = 0;
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, tower), 0);
    fight->Takes = leader;
    Entity(leader)->Health = 0;
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, tower), 0);
    Entity(leader)->Health = 100;
    // A leader attached to a war machine boards none.
    const uint32_t busy = Make(kLeaderType, C2DVector(1000, 1200));
    Entity(Make(kUnitType, C2DVector(800, 1200)))
        ->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, busy, 0, 0);
    // The tower now accepts the busy leader, so the refusal has to come from the attachment.
    fight->Takes = busy;
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(busy, tower), 0);
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, leader), 0);  // no tower
    EXPECT_EQ(m_GUI->CanLeaderUseSiegeTower(leader, 0), 0);
}

TEST_F(CGUIOperationsTest, ResourceWellAndRespawnQueries) {
    const uint32_t wood = Make(kWoodType, C2DVector(1000, 1000), 0);
    const uint32_t unit = Make(kUnitType, C2DVector(1500, 1000));
    const uint32_t wood2 = Make(kWoodType, C2DVector(2000, 1000), 0);
    // The list starts with a null entry that the expected result lacks: the call replaces the
    // contents instead of appending. The unit created between the two resources must not turn up
    // either.
    std::vector<EGL::CEntity*> providers = {nullptr};
    m_GUI->GetResourceProviders(providers);
    EXPECT_EQ(providers, (std::vector<EGL::CEntity*>{Entity(wood), Entity(wood2)}));

    EXPECT_FALSE(m_GUI->HasRespawnResource(wood));
    EXPECT_EQ(m_GUI->GetRespawnResourceValue(wood), 0);
    Add(wood, new CRespawn());
    EXPECT_TRUE(m_GUI->HasRespawnResource(wood));
    EXPECT_EQ(m_GUI->GetRespawnResourceValue(wood), 17);
    EXPECT_EQ(m_GUI->GetRespawnResourceValue(0), 0);

    // Without the add-on's constants nothing applies.
    Add(unit, new CWellPart());
    // For both refill queries 2 means not applicable, 0 an entity of the right kind but another
    // type, and 1 the type named in the constants. These two lines must run before the constants
    // are created.
    EXPECT_EQ(m_GUI->IsGeologistRefillable(wood), 2);
    EXPECT_EQ(m_GUI->IsRefillableWell(unit), 2);
    EGL::CLogicConstantsEx1* constants = EGL::CreateLogicConstantsEx1();
    EXPECT_EQ(m_GUI->IsGeologistRefillable(wood), 0);
    EXPECT_EQ(m_GUI->IsRefillableWell(unit), 0);
    // The constants are pointed at the fixture's own types. The next queries see the change at
    // once, with no further call needed.
    constants->StoneMineEntityType = kWoodType;
    constants->CisternEntityType = kUnitType;
    EXPECT_EQ(m_GUI->IsGeologistRefillable(wood), 1);
    EXPECT_EQ(m_GUI->IsRefillableWell(unit), 1);
    EXPECT_EQ(m_GUI->IsGeologistRefillable(unit), 2);  // no resource
    EXPECT_EQ(m_GUI->IsRefillableWell(wood), 2);       // no well
    EXPECT_EQ(m_GUI->IsGeologistRefillable(0), 2);
    EXPECT_EQ(m_GUI->IsRefillableWell(0), 2);
}

// The upgrade group of a category: every type of its chain.
TEST_F(CGUIOperationsTest, FindsThePlayersEntityOfAnUpgradeCategoryAtAPosition) {
    EGL::CBuildingUpgradeManager* upgrades = m_GUI->GetPlayerStatus(1)->GetBuildingUpgradeManager();
    ASSERT_NE(upgrades, nullptr);
    // The category names only the first type of the chain, kHouseType. The house below is of type
    // 11, so it is found only if the group follows the upgrades from 9 through 10 to 11.
    upgrades->SetCategory(7, EGL::CUpgradeManager::SCategoryInfo{1, kHouseType});
    // Stands on the same spot as the house and was created first, so the search has to go by type
    // and cannot settle for the first entity there.
    const uint32_t other = Make(kUnitType, C2DVector(1000, 1000));
    const uint32_t house = Make(kHouse3Type, C2DVector(1000, 1000));
    const uint32_t foreign = Make(kHouse2Type, C2DVector(2000, 2000), 2);
    ASSERT_NE(house, 0u);
    ASSERT_NE(foreign, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(1000, 1000, 7, 1), house);
    // The position has to match exactly; one unit off finds nothing.
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(1000, 1001, 7, 1), 0u);
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(2000, 2000, 7, 1), 0u);  // another player's
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(1000, 1000, 8, 1), 0u);  // unknown category
    // Player numbers 9 and 0 are answered with 0 as well, although a house stands there.
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(1000, 1000, 7, 9), 0u);
    EXPECT_EQ(m_GUI->FindPlayerEntityAtPosition(1000, 1000, 7, 0), 0u);
}

TEST_F(CGUIOperationsTest, BuildingTypePositionAndWorkTargets) {
    const C2DVector at(1000, 2000);
    // Starting at -1 shows that the query really writes (0, 0) for a type that is no building.
    float x = -1, y = -1;
    m_GUI->GetBuildingTypePosition(kUnitType, at, 0.0f, x, y);
    EXPECT_EQ(C2DVector(x, y), C2DVector(0, 0));
    m_GUI->GetBuildingTypePosition(kHouseType, at, 0.0f, x, y);  // no neighbour: no offset
    EXPECT_EQ(C2DVector(x, y), at);

    CTypeNeighbours neighbours;
    EGL::SetBuildingTypeNeighbours(&neighbours);
    // The offset is turned with the building: (100, 0) by a quarter turn becomes (0, 100), giving
    // (1000, 2100). The comparison allows a small error because the rotation is calculated in
    // floating point.
    m_GUI->GetBuildingTypePosition(kHouseType, at, static_cast<float>(M_PI / 2), x, y);
    EXPECT_NEAR(x, 1000, 1e-3);
    EXPECT_NEAR(y, 2100, 1e-3);
    neighbours.Replacements = {{kHouseType, kHouse2Type}};
    // The offset is that of the replacement, (0, 300), not the (100, 0) of the type asked about.
    m_GUI->GetBuildingTypePosition(kHouseType, at, 0.0f, x, y);
    EXPECT_EQ(C2DVector(x, y), C2DVector(1000, 2300));
    // A chain of replacements that comes back ends after 16 steps (back at
    // the first type) instead of looping.
    neighbours.Replacements = {{kHouseType, kHouse2Type}, {kHouse2Type, kHouseType}};
    // An even number of steps ends at kHouseType with its offset (100, 0). An odd limit would end
    // at kHouse2Type and give (1000, 2300), so this result depends on the exact number of steps.
    m_GUI->GetBuildingTypePosition(kHouseType, at, 0.0f, x, y);
    EXPECT_EQ(C2DVector(x, y), C2DVector(1100, 2000));

    // Work targets: a gatherer of huntables, else of its good; a farmer.
    std::vector<uint32_t> found = {1};
    neighbours.Gatherer = {3, kWoodGood, 1500.0f};
    // Both a huntables category and a good are set, and only the huntables search runs. The good
    // is used once the category is 0.
    EGL::CollectBuildingWorkTargets(kHouseType, 2, at, found);
    neighbours.Gatherer.HuntablesCategory = 0;
    EGL::CollectBuildingWorkTargets(kHouseType, 2, at, found);
    neighbours.Gatherer.ProducedGood = 0;
    EGL::CollectBuildingWorkTargets(kHouseType, 2, at, found);  // nothing to gather
    neighbours.Farmer = {4, 5, 6, 900.0f};
    EGL::CollectBuildingWorkTargets(kHouse2Type, 1, at, found);
    EGL::CollectBuildingWorkTargets(kUnitType, 1, at, found);  // no building
    // The 1 that was there before stays in front, so results are appended. The two calls with
    // nothing to search add neither an id nor an entry in Calls.
    EXPECT_EQ(found, (std::vector<uint32_t>{1, 101, 102, 103}));
    const std::vector<CTypeNeighbours::SCall> calls = {
        {"huntables", 1500.0f, 2, 3}, {"resources", 1500.0f, 2, kWoodGood}, {"farm", 900.0f, 1, 564}};
    EXPECT_EQ(neighbours.Calls, calls);
    EXPECT_EQ(neighbours.Centre, at);  // a free position stays
}

// Scripts may leave the unit in double precision: each query sets single
// precision first, also when it has nothing to answer.
TEST_F(CGUIOperationsTest, EachQuerySetsSinglePrecision) {
    float x = 0, y = 0;
    std::vector<EGL::CEntity*> providers;
    const std::vector<std::function<void()>> calls = {
        [&] { m_GUI->GetResourceProviders(providers); },
        [&] { m_GUI->GetBuildingTypePosition(kHouseType, C2DVector(), 0.0f, x, y); },
        [&] { m_GUI->HasFightBehavior(1); },
        [&] { m_GUI->IsTargetInAttackSector(1, 2, 0); },
        [&] { m_GUI->CanAttackTarget(1, 2, 0, false); },
        [&] { m_GUI->FindPlayerEntityAtPosition(0, 0, 1, 1); },
        [&] { m_GUI->CanSupplyWithAmmunition(1, 2); },
        [&] { m_GUI->CanLeaderUseSiegeTower(1, 2); },
        [&] { m_GUI->GetRespawnResourceValue(1); },
        [&] { m_GUI->HasRespawnResource(1); },
        [&] { m_GUI->IsGeologistRefillable(1); },
        [&] { m_GUI->IsRefillableWell(1); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        // Set again before every query; otherwise the single precision left by one call would hide
        // that the next does not set it. The index in the message tells which entry of the list
        // failed, counting from 0.
        Tw::SetFpuDoublePrecision();
        calls[i]();
        EXPECT_TRUE(Tw::IsFpuSinglePrecision()) << i;
    }
    // Leaves double precision behind, whatever the last query has set.
    Tw::SetFpuDoublePrecision();
}

}  // namespace GUIOperationsTest
