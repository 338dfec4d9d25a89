#pragma once
// The selection rings' view of the attached logic and its display
// entities: a display entity's ring is its selection circle, the logic
// entity gives visibility, position and player.  The logic offers no
// building display part yet (no footprint rectangles, no work areas), so
// no entity answers as a building and none shows auras.

#include "EDisplay/Services/Overlays/SelectionDecals.h"

namespace EGL {
class IEntitiesDisplay;
}

namespace ED {

class CVisibleEntityManager;

class CDisplaySelectionSource final : public ISelectionDecalSource {
public:
    CDisplaySelectionSource(const CVisibleEntityManager* visible, EGL::IEntitiesDisplay* entities)
        : m_Visible(visible), m_Entities(entities) {}
    bool Exists(uint32_t id) const override;
    bool HasDisplayEntity(uint32_t id) const override;
    bool GetRing(uint32_t id, SSelectionRing& ring) const override;
    bool IsVisible(uint32_t id) const override;
    bool GetLogicPosition(uint32_t id, float& x, float& y) const override;
    float GetTypeRadius(uint32_t id) const override;
    uint32_t GetPlayer(uint32_t id) const override;
    float GetHeightOffset(uint32_t id) const override;
    bool GetBuilding(uint32_t id, SSelectionBuilding& building) const override;
    bool GetAura(uint32_t id, SSelectionAura& aura) const override;

private:
    const CVisibleEntityManager* m_Visible;
    EGL::IEntitiesDisplay* m_Entities;
};

}  // namespace ED
