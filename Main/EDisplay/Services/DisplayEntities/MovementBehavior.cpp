/*
 * Smooths a moving entity's placement between logic turns. Init looks up the logic slot that holds
 * the entity's state at the start of the turn; each update within the turn then reads the current
 * logic placement and blends the two by the share of the turn that has passed. The result goes to
 * the entity and is kept for callers that ask where it was last placed. While the logic supplies
 * its path lists, the same update also draws them as debug lines.
 */
#include "EDisplay/Services/DisplayEntities/MovementBehavior.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
namespace {

constexpr float kMovementFullTurn = 6.2831855f;
// A logic turn lasts this long (seconds).
constexpr float kMovementTurnSeconds = 0.1f;

// Brings an angle into [0, 2 pi), so -1 becomes about 5.28. fmod keeps the sign of its input,
// hence the added turn; for a tiny negative angle that sum can round to exactly a full turn, which
// the last line turns into 0. Infinity and NaN give 0.
float MovementWrap(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    angle = std::fmod(angle, kMovementFullTurn);
    if (angle < 0.0f) angle += kMovementFullTurn;
    return angle >= kMovementFullTurn ? 0.0f : angle;
}

// The path colours of the debug lines.
constexpr uint32_t kPlannedPathColour = 0xFFFF0000u;
constexpr uint32_t kFinePathColour = 0xFF0000FFu;
constexpr uint32_t kMarkedPathColour = 0xFF00FF00u;

std::vector<std::pair<float, float>> PathPoints(const std::vector<EGL::C2DVector>& points) {
    std::vector<std::pair<float, float>> out;
    out.reserve(points.size());
    for (const EGL::C2DVector& point : points) out.emplace_back(point.X, point.Y);
    return out;
}

}  // namespace

void DrawMovementPaths(IPathVisualizer& visualizer, float x, float y, const EGL::SSlotArgsMovingEntity& args) {
    if (args.FineWaypoints.empty()) return;
    visualizer.AddPath(x, y, PathPoints(args.CoarseWaypoints), kPlannedPathColour);
    visualizer.AddPath(0.0f, 0.0f, PathPoints(args.FineWaypoints), kFinePathColour);
    visualizer.AddPath(0.0f, 0.0f, PathPoints(args.MarkedWaypoints), kMarkedPathColour);
}

// Compares the way round in both directions and takes the shorter; an exact half turn goes
// forward. From 6.0 to 0.5, forward is about 0.78 and backward 5.5, so a fraction of 0.5 gives
// about 6.39, wrapped to 0.11.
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

// The slot stays null without a logic entity, with a negative BehaviorIndex or when the slot is of
// another type; MoveEntity then places nothing.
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
    // The logic hands out its path lists only while it prints paths.
    const SEntityDisplayContext* context = m_Entity->GetContext();
    if (IPathVisualizer* paths = context != nullptr && context->PathVisualizer ? context->PathVisualizer() : nullptr) {
        DrawMovementPaths(*paths, placement.X, placement.Y, previous);
    }
    // The share of the turn that has passed; where the display's clock runs
    // on without turns (the editor), the entity stands where the logic has
    // it rather than beyond.
    const float f =
        std::clamp((time - static_cast<float>(turn) * kMovementTurnSeconds) / kMovementTurnSeconds, 0.0f, 1.0f);
    // Turn 50 starts at 5.0 s, so at 5.03 s f is 0.3, and an entity going from X 10 to 12 stands
    // at 10.6. Fields other than X, Y and the orientation stay as the logic gave them.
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
