/*
 * Prepares the atomics of a clump for drawing by turning user properties, particle data, materials
 * and skins into object flag bits and atom data. PrepareModel runs the callbacks in a fixed order:
 * the particle mark comes first, because the blend, emitter and orientation callbacks do nothing
 * on an atomic without it. Blend modes travel in two steps, from the user properties into the atom
 * data and from there into each emitter's tank. The remaining callbacks are not part of
 * PrepareModel and change emission, seeds, colours or single flags on their own. Emitter seeds
 * share one process-wide random source.
 */
#include "TwRwExt/Models/AtomicCallbacks.h"

#include <strings.h>

#include "Platform/Common/Rand15.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/UserProperties.h"

namespace Kit = Platform::Kit;

namespace TwRw {
namespace {

// The process's C-run-time-style random source (seeds only).
Platform::Rand15 g_Random15;

// Null slots in the emitter list are skipped, so the body always gets a real emitter. An atomic
// without particle data is a no-op.
template <class Body>
void ForEachEmitter(Kit::Atomic* atomic, Body body) {
    Kit::ParticleData* data = atomic->GetParticleData();
    if (data == nullptr) return;
    for (auto& emitter : data->emitters)
        if (emitter != nullptr) body(*emitter);
}

// Node ids of effects that keep emitting unless stopped by force.
bool IsProtectedEmitterNode(int32_t id) { return (id >= 100 && id <= 131) || (id >= 500 && id <= 502); }

// Changes only the first emitter, unlike ForEachEmitter, and gives up if that slot is null. The
// protected node ids are honoured in both directions: without force such an emitter can be neither
// stopped nor started here. An atomic without a frame has no id to check and counts as
// unprotected.
void SetEmitting(Kit::Atomic* atomic, bool force, bool on) {
    if (!IsParticleAtomic(atomic)) return;
    Kit::ParticleData* data = atomic->GetParticleData();
    if (data == nullptr || data->emitters.empty() || data->emitters.front() == nullptr) return;
    if (!force && atomic->GetFrame() != nullptr && IsProtectedEmitterNode(atomic->GetFrame()->GetHAnimNodeID()))
        return;
    // Taken by reference so that the assignment below reaches the emitter itself; the other flag
    // bits keep their values.
    uint32_t& flags = data->emitters.front()->Flags();
    flags = on ? (flags | Kit::EMITTER_EMIT) : (flags & ~Kit::EMITTER_EMIT);
}

}  // namespace

// Reads the mark left by MarkParticleAtomic, not the particle data, so it answers false until that
// callback has run.
bool IsParticleAtomic(Kit::Atomic* atomic) { return (atomic->GetFlags() & kAtomicParticles) != 0; }

uint32_t Random15() { return static_cast<uint32_t>(g_Random15.Next()); }

// Restarts the sequence shared by all callers of Random15; the same seed followed by the same
// order of calls gives the same emitter seeds.
void SetRandom15Seed(uint32_t seed) { g_Random15.Seed(seed); }

Kit::Atomic* ApplyAlphaMode(Kit::Atomic* atomic, void*) {
    const uint8_t mode = ParseAlphaMode(GetUserProperty(atomic, "alphablendmode"));
    // The mode is ORed in without a shift, so ParseAlphaMode has to answer a value already placed
    // in the bits of the 0xC0 mask. The old mode is cleared first, which makes a repeated call
    // replace it instead of mixing the two.
    atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & ~kAtomicAlphaModeMask) | mode));
    return atomic;
}

// Stores the modes in the atom data only; ApplyEmitterBlends has to run afterwards for the tanks
// to see them.
Kit::Atomic* ApplyBlendProperties(Kit::Atomic* atomic, void*) {
    CAtomData* data = GetAtomData(atomic);
    if (data == nullptr || !IsParticleAtomic(atomic)) return atomic;
    data->SourceBlend = ParseBlendMode(GetUserProperty(atomic, "srcblend"), 5);
    data->DestinationBlend = ParseBlendMode(GetUserProperty(atomic, "destblend"), 2);
    return atomic;
}

Kit::Atomic* MarkParticleAtomic(Kit::Atomic* atomic, void* found) {
    if (atomic->GetParticleData() == nullptr) return atomic;
    atomic->SetFlags(atomic->GetFlags() | kAtomicParticles);
    // Written only on a hit and never reset to false, so one bool gathers the answer over a whole
    // clump. The caller must clear it before the iteration.
    if (found != nullptr) *static_cast<bool*>(found) = true;
    return atomic;
}

// One material with a UV animation slot is enough; null materials are passed over.
bool HasUVAnimation(Kit::Atomic* atomic) {
    Kit::Geometry* geometry = atomic->GetGeometry();
    if (geometry == nullptr) return false;
    for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
        const Kit::Material* material = geometry->GetMaterial(i);
        if (material != nullptr && !material->UVAnimSlots().empty()) return true;
    }
    return false;
}

Kit::Atomic* MarkUVAnimatedAtomic(Kit::Atomic* atomic, void* found) {
    if (!HasUVAnimation(atomic)) return atomic;
    atomic->SetFlags(atomic->GetFlags() | kAtomicUVAnimated);
    if (found != nullptr) *static_cast<bool*>(found) = true;
    return atomic;
}

// Needs both the skin pipeline on the atomic and a skin of non-zero type in the geometry.
// AssignAtomicEffect can replace the pipeline, after which this test may answer differently, so
// the lasting record is the flag that MarkSkinnedAtomic sets.
bool IsSkinnedAtomic(Kit::Atomic* atomic) {
    const Kit::Pipeline* pipeline = atomic->GetPipeline();
    Kit::Geometry* geometry = atomic->GetGeometry();
    return pipeline != nullptr && pipeline->PluginID() == Kit::Pipeline::GetSkinPipeline()->PluginID() &&
           geometry != nullptr && geometry->GetSkin() != nullptr && geometry->GetSkin()->GetSkinType() != 0;
}

Kit::Atomic* MarkSkinnedAtomic(Kit::Atomic* atomic, void*) {
    CAtomData* data = GetAtomData(atomic);
    if (data != nullptr && IsSkinnedAtomic(atomic)) data->Flags |= kAtomFlagSkinned;
    return atomic;
}

Kit::Atomic* ApplyEmitterBlends(Kit::Atomic* atomic, void*) {
    const CAtomData* data = GetAtomData(atomic);
    if (data == nullptr || !IsParticleAtomic(atomic)) return atomic;
    // The lambda uses data by reference, which is fine because it runs before this method returns.
    // Emitters without a tank keep their blends.
    ForEachEmitter(atomic, [&](Kit::Emitter& emitter) {
        if (Kit::PTank* tank = emitter.GetTank()) tank->SetBlend(data->SourceBlend, data->DestinationBlend);
    });
    return atomic;
}

Kit::Atomic* ApplyFlatParticles(Kit::Atomic* atomic, void*) {
    if (!IsParticleAtomic(atomic)) return atomic;
    const char* flat = GetUserProperty(atomic, "flat");
    if (flat == nullptr || strcasecmp(flat, "true") != 0) return atomic;
    // 90 degrees about (0, 0, 1).
    Kit::Matrix turn = Kit::MatrixIdentityKit();
    // Right (1,0,0) becomes (0,1,0) and up (0,1,0) becomes (-1,0,0), while the third axis stays as
    // it was. The axes remain perpendicular and of unit length, so the orthonormal flag set below
    // holds.
    turn.right = {0, 1, 0};
    turn.up = {-1, 0, 0};
    turn.flags = Kit::MATRIX_ORTHONORMAL;
    ForEachEmitter(atomic, [&](Kit::Emitter& emitter) {
        if (Kit::PTank* tank = emitter.GetTank()) tank->SetOrientation(turn);
    });
    return atomic;
}

Kit::Atomic* SeedEmitters(Kit::Atomic* atomic, void*) {
    if (!IsParticleAtomic(atomic)) return atomic;
    ForEachEmitter(atomic, [](Kit::Emitter& emitter) {
        // A number is drawn only for emitters that have the seed property, so the others do not
        // shift the sequence.
        if (emitter.HasRandomSeedProperty()) emitter.SetRandomSeed(Random15());
    });
    return atomic;
}

// A null force pointer means not forced; otherwise it must point to a bool.
Kit::Atomic* StartEmitting(Kit::Atomic* atomic, void* force) {
    SetEmitting(atomic, force != nullptr && *static_cast<bool*>(force), true);
    return atomic;
}

Kit::Atomic* StopEmitting(Kit::Atomic* atomic, void* force) {
    SetEmitting(atomic, force != nullptr && *static_cast<bool*>(force), false);
    return atomic;
}

Kit::Atomic* CopyLowObjectFlags(Kit::Atomic* atomic, void* flags) {
    // The low five bits include the alpha flag 0x02, the particle mark 0x08 and the UV animation
    // mark 0x10, so all three are overwritten by the source's. Bits 0x20, 0x40 and 0x80 stay,
    // which preserves the alpha mode. For example, 0x48 with a source of 0x13 gives 0x53.
    const uint8_t low = *static_cast<const uint8_t*>(flags) & 0x1F;
    atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & ~0x1F) | low));
    return atomic;
}

Kit::Atomic* SetAtomPlayerColor(Kit::Atomic* atomic, void* index) {
    // The top bit of the stored byte is kept apart from the colour index: 0x85 with index 3
    // becomes 0x83. Indices above 127 lose their top bit.
    if (CAtomData* data = GetAtomData(atomic))
        data->PlayerColor = static_cast<uint8_t>((data->PlayerColor & 0x80) | (*static_cast<uint8_t*>(index) & 0x7F));
    return atomic;
}

Kit::Atomic* SetAtomFlag2(Kit::Atomic* atomic, void*) {
    if (CAtomData* data = GetAtomData(atomic)) data->Flags |= kAtomFlag2;
    return atomic;
}

Kit::Atomic* SetAtomFlag4(Kit::Atomic* atomic, void*) {
    if (CAtomData* data = GetAtomData(atomic)) data->Flags |= kAtomFlag4;
    return atomic;
}

Kit::Atomic* MarkGeometryForTangents(Kit::Atomic* atomic, void*) {
    if (Kit::Geometry* geometry = atomic->GetGeometry()) geometry->D3D9Usage() = 0x10000;
    return atomic;
}

// The flag is recomputed on each call: it is set only for a rendered, non-particle atomic with a
// non-zero value and no explicit alpha mode, and cleared in any other case. ApplyAlphaMode and the
// particle mark must therefore already be in place.
Kit::Atomic* UpdateAlphaFlag(Kit::Atomic* atomic, void* value) {
    const uint8_t flags = atomic->GetFlags();
    const bool alpha = (flags & Kit::ATOMIC_RENDER) != 0 && (flags & kAtomicParticles) == 0 &&
                       *static_cast<uint8_t*>(value) != 0 && (flags & kAtomicAlphaModeMask) == 0;
    atomic->SetFlags(static_cast<uint8_t>(alpha ? (flags | kAtomicAlphaFlag) : (flags & ~kAtomicAlphaFlag)));
    return atomic;
}

Kit::Atomic* ResetUVAnimations(Kit::Atomic* atomic, void*) {
    Kit::Geometry* geometry = atomic->GetGeometry();
    // Relies on the mark from MarkUVAnimatedAtomic; without it the materials are not even looked
    // at.
    if ((atomic->GetFlags() & kAtomicUVAnimated) == 0 || geometry == nullptr) return atomic;
    for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
        Kit::Material* material = geometry->GetMaterial(i);
        if (material == nullptr || !material->UVAnimExists()) continue;
        // The zero step leaves the animation time where it is; the second call then brings the
        // material up to date with it.
        Kit::UVAnimAddAnimTime(material, 0.0f);
        Kit::UVAnimApplyUpdate(material);
    }
    return atomic;
}

Kit::UVAnimDictionary* ReadUVAnimDictionary(const char* path) {
    return path == nullptr ? nullptr : Kit::UVAnimDictionary::Read(path);
}

void PrepareModel(Kit::Clump* clump, bool keepEmitterBlends) {
    if (clump == nullptr) return;
    bool particles = false;
    clump->ForAllAtomics(&MarkParticleAtomic, &particles);
    if (particles) {
        // The modes must be stored before the next step copies them into the tanks. Keeping the
        // emitter blends skips only that copy; the atom data is filled either way.
        clump->ForAllAtomics(&ApplyBlendProperties, nullptr);
        if (!keepEmitterBlends) clump->ForAllAtomics(&ApplyEmitterBlends, nullptr);
    }
    clump->ForAllAtomics(&ApplyAlphaMode, nullptr);
    bool uvAnimated = false;
    clump->ForAllAtomics(&MarkUVAnimatedAtomic, &uvAnimated);
    clump->ForAllAtomics(&MarkSkinnedAtomic, nullptr);
}

}  // namespace TwRw
