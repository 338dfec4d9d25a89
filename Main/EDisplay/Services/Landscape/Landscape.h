#pragma once
// ED::ILandscape / ED::CLandscape: the display's queries over the logic's
// landscape grids (heights, water, slopes, the surface frame, the terrain
// colour and rays against the ground).  The object keeps no copy: every
// change of the grids shows at once.

#include <cstdint>

#include "Platform/Kit/Core/Types.h"

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
}  // namespace EGL

namespace EPath {
class CGrid;
}  // namespace EPath

namespace Platform::Kit {
class Camera;
}  // namespace Platform::Kit

namespace ED {

// The colours of the terrain types as the landscape reads them (the
// terrain texture table answers them; record 0 for a type beyond it).
class ITerrainColorTable {
public:
    virtual ~ITerrainColorTable() = default;
    virtual uint32_t GetTerrainTypeColor(uint32_t type) const = 0;
};

// Blocking-grid bit: the square's water height is the low-res node's
// bridge height.
inline constexpr uint32_t kBlockingWaterHeightFromBridge = 0x200u;

// IntersectRay / PickAtScreenPoint flags.
inline constexpr uint32_t kRayClampIntoMap = 1u;
inline constexpr uint32_t kRayTerrainHeight = 2u;
inline constexpr uint32_t kRayWaterHeight = 4u;
inline constexpr uint32_t kRaySurfaceHeight = 8u;

class ILandscape {
public:
    virtual ~ILandscape() = default;
    virtual void Delete() { delete this; }
    virtual float GetNodeHeight(int32_t x, int32_t y) const = 0;
    virtual float GetHeight(float x, float y) const = 0;
    virtual float GetNodeSlope(int32_t x, int32_t y, uint8_t alongY) const = 0;
    virtual float GetNodeSurfaceSlope(int32_t x, int32_t y, uint8_t alongY) const = 0;
    virtual void GetSurfaceOrientation(Platform::Kit::Matrix& out, float x, float y) const = 0;
    virtual float GetWaterHeight(float x, float y) const = 0;
    virtual uint32_t GetWaterLevel(float x, float y) const = 0;
    virtual bool HasNodeFlag0(int32_t x, int32_t y) const = 0;
    virtual bool HasNodeFlag1(int32_t x, int32_t y) const = 0;
    virtual void GetTerrainColor(uint32_t& out, float x, float y) const = 0;
    virtual bool IsInside(float x, float y) const {
        return x >= 0.0f && x <= m_WorldWidth && y >= 0.0f && y <= m_WorldHeight;
    }
    virtual float GetSurfaceHeight(float x, float y) const = 0;
    virtual bool PickAtScreenPoint(Platform::Kit::Camera* camera, float sx, float sy, Platform::Kit::Vec3& out,
                                   uint32_t flags) const = 0;
    virtual bool IntersectRay(Platform::Kit::Camera* camera, const Platform::Kit::Vec3& start,
                              const Platform::Kit::Vec3& end, Platform::Kit::Vec3& out, uint32_t flags) const = 0;

    int32_t GetRegionCountX() const { return m_RegionCountX; }
    int32_t GetRegionCountY() const { return m_RegionCountY; }
    int32_t GetLastSquareX() const { return m_LastSquareX; }
    int32_t GetLastSquareY() const { return m_LastSquareY; }
    float GetWorldWidth() const { return m_WorldWidth; }
    float GetWorldHeight() const { return m_WorldHeight; }

protected:
    const EPath::CGrid* m_Blocking = nullptr;
    const EGL::CTerrainHiResDisplay* m_HiRes = nullptr;
    const EGL::CTerrainLowResDisplay* m_LowRes = nullptr;
    int32_t m_RegionCountX = 0;
    int32_t m_RegionCountY = 0;
    int32_t m_LastSquareX = 0;
    int32_t m_LastSquareY = 0;
    float m_WorldWidth = 0.0f;
    float m_WorldHeight = 0.0f;
};

// The regions along an axis: 32 squares each, at most 32 (per-region tables
// are 32 x 32).
inline constexpr int32_t kMaxRegionsPerAxis = 32;

class CLandscape : public ILandscape {
public:
    // The grids are not owned; colors may be null (the colour is then 0).
    CLandscape(const EPath::CGrid* blocking, const EGL::CTerrainHiResDisplay* hiRes,
               const EGL::CTerrainLowResDisplay* lowRes, const ITerrainColorTable* colors = nullptr);

    float GetNodeHeight(int32_t x, int32_t y) const override;
    float GetHeight(float x, float y) const override;
    float GetNodeSlope(int32_t x, int32_t y, uint8_t alongY) const override;
    float GetNodeSurfaceSlope(int32_t x, int32_t y, uint8_t alongY) const override;
    void GetSurfaceOrientation(Platform::Kit::Matrix& out, float x, float y) const override;
    float GetWaterHeight(float x, float y) const override;
    uint32_t GetWaterLevel(float x, float y) const override;
    bool HasNodeFlag0(int32_t x, int32_t y) const override;
    bool HasNodeFlag1(int32_t x, int32_t y) const override;
    void GetTerrainColor(uint32_t& out, float x, float y) const override;
    float GetSurfaceHeight(float x, float y) const override;
    bool PickAtScreenPoint(Platform::Kit::Camera* camera, float sx, float sy, Platform::Kit::Vec3& out,
                           uint32_t flags) const override;
    bool IntersectRay(Platform::Kit::Camera* camera, const Platform::Kit::Vec3& start, const Platform::Kit::Vec3& end,
                      Platform::Kit::Vec3& out, uint32_t flags) const override;
    float GetReservedValue(float x, float y) const;

private:
    // x into [0, world width], y into [0, world height]; a value that is no
    // number goes to 0.
    void Clamp(float& x, float& y) const;
    int32_t H(int32_t x, int32_t y) const;
    uint32_t LowResNodeAt(float x, float y) const;

    const ITerrainColorTable* m_Colors = nullptr;
};

}  // namespace ED
