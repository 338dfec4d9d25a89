#pragma once
// ED::CDisplayBehaviorMovement: a moving entity between two logic turns.
// The logic moves its settlers a turn at a time; the behaviour places the
// model the fraction of the turn that has passed between where the entity
// stood at the start of the turn (the logic's moving-entity slot) and where
// it stands now, turning it the shorter way round.  The share is held to
// 0 .. 1.

#include <cstdint>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"

namespace EGL {
template <class Args, int32_t ID>
class TSlot;
struct SSlotArgsMovingEntity;
}  // namespace EGL

namespace ED {

class CDisplayStaticEntity;
class IPathVisualizer;

// The debug lines of a moving entity's paths, drawn while the logic hands
// out its path lists (its second list not empty): the planned path in red
// from (x, y), the second list in blue and the third in green.
void DrawMovementPaths(IPathVisualizer& visualizer, float x, float y, const EGL::SSlotArgsMovingEntity& args);

// The orientation `fraction` of the way from `previous` to `current` (both
// radians), the shorter way round, in [0, 2 pi).
float InterpolateOrientation(float previous, float current, float fraction);

class CDisplayBehaviorMovement : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0x166A8A03u;
    static constexpr int32_t kPriority = 25;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Display behaviours are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Marks the entity as moving.
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    int32_t GetPriority() const override { return kPriority; }

    // Where the last update placed the entity.
    const SLogicPlacement& GetPlacement() const { return m_Placement; }

protected:
    // Places the entity between the turn's start and the logic's placement
    // (false: no slot or no logic entity, nothing placed).
    bool MoveEntity(uint32_t turn, float time);

    CDisplayStaticEntity* m_Entity = nullptr;
    const EGL::TSlot<EGL::SSlotArgsMovingEntity, 1383452519>* m_Slot = nullptr;
    SLogicPlacement m_Placement;
};

}  // namespace ED
