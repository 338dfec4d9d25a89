#pragma once
// Sphere culling behind one interface: the camera's frustum, and the water
// reflection's culler that drops what a reflection cannot show.

#include <vector>

namespace Platform::Kit {
class Camera;
}

namespace ED {

class ISphereCuller {
public:
    virtual ~ISphereCuller() = default;
    // Centre (x, y, z) and radius; true when the sphere may be visible.
    virtual bool Test(float x, float y, float z, float radius) = 0;
};

// The kit camera's frustum test: visible unless fully outside.
class CFrustumCuller final : public ISphereCuller {
public:
    explicit CFrustumCuller(Platform::Kit::Camera* camera) : m_Camera(camera) {}
    bool Test(float x, float y, float z, float radius) override;

private:
    Platform::Kit::Camera* m_Camera;
};


struct SWaterCircle {
    float X, Y, Radius;
};

class CVisibleCellSet;

// The landscape regions' water as the reflection culler reads it.
class IWaterCircleSource {
public:
    virtual ~IWaterCircleSource() = default;
    // False when the cell's region is missing, not drawable or has no
    // water at the level; else the circle of that water.
    virtual bool GetWaterCircle(int column, int row, float level, SWaterCircle& circle) const = 0;
};

// The circles of the water at the level over the listed cells, in list
// order.
std::vector<SWaterCircle> CollectWaterCircles(const CVisibleCellSet& cells, const IWaterCircleSource& regions,
                                              float level);

// Keeps what can show in the water at one level: an object whose top
// reaches far enough above the water, seen from the camera over the nearest
// water circle, under the camera's angle limit.
class CReflectionCuller final : public ISphereCuller {
public:
    // The circles of the water at the level, the camera's ground position
    // and its angle limit (radians).
    CReflectionCuller(std::vector<SWaterCircle> circles, float waterLevel, float angleLimit, float cameraX,
                      float cameraY);
    // The camera's values from a kit camera: the angle limit is atan of the
    // view window's width (0 when the near plane is not positive) plus acos
    // of the z of the viewing direction.
    CReflectionCuller(std::vector<SWaterCircle> circles, float waterLevel, Platform::Kit::Camera* camera);

    bool Test(float x, float y, float z, float radius) override;
    // The smallest distance from (x, y) to the edge of a qualifying circle
    // (0 over a circle, the largest float when none qualifies).
    float WaterDistance(float x, float y) const;
    float GetAngleLimit() const { return m_AngleLimit; }

private:
    std::vector<SWaterCircle> m_Circles;
    float m_WaterLevel;
    float m_AngleLimit = 0.0f;
    float m_CameraX = 0.0f, m_CameraY = 0.0f;
};

}  // namespace ED
