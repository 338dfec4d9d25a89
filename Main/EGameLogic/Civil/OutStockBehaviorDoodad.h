#pragma once
// EGL::COutStockBehaviorDoodad: lets the display read a resource doodad's
// remaining amount through the out-stock slot, as if the doodad were a
// stock of one entry holding its amount against its capacity.

#include <cstdint>
#include <vector>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Behavior.h"

namespace EGL {

class CResourceDoodad;

class COutStockBehaviorDoodad : public CBehavior, public COutStockSlot {
public:
    static constexpr uint32_t kClassId = 0xEA859CC5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior's own block only: nothing of the stock is stored.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Takes the entity as a resource doodad and registers the slot.  On an
    // entity that is no resource doodad the slot shows no entry.
    void AttachToEntity(uint32_t entityId) override;
    // The doodad's amount now (good type 0), its capacity as both maxima,
    // no gold capacity, fill level and model index 0.
    void CopyArgs(SSlotArgsOutStock& args) const override;

private:
    CResourceDoodad* Doodad() const;

    mutable std::vector<CGoodAmount> m_Entry;
};

}  // namespace EGL
