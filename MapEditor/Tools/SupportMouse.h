#pragma once
// CSupport_Mouse: where the mouse points on the map.  On every mouse move
// over the 3D view it stores the position and picks the terrain, the water
// and the higher of both under it; the tools and the status bar read the
// results from the process-wide picks.  It never consumes an event.

#include <cstdint>

#include "MapEditor/Tools/ToolManager.h"

struct SMouseScreenPosition {
    int32_t X = 0;
    int32_t Y = 0;
};

struct SMousePick {
    float X = 0.0f, Y = 0.0f;  // world position
    bool Hit = false;
    int32_t HiResX = 0, HiResY = 0;    // world / 100, rounded half up
    int32_t LowResX = 0, LowResY = 0;  // world / 400, rounded half up
};

extern SMouseScreenPosition MouseScreenPosition;
extern SMousePick TerrainPick;
extern SMousePick WaterPick;
extern SMousePick SurfacePick;

// Pick masks of the landscape.
inline constexpr uint32_t kPickTerrain = 2;
inline constexpr uint32_t kPickWater = 4;
inline constexpr uint32_t kPickSurface = 8;

// The display's camera ray against its landscape.
class IMousePicker {
public:
    virtual ~IMousePicker() = default;
    virtual bool HasCamera() const = 0;
    // The point where the ray through the pixel meets the surface of the
    // mask (x and y written even without a hit); true on a hit.
    virtual bool Pick(int32_t screenX, int32_t screenY, uint32_t mask, float& x, float& y) const = 0;
    // The terrain height at a hi-res vertex and the water height at a
    // low-res water position; -1 where the position is not on the map.
    virtual int32_t GetTerrainHeight(int32_t x, int32_t y) const = 0;
    virtual int32_t GetWaterHeight(int32_t x, int32_t y) const = 0;
};

namespace ED {
class CLandscape;
}
// The display's landscape as it answers heights (null without one).
const ED::CLandscape* GetDisplayQueryLandscape();

// The picker over the display's main camera and landscape (nothing while
// the display has no camera or no landscape).
IMousePicker& GetDisplayMousePicker();

class CSupport_Mouse final : public CSupport {
public:
    static constexpr uint32_t kClassId = 0x311C4653;
    // The picker is not owned (null: the display's).
    explicit CSupport_Mouse(IMousePicker* picker = nullptr) : m_Picker(picker) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Always false: the others see the event too.
    bool HandleInput(const Tw::CInputEvent& event) override;
    void UpdateMousePicks();

    // The cursor's heights for the status bar, from the surface pick.
    int32_t GetCursorTerrainHeight() const;
    int32_t GetCursorWaterHeight() const;

private:
    IMousePicker& Picker() const { return m_Picker != nullptr ? *m_Picker : GetDisplayMousePicker(); }
    IMousePicker* m_Picker;
};
