#pragma once
// EGL::STerritoryRecord: one territory: its name, colour and owner, the
// building that holds its claim and those under construction that will,
// its price category, bounding box and size in grid cells, whether it is
// claimable or blocks the terrain, its border pins and the presence of each
// player's visible entities in it.  IDs are 0 to 255; 256 stands for no
// territory.

#include <array>
#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/ValueTypes.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

constexpr uint32_t kNoTerritory = 256;
constexpr uint32_t kTerritoryIDCount = 256;
// Players 0 to 8.
constexpr uint32_t kTerritoryPlayerCount = 9;

// The landscape regions (32 x 32 cells each) that cover a bounding box;
// empty when the territory has no cell.
struct STerritoryRegionCover {
    int32_t MinColumn = 0;
    int32_t MinRow = 0;
    int32_t MaxColumn = -1;
    int32_t MaxRow = -1;

    bool IsEmpty() const { return MaxColumn < MinColumn || MaxRow < MinRow; }
    bool Contains(int32_t column, int32_t row) const {
        return column >= MinColumn && column <= MaxColumn && row >= MinRow && row <= MaxRow;
    }
};

struct STerritoryRecord {
    Tw::CStr Name;
    Tw::CARGB Color{0, 0, 0, 255};
    int32_t PlayerID = 0;
    int32_t AcquiringBuildingID = 0;
    uint32_t MinX = 0;
    uint32_t MinY = 0;
    uint32_t MaxX = 0;
    uint32_t MaxY = 0;
    uint32_t SizeInGridPoints = 0;
    bool Dirty = true;
    bool IsTerrainBlocking = false;
    bool IsClaimable = true;
    std::vector<C2DVector> BorderPins;
    // One per player 0 to 8 (saved as the 36 raw bytes
    // "TerritoryAccquiringBuildingsInConstruction").
    std::array<int32_t, kTerritoryPlayerCount> AcquiringBuildingsInConstruction{};
    int32_t Price = 1;
    STerritoryRegionCover RegionCover;
    uint32_t m_ID = 0;
    std::array<int32_t, kTerritoryPlayerCount> Presence{};

    // The colour as 0xAARRGGBB.
    uint32_t GetColorValue() const;
    void SetColorValue(uint32_t argb);

    // The member table, the collection "BorderPins" and the raw claims.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// The record answered for an ID without territory: "The Twilight Zone".
const STerritoryRecord& GetDefaultTerritoryRecord();

}  // namespace EGL
