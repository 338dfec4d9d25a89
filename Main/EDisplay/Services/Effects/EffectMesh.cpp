/*
 * Builds an effect's own mesh in two stages: first a geometry paired with a textured material,
 * then the clump, frame and atomic that carry the geometry into the scene.
 */
#include "EDisplay/Services/Effects/EffectMesh.h"

#include "EDisplay/Services/Effects/Effect.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwRwExt/Models/AtomicEffects.h"

namespace Kit = Platform::Kit;

namespace ED {

bool CreateEffectGeometry(int vertices, int triangles, uint32_t flags, Kit::Texture* texture, Kit::Geometry*& geometry,
                          Kit::Material*& material) {
    geometry = Kit::Geometry::Create(vertices, triangles, flags, 1);
    material = Kit::Material::Create();
    // Either creation can fail alone, so whichever object was made is destroyed and both outputs
    // are nulled, leaving the caller nothing to clean up.
    if (geometry == nullptr || material == nullptr) {
        if (material != nullptr) Kit::Material::Destroy(material);
        if (geometry != nullptr) Kit::Geometry::Destroy(geometry);
        geometry = nullptr;
        material = nullptr;
        return false;
    }
    material->SetTexture(texture);
    return true;
}

Kit::Clump* MakeEffectClump(Kit::Geometry* geometry, const TwRw::CEffectProxyRef& effect) {
    if (geometry == nullptr) return nullptr;
    Kit::Clump* clump = Kit::Clump::Create();
    Kit::Frame* frame = Kit::Frame::Create();
    Kit::Atomic* atomic = Kit::Atomic::Create();
    clump->SetFrame(frame);
    atomic->SetGeometry(geometry, 0);
    // This gives up the reference the caller handed over. It must follow SetGeometry, since from
    // then on the atomic keeps the geometry alive.
    Kit::Geometry::Destroy(geometry);
    atomic->SetFrame(frame);
    clump->AddAtomic(atomic);
    if (TwRw::IEffects* effects = GetEffectContext().Effects) TwRw::AssignAtomicEffect(effects, atomic, effect);
    return clump;
}

}  // namespace ED
