#pragma once
// EGL::CEntity: the base of every game object placed on the map.  It holds
// identity (identifier, type, player, models), placement, health, flags, a
// script name and command line, its behaviors, its task and event machinery
// and its attachments, and shows itself to the display through
// EGL::IEntityDisplay.
//
// An entity takes a slot in the entity manager when it is constructed and
// gives it back when it leaves the world, so its identifier stops resolving
// at once; the object itself is destroyed only when the logic deletes its
// queued objects at the end of the turn.  Every loop over behaviors,
// handlers and tasks tests after each call whether the entity is still
// registered.

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/EntityAttachments.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CBehavior;
class CBuilding;
class CMovingEntity;
class CBuildingSpouseAnimsBehavior;
class ISpouseBehavior;
class CTaskHistory;
class CEntityCreator;
class CEntityProps;
class CTaskArgs;
class CTaskArgsAnimation;
class CTaskArgsModelID;
class CTaskArgsSound;
class CTaskArgsTaskListID;
class CTaskArgsTaskListIDs;
class CTaskList;

using IEventHandler = IHandler<Tw::CEvent>;
using ITaskHandler = IHandler<CTaskArgs>;

// The identity and models the display reads, serialized as the entity's
// first base-class block.
class CEntityDisplayPart : public IEntityDisplay {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
    void GetSlaveModels(uint32_t& first, uint32_t& second) const override {
        first = SlaveModelID;
        second = SlaveModelID2;
    }

    uint32_t m_EntityID = 0;
    uint32_t m_Registration = 0;  // bit 31 while the entity holds its slot
    float m_CachedRelativeHeight = 0.0f;
    uint32_t EntityType = 0;
    uint32_t ModelID = 0;
    uint32_t SlaveModelID = 0;
    uint32_t SlaveModelID2 = 0;
    int32_t PlayerID = 0;
    bool VisibleInFoW = false;
};

// The player-sector kind the entity moves in.
class IPlayerSectorTypeModifier {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }

    int32_t PlayerSectorType = 0;
};

// The state kept by SaveStateSnapshot.
struct SEntityStateSnapshot {
    int32_t Health;
    float HeightOffset;
};

class CEntity : public Tw::IObject,
                public CEntityDisplayPart,
                public CEntityAttachments,
                public IPlayerSectorTypeModifier {
public:
    static constexpr uint32_t kClassId = 0x3F2913E0u;

    // EntityFlags.
    static constexpr uint32_t kFlagRemoved = 0x100;
    static constexpr uint32_t kFlagInRegionLists = 0x200;
    static constexpr uint32_t kFlagCanFloat = 0x400;
    static constexpr uint32_t kFlagVisible = 0x2000;
    static constexpr uint32_t kFlagRespectBusy = 0x4000;
    static constexpr uint32_t kFlagInvulnerable = 0x8000;
    static constexpr uint32_t kFlagClimateZoneModel = 0x10000;
    static constexpr uint32_t kFlagClearSlaveModel = 0x20000;
    static constexpr uint32_t kFlagAttackable = 0x40000;
    static constexpr uint32_t kFlagLast = 0x80000;
    static constexpr uint32_t kFlagFB = 0x100000;
    static constexpr uint32_t kFlagBlockingRemoved = 0x200000;
    static constexpr uint32_t kFlagExplorationOff = 0x400000;
    static constexpr uint32_t kInitialFlags = 0x83A00;

    static constexpr uint32_t kRegisteredBit = 0x80000000u;
    static constexpr float kFixedHeightUnset = -666666.3125f;
    static constexpr float kTwoPi = 6.2831855f;

    // Entity states.
    static constexpr int32_t kEntityStateNormal = 0x10000;
    static constexpr int32_t kEntityStateBusy = 0x10001;
    static constexpr int32_t kEntityStateBusyNotAlive = 0x10002;
    // Task states with fixed roles.
    static constexpr int32_t kTaskStateSetTaskList = 8;
    static constexpr int32_t kTaskStateQueued = 9;
    static constexpr int32_t kTaskStateKeepsQueue = 14;

    // The time budget of one update, and the most steps (task runs and state
    // handler calls) one update makes.  A task list whose tasks all complete
    // at once stops after one pass until the next turn.
    static constexpr int32_t kTurnBudget = 1000;
    static constexpr int32_t kMaxStepsPerUpdate = 1000;
    // The every-second event comes on one turn in this many.
    static constexpr uint32_t kTurnsPerEverySecondEvent = 10;
    static constexpr uint32_t kMaxBehaviors = 1024;
    static constexpr uint32_t kMaxTaskListStack = 1024;
    // How deeply tasks may start lists and run tasks from within tasks; a
    // deeper call waits for the next update.
    static constexpr int32_t kMaxTaskDepth = 16;

    CEntity();
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;
    ~CEntity() override;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    virtual void AddToChecksum(uint32_t& crc);
    virtual void RemoveFromWorld(bool keepEffect);
    // Leaves the world and is queued for deletion at the end of the turn.
    virtual void Delete(bool keepEffect);
    virtual void InitFromCreator(const CEntityCreator& creator);
    virtual void FillEntityCreator(CEntityCreator& creator) const;
    virtual void InitEntityFromProperties();
    virtual void InitEntityAfterLoad();
    virtual void OnSetUpCompleted() {}
    virtual void RunScriptCommandLine();
    virtual void SetOnScreenInformation(int32_t value) { OnScreenInformation = value; }
    virtual bool IsSelectable() const;
    virtual void SetPosition(const C2DVector& position);
    virtual void SetOrientation(float radians);
    virtual int32_t GetSectorForSize(int32_t unitSize) const;
    virtual int32_t GetSector() const;
    virtual int32_t GetPlayerSectorType() const { return PlayerSectorType; }
    virtual int32_t GetPlayerSector(int32_t sectorType, int32_t unitSize) const;
    virtual int32_t GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const;
    virtual void ExecuteTurn();
    // The first turn from which ExecuteTurn may do anything but what every
    // idle turn does (the entity manager skips it until then); the next turn
    // when the entity cannot tell.  A class with a turn of its own answers
    // for it: CEntity answers for itself only.
    virtual int32_t GetIdleUntil(int32_t turn) const;
    // Said whenever something from outside may end an idle stretch early: the
    // entity runs its next turn.
    void WakeUp();
    virtual int32_t HandleTask(CTaskArgs& task);
    virtual bool HandleEvent(Tw::CEvent& event);
    virtual void AddBehavior(CBehavior* behavior);
    // Registers a behaviour's display slot under its entry index;
    // out-of-range indices are ignored.
    virtual void SetTypeSlotValue(ISlot* slot, uint32_t index);
    virtual void AddTaskHandler(uint32_t taskId, ITaskHandler* handler, ITaskHandler* abortHandler = nullptr);
    virtual void AddEventHandler(uint32_t eventId, IEventHandler* handler);
    bool HasEventHandler(uint32_t eventId) const;
    virtual void SetStateHandler(int32_t state, IStateHandler* handler);
    virtual C2DVector GetApproachPos() const;
    virtual float GetApproachR() const;
    virtual void GetAttackPoints(std::vector<C2DVector>& points) const;
    virtual void SetCurrentTaskState(int32_t state);
    virtual bool IsInCategory(uint32_t category) const;
    virtual SEntityStateSnapshot* SaveStateSnapshot() const { return new SEntityStateSnapshot{Health, HeightOffset}; }
    virtual void RestoreStateSnapshot(const SEntityStateSnapshot* snapshot);
    virtual void FreeStateSnapshot(SEntityStateSnapshot* snapshot) const { delete snapshot; }
    // Answers whether the entity was killed.
    virtual bool Hurt(int32_t damage);
    virtual int32_t GetMaxHealth() const;
    virtual float GetExplorationRange() const { return ExplorationRange; }
    virtual C2DVector GetPosition() const { return Position; }
    virtual bool IsExploring() const { return IsVisible() && GetExplorationRange() > 0.0f; }
    virtual int32_t GetWaterState() const;
    virtual void ReapplyBlocking() { ApplyBlocking(); }
    virtual void ResetBlocking();
    virtual void OnRegionListsEntered() {}
    virtual void OnRegionListsLeft() {}
    virtual void ApplyBlocking();
    virtual void RemoveBlocking();
    // What the landscape calls when it rebuilds its blocking: the entity's
    // blocking taken off (the blocking-removed flag cleared) and applied
    // again.
    virtual void LiftBlocking() {
        RemoveBlocking();
        EntityFlags &= ~kFlagBlockingRemoved;
    }
    virtual void RestoreBlocking() { ApplyBlocking(); }
    // Moves the entity (or the settlers inside a building) off ground that
    // has become blocked; nothing for most entities.
    virtual void CheckBlockedSquare() {}
    virtual CBuilding* CastToBuilding() { return nullptr; }
    virtual CMovingEntity* AsMovingEntity() { return nullptr; }
    // The level of a building (0 for buildings that are not upgradable);
    // -1 for entities that are not buildings.
    virtual int32_t GetBuildingLevel() const { return -1; }
    virtual void OnTaskListStarted() {}
    virtual void CreateAttachedEffect();
    virtual void DestroyAttachedEffect();
    virtual bool IsAttackable() const { return (EntityFlags & kFlagAttackable) != 0; }
    virtual bool GetLastFlag() const { return (EntityFlags & kFlagLast) != 0; }
    // Whether a player has detected the entity and whether the entity shows
    // to a player at all; the base answers from its flags for every player.
    virtual bool IsDetectedBy(int32_t /*player*/) { return (EntityFlags & kFlagAttackable) != 0; }
    virtual bool IsVisibleToPlayer(int32_t /*player*/) { return (EntityFlags & kFlagLast) != 0; }
    // The entity's kind in a military meta-formation (3 cart, 4 engine, the
    // others the default kind); the base answers its type's kind.
    virtual uint32_t GetMilMetaFormationMemberType() const;

    // IEntityDisplay
    ISlot* GetTypeSlotValue(uint32_t index) const override;
    void GetIDs(uint32_t& id, uint32_t& entityType, uint32_t& model, float& x, float& y) const override;
    void GetIdentity(uint32_t& entityType, uint32_t& id, int32_t& player, uint32_t& model) const override;
    void GetPlacement(float& x, float& y, float& relativeHeight, float& orientation, float& scale,
                      uint8_t& flags) override;
    bool IsDoNotExecute() const override;
    uint32_t GetAccessCategoryMask() const override;
    bool IsVisible() const override { return (EntityFlags & kFlagVisible) != 0; }

    // Identity and state.
    uint32_t GetID() const { return m_EntityID; }
    bool IsRegistered() const { return (m_Registration & kRegisteredBit) != 0; }
    bool IsRemoved() const { return (EntityFlags & kFlagRemoved) != 0; }
    bool IsInRegionLists() const { return (EntityFlags & kFlagInRegionLists) != 0; }
    const CEntityProps* GetTypeProps() const { return m_TypeProps; }
    void GetSquare(int32_t& column, int32_t& row) const {
        column = m_SquareX;
        row = m_SquareY;
    }
    uintptr_t GetExtensionHandle() const { return m_ExtensionHandle; }

    int32_t GetBlockSize() const;
    float GetBlockRadius() const;
    // How far from the entity's position its blocking reaches: the blocking
    // radius its type's props work out from their blocking areas (0 for a
    // type without blocking).
    virtual float GetBlockingReach() const;
    uint32_t GetAccessCategory() const;
    void SetHealth(int32_t value);
    bool Heal(int32_t amount);
    void SetShieldFactor(int32_t value);
    void SetName(const Tw::CStr& name);
    void SetModel(uint32_t model);
    void SetSlaveModel(uint32_t model, bool reissue);
    void SetVisible(bool visible);
    void SetExplorationOff(bool off);
    float GetHeight() const;
    void SetHeightAboveGround(float height);
    bool IsOnBlockedSquare() const;
    bool IsPositionFreeForBlockSize() const;
    int32_t GetScalePermille() const { return static_cast<int32_t>(Scale * 1000.0f); }
    void SetScalePermille(int32_t value) { Scale = static_cast<float>(value) / 1000.0f; }
    bool IsScheduledTurn(int32_t turn) const;
    void PostFeedbackEvent(int32_t type, int32_t reason);
    void AddToRegionLists();
    void RemoveFromRegionLists();
    static CBuilding* CastEntityToBuilding(CEntity* entity) {
        return entity != nullptr ? entity->CastToBuilding() : nullptr;
    }

    // Tasks.
    void SetCurrentEntityState(int32_t state) {
        CurrentEntityState = state;
        WakeUp();
    }
    // Answers whether the list was started.
    bool SetTaskList(uint32_t taskListId, bool respectBusy, bool force);
    void SetTaskListDeferred(uint32_t taskListId, bool respectBusy);
    void PushTaskList(uint32_t taskListId, bool respectBusy, bool skipCurrent);
    // Pushes LastRandomTaskListFallback when it is positive and differs from
    // the given list.
    void PushTaskListFallback(uint32_t taskListId, bool respectBusy, bool skipCurrent);
    void PopTaskList();
    void ClearTaskListStack();
    STaskListItem* GetCurrentTaskListItem() {
        return m_TaskListStack.empty() ? nullptr : &m_TaskListStack.back();
    }
    const STaskListItem* GetCurrentTaskListItem() const {
        return m_TaskListStack.empty() ? nullptr : &m_TaskListStack.back();
    }
    const CTaskList* GetCurrentTaskList() const;
    void RewindTaskList(uint32_t count);
    void RewindToLastGoToTask();
    uint32_t GetTaskListStackDepth() const { return static_cast<uint32_t>(m_TaskListStack.size()); }
    // Whether a task of the type has a handler on the entity (a list skips
    // the tasks that have none).
    bool HasTaskHandler(uint32_t taskType) const;
    // How often the running bottom list ran to its end and started again in
    // the current turn (not stored): more than once means the list goes
    // round without waiting for anything.
    uint32_t GetListPassesThisTurn() const;

    // Behaviors.
    uint32_t GetBehaviorCount() const { return static_cast<uint32_t>(m_Behaviors.size()); }
    CBehavior* GetBehavior(uint32_t index) const {
        return index < m_Behaviors.size() ? m_Behaviors[index] : nullptr;
    }
    // The first behavior of exactly this class, without the cache.
    CBehavior* GetBehaviorByClass(uint32_t classId) const;
    // The first behavior of class T or a class derived from it, cached by
    // T's class identifier.
    template <class T>
    T* GetBehavior() {
        auto found = m_BehaviorCache.find(T::kClassId);
        if (found != m_BehaviorCache.end()) return static_cast<T*>(found->second);
        T* result = nullptr;
        for (CBehavior* behavior : m_Behaviors) {
            if ((result = dynamic_cast<T*>(behavior)) != nullptr) break;
        }
        m_BehaviorCache.emplace(T::kClassId, result);
        return result;
    }
    // The settler's spouse behavior; null for other entities.
    ISpouseBehavior* GetSpouseBehavior();
    CTaskHistory* GetTaskHistory();
    CBuildingSpouseAnimsBehavior* GetBuildingSpouseAnimsBehavior();

    // Serialized and shared state.
    uint32_t EntityFlags = kInitialFlags;
    C2DVector Position;
    float Orientation = 0.0f;
    float Scale = 1.0f;
    int32_t TaskListToSet = 0;
    int32_t LastRandomTaskListFallback = 0;
    int32_t Health = 0;
    int32_t CurrentTaskState = 0;
    int32_t CurrentEntityState = kEntityStateNormal;
    int32_t CurrentTaskPriority = 0;
    int32_t ShieldFactor = 100;
    Tw::CStr Name;
    Tw::CStr ScriptCommandLine;
    float HeightOffset = 0.0f;
    float FixedHeight = kFixedHeightUnset;
    float ExplorationRange = 0.0f;
    int32_t TaskListStart = 0;
    int32_t ScriptingValues[3] = {0, 0, 0};
    uint32_t StateChangeCounter = 0;
    uint32_t TaskListChangeCounter = 0;
    int32_t OnScreenInformation = 0;
    int32_t TurnCreated = 0;
    uint32_t DefaultModelID = 0;
    int32_t DecorationalEffectID = 0;

    // The orientation wrapped into [0, 2 pi).
    static float WrapOrientation(float radians);

protected:
    // GetIdleUntil as far as CEntity's own turn goes: its task machinery,
    // behaviors and every-second handlers.
    int32_t GetTaskIdleUntil(int32_t turn) const;
    // Woken after `turns` idle turns were skipped, up to and including
    // lastTurn: the entity becomes what they would have left.
    virtual void CatchUpIdleTurns(int32_t turns, int32_t lastTurn);
    // The first every-second turn, from `due` (the next one) on, whose event
    // may do more than nothing.
    virtual int32_t GetEverySecondIdleUntil(int32_t due) const { return due; }
    size_t GetEverySecondHandlerCount() const { return m_EverySecondHandlers.size(); }
    // Resolves m_TypeProps from EntityType when it is not set yet.
    const CEntityProps* ResolveTypeProps();
    void UpdateSquare();
    void PostSound(uint32_t sound, bool start, float x, float y, int32_t z, bool flag, int32_t value);

private:
    // Built-in handlers.
    void HandleTaskResetTaskListTimer(CTaskArgs& task);
    void HandleTaskSetModel(CTaskArgsModelID& task);
    void HandleTaskPlaySound(CTaskArgsSound& task);
    void HandleTaskStopSound(CTaskArgsSound& task);
    void HandleTaskPushRandomTL(CTaskArgsTaskListIDs& task);
    void HandleTaskSetTaskList(CTaskArgsTaskListID& task);
    int32_t HandleStateSetTaskList(int32_t budget);
    void RegisterBuiltInHandlers();

    void EnterWorldLists();
    void EnterRegistrationState();
    void AttachBehaviorsAfterLoad();
    void SendInitializationComplete(bool loaded);
    void PlaceAttachedEffect();
    void RemoveFromTerritoryLists();

    void StartTaskList(uint32_t taskListId);
    void RestartTaskList(STaskListItem& item, const CTaskList* list);
    void RunTaskList();
    int32_t ProcessPendingAbortTasks();
    int32_t RunAbortHandler(const CTaskArgs& task);
    void RunTaskMachinery();
    int32_t TaskResult(uint32_t stateCounter, uint32_t listCounter) const;
    // The running list came to its end (and starts again) without a task
    // having changed the task state: it makes no progress, so the update's
    // task machinery stops until the next turn, and the task source hears
    // of the list's tasks that have no handler here.
    void OnListPassEnded(const CTaskList& list);

    const CEntityProps* m_TypeProps = nullptr;
    uintptr_t m_ExtensionHandle = 0;
    std::vector<CBehavior*> m_Behaviors;
    std::vector<STaskListItem> m_TaskListStack;
    std::vector<IStateHandler*> m_StateHandlers;
    THandlerTable<ITaskHandler> m_TaskHandlers;
    THandlerTable<ITaskHandler> m_AbortHandlers;
    THandlerTable<IEventHandler> m_EventHandlers;
    std::vector<IEventHandler*> m_EverySecondHandlers;
    std::vector<ISlot*> m_TypeSlotValues;
    std::map<uint32_t, CBehavior*> m_BehaviorCache;
    int32_t m_SquareX = 0;
    int32_t m_SquareY = 0;
    int32_t m_StepsLeft = kMaxStepsPerUpdate;
    int32_t m_TaskDepth = 0;
    // StateChangeCounter when the running list last started from its first
    // task, and whether a list made no progress in this update (not stored).
    uint32_t m_PassStateCounter = 0;
    bool m_TaskListStalled = false;
    // The passes of the bottom list in the turn m_ListPassTurn (not stored).
    uint32_t m_ListPasses = 0;
    int32_t m_ListPassTurn = -1;
    // Where the entity has been entered (recomputed after loading, never
    // stored), so that leaving undoes exactly what entering did.
    bool m_InPlayerLists = false;
    bool m_InRegionGrid = false;
    bool m_InFoWLists = false;
    bool m_IsExplorer = false;
    bool m_QueuedForDeletion = false;
};

// Creates an entity of a class through the class factory (0: the base
// class).  Answers null when the class is not an entity or when the entity
// could not take a slot (a full table): such an object is deleted at once.
CEntity* NewEntityOfClass(uint32_t classId);

// World units to the nearest square, halves up; NaN counts as 0 and values
// beyond the 32-bit range are held at it.
int32_t EntityWorldToSquare(float worldUnits);

}  // namespace EGL
