#pragma once
// EGL::CSettlerMovement: the movement of settlers.  It follows paths as
// the default movement does, always straightened (keeping to roads),
// smoothed and spline-shaped, and adds the settlers' speeds: roads and
// trails make them faster, a road bonus fades over a few turns after the
// road is left, a settler pushing a cart has its own speed and path shape,
// and a fire alarm changes the speed.

#include <cstdint>

#include "EGameLogic/Movement/DefaultMovement.h"

namespace EGL {

class CSettlerMovement : public CBehaviorDefaultMovement {
public:
    static constexpr uint32_t kClassId = 0x0786A407u;
    // How far around its square a settler that was on a road or trail
    // still finds one.
    static constexpr int32_t kRoadLookRings = 2;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;

    float GetSpeedModifier() override;
    float GetBaseSpeed() const override;
    void ConfigureStraightener(CPathStraightener& straightener) override;
    std::unique_ptr<CPath> CreatePath() override;

    void StartCart();
    void StopCart();

    float CartRoadFactor = 1.0f;
    float ExtraFactor = 1.0f;
    float AlarmFactor = 1.0f;
    float CartSpeed = 0.0f;
    float SpeedFactorRoad = 1.0f;
    float LastTurnRoadSpeedModifier = 1.0f;
    bool LastTurnOnRoad = false;
    bool LastTurnOnTrail = false;
    bool CartNotBackpackActive = false;

private:
    float GetRoadFactor() const;
    // The road modifier of the settler's square, or of the squares around
    // it when it was on a road or trail in the last turn.
    float LookAtGround(float roadSpeed, float trailSpeed);
    void HandleEventCartSpeed(Tw::CEvent& event);
    void HandleEventCartRoadFactor(Tw::CEvent& event);
    void HandleEventSpeedFactorRoad(Tw::CEvent& event);
    void HandleEventCartOn(Tw::CEvent& event);
    void HandleEventCartOff(Tw::CEvent& event);
    void HandleTaskStartAlarm(CTaskArgs& task);
    void HandleTaskClearAlarm(CTaskArgs& task);
};

}  // namespace EGL
