/*
 * Builds a small game world per test and swaps the engine's services for recorders and canned
 * answers. CSettlerWorld::SetUp registers names, reads entity types from XML text, then puts its
 * turn, landscape, task lists, grid and logic properties into the global service and pointer
 * tables. Tests make entities through its helpers, set answers on m_Calls and m_Sectors, and read
 * back what the logic asked for. The fake behaviors record or answer on the entity they are
 * attached to. TearDown restores the logic pointers and frees the entities while the members they
 * refer to still exist.
 */
#pragma once
// The mini world of the settler, battalion and thief tests (header only):
// the logic test world with settler, leader, soldier and thief types read
// from their XML form, a house, a landscape whose player sectors end at
// column 200 (east of it a unit stands in no sector), an occupation grid,
// task lists, the script callbacks recorded, and small fake behaviors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerMovement.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/Thief.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Testing/LogicPropertyOverride.h"
#include "EGameLogic/Testing/AttachmentTypeNames.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace SettlerTest {

using namespace EGL;

// Script callbacks as text: "name(a,b)" now, "queued name(a,b)" deferred.
class CRecordingTurn : public LogicTest::CTestTurn {
public:
    // Builds the text from count: a is written regardless, b from a count of 2 and c from 3. A
    // deferred call to "Foo" with count 2, a 1 and b 7 is stored as "queued Foo(1,7)".
    void CallScriptCallback(const char* name, int32_t count, int32_t a, int32_t b, int32_t c, bool deferred) override {
        // A script that removes the entity it is told about.
        if (DeleteOn == name) {
            // Takes b as the entity id, so DeleteOn suits callbacks whose second argument is an
            // entity. The deletion comes before the call is recorded, and the caller gets control
            // back with the entity already deleted. An id that finds no entity is skipped.
            if (CEntity* entity = GetEntityManager()->LookupEntityByID(static_cast<uint32_t>(b))) entity->Delete(false);
        }
        std::string text = std::string(deferred ? "queued " : "") + name + "(" + std::to_string(a);
        if (count > 1) text += "," + std::to_string(b);
        if (count > 2) text += "," + std::to_string(c);
        Callbacks.push_back(text + ")");
    }
    // Writes the four arguments in full and does not look at DeleteOn, so no entity is deleted
    // from here.
    void CallScriptCallback4(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, bool deferred) override {
        Callbacks.push_back(std::string(deferred ? "queued " : "") + name + "(" + std::to_string(a) + "," +
                            std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ")");
    }
    // Moves no soldier. It notes the requested ids, one list per call, and returns the answer the
    // test has put in SplitAnswer.
    uint32_t SplitOffSoldiers(CEntity&, const std::vector<uint32_t>& soldiers) override {
        SplitRequests.push_back(soldiers);
        return SplitAnswer;
    }
    int32_t GetPrecipitation() const override { return Precipitation; }
    // Keeps the name and drops the numbers, whichever script function is queued this way.
    void QueueScriptCallWithFloats(const char* name, int32_t, int32_t, int32_t, float, float) override {
        Drowned.push_back(name);
    }
    // Compares the whole text, arguments and "queued " prefix included, so an immediate call and a
    // deferred one with equal arguments are counted apart.
    int32_t Count(const std::string& call) const {
        int32_t n = 0;
        for (const std::string& c : Callbacks) n += c == call ? 1 : 0;
        return n;
    }
    std::vector<std::string> Callbacks;
    // Holds the bare callback name, without arguments or the "queued " prefix, because it is
    // compared before the text is built.
    std::string DeleteOn;
    int32_t Precipitation = 0;
    std::vector<std::string> Drowned;
    std::vector<std::vector<uint32_t>> SplitRequests;
    uint32_t SplitAnswer = 0;
};

// Player sectors end at column 200; blocked squares by list; the nearest
// free position is an answer set by the test.
class CSectorLandscape : public LogicTest::CLandscapeFake {
public:
    // Counted in columns of 100 units, so the border lies at X 20000. Column 199 still has a
    // sector and column 200 has none, which is reported as 0.
    static constexpr int32_t kSectorEnd = 200;
    // One sector west of column 200; the player sectors follow it.
    int32_t GetPlayerSectorAt(int32_t player, int32_t type, int32_t column, int32_t, int32_t size) const override {
        // Packs its inputs into one number: player 1, type 2 and size 0 give 1201. Different
        // players or types thus get different sectors, while the row plays no part.
        return column >= kSectorEnd ? 0 : player * 1000 + type * 100 + 1 + size;
    }
    int32_t GetPlayerSectorOfSector(int32_t player, int32_t type, int32_t sector, int32_t) const override {
        // Must agree with GetPlayerSectorAt. The plain sector for a size is 1 + size, so sector 1
        // of player 1 and type 2 gives 1201 here too, and no sector stays 0.
        return sector == 0 ? 0 : player * 1000 + type * 100 + sector;
    }
    int32_t GetSectorAtPositionForSize(const C2DVector& p, int32_t size) const override {
        return p.X >= kSectorEnd * 100.0f ? 0 : 1 + size;
    }
    bool IsSquareBlocked(int32_t column, int32_t row) const override {
        for (const auto& square : Blocked) {
            if (square.first == column && square.second == row) return true;
        }
        return false;
    }
    bool FindNearestFreePosition(const C2DVector& target, int32_t, int32_t, int32_t, float, C2DVector& found) const override {
        // Noted before the answer is chosen, so failed searches are listed too. On failure found
        // is left as the caller passed it.
        FreeAsked.push_back(target);
        if (!HasFree) return false;
        found = Free;
        return true;
    }
    // Shares HasFree and Free with the search above but keeps its own list of targets, so a test
    // can tell which of the two was asked.
    bool FindNearestUnblockedPosition(const C2DVector& target, float, C2DVector& found) const override {
        UnblockedAsked.push_back(target);
        if (!HasFree) return false;
        found = Free;
        return true;
    }
    // 256 columns of 100 units, the same size SetUp gives the occupation grid.
    float GetMapWidth() const override { return 25600.0f; }

    std::vector<std::pair<int32_t, int32_t>> Blocked;
    bool HasFree = false;
    C2DVector Free;
    // Mutable because the searches that fill these lists are const overrides.
    mutable std::vector<C2DVector> FreeAsked;
    mutable std::vector<C2DVector> UnblockedAsked;
};

// Sets an integer member of the logic properties by its member-table name.
inline bool SetLogicPropertyInt(CLogicProperties& properties, const char* name, int32_t value) {
    return LogicTest::SetLogicProperty<int32_t>(properties, name, value);
}

// Records the ids of the events an entity receives.
class CEventRecorder : public IEventHandler {
public:
    // Keeps a reference, so the list has to outlive the recorder. EventsOf passes an entry of a
    // std::map, which does not move when other entries are added.
    explicit CEventRecorder(std::vector<uint32_t>& events) : m_Events(events) {}
    void Handle(Tw::CEvent& event) override { m_Events.push_back(event.GetEventId()); }

private:
    std::vector<uint32_t>& m_Events;
};

// The thief behavior's answer to 0x200F7: the players that detected it.
class CThiefBehaviorFake : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0002u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        // The entity id is stored first and the handler is added afterwards; keep this order,
        // since GetEntity() is called on this behavior.
        GetEntity()->AddEventHandler(CThief::kQueryDetectedBy, NewHandler<Tw::CEvent>(this, &CThiefBehaviorFake::Answer));
    }
    void Answer(Tw::CEvent& event) {
        if (auto* query = dynamic_cast<CEventPlayerGetBool*>(&event)) {
            // Can turn the result to true but never back to false, so an earlier handler's yes
            // survives. With DetectedBy holding 2 and 3, a query for player 3 becomes true and one
            // for player 4 keeps its value.
            for (int32_t player : DetectedBy) query->Result = query->Result || player == query->PlayerID;
        }
    }
    std::vector<int32_t> DetectedBy;
};

// A movement behavior as a fleeing settler sees it.
class CFleeMovementFake : public CBehavior, public ISettlerMovement {
public:
    static constexpr uint32_t kClassId = 0x51AB0003u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // Differs from the WorkerFlightDistance of 1500 set in SetUp, so a test can see which of the
    // two distances was used.
    float GetFleeDistance() const override { return 800.0f; }
    // The target is noted and the entity stays where it is; a test that needs it elsewhere has to
    // move it.
    void CommandMoveToPosition(const C2DVector& target) override { Targets.push_back(target); }
    void Run(int32_t budget) override { Budgets.push_back(budget); }
    std::vector<C2DVector> Targets;
    std::vector<int32_t> Budgets;
};

// A behavior whose turn records whether the leader's soldiers are in the
// occupation grid at that moment.
class CGridWatchFake : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x51AB0004u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // Names the very next turn, so this behavior asks for no longer rest and can look at the grid
    // turn after turn.
    int32_t GetIdleUntil(int32_t turn) const override { return turn + 1; }
    // Appends one flag per soldier found, in slot order, and skips slots whose entity is gone or
    // is no moving entity. Turns are not separated: three soldiers watched for two turns leave six
    // flags.
    void ExecuteTurn(int32_t) override {
        auto* leader = dynamic_cast<CMilitaryLeader*>(GetEntity());
        if (leader == nullptr) return;
        for (const SSoldierSlot& slot : leader->GetSlots()) {
            auto* soldier = dynamic_cast<CMovingEntity*>(GetEntityIfValid(static_cast<uint32_t>(slot.EntityID)));
            if (soldier != nullptr) SeenInGrid.push_back(soldier->IsInOccupationGrid());
        }
    }
    std::vector<bool> SeenInGrid;
};

// The values serve both as entity type ids and as indexes into m_Props. They run from 30 to 38,
// and the last name, 39, is an end mark for which SetUp adds no type.
enum ESettlerType : uint32_t {
    TypeWorker = 30,  // idle task list 201, Familiar U_Soldier, DoesntAlert U_Settler
    TypeLazy,         // no idle task list, own healing values
    TypeLeader,
    TypeSword,        // exploration 1000
    TypeBow,          // exploration 2000
    TypeThief,
    TypeHouse,        // leaving waits for the booked departure turn
    TypeOpenHouse,    // CanLeaveImmediately
    TypeCastle,       // category Headquarters
    TypeLastSettlerType
};

class CSettlerWorld : public LogicTest::CLogicWorld {
protected:
    // The order matters: names have to be known before the XML that uses them is read, and
    // categories set before the index over them is built.
    void SetUp() override {
        LogicTest::CLogicWorld::SetUp();
        EGL::Testing::RegisterTypeFileIDManagers(m_MoreIDManagers, "SettlerTest");
        // Soldiers name the leader link in their limited attachments.
        EGL::Testing::RegisterAttachmentTypeNames(m_MoreIDManagers,
                                                  {{"ATTACHMENT_LEADER_SOLDIER", ATTACHMENT_LEADER_SOLDIER}});
        // The managers are found by a global key and may hold the name already, so it is
        // registered only when the lookup gives 0.
        Tw::CIDManager* armor = Tw::GetIDManagerByKey(kArmorClassIDManagerKey);
        if (armor->GetIDByName("ArmorClassNone") == 0) armor->RegisterID("ArmorClassNone", 1);
        Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
        // Both model names appear in the XML of the thief type below and must be registered before
        // it is read.
        if (models->GetIDByName("U_Thief") == 0) models->RegisterID("U_Thief", 71);
        if (models->GetIDByName("U_Thief_Hidden") == 0) models->RegisterID("U_Thief_Hidden", 72);
        m_TaskLists.Create();
        // The worker type names this list as TL_201 for its idle task.
        m_TaskLists.Add(201, 0);
        m_TaskLists.Add(202, 0);

        AddType<CSettlerProps>(TypeWorker, "U_Worker",
                               "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>"
                               "<Exploration>12</Exploration><IdleTaskList>TL_201</IdleTaskList>"
                               "<HealingSeconds>-1</HealingSeconds><HealingPoints>-1</HealingPoints>"
                               "<Familiar><With>U_Soldier</With></Familiar>"
                               "<DoesntAlert><EntityType>U_Settler</EntityType></DoesntAlert>");
        AddType<CSettlerProps>(TypeLazy, "U_Lazy",
                               "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>"
                               "<HealingSeconds>3</HealingSeconds><HealingPoints>7</HealingPoints>");
        AddType<CSettlerProps>(TypeLeader, "U_Leader",
                               "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>200</MaxHealth>"
                               "<PlayerSectorType>PlayerSectorTypeMilitary</PlayerSectorType>");
        AddType<CSettlerProps>(TypeSword, "U_Sword",
                               "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>100</MaxHealth>"
                               "<Exploration>1000</Exploration><MilMetaFormationMemberType>MilMetaFormationMemberTypeMelee"
                               "</MilMetaFormationMemberType>"
                               );
        AddType<CSettlerProps>(TypeBow, "U_Bow",
                               "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>100</MaxHealth>"
                               "<Exploration>2000</Exploration>");
        AddType<CThiefProps>(TypeThief, "U_TestThief",
                             "<AccessCategory>AccessCategorySoldier</AccessCategory><MaxHealth>150</MaxHealth>"
                             "<HiddenModel>U_Thief_Hidden</HiddenModel><DetectedModel>U_Thief</DetectedModel>"
                             "<PlayerSectorType>PlayerSectorTypeThief</PlayerSectorType>");
        // A list of sibling elements without an outer one, so the open house can append its own
        // flag. The blocked area spans 400 by 400 units around the centre; the door at Y -150 lies
        // inside it and the leave position at Y -400 outside.
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas>"
            "<DoorPos><X>0</X><Y>-150</Y></DoorPos><LeavePos><X>0</X><Y>-400</Y></LeavePos>";
        AddType<CBuildingProps>(TypeHouse, "B_TestHouse", house);
        AddType<CBuildingProps>(TypeOpenHouse, "B_TestOpenHouse", house + "<CanLeaveImmediately>true</CanLeaveImmediately>");
        AddType<CCastleProps>(TypeCastle, "B_TestCastle",
                                house);
        // Leader and sword share category 18, while 17 and 19 tell them apart. The bow type gets
        // no category here.
        SetCategories(TypeLeader, {17, 18});
        SetCategories(TypeSword, {18, 19});
        SetCategories(TypeCastle, {6});
        // Works from the categories as they stand now, so a test that changes them later has to
        // build the index again.
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);

        m_Grid.SetSize(256);
        // Takes a copy, replaces four entries and writes it back, so the services set by the base
        // world stay in place.
        SEntityServices services = GetEntityServices();
        services.Logic = &m_Calls;
        services.Landscape = &m_Sectors;
        services.TaskLists = m_TaskLists.Get();
        services.OccupationGrid = &m_Grid;
        SetEntityServices(services);
        // Saved before the assertion below, which leaves SetUp on failure. TearDown runs even then
        // and needs a valid copy to restore.
        m_SavedPointers = GetLogicPointers();
        ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "WorkerFlightDistance", 1500.0f));
        GetMutableLogicPointers().LogicProperties = &m_Rules;
    }

    void TearDown() override {
        GetMutableLogicPointers() = m_SavedPointers;
        // Entities waiting in the turn's deletion queue are freed here, since no further turn will
        // do it. The list is then cleared so that it keeps no dangling pointers.
        for (CEntity* entity : m_Calls.Queued) delete entity;
        m_Calls.Queued.clear();
        // The loop relies on an entity giving up its slot when it is destroyed, which lowers the
        // highest used slot. The null check covers a SetUp that stopped before the manager
        // existed.
        if (m_Manager != nullptr) {
            while (m_Manager->GetHighestUsedSlot() > 0) delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
        }
        LogicTest::CLogicWorld::TearDown();
        m_TaskLists.Destroy();
    }

    // Stores the props under their type number, growing the table when needed: type 30 needs 31
    // entries. The table owns them by pointer, so the returned reference survives later growth,
    // but adding the same type again frees the earlier props.
    template <class TProps>
    TProps& AddType(uint32_t type, const std::string& name, const std::string& xml) {
        auto props = EGL::Testing::ReadTypePropsFromXml<TProps>(type, name, xml);
        TProps& result = *props;
        if (m_Props.size() <= type) m_Props.resize(type + 1);
        m_Props[type] = std::move(props);
        m_EntitiesProps.SetProps(type, m_Props[type].get());
        return result;
    }

    template <class T>
    T* Make(uint32_t type, C2DVector position = C2DVector(5000, 5000), int32_t player = 1) {
        // Gives null when the created entity is not a T, so the type number and the class asked
        // for have to fit together.
        return dynamic_cast<T*>(Create(type, position, player, 0, T::kClassId));
    }
    CSettler* Worker(C2DVector position = C2DVector(5000, 5000), int32_t player = 1) {
        return Make<CSettler>(TypeWorker, position, player);
    }
    CBuilding* House(uint32_t type = TypeHouse, C2DVector position = C2DVector(8000, 8000)) {
        return Make<CBuilding>(type, position);
    }
    // A battalion of the given soldiers; the first soldier answers the slot
    // count, and each soldier's limited attachments link it to the leader.
    CMilitaryLeader* Battalion(int32_t slots, int32_t soldiers, C2DVector position = C2DVector(6000, 6000)) {
        auto* leader = Make<CMilitaryLeader>(TypeLeader, position);
        // Places the soldiers in a row 100 units apart: from X 6000 they stand at 6100, 6200 and
        // so on. Fewer soldiers than slots gives a battalion with room left.
        for (int32_t i = 0; i < soldiers; ++i) AddSoldierTo(*leader, slots, position + C2DVector(100.0f * (i + 1), 0));
        return leader;
    }
    // The limited attachments go onto the soldier before the leader hears of it, because the
    // leader takes its slot count from them while handling the event.
    CMilitarySoldier* AddSoldierTo(CMilitaryLeader& leader, int32_t slots, C2DVector position,
                                   uint32_t type = TypeSword) {
        auto* soldier = Make<CMilitarySoldier>(type, position);
        // The soldier's limited attachments tell the leader its slot count.
        auto& props = *m_LimitedProps.emplace_back(std::make_unique<CLimitedAttachmentBehaviorProps>());
        // The attachment is given by name, which works because SetUp registered it. The props stay
        // in m_LimitedProps, as the behavior is handed a bare pointer to them.
        props.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", slots, true}};
        auto* limited = new CLimitedAttachmentBehavior();
        limited->InitFromProperties(&props);
        soldier->AddBehavior(limited);
        CEventAddSoldier add(CMilitaryLeader::kEventAddSoldier, static_cast<int32_t>(soldier->GetID()), 0);
        // Handled directly rather than queued, so the leader has dealt with the soldier before
        // this method returns.
        leader.HandleEvent(add);
        return soldier;
    }
    // Calls for the same entity add to one shared list, in the order the events arrive. The list
    // is keyed by entity id and can still be read after the entity is gone.
    std::vector<uint32_t>& EventsOf(CEntity* entity, std::initializer_list<uint32_t> ids) {
        std::vector<uint32_t>& events = m_Events[entity->GetID()];
        for (uint32_t id : ids) entity->AddEventHandler(id, new CEventRecorder(events));
        return events;
    }
    // An entity of a class the factory does not make, set up as the logic
    // sets up entities.
    template <class T>
    T* MakeDirect(uint32_t type, C2DVector position, int32_t player = 1) {
        // Skips the factory and calls the two set-up steps itself, creator first and then
        // properties. The type must have been added before, and T needs a default constructor.
        auto* entity = new T();
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = player;
        entity->InitFromCreator(creator);
        entity->InitEntityFromProperties();
        return entity;
    }
    // Takes an id instead of a pointer, so it can be asked after the entity has been freed. Note
    // the id beforehand.
    bool Alive(uint32_t id) const { return m_Manager->LookupEntityByID(id) != nullptr; }

    // The stored form of an entity and a copy read back from it.
    static std::string Write(CEntity& entity) { return EGL::Testing::WriteSerialized(entity); }
    // Fills an entity that already exists, so the caller first makes one of the matching class.
    static void Read(CEntity& entity, const std::string& text) { EGL::Testing::ReadSerialized(entity, text); }

    CRecordingTurn m_Calls;
    CSectorLandscape m_Sectors;
    COccupationGrid m_Grid;
    EntityTest::CTestTaskLists m_TaskLists;
    std::map<uint32_t, std::vector<uint32_t>> m_Events;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
    // Owned here so that the props outlive the soldiers' behaviors: TearDown deletes the entities
    // before the members are destroyed.
    std::vector<std::unique_ptr<CLimitedAttachmentBehaviorProps>> m_LimitedProps;
    // The test's own rules, reached through the global logic pointers between SetUp and TearDown.
    // Changing a value here affects the running test without touching the saved set.
    CLogicProperties m_Rules;
    SLogicPointers m_SavedPointers;
};

}  // namespace SettlerTest
