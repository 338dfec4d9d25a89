#include "SampleClutter.h"

#include <cmath>
#include <string_view>

#include "EDisplay/Config/ClutterTypes.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "SampleLand.h"
#include "SampleWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/Random16.h"

namespace SampleMap {
namespace {

constexpr float kClutterPatchRadius = 420.0f;
constexpr float kClutterRegionSide = 3200.0f;

// A patch lies on open ground when its middle and four points of its rim do.
bool ClutterPatchIsOpen(float x, float y, float radius) {
    if (!IsOpenGround(x, y) || !IsInsideMapBorder(x, y)) return false;
    const float rim[4][2] = {{radius, 0.0f}, {-radius, 0.0f}, {0.0f, radius}, {0.0f, -radius}};
    for (const auto& r : rim) {
        if (!IsOpenGround(x + r[0], y + r[1])) return false;
    }
    // No cell the patch touches holds water.
    const float cell = 100.0f * kCellSquares;
    for (int32_t cy = int32_t((y - radius) / cell); cy <= int32_t((y + radius) / cell); ++cy) {
        for (int32_t cx = int32_t((x - radius) / cell); cx <= int32_t((x + radius) / cell); ++cx) {
            const char* type = nullptr;
            float level = 0.0f;
            if (CellWater(cx, cy, &type, &level)) return false;
        }
    }
    // The towns keep their streets and yards clear, the pit its floor.
    for (const SPoint& home : {kWestHome, kEastHome}) {
        if (std::hypot(x - home.X, y - home.Y) < 3000.0f) return false;
    }
    if (std::hypot(x - kPitX, y - kPitY) < 1200.0f + radius) return false;
    return true;
}

// A region's worth of items of one type and colour, spread evenly; pasted
// with its corner where needed.
EGL::CClutterRegion ClutterTemplate(uint32_t type, uint32_t argb, int rounds, Tw::CRandom16& random) {
    EGL::CClutterRegion source;
    source.SetBounds(EGL::C2DVector(0.0f, 0.0f), EGL::C2DVector(kClutterRegionSide, kClutterRegionSide));
    for (int i = 0; i < rounds; ++i) {
        source.AddClutter(type, EGL::C2DVector(1600.0f, 1600.0f), 1.0e6f, 1.0f, argb, random);
    }
    return source;
}

void PasteClutterPatch(EGL::CClutterRegionArray& regions, EGL::CClutterRegion source, float x, float y, float radius) {
    source.Translate(EGL::C2DVector(x - 0.5f * kClutterRegionSide, y - 0.5f * kClutterRegionSide));
    regions.PasteRegion(EGL::C2DVector(x, y), radius, source);
}

}  // namespace

void PlaceSampleClutter(EGL::CGameLogic& logic) {
    EGL::IClutterRegionArray* array = logic.GetClutterRegionArray();
    EGL::CClutterRegionArray* regions = array != nullptr ? array->GetRegions() : nullptr;
    if (regions == nullptr) Tw::ThrowFormattedError("Sample map: the logic keeps no clutter regions");
    // The numbers the editor and the display give the types: the files'
    // order in the clutter types' ID manager.
    ED::CClutterTypes types(Tw::GetIDManagerByKey(ED::kClutterTypesIDManagerKey));
    types.Load(*Tw::GetFileSystemMgr());
    const uint32_t grass = types.GetNames().GetIDByName("ME_Grass");
    const uint32_t flowers = types.GetNames().GetIDByName("ME_Flowers");
    if (grass == 0 || flowers == 0) Tw::ThrowFormattedError("Sample map: the clutter types lack ME_Grass or ME_Flowers");

    Tw::CRandom16 random;
    random.Seed = 2026;
    const EGL::CClutterRegion grassTemplate = ClutterTemplate(grass, 0xFF6E9A48u, 30, random);
    const EGL::CClutterRegion paleGrassTemplate = ClutterTemplate(grass, 0xFF9AAE5Cu, 24, random);
    const EGL::CClutterRegion flowerTemplate = ClutterTemplate(flowers, 0xFFE8D070u, 6, random);

    // The edges of the lower woods (the pine woods stand on rock and snow).
    struct SWoodEdge {
        SPoint Centre;
        float Radius;
    };
    const SWoodEdge woods[] = {{{9000.0f, 14400.0f}, 2600.0f},
                               {{8600.0f, 5200.0f}, 2000.0f},
                               {{16000.0f, 14200.0f}, 2200.0f},
                               {{14800.0f, 2600.0f}, 1200.0f}};
    for (const SWoodEdge& wood : woods) {
        const float ring = wood.Radius + 250.0f;
        const int steps = static_cast<int>(6.2831853f * ring / 700.0f);
        for (int i = 0; i < steps; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(steps);
            const float x = wood.Centre.X + ring * std::cos(angle), y = wood.Centre.Y + ring * std::sin(angle);
            if (ClutterPatchIsOpen(x, y, kClutterPatchRadius)) PasteClutterPatch(*regions, grassTemplate, x, y, kClutterPatchRadius);
        }
    }
    // The meadows: every other meadow cell gets pale grass, every fifth
    // flowers too.
    for (int32_t cy = 0; cy < kCells; ++cy) {
        for (int32_t cx = 0; cx < kCells; ++cx) {
            if ((cx + cy) % 2 != 0 || std::string_view(CellTerrain(cx, cy)) != "Meadow") continue;
            const float size = 100.0f * kCellSquares;
            const float x = (static_cast<float>(cx) + 0.5f) * size, y = (static_cast<float>(cy) + 0.5f) * size;
            if (!ClutterPatchIsOpen(x, y, size)) continue;
            PasteClutterPatch(*regions, paleGrassTemplate, x, y, size);
            if ((cx * 7 + cy * 3) % 5 == 0) PasteClutterPatch(*regions, flowerTemplate, x, y, size);
        }
    }
    // What the editor's border would take of the patches' edges goes now.
    const Editor::SMapBorder& border = SampleMapBorder();
    regions->RemoveClutter(border.ClutterCornerMin(), border.ClutterCornerMax(), 2);
    regions->ClearUndoSteps();
}

}  // namespace SampleMap
