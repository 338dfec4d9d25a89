#pragma once
// A model drawn headless through the kit's default pipeline on the GL
// device, framed by its bounding sphere: the camera looks at the sphere's
// centre from the south-east and above (direction (1, -1.2, 0.9) from the
// centre, z up), at the distance where the sphere just fills a 40-degree
// view, over a slate background.  Textures are looked up beside the model
// and in the "textures" folder next to the model's folder.

#include <cstdint>
#include <string>

#include "Platform/Common/NativeWindow.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Camera;
class Clump;
class Frame;
class Raster;
}  // namespace Platform::Kit

namespace KitView {

inline constexpr uint32_t kBackground = 0xFF3A4A5Au;
inline constexpr float kFieldOfViewDegrees = 40.0f;

// Where the camera stands for a sphere.
struct Framing {
    Platform::Kit::Vec3 eye;
    Platform::Kit::Vec3 at;     // unit, from the eye to the centre
    Platform::Kit::Vec3 up;     // unit, screen up
    float distance;             // eye to centre
    float window;               // half extent of the view window at distance 1
    float nearPlane, farPlane;
};
Framing FrameSphere(const Platform::Kit::Sphere& sphere);

// A model ready to draw: the kit started on a GL device (headless, or on a
// window's GL context), the model read, a camera framing it.  One at a time
// (the kit is process-wide); the kit stops when the scene goes.
class ModelScene {
public:
    ModelScene() = default;
    ~ModelScene();
    ModelScene(const ModelScene&) = delete;
    ModelScene& operator=(const ModelScene&) = delete;

    // False with one line of reason in `error`.  With a window the device
    // draws through the window's GL context and Present shows the frame.
    bool Open(const std::string& path, uint32_t size, std::string* error, Platform::NativeWindow window = nullptr);
    // The same as the display draws models (EffectView.cpp): the engine
    // started through TwRw::CreateEngine on the data folder the model sits
    // in (".../graphics/models/<name>.dff" beside ".../graphics/effects"),
    // the model read with LoadModel, every atomic given its effect and drawn
    // by the effect pipeline; a skin with more bones than a palette holds is
    // reduced as the display reduces it.  Headless only.
    bool OpenWithEffects(const std::string& path, uint32_t size, std::string* error);
    // The picture takes a new size (a resized window): the back buffer and
    // the camera's rasters are remade at it, and the view window keeps the
    // model's proportions (the width grows, the height stays framed).
    bool Resize(uint32_t width, uint32_t height);
    // One frame: the background cleared, then the model (or nothing).
    bool Draw(bool withModel);
    // Waits for the frame and reads it back.
    bool Read(Platform::Gfx::Image* out);

    const Platform::Kit::Sphere& GetSphere() const { return m_Sphere; }
    const Framing& GetFraming() const { return m_Framing; }

private:
    bool SetUpCamera(uint32_t size, std::string* error);

    bool m_ThroughEffects = false;
    Platform::Kit::Sphere m_Sphere{};
    Framing m_Framing{};
    Platform::Kit::Clump* m_Clump = nullptr;
    Platform::Kit::Frame* m_Frame = nullptr;
    Platform::Kit::Raster* m_Raster = nullptr;
    Platform::Kit::Raster* m_ZRaster = nullptr;
    Platform::Kit::Camera* m_Camera = nullptr;
};

struct ModelPicture {
    Platform::Gfx::Image image;
    Platform::Kit::Sphere sphere{};  // the model's bounding sphere in world space
    Framing framing{};
};

// Draws the model file at `path` into a `size` x `size` picture.  False with
// one line of reason in `error` when the model cannot be read or drawn.
// `effects`: through the effect pipeline (ModelScene::OpenWithEffects).
bool DrawModel(const std::string& path, uint32_t size, ModelPicture* out, std::string* error, bool effects = false);

// Where a world point lands in a picture of the framing (pixels, top-left
// origin), and whether it is in front of the camera.
bool ProjectToPicture(const Framing& framing, uint32_t size, const Platform::Kit::Vec3& point, float* x, float* y);

}  // namespace KitView
