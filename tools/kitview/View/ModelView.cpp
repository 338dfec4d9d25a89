#include "View/ModelView.h"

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
        if (s != nullptr && s->radius > 0 && std::isfinite(s->radius)) spheres.push_back(*s);
    }
    if (spheres.empty()) return false;
    Sphere total = spheres.front();
    for (const Sphere& s : spheres) {
        const Vec3 d = MvSub(s.center, total.center);
        const float distance = std::sqrt(MvDot(d, d));
        if (distance + s.radius <= total.radius) continue;
        if (distance + total.radius <= s.radius) {
            total = s;
            continue;
        }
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
    return lower == (name != nullptr ? name : "") ? nullptr : Texture::DefaultRead(lower.c_str(), lowerMask.c_str());
}

struct MvKit {
    ~MvKit() {
        if (Engine::GetState() == EngineState::Started) Engine::Stop();
        if (Engine::GetState() == EngineState::Opened) Engine::Close();
        if (Engine::GetState() == EngineState::Initialised) Engine::Term();
    }
};

}  // namespace

Framing FrameSphere(const Sphere& sphere) {
    Framing f{};
    const float half = kFieldOfViewDegrees * 3.14159265f / 360.0f;
    const float radius = sphere.radius > 0 ? sphere.radius : 1.0f;
    f.window = std::tan(half);
    f.distance = radius / std::sin(half);
    const Vec3 direction = MvUnit({1.0f, -1.2f, 0.9f});
    f.eye = MvAdd(sphere.center, MvScale(direction, f.distance));
    f.at = MvScale(direction, -1.0f);
    // Screen up: world z made square to the view direction.
    f.up = MvUnit(MvSub({0, 0, 1}, MvScale(f.at, MvDot({0, 0, 1}, f.at))));
    f.nearPlane = std::max(f.distance - radius * 1.5f, f.distance * 0.01f);
    f.farPlane = f.distance + radius * 1.5f;
    return f;
}

bool ProjectToPicture(const Framing& f, uint32_t size, const Vec3& point, float* x, float* y) {
    const Vec3 d = MvSub(point, f.eye);
    const float depth = MvDot(d, f.at);
    if (depth <= 0) return false;
    // The kit's right row points to the screen's left: screen right is
    // at x up.
    const Vec3 screenRight = MvCross(f.at, f.up);
    const float sx = MvDot(d, screenRight) / depth / f.window;
    const float sy = MvDot(d, f.up) / depth / f.window;
    *x = (sx + 1.0f) * 0.5f * static_cast<float>(size);
    *y = (1.0f - sy) * 0.5f * static_cast<float>(size);
    return true;
}

bool DrawModel(const std::string& path, uint32_t size, ModelPicture* out, std::string* error) {
    MvKit kit;
    Profile profile;
    if (!Gfx::GL::ContextProfile(nullptr, &profile)) {
        *error = Gfx::GL::LastCreateError();
        return false;
    }
    Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
    EngineOpenParams open;
    open.width = size;
    open.height = size;
    if (!Engine::Init(nullptr, 0, 16u << 20) || !Engine::Open(&open) || !Engine::Start()) {
        *error = "the engine does not start: " + GetLastErrorMessage();
        return false;
    }
    const std::filesystem::path model(path);
    const std::string folder = model.parent_path().string();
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
    Clump* clump = stream != nullptr ? Clump::StreamRead(stream) : nullptr;
    if (stream != nullptr) stream->Close();
    if (clump == nullptr) {
        *error = GetLastErrorMessage();
        return false;
    }
    Sphere sphere{};
    if (!MvBoundingSphere(clump, &sphere)) {
        Clump::Destroy(clump);
        *error = "the model has nothing to draw";
        return false;
    }
    const Framing framing = FrameSphere(sphere);

    Frame* frame = Frame::Create();
    Raster* raster = Raster::Create(static_cast<int>(size), static_cast<int>(size), 32, RASTER_CAMERA);
    Raster* zraster = Raster::Create(static_cast<int>(size), static_cast<int>(size), 24, RASTER_ZBUFFER);
    Camera* camera = Camera::Create();
    Matrix* m = frame->GetMatrix();
    m->at = framing.at;
    m->up = framing.up;
    m->right = MvCross(framing.up, framing.at);
    m->pos = framing.eye;
    frame->UpdateObjects();
    camera->SetFrame(frame)->SetRaster(raster)->SetZRaster(zraster);
    camera->SetNearClipPlane(framing.nearPlane)->SetFarClipPlane(framing.farPlane);
    camera->SetViewWindow({framing.window, framing.window});
    const RGBA background{static_cast<uint8_t>(kBackground >> 16), static_cast<uint8_t>(kBackground >> 8),
                          static_cast<uint8_t>(kBackground), 255};
    camera->Clear(&background, CAMERA_CLEAR_IMAGE | CAMERA_CLEAR_Z);
    bool drawn = false;
    if (camera->BeginUpdate() != nullptr) {
        clump->Render();
        camera->EndUpdate();
        drawn = true;
    }
    Gfx::Image image;
    ComPtr<Gfx::ISurface> back;
    Gfx::IDevice* device = Engine::GetDevice();
    drawn = drawn && Succeeded(device->GetBackBuffer(back.ReleaseAndGetAddressOf())) &&
            Succeeded(device->ReadPixels(back.Get(), &image));
    if (!drawn) *error = "the model could not be drawn: " + GetLastErrorMessage();
    Camera::Destroy(camera);
    Raster::Destroy(raster);
    Raster::Destroy(zraster);
    Frame::Destroy(frame);
    Clump::Destroy(clump);
    if (!drawn) return false;
    out->image = std::move(image);
    out->sphere = sphere;
    out->framing = framing;
    return true;
}

}  // namespace KitView
