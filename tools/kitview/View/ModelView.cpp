/*
 * Opens a model, finds a sphere around it, places a camera from that sphere and draws frames whose
 * pixels can be read back. Open and the effect variant both end in SetUpCamera, which needs the
 * clump and fills in the sphere, the framing and the camera for Draw and Resize. FrameSphere and
 * ProjectToPicture share one Framing, so a world point can be traced to its pixel without the
 * engine. The destructor undoes what was set up, from the camera down to the engine, even after a
 * failed open.
 */
#include "View/ModelView.h"

#include "View/EffectView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"

namespace KitView {
namespace {

using namespace Platform;
using namespace Platform::Kit;

Vec3 MvSub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 MvAdd(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 MvScale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float MvDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 MvCross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 MvUnit(const Vec3& a) { return MvScale(a, 1.0f / std::sqrt(MvDot(a, a))); }

// The smallest sphere this walk finds around the atomics' world spheres.
bool MvBoundingSphere(Clump* clump, Sphere* out) {
    std::vector<Sphere> spheres;
    for (Atomic* atomic : clump->Atomics()) {
        const Sphere* s = atomic->GetWorldBoundingSphere();
        // Zero, infinite and NaN radii are left out, since an infinite or NaN one would spoil the
        // merged sphere.
        if (s != nullptr && s->radius > 0 && std::isfinite(s->radius)) spheres.push_back(*s);
    }
    if (spheres.empty()) return false;
    // Grown one sphere at a time, so the result depends on the atomics' order and need not be the
    // tightest.
    Sphere total = spheres.front();
    for (const Sphere& s : spheres) {
        const Vec3 d = MvSub(s.center, total.center);
        const float distance = std::sqrt(MvDot(d, d));
        if (distance + s.radius <= total.radius) continue;
        if (distance + total.radius <= s.radius) {
            total = s;
            continue;
        }
        // Neither sphere holds the other here, so distance is above zero when it divides. The new
        // sphere spans both far ends: radius 1 at x 0 and radius 1 at x 4 give radius (4 + 1 + 1)
        // / 2 = 3, and the centre moves 2/4 of the way, to x 2, covering -1 to 5.
        const float radius = (distance + total.radius + s.radius) / 2;
        total.center = MvAdd(total.center, MvScale(d, (radius - total.radius) / distance));
        total.radius = radius;
    }
    *out = total;
    return true;
}

// Texture names as the models give them ("B_Blacksmith"), found in any
// case, as the game's data folders find them.
Texture* MvReadTexture(const char* name, const char* mask) {
    if (Texture* texture = Texture::DefaultRead(name, mask)) return texture;
    std::string lower = name != nullptr ? name : "";
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    std::string lowerMask = mask != nullptr ? mask : "";
    std::transform(lowerMask.begin(), lowerMask.end(), lowerMask.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    // A name already in lower case has been tried above, so it is not read twice; "B_Blacksmith"
    // gets a second try as "b_blacksmith".
    return lower == (name != nullptr ? name : "") ? nullptr : Texture::DefaultRead(lower.c_str(), lowerMask.c_str());
}

}  // namespace

Framing FrameSphere(const Sphere& sphere) {
    Framing f{};
    const float half = kFieldOfViewDegrees * 3.14159265f / 360.0f;
    const float radius = sphere.radius > 0 ? sphere.radius : 1.0f;
    f.window = std::tan(half);
    // The sine, not the tangent, because the view's edge touches the sphere on the near side of
    // its centre: radius 10 stands about 29.2 away, where the tangent's 27.5 would cut off the
    // rim.
    f.distance = radius / std::sin(half);
    const Vec3 direction = MvUnit({1.0f, -1.2f, 0.9f});
    f.eye = MvAdd(sphere.center, MvScale(direction, f.distance));
    f.at = MvScale(direction, -1.0f);
    // Screen up: world z made square to the view direction.
    f.up = MvUnit(MvSub({0, 0, 1}, MvScale(f.at, MvDot({0, 0, 1}, f.at))));
    // At 40 degrees the planes lie about 1.42 and 4.42 radii from the eye, half a radius clear of
    // the sphere. The 1% floor keeps the near plane in front of the eye should a wider view bring
    // it closer.
    f.nearPlane = std::max(f.distance - radius * 1.5f, f.distance * 0.01f);
    f.farPlane = f.distance + radius * 1.5f;
    return f;
}

bool ProjectToPicture(const Framing& f, uint32_t size, const Vec3& point, float* x, float* y) {
    const Vec3 d = MvSub(point, f.eye);
    const float depth = MvDot(d, f.at);
    // A point level with the eye or behind it has no place in the picture; x and y are left
    // unwritten.
    if (depth <= 0) return false;
    // The kit's right row points to the screen's left: screen right is
    // at x up.
    const Vec3 screenRight = MvCross(f.at, f.up);
    // Dividing by depth and window puts the picture's edges at -1 and 1. The sphere's centre gives
    // 0, 0, which is pixel 128, 128 in a picture of 256; y is turned over because pixels count
    // downwards.
    const float sx = MvDot(d, screenRight) / depth / f.window;
    const float sy = MvDot(d, f.up) / depth / f.window;
    *x = (sx + 1.0f) * 0.5f * static_cast<float>(size);
    *y = (1.0f - sy) * 0.5f * static_cast<float>(size);
    return true;
}

ModelScene::~ModelScene() {
    // The camera goes before the rasters and the frame it was given, and all of them go before the
    // engine.
    if (m_Camera != nullptr) Camera::Destroy(m_Camera);
    if (m_Raster != nullptr) Raster::Destroy(m_Raster);
    if (m_ZRaster != nullptr) Raster::Destroy(m_ZRaster);
    if (m_Frame != nullptr) Frame::Destroy(m_Frame);
    if (m_Clump != nullptr) Clump::Destroy(m_Clump);
    if (m_ThroughEffects) StopEffectEngine();
    // Each test looks at the state afresh, so shutdown starts from wherever an open got to and
    // runs the remaining steps in order.
    if (Engine::GetState() == EngineState::Started) Engine::Stop();
    if (Engine::GetState() == EngineState::Opened) Engine::Close();
    if (Engine::GetState() == EngineState::Initialised) Engine::Term();
}

bool ModelScene::Open(const std::string& path, uint32_t size, std::string* error, NativeWindow window) {
    Profile profile;
    if (!Gfx::GL::ContextProfile(nullptr, &profile)) {
        *error = Gfx::GL::LastCreateError();
        return false;
    }
    Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
    EngineOpenParams open;
    open.width = size;
    open.height = size;
    open.displayID = window;
    if (!Engine::Init(nullptr, 0, 16u << 20) || !Engine::Open(&open) || !Engine::Start()) {
        *error = "the engine does not start: " + GetLastErrorMessage();
        return false;
    }
    const std::filesystem::path model(path);
    const std::string folder = model.parent_path().string();
    // "a/models/house.dff" searches "a/models/" and "a/textures/"; a bare "house.dff" searches
    // "./" and "textures/".
    const std::string images = (folder.empty() ? std::string(".") : folder) + "/;" +
                               (model.parent_path().parent_path() / "textures").string() + "/";
    Image::SetPath(images.c_str());
    Texture::SetReadCallBack(&MvReadTexture);

    std::vector<uint8_t> bytes;
    if (!FS::ReadWholeFile(path.c_str(), &bytes, ModelFormat::kMaxClumpBytes)) {
        *error = GetLastErrorMessage().empty() ? "cannot be read" : GetLastErrorMessage();
        return false;
    }
    Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    m_Clump = stream != nullptr ? Clump::StreamRead(stream) : nullptr;
    if (stream != nullptr) stream->Close();
    if (m_Clump == nullptr) {
        *error = GetLastErrorMessage();
        return false;
    }
    return SetUpCamera(size, error);
}

bool ModelScene::SetUpCamera(uint32_t size, std::string* error) {
    if (!MvBoundingSphere(m_Clump, &m_Sphere)) {
        *error = "the model has nothing to draw";
        return false;
    }
    m_Framing = FrameSphere(m_Sphere);
    m_Frame = Frame::Create();
    m_Raster = Raster::Create(static_cast<int>(size), static_cast<int>(size), 32, RASTER_CAMERA);
    m_ZRaster = Raster::Create(static_cast<int>(size), static_cast<int>(size), 24, RASTER_ZBUFFER);
    m_Camera = Camera::Create();
    if (m_Raster == nullptr || m_ZRaster == nullptr || m_Camera == nullptr) {
        *error = "the camera cannot be made: " + GetLastErrorMessage();
        return false;
    }
    Matrix* m = m_Frame->GetMatrix();
    m->at = m_Framing.at;
    m->up = m_Framing.up;
    // Up cross at points to the screen's left; ProjectToPicture takes the reverse order to get
    // screen right.
    m->right = MvCross(m_Framing.up, m_Framing.at);
    m->pos = m_Framing.eye;
    m_Frame->UpdateObjects();
    m_Camera->SetFrame(m_Frame)->SetRaster(m_Raster)->SetZRaster(m_ZRaster);
    m_Camera->SetNearClipPlane(m_Framing.nearPlane)->SetFarClipPlane(m_Framing.farPlane);
    m_Camera->SetViewWindow({m_Framing.window, m_Framing.window});
    return true;
}

bool ModelScene::Resize(uint32_t width, uint32_t height) {
    if (m_Camera == nullptr || width == 0 || height == 0) return false;
    if (!D3D9::ResizeBackBuffer(width, height)) return false;
    // Both new rasters exist before the camera lets go of the old ones, so a failure here leaves
    // it with the pair it had.
    Raster* raster = Raster::Create(static_cast<int>(width), static_cast<int>(height), 32, RASTER_CAMERA);
    Raster* zraster = Raster::Create(static_cast<int>(width), static_cast<int>(height), 24, RASTER_ZBUFFER);
    if (raster == nullptr || zraster == nullptr) {
        if (raster != nullptr) Raster::Destroy(raster);
        if (zraster != nullptr) Raster::Destroy(zraster);
        return false;
    }
    m_Camera->SetRaster(raster)->SetZRaster(zraster);
    Raster::Destroy(m_Raster);
    Raster::Destroy(m_ZRaster);
    m_Raster = raster;
    m_ZRaster = zraster;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Scaled from the square framing, not from the current window, so repeated resizes do not add
    // up: 800 x 600 widens 0.364 to about 0.485.
    m_Camera->SetViewWindow({m_Framing.window * aspect, m_Framing.window});
    return true;
}

bool ModelScene::Draw(bool withModel) {
    if (m_Camera == nullptr) return false;
    // 0xFF3A4A5A gives 58, 74, 90: each cast keeps the low byte.
    const RGBA background{static_cast<uint8_t>(kBackground >> 16), static_cast<uint8_t>(kBackground >> 8),
                          static_cast<uint8_t>(kBackground), 255};
    m_Camera->Clear(&background, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z);
    if (m_Camera->BeginUpdate() == nullptr) return false;
    // Has to fall between BeginUpdate and Render, so that the effects draw the model with this
    // frame's camera.
    if (m_ThroughEffects) EffectCameraChanged();
    if (withModel) m_Clump->Render();
    m_Camera->EndUpdate();
    return true;
}

bool ModelScene::Read(Gfx::Image* out) {
    Gfx::IDevice* device = Engine::GetDevice();
    ComPtr<Gfx::ISurface> back;
    return device != nullptr && Succeeded(device->GetBackBuffer(back.ReleaseAndGetAddressOf())) &&
           Succeeded(device->ReadPixels(back.Get(), out));
}

bool DrawModel(const std::string& path, uint32_t size, ModelPicture* out, std::string* error, bool effects) {
    // The scene stops the engine on each return, so what leaves is the pixels read back and copies
    // of the sphere and framing. The picture in out is written only on success.
    ModelScene scene;
    if (!(effects ? scene.OpenWithEffects(path, size, error) : scene.Open(path, size, error))) return false;
    Gfx::Image image;
    if (!scene.Draw(true) || !scene.Read(&image)) {
        *error = "the model could not be drawn: " + GetLastErrorMessage();
        return false;
    }
    out->image = std::move(image);
    out->sphere = scene.GetSphere();
    out->framing = scene.GetFraming();
    return true;
}

}  // namespace KitView
