#pragma once
// The map view's camera: the strategy camera of the camera manager, hosted
// by a view window of the picture's size with the cursor inside (so the
// camera steers as in the editor's 3D view) over the display's ground, put
// into the display's main camera.

#include <cstdint>
#include <functional>
#include <optional>

namespace Platform::Kit {
class Camera;
}

namespace ED {
class CLandscape;
}

namespace MapView {

struct SStrategyView {
    // The point looked at (world units); none for the map's centre.
    std::optional<float> LookAtX, LookAtY;
    // The strategy camera's zoom factor, clamped to the range of the sample
    // data's in-game camera (0 .. 0.5), over which the camera's zoom curve
    // keeps the view tipped down on the map.
    float Zoom = 0.35f;
    float Rotation = 0.0f;  // degrees; 0 shows north up and east on the right
};

// The strategy camera's host while a picture is made: installs itself as
// the camera callbacks over `camera` and removes itself again.
class CStrategyHost {
public:
    CStrategyHost(Platform::Kit::Camera& camera, const ED::CLandscape& landscape, uint32_t size);
    ~CStrategyHost();
    CStrategyHost(const CStrategyHost&) = delete;
    CStrategyHost& operator=(const CStrategyHost&) = delete;

    // The camera manager from its start-up values, the strategy camera set
    // to `view` (its zoom range that of the sample data's in-game camera)
    // and one update: the kit camera then shows what the strategy camera
    // shows.
    void Place(const SStrategyView& view);

private:
    struct SImpl;
    SImpl* m_Impl;
};

}  // namespace MapView
