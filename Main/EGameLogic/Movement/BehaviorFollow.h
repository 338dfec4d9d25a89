#pragma once
// EGL::CBehaviorFollow: lets a moving entity follow another until it is
// close enough and faces it (succeeded), falls too far behind or runs out
// of time (failed).  While following, the entity stays in the follow task
// state and the behavior moves it turn by turn; others read the outcome
// through the status query.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CMovingEntity;
class CMovementBehaviorBase;

class CBehaviorFollow : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xDBF96E77u;
    static constexpr int32_t kStateFollowing = 5;
    // Facing the followed entity within this angle counts as facing it.
    static constexpr float kFacingTolerance = 0.4f;

    enum EFollowStatus : int32_t { FollowSucceeded = 0, FollowRunning = 1, FollowFailed = 2 };

    static constexpr uint32_t kEventFollow = 0x11005;
    static constexpr uint32_t kEventStop = 0x11006;
    static constexpr uint32_t kEventFollowedGone = 0x11004;
    static constexpr uint32_t kQueryStatus = 0x10004;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;

    // Starts following the entity (an earlier follow ends failed first).
    void Follow(int32_t entityId, float successDistance, float failureDistance, float seconds);
    // One step of the turn t.
    void Step(int32_t turn);

    float SqrdSuccessDistance = 0.0f;
    float SqrdFailureDistance = 0.0f;
    int32_t TimeOutTurn = -1;
    int32_t FollowStatus = FollowSucceeded;

private:
    CMovingEntity* GetFollower() const;
    CMovementBehaviorBase* GetMovement() const;
    uint32_t GetFollowed() const;
    void DetachFollowed();
    // Detaches the followed entity, stops moving and sets the status.
    void End(int32_t status);
    void StopMoving();

    void HandleFollow(Tw::CEvent& event);
    void HandleStop(Tw::CEvent& event);
    void HandleFollowedGone(Tw::CEvent& event);
    void HandleQueryStatus(Tw::CEvent& event);
    void HandleIgnored(Tw::CEvent& event);
    void HandleInitializationComplete(Tw::CEvent& event);
    int32_t FollowingState(int32_t budget);
};

}  // namespace EGL
