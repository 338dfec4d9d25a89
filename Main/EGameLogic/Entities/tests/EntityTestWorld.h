/*
 * Gives entity tests a world without the real game around it. The fakes answer the entity's
 * questions with fixed or simple values and record what it tells them, as counters, sets of
 * identifiers or lists in call order. CEntityWorld owns one of each, installs them as services
 * before a test and removes them after it. A test creates entities through the fixture, acts on
 * them and then reads the public fields of the fakes. Deletion has two steps: an entity is queued
 * first and freed when DeleteQueued runs.
 */
#pragma once
// Small fakes of the entity's neighbours and a mini type set, installed as
// the entity services for one test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/GlobalScriptState.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Testing/EntityListsFake.h"
#include "EGameLogic/Entities/Services/RegionListsForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/TaskCategoryProps.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace EntityTest {

using namespace EGL;

// Turn is the clock and moves only when a test sets it, so set it before the action that reads it.
class CFakeLogic : public ILogicForEntities {
public:
    uint32_t GetCurrentTurn() const override { return static_cast<uint32_t>(Turn); }
    uint32_t GetClimateZone() const override { return 0; }
    // The queue takes over the entity and does not look for duplicates: an entity queued twice
    // would be deleted twice.
    void QueueEntityForDeletion(CEntity* entity) override { Queued.push_back(entity); }
    void SetCurrentEntity(uint32_t id, CEntity*) override { CurrentEntity = id; }
    // Identifiers count up from 1, so the first effect of a test is 1 and 0 stands for none made
    // yet in LastEffect.
    uint32_t CreateEffect(uint32_t, const C2DVector&, int32_t) override { return ++LastEffect; }
    void SetEffectPlacement(uint32_t, const C2DVector&, float) override {}
    void RemoveEffect(uint32_t id) override { RemovedEffects.push_back(id); }
    int32_t GetResourceWaterFlag(const CEntity&) const override { return -1; }
    // The floats are cut to whole numbers in the record: a call f with 1, 2, 3, 4.9 and 0.5 is
    // kept as "f(1,2,3,4,0)".
    void QueueScriptCallWithFloats(const char* name, int32_t a, int32_t b, int32_t c, float f1, float f2) override {
        ScriptCalls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + "," +
                              std::to_string(c) + "," + std::to_string(static_cast<int>(f1)) + "," +
                              std::to_string(static_cast<int>(f2)) + ")");
    }
    // The end of the turn.
    void DeleteQueued() {
        // The list is emptied only after the loop, so a destructor run from here must not queue
        // another entity; growing the vector would break the iteration.
        for (CEntity* entity : Queued) delete entity;
        Queued.clear();
    }

    int32_t Turn = 0;
    uint32_t CurrentEntity = 0;
    uint32_t LastEffect = 0;
    std::vector<CEntity*> Queued;
    std::vector<uint32_t> RemovedEffects;
    std::vector<std::string> ScriptCalls;  // the deferred calls with floats
};

class CFakeLandscape : public ILandscapeForEntities {
public:
    // Blocked is a net count without regard to type or place: one block and its unblock bring it
    // back to 0, and a missing unblock leaves it above.
    void BlockEntityTypeArea(uint32_t, const C2DVector&, float) override { ++Blocked; }
    void UnblockEntityTypeArea(uint32_t, const C2DVector&, float) override { --Blocked; }
    int32_t GetHeightAtPosition(const C2DVector&) const override { return 250; }
    // The sector depends on the size alone, not on the position: size 2 gives 12 everywhere, so
    // moving never changes it.
    int32_t GetSectorAtPositionForSize(const C2DVector&, int32_t size) const override { return 10 + size; }
    int32_t GetPlayerSectorAt(int32_t, int32_t, int32_t, int32_t, int32_t) const override { return 1; }
    bool HasWaterTypeEntryAt(const C2DVector&) const override { return false; }
    bool IsSquareBlocked(int32_t, int32_t) const override { return false; }
    bool IsPositionBlockedForSize(const C2DVector&, int32_t) const override { return false; }
    float GetWallWalkHeight(uint32_t) const override { return -1.0f; }
    C2DVector SnapPosition(const C2DVector& p, int32_t, float) const override { return p; }

    int32_t Blocked = 0;
};

class CFakePlayers : public LogicTest::CEntityListsFake {
public:
    // The player number is ignored, and since this is a set, adding an entity twice leaves one
    // entry that a single removal clears.
    void AddExplorer(int32_t, CEntity& e) override { Explorers.insert(e.GetID()); }
    void RemoveExplorer(int32_t, CEntity& e) override { Explorers.erase(e.GetID()); }
    // Players 1 to 8 exist; 0, the number of an entity without a player, does not.
    bool PlayerExists(int32_t player) const override { return player >= 1 && player <= 8; }
    uint32_t GetPrimaryKnightID(int32_t player) const override { return 1000u + static_cast<uint32_t>(player); }

    std::set<uint32_t> Explorers;
};

// The map is 10,000 world units square.
class CFakeRegionLists : public IRegionListsForEntities {
public:
    void Insert(CEntity& e) override { Members.insert(e.GetID()); }
    void Remove(CEntity& e) override { Members.erase(e.GetID()); }
    // The answer rests on the position the entity holds now, not on the argument, so a new
    // position has to be stored before the call. 0 is inside and 10000 outside on both axes; NaN
    // fails every comparison and counts as outside.
    bool Move(CEntity& e, const C2DVector&) override {
        const C2DVector p = e.GetPosition();
        return p.X >= 0 && p.Y >= 0 && p.X < 10000 && p.Y < 10000;
    }

    std::set<uint32_t> Members;
};

// Tracks membership only; a move between sectors leaves no trace here.
class CFakeTerritory : public ITerritoryForEntities {
public:
    void AddToFoWLists(CEntity& e) override { Members.insert(e.GetID()); }
    void RemoveFromFoWLists(CEntity& e) override { Members.erase(e.GetID()); }
    void MoveInFoWLists(CEntity&, int32_t, int32_t) override {}

    std::set<uint32_t> Members;
};

// Writes each call as one line of text, so a test can compare kinds, order and numbers at once.
// Damage of 10 to entity 65537 reads "hurt 65537 10".
class CRecordingAI : public IAIInterface {
public:
    void OnEntityCreated(uint32_t id) override { Calls.push_back("created " + std::to_string(id)); }
    void OnEntityRemoved(uint32_t id) override { Calls.push_back("removed " + std::to_string(id)); }
    void OnEntityHealed(uint32_t id, int32_t n) override {
        Calls.push_back("healed " + std::to_string(id) + " " + std::to_string(n));
    }
    void OnEntityHurt(uint32_t id, int32_t n) override {
        Calls.push_back("hurt " + std::to_string(id) + " " + std::to_string(n));
    }
    void OnEntityDestroyed(uint32_t id) override { Calls.push_back("killed " + std::to_string(id)); }

    std::vector<std::string> Calls;
};

// A flat copy of the fields the tests look at, taken during the post, so that nothing points into
// the event afterwards.
struct SPostedEvent {
    uint32_t EventId;
    uint32_t ClassId;
    // Wider than an identifier, so that -1 cannot be mistaken for one.
    int64_t EntityID;  // -1 for events without one
    uint32_t SoundID;
    uint32_t EmitterID;
    bool Start;
};

class CRecordingReceiver : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        SPostedEvent record{event.GetEventId(), event.GetClassIdentifier(), -1, 0, 0, false};
        // The three casts are independent: an event that matches none keeps -1, 0, 0 and false, so
        // a test can tell that it carried no entity.
        if (auto* one = dynamic_cast<CEvent1Entity*>(&event)) record.EntityID = one->EntityID;
        if (auto* net = dynamic_cast<CNetEventEntityID*>(&event)) record.EntityID = net->EntityID;
        if (auto* sound = dynamic_cast<CEventSound3d*>(&event)) {
            record.SoundID = sound->SoundID;
            record.EmitterID = sound->EmitterID;
            record.Start = sound->Start;
        }
        Events.push_back(record);
    }
    std::vector<SPostedEvent> Events;
};

// Keeps the script texts in order without running them; the second argument is dropped.
class CRecordingScript : public IGlobalScriptState {
public:
    void DoString(const char* text, const char*) override { Texts.push_back(text); }
    std::vector<std::string> Texts;
};

// The task-list manager over lists the tests build: Add names a list
// "TL_<id>" with its number in the task-list ID manager and puts it in.
class CTestTaskLists {
public:
    // The manager reads through the file system manager: one made here (the
    // process-wide one while there is none) goes with it, so that no test
    // leaves a file system manager to the tests after it.
    void Create() {
        // Clears an earlier pair first, in Destroy's order, so a second call does not replace the
        // file system under a living manager.
        Destroy();
        m_Files = std::make_unique<Tw::CFileSystemMgr>();
        m_Manager = std::make_unique<CTaskListMgr>();
    }
    void Destroy() {
        // The reverse of Create: the manager reads through the file system, so it must go first.
        m_Manager.reset();
        m_Files.reset();
    }
    CTaskListMgr* Get() const { return m_Manager.get(); }
    // Needs Create first, as m_Manager is used unchecked. Add(5, 1) makes the list "TL_5" with
    // number 5 in category 1, which has priority 3 in this world.
    CTaskList& Add(uint32_t id, uint32_t category) {
        const std::string name = "TL_" + std::to_string(id);
        if (Tw::CIDManager* names = Tw::GetIDManagerByKey(0x044356DDu)) {
            if (names->GetIDByName(name.c_str()) == 0) names->RegisterID(name.c_str(), id);
        }
        auto* list = new CTaskList(id);
        list->SetCategory(category);
        m_Manager->ReplaceTaskList(name.c_str(), list);
        return *list;
    }

private:
    // Declared before the manager, so that it is also destroyed after it when Destroy was not
    // called.
    std::unique_ptr<Tw::CFileSystemMgr> m_Files;
    std::unique_ptr<CTaskListMgr> m_Manager;
};

// Type numbers of the mini type set.
enum ETestType : uint32_t {
    // These numbers index m_Props and the name table in SetUp, so a new type needs a name there at
    // the same place.
    TypePlain = 1,
    TypeDoNotExecute,
    TypeNeedsPlayer,
    TypeNeedsAndForceNoPlayer,
    TypeSoundLoop,
    // One past the last type, which sizes m_Props with the unused entry 0 included.
    TypeCount
};

class CEntityWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new entity of a type, initialised from a creator as the logic does.
    // classId 0: the entity base.
    CEntity* Create(uint32_t type, C2DVector position = C2DVector(500, 500), int32_t player = 1,
                    uint32_t creatorFlags = 0, int32_t health = -1, uint32_t classId = 0);
    // Takes type numbers from 1 up to below TypeCount; entry 0 is null and the range is not
    // checked. Change values before Create, which reads them while it sets the entity up.
    CEntityProps& Props(uint32_t type) { return *m_Props[type]; }
    static Tw::CIDManager* IDManager(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

    CFakeLogic m_Logic;
    CFakeLandscape m_Landscape;
    CFakePlayers m_Players;
    CFakeRegionLists m_Regions;
    CFakeTerritory m_Territory;
    CRecordingAI m_AI;
    // Sound, triggers and commands are three recorders of one class, so a test can also see to
    // which receiver an event went.
    CRecordingReceiver m_Sound;
    CRecordingReceiver m_Triggers;
    CRecordingReceiver m_Commands;
    CRecordingScript m_Script;
    CTestTaskLists m_TaskLists;
    CEntitiesProps m_EntitiesProps;
    CTaskCategoriesProps m_TaskCategories;
    std::vector<std::unique_ptr<CTaskCategoryProps>> m_Categories;
    std::vector<std::unique_ptr<CEntityProps>> m_Props;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_IDManagers;
    // A plain pointer that TearDown deletes by hand, because the entities have to go before it.
    CEntityManager* m_Manager = nullptr;
    SEntityServices m_Previous;
};

}  // namespace EntityTest
