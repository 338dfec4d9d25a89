/*
 * Answers questions about an entity id from two places: the display entity supplies the ring, the
 * logic entity supplies existence, visibility, position and player. Both pointers are borrowed,
 * and the id is looked up afresh on each call. Where a pointer is null, the answer is the same as
 * for an unknown id.
 */
#include "EDisplay/Services/Overlays/SelectionDecalSource.h"

#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace ED {

bool CDisplaySelectionSource::Exists(uint32_t id) const {
    return m_Entities != nullptr && m_Entities->GetEntityDisplay(id) != nullptr;
}

bool CDisplaySelectionSource::HasDisplayEntity(uint32_t id) const {
    return m_Visible != nullptr && m_Visible->GetDisplayEntity(id) != nullptr;
}

// A missing display entity and one that is not a CEntity both become null in the cast; ring is
// written only on success.
bool CDisplaySelectionSource::GetRing(uint32_t id, SSelectionRing& ring) const {
    const auto* entity = m_Visible != nullptr ? dynamic_cast<const CEntity*>(m_Visible->GetDisplayEntity(id)) : nullptr;
    SSelectionCircle circle;
    if (entity == nullptr || !entity->GetSelectionCircle(circle)) return false;
    ring.X = circle.X, ring.Y = circle.Y, ring.Radius = circle.Radius;
    ring.Texture = circle.Texture;
    return true;
}

bool CDisplaySelectionSource::IsVisible(uint32_t id) const {
    EGL::IEntityDisplay* entity = m_Entities != nullptr ? m_Entities->GetEntityDisplay(id) : nullptr;
    return entity != nullptr && entity->IsVisible();
}

// On false, x and y stay as the caller set them.
bool CDisplaySelectionSource::GetLogicPosition(uint32_t id, float& x, float& y) const {
    EGL::IEntityDisplay* entity = m_Entities != nullptr ? m_Entities->GetEntityDisplay(id) : nullptr;
    if (entity == nullptr) return false;
    float height = 0.0f, orientation = 0.0f, scale = 1.0f;
    uint8_t flags = 0;
    entity->GetPlacement(x, y, height, orientation, scale, flags);
    return true;
}

float CDisplaySelectionSource::GetTypeRadius(uint32_t) const { return kSelectionDefaultRadius; }

uint32_t CDisplaySelectionSource::GetPlayer(uint32_t id) const {
    EGL::IEntityDisplay* entity = m_Entities != nullptr ? m_Entities->GetEntityDisplay(id) : nullptr;
    if (entity == nullptr) return 0;
    uint32_t type = 0, self = 0, model = 0;
    int32_t player = 0;
    entity->GetIdentity(type, self, player, model);
    // Zero and negative numbers both come out as 0, for which the decals keep plain white instead
    // of a player colour.
    return player > 0 ? static_cast<uint32_t>(player) : 0;
}

float CDisplaySelectionSource::GetHeightOffset(uint32_t) const { return 0.0f; }

bool CDisplaySelectionSource::GetBuilding(uint32_t, SSelectionBuilding&) const { return false; }

// Fills in the position only; shape, sizes and angle keep what the caller's struct holds.
bool CDisplaySelectionSource::GetAura(uint32_t id, SSelectionAura& aura) const {
    return GetLogicPosition(id, aura.X, aura.Y);
}

}  // namespace ED
