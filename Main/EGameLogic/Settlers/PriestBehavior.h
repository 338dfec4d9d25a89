#pragma once
// EGL::CPriestBehavior: the worker of the cathedral.  Besides a worker's
// duties he holds the sermons the cathedral starts: he runs the sermon
// task list, waits the sermon's time, asks the attendees one after another
// for their donation, carries the gold to the headquarters' out-stock and
// tells the script.  He turns to the cathedral or the festival when his
// task lists ask for it.

#include <cstdint>

#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"

namespace EGL {

class CPriestBehaviorProps : public CWorkerBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x858B0F63u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t SermonTL = 0;
    int32_t SermonWaitTime = 0;
    uint32_t TurnsToWaitUntilNotifyNextAttendee = 10;
};

class CPriestBehavior : public CWorkerBehavior, public IPriest {
public:
    static constexpr uint32_t kClassId = CCathedral::kPriestBehaviorClassId;
    static constexpr int32_t kStateCollect = 30;
    static constexpr uint32_t kEventStartSermon = EVENT_START_SERMON;
    static constexpr uint32_t kEventDonation = 0x2004B;
    static constexpr uint32_t kQuerySermonWaitTime = 0x20054;
    static constexpr uint32_t kQuerySermonTimeLeft = 0x20055;
    static constexpr uint32_t kEventSermonWait = 0x12004;
    static constexpr uint32_t kEventWalkTo = 0x20002;
    static constexpr uint32_t kEventTurnTo = 0x20017;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    float GetNearWorkplaceDistance() const override { return 100.0f; }
    int32_t GetIdleHistoryTaskType() const override { return 33; }
    float GetMaxLingerDistance() const override { return 100.0f; }
    void OnFireDuringSermon() override;

    // IPriest: asked by the cathedral before a sermon starts.
    bool IsReadyForSermon() const override;

    // Asks the first attendee still waiting for its donation.
    void NotifyNextAttendee();
    // Task state 30: while attendees are linked, one more is asked every
    // props' number of turns.
    int32_t CollectState(int32_t budget);
    // The right hand's gold, raised by the knight's sermon parameter; back
    // to the framework without gold.
    void TakeCollect();
    // The carried gold goes into the headquarters' out-stock, beyond its
    // limit when it must (the script hears of the limit then).
    void DeliverCollect();
    void AddDonation(uint32_t amount);

    uint32_t CollectWaitStarted = 0;
    bool SermonWaitTimeStarted = false;

private:
    const CPriestBehaviorProps* PriestProps() const;
    CCathedral* GetWorkplaceCathedral() const;
    uint32_t GoldGoodType() const;
    void TurnTowards(const C2DVector& target);
    void StartTaskListOf(const CTaskArgs& task);

    void HandleEventStartSermon(Tw::CEvent& event);
    void HandleEventDonation(Tw::CEvent& event);
    void HandleQuerySermonWaitTime(Tw::CEvent& event);
    void HandleQuerySermonTimeLeft(Tw::CEvent& event);
    void HandleTaskWaitSermonTime(CTaskArgs& task);
    void HandleTaskEndSermon(CTaskArgs& task);
    void HandleTaskStartFrameworkIfNoCollect(CTaskArgs& task);
    void HandleTaskRunCollect(CTaskArgs& task);
    void HandleTaskGoToCollectPosition(CTaskArgs& task);
    void HandleTaskTurnToCathedral(CTaskArgs& task);
    void HandleTaskTurnToFestival(CTaskArgs& task);
    void HandleTaskCheckFestival(CTaskArgs& task);
    void HandleTaskDeliverCollect(CTaskArgs& task);
    void HandleTaskCheckDeliver(CTaskArgs& task);
};

}  // namespace EGL
