/*
 * Three helpers that keep no state of their own: two ask or change an entity through its own
 * interface, the third searches for a point by drawing and rejecting. Each ring attempt draws a
 * direction, steps out of a blocked centre along it, draws a radius and tests the result. All
 * draws advance the shared logic random source, so their number and order matter to later users of
 * it.
 */
#include "EGameLogic/Entities/EntityUtility.h"

#include <cmath>

#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"

namespace EGL {

bool IsMovingEntityInDefaultState(const CEntity* entity) {
    // The cast gives null for a null entity too, so no separate check is needed.
    const auto* moving = dynamic_cast<const IMovingEntityState*>(entity);
    // Higher flag bits are ignored: 0x100 passes, 0x101 does not.
    return moving != nullptr && (moving->GetMovingEntityFlags() & 0xFFu) == 0;
}

uint32_t DetachAttachedEntity(CEntity* entity, int32_t attachmentType) {
    if (entity == nullptr) return 0;
    const uint32_t attached = entity->GetAttachedEntityOfType(attachmentType);
    // A link to a vanished entity stays in place, as this returns before detaching.
    if (attached == 0 || !IsValidEntityId(attached)) return 0;
    entity->DetachEntity(attachmentType, attached, false);
    return attached;
}

namespace EntityUtility {
namespace {

constexpr const char* kTorusCaller = "EGL::EntityUtility::GetRandomTorusPosition";
constexpr float kEscapeStep = 10.0f;

}  // namespace

C2DVector GetRandomTorusPosition(const IRingLandscape& landscape, const C2DVector& center, float angle,
                                 float angleRange, float minRadius, float maxRadius, uint32_t attempts) {
    if (!landscape.IsPositionInWorld(center)) return C2DVector(0.0f, 0.0f);
    const bool centerBlocked = landscape.IsPositionBlocked(center);
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        const float direction =
            GetLogicRandom16(kTorusCaller).RandomFloat(-angleRange * 0.5f, angleRange * 0.5f) + angle;
        const C2DVector unit(std::cos(direction), std::sin(direction));
        C2DVector escape(0.0f, 0.0f);
        bool abandoned = false;
        if (centerBlocked) {
            // With maxRadius 35 this tries 10, 20 and 30. If all are blocked, escape stays zero
            // and the radius counts from the centre itself.
            for (float step = kEscapeStep; step < maxRadius; step += kEscapeStep) {
                const C2DVector point = center + unit * step;
                if (!landscape.IsPositionInWorld(point)) {
                    abandoned = true;
                    break;
                }
                if (!landscape.IsPositionBlocked(point)) {
                    escape = unit * step;
                    break;
                }
            }
        }
        if (abandoned) continue;
        // The radius adds to the escape distance: escape 20 and radius 30 end 50 from the centre.
        const float radius = GetLogicRandom16(kTorusCaller).RandomFloat(minRadius, maxRadius);
        const C2DVector candidate = center + escape + unit * radius;
        if (!landscape.IsPositionInWorld(candidate) || landscape.IsPositionBlocked(candidate)) continue;
        // The landscape may shift the point, so the ring bounds hold for the candidate, not for
        // the returned position.
        const C2DVector free = landscape.FindFreePositionNear(candidate);
        if (landscape.IsPositionInWorld(free) && !landscape.IsPositionBlocked(free)) return free;
    }
    return C2DVector(0.0f, 0.0f);
}

C2DVector GetRandomTorusPositionFullCircle(const IRingLandscape& landscape, const C2DVector& center, float minRadius,
                                           float maxRadius, uint32_t attempts) {
    return GetRandomTorusPosition(landscape, center, 0.0f, 6.2831855f, minRadius, maxRadius, attempts);
}

}  // namespace EntityUtility
}  // namespace EGL
