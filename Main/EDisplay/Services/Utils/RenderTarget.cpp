/*
 * Builds, drives and frees a camera that draws into its own rasters. Creation either ends with
 * camera, frame, depth and colour raster all in place or takes the camera down again. BeginUpdate
 * and EndUpdate work as a pair through m_Saved, which holds the interrupted camera between them.
 */
#include "EDisplay/Services/Utils/RenderTarget.h"

#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/Multisampling.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// The camera with its frame and its depth raster.
void DestroyCameraAndDepth(Kit::Camera* camera) {
    if (camera == nullptr) return;
    // The depth raster is fetched before the camera lets go of it, because no member keeps a
    // pointer to it. The colour raster is only detached here; it belongs to m_Raster.
    Kit::Raster* z = camera->GetZRaster();
    camera->SetRaster(nullptr);
    camera->SetZRaster(nullptr);
    if (z != nullptr) Kit::Raster::Destroy(z);
    if (Kit::World* world = camera->GetWorld()) world->RemoveCamera(camera);
    if (Kit::Frame* frame = camera->GetFrame()) {
        camera->SetFrame(nullptr);
        Kit::Frame::Destroy(frame);
    }
    Kit::Camera::Destroy(camera);
}

}  // namespace

CRenderTarget::CRenderTarget(int32_t width, int32_t height, Platform::Gfx::Format format) {
    Create(width, height, format);
}

void CRenderTarget::Create(int32_t width, int32_t height, Platform::Gfx::Format format) {
    Kit::Camera* camera = Kit::Camera::Create();
    if (camera == nullptr) return;
    Kit::Frame* frame = Kit::Frame::Create();
    if (frame == nullptr) {
        Kit::Camera::Destroy(camera);
        return;
    }
    camera->SetFrame(frame);
    m_Camera = camera;
    // Both rasters are made while multisampling is suspended. The failure branches below fall
    // through to the resume at the end instead of returning early.
    TwRw::SuspendMultisampling();
    Kit::Raster* z = Kit::Raster::Create(width, height, 0, Kit::RASTER_ZBUFFER);
    if (z == nullptr) {
        DestroyCameraAndDepth(m_Camera);
        m_Camera = nullptr;
    } else {
        m_Camera->SetZRaster(z);
        m_Raster = Kit::Raster::CreateD3D9(width, height, format, Kit::RASTER_CAMERATEXTURE);
        if (m_Raster != nullptr) {
            m_Camera->SetRaster(m_Raster);
        } else {
            DestroyCameraAndDepth(m_Camera);
            m_Camera = nullptr;
        }
    }
    TwRw::ResumeMultisampling();
}

void CRenderTarget::BeginUpdate(int clearMode, const Kit::RGBA& colour, Kit::Camera* reference) {
    if (m_Camera == nullptr) return;
    m_Saved = Kit::Camera::GetCurrentCamera();
    if (Kit::World* world = m_Camera->GetWorld()) world->RemoveCamera(m_Camera);
    Kit::Camera* owner = reference != nullptr ? reference : m_Saved;
    if (owner != nullptr && owner->GetWorld() != nullptr) owner->GetWorld()->AddCamera(m_Camera);
    // The two updates do not nest: the interrupted camera's ends before the target is cleared and
    // begun.
    if (m_Saved != nullptr) m_Saved->EndUpdate();
    if (clearMode != 0) {
        const Kit::RGBA copy = colour;
        m_Camera->Clear(&copy, clearMode);
    }
    m_Camera->BeginUpdate();
}

void CRenderTarget::EndUpdate() {
    if (m_Camera == nullptr) return;
    // When the target's update did not begin, drawing still goes back to
    // the camera it was taken from.
    if (Kit::Camera::GetCurrentCamera() == m_Camera) {
        m_Camera->EndUpdate();
    } else if (m_Saved == nullptr || Kit::Camera::GetCurrentCamera() != nullptr) {
        return;
    }
    if (m_Saved != nullptr) m_Saved->BeginUpdate();
    if (Kit::World* world = m_Camera->GetWorld()) world->RemoveCamera(m_Camera);
    m_Saved = nullptr;
}

void CRenderTarget::Destroy() {
    // The camera goes first, so m_Raster is no longer attached to it when it is destroyed. A
    // second call finds both pointers null and does nothing.
    DestroyCameraAndDepth(m_Camera);
    m_Camera = nullptr;
    if (m_Raster != nullptr) {
        Kit::Raster::Destroy(m_Raster);
        m_Raster = nullptr;
    }
}

}  // namespace ED
