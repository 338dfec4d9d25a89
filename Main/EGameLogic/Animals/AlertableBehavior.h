#pragma once
// EGL::CAlertableBehavior: lets an entity (a bee hive, an animal) notice the
// entities of one access category that come within its radius.  Every few
// turns it links the newcomers to itself under
// ATTACHMENT_ENTITY_WITHIN_ALERT_RADIUS and tells both sides (0x20057), and
// drops and tells (0x20058) those that have gone beyond the leave radius;
// an entity familiar enough answers the query 0x20059 with true and is
// never noticed.  Both sides hear of it by EGL::CEventEntityAlerted.  A leave radius above the enter radius keeps entities in
// the band between them as they are.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CTaskArgs;

class CAlertableBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xDD3A758Au;
    // The category index of props without one (no access category has it).
    static constexpr uint32_t kNoCategory = 0xFFFFFFFFu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t Radius = 0;
    uint32_t TurnsTillAlert = 10;
    bool AlertEnabled = true;
    float EnterRadiusFactor = 1.0f;
    float LeaveRadiusFactor = 1.0f;
    uint32_t RequiredFamiliarityToAvoidAlert = 0;  // an entity category
    uint32_t AlertableByCategory = kNoCategory;    // an access category
};

class CAlertableBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x7D8F080Au;
    static constexpr uint32_t kEventEntered = 0x20057;
    static constexpr uint32_t kEventLeft = 0x20058;
    // Asked of an entity about to be noticed (EGL::CEventQueryAvoidAlert):
    // true keeps it unnoticed.
    static constexpr uint32_t kQueryAvoidAlert = 0x20059;
    // A bool value event (EGL::CEventValueBool) switching the behaviour.
    static constexpr uint32_t kEventSetEnabled = 0x2005A;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    // Idle until the turn of the next look round; the turns skipped until
    // then are counted on waking.
    int32_t GetIdleUntil(int32_t turn) const override;
    void CatchUpIdleTurns(int32_t turns, int32_t lastTurn) override;

    uint32_t TurnsCounter = 0;
    bool AlertEnabled = true;

private:
    bool IsActive() const;
    void Check(CEntity& self);
    void SetEnabled(bool enabled);
    void HandleEventSetEnabled(Tw::CEvent& event);
    void HandleTaskEnable(CTaskArgs& task);
    void HandleTaskDisable(CTaskArgs& task);

    const CAlertableBehaviorProps* m_AlertProps = nullptr;
    std::vector<uint32_t> m_Found;
};

}  // namespace EGL
