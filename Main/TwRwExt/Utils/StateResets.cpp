/*
 * Puts device state back to a known start between passes, through the kit's cached setters, and
 * reads a geometry's positions.
 */
#include "TwRwExt/Utils/StateResets.h"

#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "TwRwExt/Effects/Effects.h"

namespace Kit = Platform::Kit;
namespace D3D9 = Platform::Kit::D3D9;

namespace TwRw {

void ResetTextureStages(IEffects* effects) {
    // Without a manager the stage count passed is 0.
    ClearShadersAndStages(effects != nullptr ? effects->m_TextureStages : 0);
    // After the flush the next state set reaches the device even when its value is unchanged.
    D3D9::RenderStateFlushCache();
}

void ResetSurfaceProperties(IEffects*) {
    D3D9::SetPixelShader(nullptr);
    D3D9::SetVertexShader(nullptr);
    // The kit sets them only when they differ.
    const D3D9::SurfaceProperties zero{0.0f, 0.0f, 0.0f};
    D3D9::SetSurfaceProperties(&zero, 32);
}

Platform::Gfx::Vec3* GetGeometryPositions(Kit::Geometry* geometry) {
    if (geometry == nullptr) return nullptr;
    Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    return target != nullptr ? target->positions : nullptr;
}

}  // namespace TwRw
