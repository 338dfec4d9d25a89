#pragma once
// The map editor's services for entities set into the ground: whether an
// entity type's model is embedded, and the grid of ground heights and
// inside flags under such an entity's footprint before it is placed.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Landscape/ModelOutline.h"

namespace ED {

// The entity display's model records as these services read them: the
// embedded flag and the outline record each model keeps.
class IEmbeddedModelRecords {
public:
    virtual ~IEmbeddedModelRecords() = default;
    virtual bool IsEmbedded(uint32_t entityType) const = 0;
    // Null when the type's model keeps no outline.
    virtual CModelOutline* GetOutline(uint32_t entityType) const = 0;
};

struct SEmbeddedGroundCell {
    uint16_t Height = 0;
    // 1: the square's centre lies inside the footprint; 2: a footprint
    // corner lies in the square (its height then is the corner's).
    uint8_t Flags = 0;
};

using EmbeddedGroundGrid = std::vector<std::vector<SEmbeddedGroundCell>>;

bool IsEmbeddedEntityType(const IEmbeddedModelRecords& models, uint32_t entityType);

// False when the type is not embedded (or keeps no outline); else the first
// column and row and one row of cells per map row of the footprint's box.
bool SampleEmbeddedGround(const IEmbeddedModelRecords& models, const SOutlineTerrain& terrain,
                          const IOutlineCaseTable& cases, float x, float y, float orientation, uint32_t entityType,
                          int32_t& firstColumn, int32_t& firstRow, EmbeddedGroundGrid& grid);

}  // namespace ED
