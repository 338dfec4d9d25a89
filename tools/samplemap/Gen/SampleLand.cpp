#include "SampleLand.h"

#include <algorithm>
#include <cmath>

namespace SampleMap {
namespace {

// The river's middle line from its spring near the north edge (inside the
// map's border, as every shallow water gets fish at each load) down to the
// lake.
constexpr SPoint kRiverLine[kRiverPoints] = {{13600.0f, 23300.0f}, {14200.0f, 21500.0f}, {13000.0f, 17000.0f},
                                 {11900.0f, 13200.0f}, {12100.0f, 9800.0f},  {12800.0f, 5600.0f}};
// The valley floor rises from the lake to the spring; the river's water
// lies this much below the floor.
constexpr float kValleyFloorAtLake = 2100.0f;
constexpr float kValleyFloorRise = 600.0f;
constexpr float kRiverBelowFloor = 80.0f;
constexpr float kValleyHalfWidth = 3200.0f;
constexpr float kRiverHalfWidth = 380.0f;
// The fall of the river's water from one pool to the next: at most half of
// it above or below the bed's level, which keeps the water below the banks
// (60 above that level) and over most of the bed.
constexpr float kRiverStep = 100.0f;

struct SHill {
    SPoint Centre;
    float Rise;
    float Spread;
};

constexpr SHill kHills[] = {
    {{17500.0f, 22500.0f}, 5200.0f, 3000.0f},  // the mountain
    {{3800.0f, 6400.0f}, 1100.0f, 1800.0f},    // the west's stony hills
    {{22600.0f, 16200.0f}, 1400.0f, 2200.0f},  // the east's iron hills
    {{20600.0f, 3400.0f}, 800.0f, 1500.0f},
    {{2400.0f, 14600.0f}, 600.0f, 1600.0f},
};

float LandSmoothStep(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float LandDistance(SPoint a, SPoint b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// A value in [-1, 1] for each lattice point.
float LatticeValue(int32_t x, int32_t y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ 0x5BD1E995u;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 32767.5f - 1.0f;
}

// Smooth value noise with the given lattice spacing (world units).
float LandNoise(float x, float y, float spacing) {
    const float fx = x / spacing, fy = y / spacing;
    const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    const float tx = LandSmoothStep(fx - static_cast<float>(ix)), ty = LandSmoothStep(fy - static_cast<float>(iy));
    const float top = LatticeValue(ix, iy) + (LatticeValue(ix + 1, iy) - LatticeValue(ix, iy)) * tx;
    const float bottom = LatticeValue(ix, iy + 1) + (LatticeValue(ix + 1, iy + 1) - LatticeValue(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// The river's nearest point: distance and the share of the river's length
// from the lake (0) to the spring (1).
float NearestOnRiver(float x, float y, float* upstream) {
    constexpr size_t count = sizeof(kRiverLine) / sizeof(kRiverLine[0]);
    float lengths[count] = {};
    float total = 0.0f;
    for (size_t i = count - 1; i > 0; --i) {
        total += LandDistance(kRiverLine[i - 1], kRiverLine[i]);
        lengths[i - 1] = total;  // from the lake to the segment's upper end
    }
    float best = 1e30f;
    float bestFromLake = 0.0f;
    for (size_t i = 0; i + 1 < count; ++i) {
        const SPoint a = kRiverLine[i], b = kRiverLine[i + 1];
        const float ex = b.X - a.X, ey = b.Y - a.Y;
        const float t = std::clamp(((x - a.X) * ex + (y - a.Y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float distance = std::hypot(x - (a.X + ex * t), y - (a.Y + ey * t));
        if (distance < best) {
            best = distance;
            const float segment = LandDistance(a, b);
            bestFromLake = lengths[i] - segment * t;
        }
    }
    if (upstream != nullptr) *upstream = std::clamp(bestFromLake / total, 0.0f, 1.0f);
    return best;
}

float UplandHeight(float x, float y) {
    float height = 3000.0f;
    for (const SHill& hill : kHills) {
        const float d = LandDistance({x, y}, hill.Centre);
        height += hill.Rise * std::exp(-(d * d) / (2.0f * hill.Spread * hill.Spread));
    }
    // Rolling ground, calmer where the players live.
    const float home = std::min(LandDistance({x, y}, kWestHome), LandDistance({x, y}, kEastHome));
    const float calm = 0.25f + 0.75f * LandSmoothStep((home - 1800.0f) / 2500.0f);
    height += calm * (160.0f * LandNoise(x, y, 2300.0f) + 60.0f * LandNoise(x + 7000.0f, y, 700.0f));
    // The highland and its cliff.
    const float inside = std::min(kHighlandEast - x, y - kHighlandSouth);
    height += kHighlandRise * std::clamp((inside + 100.0f) / 200.0f, 0.0f, 1.0f);
    return height;
}

}  // namespace

SPoint RiverPoint(int32_t index) { return kRiverLine[std::clamp(index, 0, kRiverPoints - 1)]; }

float RiverDistance(float x, float y, float* level) {
    float upstream = 0.0f;
    const float distance = NearestOnRiver(x, y, &upstream);
    if (level != nullptr) *level = kValleyFloorAtLake + kValleyFloorRise * upstream - kRiverBelowFloor;
    return distance;
}

float LakeDistance(float x, float y) { return LandDistance({x, y}, kLakeCentre); }

float GroundHeight(float x, float y) {
    float upstream = 0.0f;
    const float river = NearestOnRiver(x, y, &upstream);
    const float floor = kValleyFloorAtLake + kValleyFloorRise * upstream;
    const float upland = UplandHeight(x, y);
    // The valley's sides fall to its floor.
    float height = floor + (upland - floor) * LandSmoothStep(river / kValleyHalfWidth);
    // The river's bed: its banks a little above the water, its middle well
    // below.
    if (river < kRiverHalfWidth) {
        const float q = river / kRiverHalfWidth;
        height = std::min(height, floor - kRiverBelowFloor + 60.0f - 340.0f * (1.0f - q * q));
    }
    // The lake's bowl.
    const float lake = LakeDistance(x, y);
    if (lake < kLakeRadius) {
        const float q = lake / kLakeRadius;
        height = std::min(height, kLakeLevel + 80.0f - 900.0f * (1.0f - q * q));
    }
    return std::clamp(height, 200.0f, 60000.0f);
}

bool CellWater(int32_t cellX, int32_t cellY, const char** type, float* level) {
    const float size = 100.0f * kCellSquares;
    const float x = (static_cast<float>(cellX) + 0.5f) * size, y = (static_cast<float>(cellY) + 0.5f) * size;
    if (LakeDistance(x, y) < kLakeRadius + size) {
        *type = "Lake";
        *level = kLakeLevel;
        return true;
    }
    float riverLevel = 0.0f;
    if (RiverDistance(x, y, &riverLevel) < kRiverHalfWidth + size) {
        *type = "River";
        // The river falls to the lake in a few steps, each a pool from one
        // weir to the next: the display draws each level of water in a
        // pass of its own, so a river whose level changed from cell to
        // cell would cost a pass for every cell of it in the view.  Never
        // above the lake's level where the river meets it.
        *level = kLakeLevel + std::max(0.0f, std::round((riverLevel - kLakeLevel) / kRiverStep) * kRiverStep);
        return true;
    }
    return false;
}

void CellHeightRange(int32_t cellX, int32_t cellY, float* lowest, float* highest) {
    *lowest = 1e30f;
    *highest = -1e30f;
    for (int32_t y = 0; y <= kCellSquares; ++y) {
        for (int32_t x = 0; x <= kCellSquares; ++x) {
            const float h = GroundHeight(100.0f * static_cast<float>(cellX * kCellSquares + x),
                                         100.0f * static_cast<float>(cellY * kCellSquares + y));
            *lowest = std::min(*lowest, h);
            *highest = std::max(*highest, h);
        }
    }
}

const char* CellTerrain(int32_t cellX, int32_t cellY) {
    float lowest = 0.0f, highest = 0.0f;
    CellHeightRange(cellX, cellY, &lowest, &highest);
    const float size = 100.0f * kCellSquares;
    const float x = (static_cast<float>(cellX) + 0.5f) * size, y = (static_cast<float>(cellY) + 0.5f) * size;
    // The cliff: the highland's edges.
    const float edge = std::min(std::fabs(kHighlandEast - x), std::fabs(y - kHighlandSouth));
    if (x < kHighlandEast + size && y > kHighlandSouth - size && edge < size * 0.75f) return "Cliff";
    if (highest >= kSnowLine) return "Snow";
    if (highest - lowest > 520.0f) return "Rock";
    float level = 0.0f;
    const float river = RiverDistance(x, y, &level);
    const float lake = LakeDistance(x, y);
    if (lake < kLakeRadius + 2.0f * size || river < kRiverHalfWidth + 1.5f * size) {
        // Mud where the river runs into the lake, sand elsewhere by the water.
        return river < kRiverHalfWidth + 1.5f * size && lake < kLakeRadius + 4.0f * size ? "Mud" : "Sand";
    }
    if (highest - lowest > 300.0f) return "Rock";
    if (LandNoise(x + 3100.0f, y - 1700.0f, 2600.0f) > 0.3f) return "Meadow";
    return "Grass";
}

const Editor::SMapBorder& SampleMapBorder() {
    static const Editor::SMapBorder border = Editor::MapBorderOf(kNodes, kNodes);
    return border;
}

bool IsInsideMapBorder(float x, float y) {
    constexpr float kRadius = kWorldSize / 2.0f - 1800.0f;
    return std::hypot(x - kWorldSize / 2.0f, y - kWorldSize / 2.0f) <= kRadius;
}

const char* MapCellTerrain(int32_t cellX, int32_t cellY) {
    return SampleMapBorder().BlackensCell(cellX, cellY) ? Editor::kBorderTerrainType : CellTerrain(cellX, cellY);
}

bool HoldsTerritory(int32_t column, int32_t row) { return !SampleMapBorder().IsOutsideTerritories(column, row); }

bool IsOpenGround(float x, float y) {
    if (x < 200.0f || y < 200.0f || x > kWorldSize - 200.0f || y > kWorldSize - 200.0f) return false;
    float level = 0.0f;
    if (RiverDistance(x, y, &level) < kRiverHalfWidth + 150.0f) return false;
    if (LakeDistance(x, y) < kLakeRadius + 150.0f) return false;
    const float edge = std::min(std::fabs(kHighlandEast - x), std::fabs(y - kHighlandSouth));
    if (x < kHighlandEast + 200.0f && y > kHighlandSouth - 200.0f && edge < 250.0f) return false;
    const float h = GroundHeight(x, y);
    const float slope = std::max(std::fabs(GroundHeight(x + 100.0f, y) - h), std::fabs(GroundHeight(x, y + 100.0f) - h));
    return slope < 90.0f;
}

}  // namespace SampleMap
