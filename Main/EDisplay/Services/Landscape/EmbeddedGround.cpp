/*
 * Samples the terrain under a placed embedded model into a grid of 100 unit squares. The model's
 * placed bounds fix the range of squares, and a scan along each row's centre line marks the
 * squares inside the footprint. The footprint's corners are written last, over the scanned cells.
 */
#include "EDisplay/Services/Landscape/EmbeddedGround.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Landscape/Landscape.h"

namespace ED {

namespace {

uint16_t ToHeight16(float value) {
    if (!(value > 0.0f)) return 0;  // also a value that is no number
    return value >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(value);
}

int32_t ToSquare(double value, int32_t last) {
    if (!(value > 0.0)) return 0;
    return value >= last ? last : static_cast<int32_t>(value);
}

}  // namespace

bool IsEmbeddedEntityType(const IEmbeddedModelRecords& models, uint32_t entityType) {
    return models.IsEmbedded(entityType);
}

// On false the grid is empty and firstColumn and firstRow are not written. On true grid[0][0] is
// the square at firstColumn, firstRow, though a clamped range can leave no cells.
bool SampleEmbeddedGround(const IEmbeddedModelRecords& models, const SOutlineTerrain& terrain,
                          const IOutlineCaseTable& cases, float x, float y, float orientation, uint32_t entityType,
                          int32_t& firstColumn, int32_t& firstRow, EmbeddedGroundGrid& grid) {
    grid.clear();
    if (!IsEmbeddedEntityType(models, entityType)) return false;
    CModelOutline* record = models.GetOutline(entityType);
    if (record == nullptr || terrain.Landscape == nullptr) return false;
    const ILandscape& landscape = *terrain.Landscape;

    const Platform::Kit::BBox box = GetPlacedBounds(*record, x, y, orientation, terrain);
    SFootprint footprint;
    ComputeFootprint(*record, x, y, orientation, terrain, cases, footprint, true);
    const std::vector<SOutlinePoint>& corners = footprint.Points;

    const int32_t lastX = landscape.GetLastSquareX();
    const int32_t lastY = landscape.GetLastSquareY();
    firstColumn = ToSquare(std::floor(box.inf.x / 100.0), lastX);
    firstRow = ToSquare(std::floor(box.inf.y / 100.0), lastY);
    // The end is exclusive. Bounds from x 130 to 370 give first 1 and end 5, so columns 1 to 4.
    const int32_t endColumn = ToSquare(std::ceil(box.sup.x / 100.0) + 1.0, lastX);
    const int32_t endRow = ToSquare(std::ceil(box.sup.y / 100.0) + 1.0, lastY);

    std::vector<float> crossings;
    for (int32_t r = firstRow; r < endRow; ++r) {
        const float centreY = 100.0f * static_cast<float>(r) + 50.0f;
        crossings.clear();
        for (size_t k = 0; k < corners.size(); ++k) {
            const SOutlinePoint& a = corners[k];
            const SOutlinePoint& b = corners[(k + 1) % corners.size()];
            if (a.y == b.y) continue;
            if ((a.y > centreY && b.y < centreY) || (a.y < centreY && b.y > centreY)) {
                // The edge's first corner stands for the edge (as the grid
                // of the game does), not the crossing point.
                crossings.push_back(a.x);
            }
        }
        // The binary search below needs sorted values.
        std::sort(crossings.begin(), crossings.end());
        std::vector<SEmbeddedGroundCell>& row = grid.emplace_back();
        for (int32_t c = firstColumn; c < endColumn; ++c) {
            const float centreX = 100.0f * static_cast<float>(c) + 50.0f;
            // Counts crossings left of the centre; an odd count means inside. With crossings 120
            // and 380, centre 150 has one, centre 450 two.
            const size_t below = static_cast<size_t>(
                std::lower_bound(crossings.begin(), crossings.end(), centreX) - crossings.begin());
            SEmbeddedGroundCell cell;
            // Height is taken at the square's low corner, while the flag tests its centre.
            cell.Height = ToHeight16(landscape.GetHeight(100.0f * static_cast<float>(c), 100.0f * static_cast<float>(r)));
            cell.Flags = (below % 2) == 1 ? 1 : 0;
            row.push_back(cell);
        }
    }
    for (const SOutlinePoint& corner : corners) {
        // Truncation would otherwise put a corner at -50 into square 0.
        if (!(corner.x >= 0.0f && corner.y >= 0.0f)) continue;
        const int64_t column = static_cast<int64_t>(corner.x / 100.0f) - firstColumn;
        const int64_t row = static_cast<int64_t>(corner.y / 100.0f) - firstRow;
        if (row < 0 || row >= static_cast<int64_t>(grid.size())) continue;
        if (column < 0 || column >= static_cast<int64_t>(grid[row].size())) continue;
        SEmbeddedGroundCell& cell = grid[row][column];
        // Keeps the inside bit, so a cell can hold 3. Of several corners in one square, the last
        // sets the height.
        cell.Flags |= 2;
        cell.Height = ToHeight16(corner.z);
    }
    return true;
}

}  // namespace ED
