/*
 * Keeps the process-wide mouse position and the three picks under it. A mouse move stores the
 * pixel, and UpdateMousePicks then sends it through the picker once per mask and writes world and
 * grid positions together. The height queries read only the surface pick. The default picker looks
 * up camera and landscape anew on each call, so it holds no pointers to them.
 */
#include "MapEditor/Tools/SupportMouse.h"

#include <cmath>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "Platform/Kit/Core/Types.h"
#include "TwLib/Events/InputEvents.h"

SMouseScreenPosition MouseScreenPosition;
SMousePick TerrainPick;
SMousePick WaterPick;
SMousePick SurfacePick;

namespace {

// Half up, held within the integer range (a point far off the map or no
// number at all gives the nearest end, 0 for no number).
int32_t GridOf(float world, float cell) {
    // Halves go up for negative values too: with a cell of 100, 250 gives 3 and -250 gives -2.
    const double value = std::floor(static_cast<double>(world) / cell + 0.5);
    // Only NaN differs from itself. It has to be caught here, since it would pass both range tests
    // below and converting it to an integer is undefined.
    if (!(value == value)) return 0;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Both grid positions come from the same point, so they agree with X and Y. This holds for a miss
// as well, so readers have to look at Hit first.
void Store(SMousePick& pick, bool hit, float x, float y) {
    pick.X = x;
    pick.Y = y;
    pick.Hit = hit;
    pick.HiResX = GridOf(x, 100.0f);
    pick.HiResY = GridOf(y, 100.0f);
    pick.LowResX = GridOf(x, 400.0f);
    pick.LowResY = GridOf(y, 400.0f);
}

class CDisplayMousePicker final : public IMousePicker {
public:
    bool HasCamera() const override { return Camera() != nullptr; }
    bool Pick(int32_t screenX, int32_t screenY, uint32_t mask, float& x, float& y) const override {
        // Set before the early return, so the caller gets (0, 0) when there is no camera or
        // landscape.
        x = y = 0.0f;
        const ED::CLandscape* landscape = Landscape();
        Platform::Kit::Camera* camera = Camera();
        if (landscape == nullptr || camera == nullptr) return false;
        Platform::Kit::Vec3 point{};
        const bool hit = landscape->PickAtScreenPoint(camera, static_cast<float>(screenX),
                                                      static_cast<float>(screenY), point, mask);
        x = point.x;
        y = point.y;
        return hit;
    }
    int32_t GetTerrainHeight(int32_t x, int32_t y) const override {
        const ED::CLandscape* landscape = Landscape();
        // The last square's index is itself allowed; one beyond it gives -1.
        if (landscape == nullptr || x < 0 || y < 0 || x > landscape->GetLastSquareX() ||
            y > landscape->GetLastSquareY()) {
            return -1;
        }
        return static_cast<int32_t>(landscape->GetNodeHeight(x, y));
    }
    int32_t GetWaterHeight(int32_t x, int32_t y) const override {
        const ED::CLandscape* landscape = Landscape();
        if (landscape == nullptr) return -1;
        // The water position goes back to world units, as the landscape is asked in those: 3
        // becomes 1200.
        const float wx = static_cast<float>(x) * 400.0f;
        const float wy = static_cast<float>(y) * 400.0f;
        if (!landscape->IsInside(wx, wy)) return -1;
        return static_cast<int32_t>(landscape->GetWaterHeight(wx, wy));
    }

private:
    static Platform::Kit::Camera* Camera() {
        ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
        return base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    }
    static const ED::CLandscape* Landscape() { return GetDisplayQueryLandscape(); }
};

}  // namespace

const ED::CLandscape* GetDisplayQueryLandscape() {
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    if (logic == nullptr) return nullptr;
    // The cast gives null for missing parts as well as for parts of another type, so one test
    // covers both.
    const auto* parts = dynamic_cast<const ED::CDisplayLandscape*>(logic->LandscapeParts.get());
    return parts != nullptr ? &parts->GetQueries() : nullptr;
}

IMousePicker& GetDisplayMousePicker() {
    static CDisplayMousePicker picker;
    return picker;
}

bool CSupport_Mouse::HandleInput(const Tw::CInputEvent& event) {
    if (event.GetEventId() != Tw::EventMouseMove) return false;
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    if (mouse == nullptr) return false;
    MouseScreenPosition.X = mouse->m_X;
    MouseScreenPosition.Y = mouse->m_Y;
    // The picks are renewed before the event is passed on, so whoever handles it afterwards reads
    // the point of this move.
    UpdateMousePicks();
    return false;
}

void CSupport_Mouse::UpdateMousePicks() {
    IMousePicker& picker = Picker();
    // Without a camera the old picks stay as they were, Hit included.
    if (!picker.HasCamera()) return;
    // Picks and masks are paired by index, so both arrays must keep the same order.
    SMousePick* picks[3] = {&TerrainPick, &WaterPick, &SurfacePick};
    const uint32_t masks[3] = {kPickTerrain, kPickWater, kPickSurface};
    for (int i = 0; i < 3; ++i) {
        float x = 0.0f, y = 0.0f;
        const bool hit = picker.Pick(MouseScreenPosition.X, MouseScreenPosition.Y, masks[i], x, y);
        Store(*picks[i], hit, x, y);
    }
}

int32_t CSupport_Mouse::GetCursorTerrainHeight() const {
    // Terrain is looked up by the hi-res position and water by the low-res one; swapping them
    // would read a different place. A miss gives -1, the same as a position off the map.
    return SurfacePick.Hit ? Picker().GetTerrainHeight(SurfacePick.HiResX, SurfacePick.HiResY) : -1;
}

int32_t CSupport_Mouse::GetCursorWaterHeight() const {
    return SurfacePick.Hit ? Picker().GetWaterHeight(SurfacePick.LowResX, SurfacePick.LowResY) : -1;
}
