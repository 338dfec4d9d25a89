#pragma once
// EGL::CTheatreBehavior: the plays of a theatre.  The theatre makes its own
// good into its out-stock; once the out-stock is full a play can start:
// the actors of the play for the theatre's level come out on the stage and
// play their task lists, an invisible entertainment entity offers one unit
// of entertainment per seat, settlers who come for entertainment take the
// seats (those beyond the seats wait hidden), and when the play is over the
// actors go and the spectators are let out one after the other.
// EGL::CTheatreBehaviorProps: the stage, the play's length, how spectators
// leave, and one play per upgrade level with its actors and seats.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Reports/BuildingReports.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;
class CSettler;
class CUpgradableBuilding;

class CTheatreBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x54F1CDE5u;
    // Longer lists in a type file are refused.
    static constexpr uint32_t kMaxPlays = 64;
    static constexpr uint32_t kMaxActors = 256;
    static constexpr uint32_t kMaxSeats = 4096;

    // x and y relative to the building, z a height offset.
    struct SPlace {
        float X = 0.0f;
        float Y = 0.0f;
        float Z = 0.0f;
    };
    struct SActor {
        uint32_t Type = 0;
        uint32_t BeginPlayTL = 0;
        uint32_t EndPlayTL = 0;
        uint32_t EndAnim = 0;
        SPlace SpawnPosition;
    };
    struct SPlay {
        std::vector<SActor> Actors;
        std::vector<SPlace> Positions;  // the seats
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "Plays".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Null beyond the plays.
    const SPlay* GetPlay(int32_t level) const;
    // Ten turns a second, at least one turn.
    int32_t GetPlayDurationInTurns() const;
    int32_t GetLeaveIntervalInTurns() const;

    C2DVector ActorSpawnPosition;  // kept; the actors' own positions count
    C2DVector StageCenter;
    C2DVector WarpPosition;
    uint32_t PlayDurationInSeconds = 20;
    uint32_t LeaveTL = 0;
    float LeaveIntervalInSeconds = 1.0f;
    std::vector<SPlay> Plays;  // one per upgrade level, level 0 first
};

class CTheatreBehavior : public CBehavior, public ITheatrePerformance {
public:
    static constexpr uint32_t kClassId = 0x229AD4F5u;
    // The building's floors collapsed: the play ends at once.
    static constexpr uint32_t kEventEndPlay = 0x2010B;
    // What a spectator hears when the theatre lets go of it.
    static constexpr uint32_t kEventSpectatorReleased = 0x13003;
    static constexpr const char* kEntertainmentType = "X_TheatreEntertainment";

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // A theatre that is no upgradable building with an out-stock and a
    // produced good, or whose props lack a play with a seat and an actor
    // for one of its levels, is deleted.
    void InitFromProperties(CBehaviorProps* props) override;
    // The same, but a theatre without out-stock or produced good only skips
    // the check of its plays.
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;
    void OnEntityRemoved(bool keepEffect) override;

    // No play runs or lets its spectators out, the building stands whole,
    // built, not burning and not waiting to be knocked down, and its
    // out-stock is full of its good.
    bool CanStartPlay() const;
    void StartPlayIfPossible();
    // 1 at the start of a play, 0 at its end and without one.
    float GetPlayProgress() const;
    bool IsPlaying() const { return PlayStartTurn >= 0; }
    // The building report's share of the play still to run: the progress,
    // 1 while no play runs.
    float GetPerformanceShareLeft() const override { return IsPlaying() ? GetPlayProgress() : 1.0f; }

    // The settler is linked as a spectator: it is reset when the theatre
    // lets go of it.
    void AddSpectator(CEntity& settler);
    // The next free seat of the play, facing the stage; without one the
    // settler only disappears from view.
    void AssignSeat(CEntity& settler);
    // The entertainment entity of an entity: for the theatre its running
    // play's, for the entertainment entity its theatre.
    static uint32_t GetEntertainmentProvider(CEntity& entity);
    static uint32_t GetTheatreEntertainmentType();
    // Takes the whole available good out of the out-stock.
    void ConsumeProducedGoods();
    void EndPlay();

    std::vector<uint32_t> Actors;
    std::vector<uint32_t> EndAnimsDurations;
    int32_t PlayStartTurn = -1;
    int32_t NextLeaveTurn = -1;
    int32_t EntertainmentProviderID = 0;
    uint32_t SeatsAssigned = 0;
    uint32_t UpgradesWhenPlayStarted = 0;

private:
    const CTheatreBehaviorProps* GetTheatreProps() const;
    CUpgradableBuilding* GetTheatre() const;
    // Whether the theatre may stay: false (and the entity deleted) when not.
    bool CheckTheatre(bool loaded);
    bool IsBurning() const;
    // A place of the play relative to the building, in the world.
    C2DVector ToWorld(float x, float y) const;
    bool StartPlay();
    uint32_t SpawnEntertainmentProvider(uint32_t seats);
    void SpawnActors(const CTheatreBehaviorProps::SPlay& play);
    void StartEndAnimations(int32_t turn);
    void CheckPlayEnd(int32_t turn);
    void ReleaseSpectators(int32_t turn);
    // Lets the last linked spectator go; false when none was left.
    bool ReleaseOneSpectator(int32_t turn);
    void HandleEventEndPlay(Tw::CEvent& event);
};

}  // namespace EGL
