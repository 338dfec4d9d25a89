/*
 * Draws the view mirrored at the water level into up to three render targets: the sky, the
 * landscape's shadow, and the objects clipped at the water. SetViewFrom copies the viewer's camera
 * to the targets; RenderReflection then mirrors each target's camera in place and draws the three
 * in that order. A second mirroring would put the height back, so the cameras need a fresh
 * SetViewFrom before each render. The main pass sets render states directly and ends by writing
 * fixed values to them.
 */
#include "EDisplay/Services/Culling/ReflectionTargets.h"

#include <cmath>

#include "EDisplay/Services/Culling/MirrorCamera.h"
#include "EDisplay/Services/Culling/SphereCuller.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/ClipPlanes.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

constexpr Kit::RGBA kReflectionClear{128, 128, 192, 0};
constexpr Kit::RGBA kShadowClear{255, 255, 255, 255};
constexpr int kClearImageAndDepth = Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z;

void SetPassState(uint32_t state, uint32_t value) { Kit::D3D9::SetRenderState(state, value); }

// Missing settings count as no flag set, so the passes these flags would skip are drawn.
bool PartsFlag(const SReflectionPassParts& parts, uint32_t bit) {
    return parts.Settings != nullptr && parts.Settings->IsFlagSet(bit);
}

void ResetPassStates(const SReflectionPassParts& parts) {
    if (parts.ResetEffectStates) parts.ResetEffectStates();
}

}  // namespace

// Destroy comes first because ps13 or a level of 0 creates only the sky target, and the main and
// shadow targets of an earlier call would otherwise stay. Level 2 gives a main target of 2 * 256 =
// 512.
void CReflectionTargets::Create(int32_t level, bool ps13) {
    Destroy();
    m_Level = level;
    m_Sky = std::make_unique<CRenderTarget>(kSkyReflectionSize, Gfx::FMT_R5G6B5);
    if (ps13) return;
    if (level > 0) {
        m_Main = std::make_unique<CRenderTarget>(level * kReflectionSizePerLevel, Gfx::FMT_A8R8G8B8);
        m_Shadow = std::make_unique<CRenderTarget>(kShadowReflectionSize, Gfx::FMT_R5G6B5);
    }
}

void CReflectionTargets::Destroy() {
    m_Main.reset();
    m_Sky.reset();
    m_Shadow.reset();
}

void CReflectionTargets::SetViewFrom(Kit::Camera* camera) {
    if (camera == nullptr || camera->GetFrame() == nullptr) return;
    for (Kit::Camera* target : {GetMainCamera(), GetSkyCamera(), GetShadowCamera()}) CopyCameraView(target, camera);
}

// RenderSkyReflection and RenderReflection mirror the cameras themselves, so calling this before
// them would cancel their mirroring.
void CReflectionTargets::MirrorCameras(float waterLevel) {
    for (Kit::Camera* target : {GetMainCamera(), GetSkyCamera(), GetShadowCamera()}) MirrorCamera(target, waterLevel);
}

void CReflectionTargets::RenderSkyReflection(float waterLevel, bool resetStates, const SReflectionPassParts& parts) {
    Kit::Camera* camera = GetSkyCamera();
    if (camera == nullptr) return;
    MirrorCamera(camera, waterLevel);
    m_Sky->BeginUpdate(kClearImageAndDepth, kReflectionClear, nullptr);
    if (parts.DrawSky) parts.DrawSky(camera);
    m_Sky->EndUpdate();
    if (resetStates) ResetPassStates(parts);
}

void CReflectionTargets::RenderReflection(float waterLevel, const IWaterCircleSource* regions,
                                          const CVisibleCellSet& regionList, const SReflectionPassParts& parts,
                                          bool batches) {
    // 1. The sky.
    RenderSkyReflection(waterLevel, false, parts);

    // 2. The landscape shadow.
    if (Kit::Camera* camera = GetShadowCamera()) {
        MirrorCamera(camera, waterLevel);
        ResetPassStates(parts);
        m_Shadow->BeginUpdate(kClearImageAndDepth, kShadowClear, nullptr);
        // The end callback runs only after a begin that returned true; otherwise the target keeps
        // its white clear colour.
        if (parts.BeginLandscapeShadow && parts.BeginLandscapeShadow()) {
            if (parts.DrawLandscapeShadow) parts.DrawLandscapeShadow(m_Cells);
            if (parts.EndLandscapeShadow) parts.EndLandscapeShadow();
        }
        m_Shadow->EndUpdate();
    }

    // 3. The objects above the water, mirrored and clipped at the level.
    Kit::Camera* camera = GetMainCamera();
    if (camera == nullptr) return;
    MirrorCamera(camera, waterLevel);
    m_Main->BeginUpdate(kClearImageAndDepth, kReflectionClear, nullptr);
    const float height = camera->GetFrame()->GetLTM()->pos.z;  // mirrored: as far below as the view is above
    const float d = std::fabs(height - waterLevel);
    // The plane lies a thousandth of the camera's distance below the level, which leaves a thin
    // overlap at the waterline: with the level at 100 and the mirrored camera at -400, d is 500
    // and the plane is at 99.5.
    const Gfx::Plane plane = PlaneFromPointNormal({0.0f, 0.0f, waterLevel - d / 1000.0f}, {0.0f, 0.0f, 1.0f});
    SetPassState(Gfx::RS_CULLMODE, Gfx::CULL_CCW);
    // 15 is red, green, blue and alpha: the main target has an alpha channel, cleared to 0, which
    // the objects may write too.
    SetPassState(Gfx::RS_COLORWRITEENABLE, 15);
    SetPassState(Gfx::RS_ALPHAREF, 144);
    ResetPassStates(parts);
    Gfx::Matrix view, projection, viewProjection;
    camera->ComputeViewMatrix(&view);
    camera->ComputeProjectionMatrix(&projection);
    Gfx::MatrixMultiply(&viewProjection, &view, &projection);
    SetClipPlane(Kit::Engine::GetDevice(), viewProjection, 0, plane);
    SetPassState(Gfx::RS_CLIPPLANEENABLE, Gfx::CLIPPLANE0);

    // 4. What the reflection can show.
    std::vector<SWaterCircle> circles;
    if (regions != nullptr) circles = CollectWaterCircles(regionList, *regions, waterLevel);
    // The culler must read the camera after mirroring: a view with an at.z of -0.5 now has 0.5, so
    // its acos term is 60 degrees, not 120.
    CReflectionCuller culler(std::move(circles), waterLevel, camera);
    // The objects flag switches off the trees and batches as well, since both are drawn inside
    // this branch.
    if (!PartsFlag(parts, RenderFlagObjects)) {
        std::vector<Kit::Atomic*> objects;
        if (parts.GatherObjects) parts.GatherObjects(culler, objects);
        SetPassState(Gfx::RS_ALPHAREF, 192);
        if (parts.DrawObjects) {
            parts.DrawObjects(objects);
        } else {
            for (Kit::Atomic* atomic : objects) atomic->Render();
        }
        if (!PartsFlag(parts, RenderFlagSpeedTrees) && m_Level >= 2) {
            SetPassState(Gfx::RS_ALPHAREF, 75);
            if (parts.DrawTrees) parts.DrawTrees(camera);
        }
        if (batches && parts.DrawBatches) parts.DrawBatches(1);
    }

    // 5. Restored.
    SetPassState(Gfx::RS_COLORWRITEENABLE, 7);
    SetPassState(Gfx::RS_CULLMODE, Gfx::CULL_CW);
    SetPassState(Gfx::RS_ALPHAREF, 0);
    SetPassState(Gfx::RS_CLIPPLANEENABLE, 0);
    m_Main->EndUpdate();
    // 6.
    ResetPassStates(parts);
}

}  // namespace ED
