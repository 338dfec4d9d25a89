/*
 * Puts together a running entity logic for each test from real managers, region grids and
 * properties, with fakes that answer from small formulas or from public members a test can change.
 * SetUp works in a fixed order: ID managers, then the types registered in them, then properties,
 * entity and effect managers, grids, and last the services that point to all of these. Create and
 * AddEffectType then add entities and effect types. Entities queued for deletion stay alive until
 * DeleteQueued runs, which a test calls as the end of its turn, and TearDown puts back the grids
 * and services found before.
 */
#pragma once
// A small logic for the tests of the entity parts (header only, never
// linked into the library): the entity and effect managers, the region
// grids over a landscape fake of a given size, a few entity types with
// access categories and entity categories, and fakes of the players
// (existence, diplomacy), the territories and the logic's turn, installed
// as the entity services for one test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Testing/EntityListsFake.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "TwLib/IDManager/IDManager.h"

namespace LogicTest {

using namespace EGL;

// The turn stands still unless a test changes Turn. Effect calls are passed to the installed
// effect manager, and without one they do nothing or answer 0.
class CTestTurn : public ILogicForEntities {
public:
    uint32_t GetCurrentTurn() const override { return Turn; }
    uint32_t GetClimateZone() const override { return 0; }
    // Only notes the pointer, so the entity can still be used in this turn. An entity may be
    // queued just once, as each entry is deleted later.
    void QueueEntityForDeletion(CEntity* entity) override { Queued.push_back(entity); }
    void SetCurrentEntity(uint32_t, CEntity*) override {}
    uint32_t CreateEffect(uint32_t type, const C2DVector& position, int32_t player) override {
        CEffectManager* effects = GetEffectManager();
        return effects != nullptr ? effects->CreateEffect(type, position, player) : 0;
    }
    void SetEffectPlacement(uint32_t id, const C2DVector& position, float orientation) override {
        if (CEffectManager* effects = GetEffectManager()) effects->SetEffectPlacement(id, position, orientation);
    }
    void RemoveEffect(uint32_t id) override {
        if (CEffectManager* effects = GetEffectManager()) effects->RemoveEffect(id);
    }
    int32_t GetResourceWaterFlag(const CEntity&) const override { return -1; }

    uint32_t Turn = 0;
    std::vector<CEntity*> Queued;
};

// Flat ground of height 100, nothing blocked.
class CLandscapeFake : public ILandscapeForEntities {
public:
    void BlockEntityTypeArea(uint32_t, const C2DVector&, float) override {}
    void UnblockEntityTypeArea(uint32_t, const C2DVector&, float) override {}
    int32_t GetHeightAtPosition(const C2DVector&) const override { return 100; }
    int32_t GetSectorAtPositionForSize(const C2DVector& p, int32_t size) const override {
        // The sector depends on X and size alone: X 2500 with size 1 gives 2 * 10 + 1 = 21, so a
        // test changes sector by moving 1000 units along X.
        return static_cast<int32_t>(p.X / 1000.0f) * 10 + size;
    }
    int32_t GetPlayerSectorAt(int32_t player, int32_t type, int32_t column, int32_t, int32_t size) const override {
        // Player 2, type 1, column 35 and size 0 give 2000 + 100 + 30 + 0 = 2130. The whole-number
        // division drops the last digit of the column, so ten columns share a sector.
        return player * 1000 + type * 100 + (column / 10) * 10 + size;
    }
    bool HasWaterTypeEntryAt(const C2DVector&) const override { return false; }
    bool IsSquareBlocked(int32_t, int32_t) const override { return false; }
    bool IsPositionBlockedForSize(const C2DVector&, int32_t) const override { return false; }
    float GetWallWalkHeight(uint32_t) const override { return -1.0f; }
    C2DVector SnapPosition(const C2DVector& p, int32_t, float) const override { return p; }
    // West of WallX and east of it are two sides.
    bool IsOnSameSideOfWall(const CEntity& entity, const CEntity& reference) const override {
        // Two entities are on the same side when both or neither lie west of the wall; one
        // standing exactly at WallX counts as east.
        return (entity.GetPosition().X < WallX) == (reference.GetPosition().X < WallX);
    }

    // So far east that the whole map lies on one side, which means no wall until a test sets it.
    float WallX = 1e30f;
};

// Players 1..8 exist unless listed as missing; diplomacy from a table
// (default neutral).
class CPlayersFake : public CEntityListsFake {
public:
    void AddExplorer(int32_t, CEntity&) override {}
    void RemoveExplorer(int32_t, CEntity&) override {}
    bool PlayerExists(int32_t player) const override {
        return player >= 1 && player <= 8 && Missing.count(player) == 0;
    }
    uint32_t GetPrimaryKnightID(int32_t) const override { return 0; }
    int32_t GetDiplomacyState(int32_t player, int32_t towards) const override {
        // A missing player has state 0 with everybody, even when the table holds an entry for the
        // pair.
        if (!PlayerExists(player) || !PlayerExists(towards)) return 0;
        // The pair is ordered: an entry for {1, 2} says nothing about {2, 1}, so a mutual state
        // needs two entries.
        auto found = Diplomacy.find({player, towards});
        return found != Diplomacy.end() ? found->second : 2;
    }

    std::set<int32_t> Missing;
    std::map<std::pair<int32_t, int32_t>, int32_t> Diplomacy;
};

// Territory t covers the squares with column / 10 == t (columns 0..99 give
// territories 0..9); territory t is owned by player t % 9.
class CTerritoryFake : public ITerritoryForEntities {
public:
    void AddToFoWLists(CEntity&) override {}
    void RemoveFromFoWLists(CEntity&) override {}
    void MoveInFoWLists(CEntity&, int32_t, int32_t) override {}
    uint32_t GetTerritoryAtSquare(int32_t column, int32_t) const override {
        // Column 37 lies in territory 3 whatever its row; columns outside 0 to 99 lie in none.
        return column >= 0 && column < 100 ? static_cast<uint32_t>(column / 10) : kNoTerritoryID;
    }
    // Territories 1 to 8 belong to the player of the same number, while 0 and 9 both come out as
    // player 0.
    int32_t GetTerritoryOwner(uint32_t territory) const override { return static_cast<int32_t>(territory % 9); }
};

// Types of the world: access category and entity categories.
enum ETestEntityType : uint32_t {
    // Numbering starts at 1, which leaves 0 for no type. The order is tied to the name and access
    // tables in SetUp.
    TypeSoldier = 1,   // access 1 (soldier), categories 18, 40
    TypeSettler,       // access 3, category 5
    TypeBuilding,      // access 7, category 6
    TypeTree,          // access 13 (batched tree)
    TypeOrnament,      // access 10
    TypeNone,          // access 0
    TypeSpeedTree,     // access 14
    TypeEntityCount
};

class CLogicWorld : public ::testing::Test {
protected:
    // 257 nodes enclose 256 squares of 100 units each, which makes 32 squares to a region.
    static constexpr int32_t kDefaultNodes = 257;  // 25,600 world units, 8 x 8 regions

    void SetUp() override {
        // Entity types, effect types, models, task lists, goods.
        for (uint32_t key : {0x68D5322Du, kEffectTypesIDManagerKey, 0xC861F72Du, 0x044356DDu, 0xD9EDD2FDu}) {
            // A manager that already exists under the key is used as it is and not owned here;
            // only those made here end with the fixture.
            if (Tw::GetIDManagerByKey(key) == nullptr) {
                m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "Test"));
            }
        }
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        // Indexed by ETestEntityType, like the access table below, so a new type needs an entry at
        // the same place in both.
        const char* names[] = {"", "U_Soldier", "U_Settler", "B_Building", "R_Tree", "XD_Ornament", "XS_None",
                               "R_SpeedTree"};
        const uint32_t access[] = {0, 1, 3, 7, 13, 10, 0, 14};
        // One slot for each type number; slot 0 stays null.
        m_Props.resize(TypeEntityCount);
        for (uint32_t type = 1; type < TypeEntityCount; ++type) {
            // A manager found from before may know the name already, and 0 means that it doesn't.
            if (types->GetIDByName(names[type]) == 0) types->RegisterID(names[type], type);
            m_Props[type] = std::make_unique<CEntityProps>();
            m_Props[type]->ForceNoPlayer = false;
            m_Props[type]->AccessCategory = access[type];
            // The list gets a bare pointer; m_Props stays the owner and has to outlive its use.
            m_EntitiesProps.SetProps(type, m_Props[type].get());
        }
        // Categories have to be in place before BuildEntityTypesByCategory runs below, as its
        // lists are built from them.
        SetCategories(TypeSoldier, {18, 40});
        SetCategories(TypeSettler, {5});
        SetCategories(TypeBuilding, {6});
        m_EntitiesProps.Reset(types);

        m_Manager = CreateEntityManager();
        // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs,
        // which is why it checks the manager for null.
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
        m_Effects = CreateEffectManager();
        ASSERT_NE(m_Effects, nullptr);
        m_Effects->SetTurnSource(&m_Turn);
        m_Effects->SetEffectsProps(&m_EffectsProps);
        // The grids installed before are kept so that TearDown can put them back.
        m_PreviousGrids = SetEntityRegionGrids(&m_Grids);
        m_Grids.Rebuild(kDefaultNodes, kDefaultNodes);

        // Filled in last, when each part it points to is ready for use.
        SEntityServices services;
        services.Logic = &m_Turn;
        services.Landscape = &m_Landscape;
        services.Players = &m_Players;
        services.RegionLists = &m_Grids;
        services.Territory = &m_Territory;
        services.EntitiesProps = &m_EntitiesProps;
        m_PreviousServices = SetEntityServices(services);
    }

    void TearDown() override {
        delete m_Effects;
        m_Effects = nullptr;
        // The queue goes before the loop below: that loop deletes every entity still in a slot,
        // and queued pointers to them would then be deleted a second time.
        DeleteQueued();
        // Deleting an entity frees its slot, so the highest used slot falls until it reaches 0 and
        // the loop ends. The manager itself goes only after its entities.
        if (m_Manager != nullptr) {
            while (m_Manager->GetHighestUsedSlot() > 0) delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
            delete m_Manager;
        }
        // Put back after the entities are gone, so their destructors still run with the services
        // of this test.
        SetEntityServices(m_PreviousServices);
        SetEntityRegionGrids(m_PreviousGrids);
        // Effect properties are made with new in AddEffectType and belong to this list. The null
        // in slot 0 is no trouble, as deleting null does nothing.
        for (CEffectProps* props : m_EffectsProps.GetEffects()) delete props;
        m_EffectsProps.GetEffects().clear();
    }

    void SetCategories(uint32_t type, std::vector<uint32_t> categories) {
        // The list and the mask say the same thing in two forms and have to change together.
        m_Props[type]->EntityCategories = categories;
        m_Props[type]->CategoryMask = 0;
        // Categories 18 and 40 set bits 18 and 40. The one has to be 64 bits wide for that, and a
        // category has to be below 64.
        for (uint32_t category : categories) m_Props[type]->CategoryMask |= uint64_t{1} << category;
    }

    // A new entity of a type (and class) at a place, set up as the logic does.
    CEntity* Create(uint32_t type, C2DVector position = C2DVector(500, 500), int32_t player = 1,
                    uint32_t creatorFlags = 0, uint32_t classId = 0) {
        // The class may be unknown, and then the caller gets null.
        CEntity* entity = NewEntityOfClass(classId);
        if (entity == nullptr) return nullptr;
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        creator.Flags = static_cast<int32_t>(creatorFlags);
        // The type reaches the entity with the creator, so the properties that go with it can only
        // be applied afterwards.
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        return entity;
    }

    // An effect type of the class with a duration in seconds; its number.
    uint32_t AddEffectType(uint32_t classId, float seconds) {
        auto& list = m_EffectsProps.GetEffects();
        // Fills slot 0, so the first effect type gets number 1 and 0 stays free to mean none.
        if (list.empty()) list.push_back(nullptr);
        auto* props = new CEffectProps();
        props->Class = classId;
        props->Duration = seconds;
        props->ComputeDuration();
        list.push_back(props);
        // The slot just filled is the type number: after the first call the list holds two
        // entries, which gives 1 and the name FX_Test1.
        const uint32_t type = static_cast<uint32_t>(list.size() - 1);
        Tw::CIDManager* names = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
        const std::string name = "FX_Test" + std::to_string(type);
        // The name may be left from an earlier test when the ID manager outlives the fixture.
        if (names->GetIDByName(name.c_str()) == 0) names->RegisterID(name.c_str(), type);
        return type;
    }

    // The end of the turn.
    void DeleteQueued() {
        // The queue is emptied after the deletions, so the call from TearDown doesn't meet the
        // same entities again.
        for (CEntity* entity : m_Turn.Queued) delete entity;
        m_Turn.Queued.clear();
    }

    // The services point into these members, so they have to stay in place until TearDown has put
    // the former services back.
    CTestTurn m_Turn;
    CLandscapeFake m_Landscape;
    CPlayersFake m_Players;
    CTerritoryFake m_Territory;
    CEntityRegionGrids m_Grids;
    CEntitiesProps m_EntitiesProps;
    CEffectsProps m_EffectsProps;
    std::vector<std::unique_ptr<CEntityProps>> m_Props;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDManagers;
    // Both managers are owned through bare pointers and deleted in TearDown, the effects first.
    CEntityManager* m_Manager = nullptr;
    CEffectManager* m_Effects = nullptr;
    CEntityRegionGrids* m_PreviousGrids = nullptr;
    SEntityServices m_PreviousServices;
};

}  // namespace LogicTest
