#include "EDisplay/Services/DisplayEntities/MovementBehavior.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
namespace {

constexpr float kMovementFullTurn = 6.2831855f;
// A logic turn lasts this long (seconds).
constexpr float kMovementTurnSeconds = 0.1f;

float MovementWrap(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, kMovementFullTurn);
    if (angle < 0.0f) angle += kMovementFullTurn;
    return angle >= kMovementFullTurn ? 0.0f : angle;
}

}  // namespace

float InterpolateOrientation(float previous, float current, float fraction) {
    if (previous == current) return MovementWrap(current);
    const float forward = MovementWrap(current - previous);
    const float backward = MovementWrap(previous - current);
    const float step = backward >= forward ? fraction * forward : -fraction * backward;
    return MovementWrap(previous + step);
}

void CDisplayBehaviorMovement::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(kClassId);
}

void CDisplayBehaviorMovement::Init(CEntity* entity, const CBehaviorProps* props) {
    if (entity != nullptr) entity->SetPlacementFlags(entity->GetPlacementFlags() | kPlacementMoving);
    m_Entity = dynamic_cast<CDisplayStaticEntity*>(entity);
    m_Slot = nullptr;
    if (entity != nullptr && entity->GetLogic() != nullptr && props != nullptr && props->BehaviorIndex >= 0) {
        m_Slot = dynamic_cast<const EGL::CMovingEntitySlot*>(
            entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
    }
}

void CDisplayBehaviorMovement::UpdateWithinTurn(uint32_t turn, float time) { MoveEntity(turn, time); }

bool CDisplayBehaviorMovement::MoveEntity(uint32_t turn, float time) {
    if (m_Entity == nullptr || m_Slot == nullptr || !m_Entity->IsLogicEntityValid()) return false;
    SLogicPlacement placement;
    m_Entity->GetLogicPlacement(placement);
    EGL::SSlotArgsMovingEntity previous;
    m_Slot->CopyArgs(previous);
    // The share of the turn that has passed; where the display's clock runs
    // on without turns (the editor), the entity stands where the logic has
    // it rather than beyond.
    const float f =
        std::clamp((time - static_cast<float>(turn) * kMovementTurnSeconds) / kMovementTurnSeconds, 0.0f, 1.0f);
    placement.X = previous.X + f * (placement.X - previous.X);
    placement.Y = previous.Y + f * (placement.Y - previous.Y);
    if (previous.Orientation != placement.Orientation) {
        placement.Orientation = InterpolateOrientation(previous.Orientation, placement.Orientation, f);
    }
    m_Entity->UpdatePlacement(placement);
    m_Placement = placement;
    return true;
}

TW_REGISTER_CLASS(ED::CDisplayBehaviorMovement, CDisplayBehaviorMovement::kClassId);

}  // namespace ED
