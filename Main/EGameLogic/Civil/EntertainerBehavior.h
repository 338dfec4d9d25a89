#pragma once
// EGL::CEntertainerBehavior: a travelling entertainer cart.  It drives to
// its player's marketplace, takes one of the marketplace's entertainer
// positions, turns toward the marketplace, puts up its effects and a
// performing entertainer, fills its own out-stock with entertainment, and
// once its performance time is over packs up and drives away.  Its course
// is a task list of its props whose tasks are handled here.  Settlers who
// watch it register to be told when the performance ends.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntertainerBehaviorProperties;
class CEntity;
class CMarketplace;
class CTaskArgs;
class CTaskArgsEffectType;
class CTaskArgsInteger;
class CEventCapture;
class CEventGuardableQuery;

class CEntertainerBehavior : public CBehavior, public IEntertainerBehavior {
public:
    static constexpr uint32_t kClassId = 0xB2CFE365u;
    // The marketplace sends the cart back (the end of the link to it).
    static constexpr uint32_t kEventSentBack = 0x20038;
    // What a registered spectator hears when the performance ends.
    static constexpr uint32_t kEventPerformanceEnded = 0x20078;
    // The performing entertainer is gone.
    static constexpr uint32_t kEventPerformerGone = 0x2011D;
    static constexpr int32_t kStateWaitForSpectators = 39;
    // The most effects one cart keeps.
    static constexpr uint32_t kMaxEffects = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then "Effects".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class, or without a framework task list, delete the
    // entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    // Unless the entity only changes its form, the performance ends.
    void OnEntityRemoved(bool keepEffect) override;

    // --- IEntertainerBehavior (the trade code) ------------------------------------
    // Where it came from (and drives back to) and the player it belongs to.
    void SetPositionAndPlayer(const C2DVector& position, int32_t player) override;
    // Starts PreFrameworkTL.
    void Start() override;

    // --- spectators -------------------------------------------------------------------
    // True when the performance is over already (nothing is linked);
    // otherwise the spectator is linked once and hears 0x20078 at the end.
    bool RegisterForPerformanceEnd(CEntity& spectator);
    void UnregisterFromPerformanceEnd(CEntity& spectator);

    // From PerformanceDurationInSeconds x 10 turns after the start on.
    bool IsPerformanceOver(int32_t turn) const;
    // Takes down everything the performance put up and lets the spectators
    // and the marketplace go; a second call finds nothing to take down.
    void EndPerformance();
    // PostFrameworkTL towards home, or the entity is deleted without one.
    void PostFramework();
    // KeepOutRange, or the festivals' default when it is 0 or less.
    float GetKeepOutRange() const;
    const CEntertainerBehaviorProperties* GetEntertainerProps() const;

    std::vector<uint32_t> Effects;
    C2DVector TargetPosition;
    int32_t BirthplaceId = -1;
    uint32_t PositionOnMarketplace = 0;
    int32_t PerformanceStartTurn = 0;
    bool RegisteredForPositionOnMarketplace = false;
    bool IsDefended = false;
    bool WasSentBack = false;
    int32_t Owner = -1;
    // Not saved.
    C2DVector HomePosition;

private:
    // Whether the props fit: false (and the entity deleted) when not.
    bool CheckProps();
    CMarketplace* GetMarketplace() const;
    void StartTaskList(uint32_t taskList);
    void StartFramework();
    void ReleaseMarketplacePosition();
    void DestroyPerformingEntertainers();
    // The entity hands itself over to the player, as for a capture.
    void SendCaptureToSelf(int32_t player);

    void HandleTaskStartFramework(CTaskArgs& task);
    void HandleTaskGoToMarketplace(CTaskArgs& task);
    void HandleTaskRegisterForPosition(CTaskArgs& task);
    void HandleTaskTurnToMarketSlot(CTaskArgs& task);
    void HandleTaskTurnToMarketSlotWait(CTaskArgs& task);
    void HandleTaskCreateEffects(CTaskArgs& task);
    void HandleTaskCreatePerformingEntertainer(CTaskArgs& task);
    void HandleTaskCreateEntertainment(CTaskArgs& task);
    void HandleTaskStartPerformance(CTaskArgs& task);
    void HandleTaskWaitForSpectators(CTaskArgs& task);
    int32_t HandleStateWaitForSpectators(int32_t budget);
    void HandleTaskCheckIfPerformanceIsOver(CTaskArgs& task);
    void HandleTaskSwitchModel(CTaskArgsInteger& task);
    void HandleTaskSpawnEffect(CTaskArgsEffectType& task);
    void HandleTaskEndPerformance(CTaskArgs& task);
    void HandleTaskDestroyPerformingEntertainer(CTaskArgs& task);
    void HandleTaskLeaveMarketplace(CTaskArgs& task);

    void HandleEventStartFramework(Tw::CEvent& event);
    void HandleEventKeepOutRange(Tw::CEvent& event);
    void HandleEventSentBack(Tw::CEvent& event);
    void HandleEventCapture(Tw::CEvent& event);
    void HandleEventGuardable(Tw::CEvent& event);
    void HandleEventOwner(Tw::CEvent& event);
    void HandleEventDefenceStarts(Tw::CEvent& event);
    void HandleEventDefenceEnds(Tw::CEvent& event);
    void HandleEventIsDefended(Tw::CEvent& event);
    void HandleEventPerformerGone(Tw::CEvent& event);
};

}  // namespace EGL
