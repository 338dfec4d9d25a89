#include "EDisplay/Services/Sorting/SceneSorting.h"

#include <algorithm>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Resources/ResourceManager.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// True when the sphere lies wholly beyond the plane.
bool Beyond(const Kit::FrustumPlane& plane, const Kit::Vec3& c, float r) {
    const float s = plane.normal.x * c.x + plane.normal.y * c.y + plane.normal.z * c.z - plane.distance;
    return r < s;
}

uint32_t EffectFlagsFromAtomData(Kit::Atomic* atomic) {
    TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    if (data == nullptr) return 0;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(data->Effect);
    return effect != nullptr ? effect->GetFlags() : 0;
}

}  // namespace

CSceneSorter::CSceneSorter(const std::array<IRenderList*, RenderListCount>& lists) : m_Lists(lists) {
    m_VisibleClumps.reserve(64);
    m_UVMaterials.reserve(64);
}

uint32_t& CSceneSorter::EffectBucketCounter() {
    static uint32_t counter = 0;
    return counter;
}

void CSceneSorter::BeginFrame(const SSceneSortContext& context) {
    m_Context = context;
    if (m_Context.GlobalVisibleClumps != nullptr) m_Context.GlobalVisibleClumps->clear();
    EffectBucketCounter() = 0;
    for (IRenderList* list : m_Lists) {
        if (list != nullptr) list->Reset();
    }
    m_UnitCount = 0;
    m_VisibleClumps.clear();
    m_UVMaterials.clear();
    ++m_Stamp;
    m_Planes = m_Context.Camera != nullptr ? m_Context.Camera->GetFrustumPlanes() : nullptr;
    m_AtomDataOffset = TwRw::GetAtomDataOffset();
    // The clump display data's place, checked once a frame.
    const int32_t clumpData = GetClumpDisplayDataOffset();
    m_ClumpDataOffset =
        clumpData >= 0 && Kit::GetClumpPluginOffset(kClumpDisplayDataPluginID) == clumpData ? clumpData : -1;
}

CSceneSorter::SClumpView CSceneSorter::ViewOf(Kit::Clump* clump) const {
    SClumpView view;
    view.Clump = clump;
    view.Data = clump != nullptr && m_ClumpDataOffset >= 0
                    ? reinterpret_cast<SClumpDisplayData*>(clump->PluginData(m_ClumpDataOffset))
                    : nullptr;
    view.Props = GetModelDisplayProps(view.Data);
    view.Entity = GetDisplayEntityView(view.Data);
    if (view.Props != nullptr && m_Context.SeasonFactor && m_Context.SeasonFactor(view.Props->SeasonMask) == 0.0f) {
        view.Skip = true;
    }
    if (view.Entity != nullptr && m_Context.IsAliveEntity && !m_Context.IsAliveEntity(view.Entity)) view.Skip = true;
    view.CloseUp = m_Context.MainCamera != nullptr && m_Context.MainCamera->GetLookAtEntityID() != 0;
    return view;
}

bool CSceneSorter::OutsideSidePlanes(const Kit::Vec3& centre, float radius) const {
    const auto* planes = static_cast<const Kit::FrustumPlane*>(m_Planes);
    for (int i = 1; i < 6; ++i) {
        if (Beyond(planes[i], centre, radius)) return true;
    }
    return false;
}

bool CSceneSorter::CloseUpCulled(Kit::Atomic* atomic, uint8_t displayFlags, const SModelDisplayProps* props,
                                 IDisplayEntityView* entity) const {
    const ICloseUpCamera* camera = m_Context.MainCamera;
    const bool candidate = (displayFlags & kAtomDisplayCloseUp) != 0 || (props != nullptr && props->CloseUp);
    if (!candidate) return false;
    const float m = entity != nullptr ? camera->GetDistanceSquaredToEntity(entity)
                                      : camera->GetDistanceSquaredToAtomic(atomic);
    if (!(m_Context.CloseUpMargin > m)) return false;
    if (entity != nullptr && entity->GetDisplayHeight() + 100.0f > camera->GetHeightAboveTerrain()) {
        entity->SetCloseUpHidden(true);
    }
    return true;
}

void CSceneSorter::AddClump(Kit::Clump* clump, SClumpDisplayData* data, const SModelDisplayProps* props,
                            uint8_t displayFlags) {
    if (data->GatheringStamp == m_Stamp) return;
    data->GatheringStamp = m_Stamp;
    m_VisibleClumps.push_back(clump);
    if (props != nullptr && props->SortByte >= 0 && m_Context.GlobalVisibleClumps != nullptr) {
        m_Context.GlobalVisibleClumps->push_back(clump);
    }
    if (data->Aura != 0 && m_Context.Aura) m_Context.Aura(props, clump, props != nullptr ? props->AuraValue : 0);
    if ((displayFlags & kAtomDisplayUnit) != 0) ++m_UnitCount;
}

void CSceneSorter::CollectUVMaterials(Kit::Geometry* geometry) {
    if (geometry == nullptr) return;
    for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
        Kit::Material* material = geometry->GetMaterial(i);
        if (material == nullptr || !material->UVAnimExists()) continue;
        const auto& slots = material->UVAnimSlots();
        const int count = std::min<int>(static_cast<int>(slots.size()), Kit::kMaxUVAnimSlots);
        bool animated = false;
        for (int s = 0; s < count && !animated; ++s) animated = slots[s].anim != nullptr;
        if (!animated) continue;
        if (std::find(m_UVMaterials.begin(), m_UVMaterials.end(), material) == m_UVMaterials.end()) {
            m_UVMaterials.push_back(material);
        }
    }
}

void CSceneSorter::SortAtomic(Kit::Atomic* atomic) {
    if (atomic == nullptr || m_Planes == nullptr) return;
    Sort(atomic, ViewOf(atomic->GetClump()));
}

void CSceneSorter::Sort(Kit::Atomic* atomic, const SClumpView& view) {
    if (view.Skip) return;
    const Kit::Sphere* sphere = atomic->GetWorldBoundingSphere();
    if (sphere == nullptr) return;
    const auto* planes = static_cast<const Kit::FrustumPlane*>(m_Planes);
    if (Beyond(planes[0], sphere->center, sphere->radius)) return;
    SortTested(atomic, view, *sphere, OutsideSidePlanes(sphere->center, sphere->radius), atomic->GetFlags(),
               atomic->GetGeometry());
}

bool CSceneSorter::CastsShadow(uint8_t flags) const {
    const uint8_t alphaKind = flags & kAtomicAlphaKindMask;
    if (m_Context.FlagObjects || (alphaKind == 0 && m_Context.FlagObjectsNonAlpha) ||
        (alphaKind != 0 && m_Context.FlagObjectsAlphaTestPass)) {
        return false;
    }
    return (flags & kAtomicFlagShadowCaster) != 0;
}

[[gnu::always_inline]] inline void CSceneSorter::SortTested(Kit::Atomic* atomic, const SClumpView& view,
                                                            const Kit::Sphere& sphereRef, bool outside,
                                                            uint8_t flags, Kit::Geometry* geometry) {
    Kit::Clump* clump = view.Clump;
    SClumpDisplayData* data = view.Data;
    const SModelDisplayProps* props = view.Props;
    IDisplayEntityView* entity = view.Entity;
    const Kit::Sphere* sphere = &sphereRef;

    const bool shadowCaster = CastsShadow(flags);
    // Outside the view and throwing no shadow: no list wants it, and only
    // the close-up culling (which may hide its entity) still has to see it.
    if (outside && !shadowCaster && !view.CloseUp) return;

    TwRw::CAtomData* atom = nullptr;
    uint8_t displayFlags = 0;
    // A shadow caster out of view needs no atom data unless the close-up
    // culling asks for it.
    if (!outside || view.CloseUp) {
        atom = m_AtomDataOffset >= 0 ? reinterpret_cast<TwRw::CAtomData*>(atomic->PluginData(m_AtomDataOffset))
                                     : nullptr;
        displayFlags = atom != nullptr ? atom->Flags : 0;
    }
    if (view.CloseUp && CloseUpCulled(atomic, displayFlags, props, entity)) return;

    if (outside) {
        if (!shadowCaster) return;
        const Kit::Vec3& L = m_Context.ShadowLight;
        if (!(L.z < 0.0f)) return;  // a light from below throws no shadow on the ground
        float ground = sphere->center.z;
        if (data != nullptr && data->GroundHeightValid != 0) {
            ground = data->GroundHeight;
        } else if (clump != nullptr && clump->GetFrame() != nullptr) {
            ground = clump->GetFrame()->GetLTM()->pos.z;
        }
        const float t = (ground - sphere->center.z) / L.z;
        const Kit::Vec3 moved{sphere->center.x + t * L.x, sphere->center.y + t * L.y, ground};
        if (OutsideSidePlanes(moved, sphere->radius / -L.z)) return;
        if (m_Lists[RenderListShadowCasters] != nullptr) m_Lists[RenderListShadowCasters]->Add(atomic);
        return;
    }

    ListInView(atomic, atom, displayFlags, view, flags, geometry, shadowCaster, m_Lists);
}

[[gnu::always_inline]] inline void CSceneSorter::SortInView(Kit::Atomic* atomic, uint8_t* plugins,
                                                            const SClumpView& view, uint8_t flags,
                                                            Kit::Geometry* geometry, const SInViewTables& tables) {
    // The atom data as atomic->PluginData answers it, from the packed column
    // when the atomic's block is there.
    TwRw::CAtomData* atom = nullptr;
    if (m_AtomDataOffset >= 0) {
        const size_t offset = static_cast<size_t>(m_AtomDataOffset);
        uint8_t* at = plugins == nullptr                ? atomic->PluginData(m_AtomDataOffset)
                      : offset + sizeof(TwRw::CAtomData) <= tables.PluginSize ? plugins + offset
                                                    : nullptr;
        atom = reinterpret_cast<TwRw::CAtomData*>(at);
    }
    ListInView(atomic, atom, atom != nullptr ? atom->Flags : 0, view, flags, geometry, tables.ShadowCaster[flags] != 0,
               tables.Lists);
}

[[gnu::always_inline]] inline void CSceneSorter::ListInView(Kit::Atomic* atomic, TwRw::CAtomData* atom,
                                                            uint8_t displayFlags, const SClumpView& view,
                                                            uint8_t flags, Kit::Geometry* geometry,
                                                            bool shadowCaster,
                                                            const std::array<IRenderList*, RenderListCount>& lists) {
    // The list of a plain atomic by its alpha kind (flags >> 6).
    static constexpr ERenderList kAlphaLists[] = {RenderListOpaque, RenderListAlphaBlend, RenderListAlphaTest,
                                                  RenderListAlphaBlend};
    const auto add = [&](int list) {
        if (IRenderList* target = lists[static_cast<size_t>(list)]) target->Add(atomic);
    };
    if (view.Data != nullptr && view.Data->GatheringStamp != m_Stamp) {
        AddClump(view.Clump, view.Data, view.Props, displayFlags);
    }
    if (view.Props != nullptr && view.Props->FogOfWarEffect) add(RenderListFogOfWarEffect);
    if ((displayFlags & kAtomDisplayOcclusion) != 0) add(RenderListOcclusion);
    const auto effectFlags = [&] {
        return m_Context.EffectFlags ? m_Context.EffectFlags(atomic) : EffectFlagsFromAtomData(atomic);
    };
    if ((flags & Kit::ATOMIC_RENDER) != 0) {
        if ((flags & kAtomicFlagParticle) != 0) {
            const bool additive = atom != nullptr && atom->SourceBlend == 5 && atom->DestinationBlend == 2;
            add(additive ? RenderListParticlesA : RenderListParticlesB);
        } else if ((effectFlags() & kEffectFlagEffectList) != 0) {
            add(RenderListEffects);
        } else {
            add(kAlphaLists[flags >> 6]);
        }
        if ((displayFlags & kAtomDisplaySkipUVCollection) == 0 && geometry != nullptr &&
            geometry->GetNumMaterials() > 0) {
            CollectUVMaterials(geometry);
        }
    } else if ((displayFlags & kAtomDisplayDecalCandidate) != 0) {
        if ((effectFlags() & kEffectFlagDecal) != 0) {
            add(RenderListDecalAtomics);
        } else {
            atom->Flags = static_cast<uint8_t>(atom->Flags & ~kAtomDisplayDecalCandidate);
            add(RenderListOpaque);
        }
    }
    if (shadowCaster) add(RenderListShadowCasters);
}

void CSceneSorter::SortClumps(const std::vector<Kit::Clump*>& clumps) {
    if (m_Planes == nullptr) return;
    for (size_t i = 0; i < clumps.size(); ++i) {
        Kit::Clump* clump = clumps[i];
        if (clump == nullptr) continue;
        // The walk is bound by memory, so it is fetched ahead as a pipeline:
        // the atomic list two clumps ahead, the frame of the next clump, and
        // while each atomic is sorted the one in the same place of the next
        // clump (both its lines), so that only a few fetches are in flight
        // at once.
        if (i + 2 < clumps.size() && clumps[i + 2] != nullptr) __builtin_prefetch(clumps[i + 2]->Atomics().data());
        static const std::vector<Kit::Atomic*> kNone;
        const std::vector<Kit::Atomic*>& next =
            i + 1 < clumps.size() && clumps[i + 1] != nullptr ? clumps[i + 1]->Atomics() : kNone;
        if (!next.empty()) __builtin_prefetch(clumps[i + 1]->GetFrame());
        const auto prefetchNext = [&](size_t j) {
            if (j >= next.size()) return;
            __builtin_prefetch(next[j]);
            __builtin_prefetch(reinterpret_cast<const char*>(next[j]) + 64);
        };
        const SClumpView view = ViewOf(clump);
        const std::vector<Kit::Atomic*>& atomics = clump->Atomics();
        size_t j = 0;
        if (!view.Skip) {
            for (; j < atomics.size(); ++j) {
                prefetchNext(j);
                Sort(atomics[j], view);
            }
        }
        for (; j < next.size(); ++j) prefetchNext(j);
    }
}

namespace {

constexpr uint32_t kWantedOutside = 0x80000000u;
constexpr uint32_t kWantedIndex = 0x7FFFFFFFu;

// The packed spheres some list may want, in order: those in view, and those
// beyond a side plane (not the near plane) whose flags pass `keepOutside`
// (a table by flags).  Each index gets bit 31 set when beyond a side plane.
// The plane sums are those of `Beyond`, in the same order, four spheres at
// a time; a group wholly in view or wholly beyond the near plane (the usual
// case, a clump's atomics lying together) is written or dropped at once, the
// others an index at a time without branches.  Answers the count.
size_t WantedSpheres(const Kit::FrustumPlane* planes, const Kit::WorldSpheres& spheres,
                     const std::array<uint8_t, 256>& keepOutside, uint32_t* out) {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    const size_t n = spheres.Size();
    const float* xs = spheres.x.data();
    const float* ys = spheres.y.data();
    const float* zs = spheres.z.data();
    const float* rs = spheres.radius.data();
    const uint8_t* flags = spheres.flags.data();
    const auto load = [](const float* p) {
        F4 v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    };
    const auto beyond = [&](const Kit::FrustumPlane& p, F4 x, F4 y, F4 z, F4 r) {
        const F4 s = p.normal.x * x + p.normal.y * y + p.normal.z * z - p.distance;
        return static_cast<I4>(r < s);
    };
    // One bit a lane.
    const auto bits = [](I4 v) {
        return static_cast<unsigned>(v[0] & 1) | static_cast<unsigned>(v[1] & 2) | static_cast<unsigned>(v[2] & 4) |
               static_cast<unsigned>(v[3] & 8);
    };
    size_t count = 0;
    const auto put = [&](size_t i, bool nearBeyond, bool side) {
        out[count] = static_cast<uint32_t>(i) | (side ? kWantedOutside : 0u);
        count += !nearBeyond && (!side || keepOutside[flags[i]] != 0) ? 1 : 0;
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const F4 x = load(xs + i), y = load(ys + i), z = load(zs + i), r = load(rs + i);
        const unsigned nearBeyond = bits(beyond(planes[0], x, y, z, r));
        if (nearBeyond == 15) continue;
        I4 sideLanes = beyond(planes[1], x, y, z, r);
        for (int k = 2; k < 6; ++k) sideLanes |= beyond(planes[k], x, y, z, r);
        const unsigned side = bits(sideLanes);
        if ((nearBeyond | side) == 0) {
            const uint32_t first = static_cast<uint32_t>(i);
            out[count] = first, out[count + 1] = first + 1, out[count + 2] = first + 2, out[count + 3] = first + 3;
            count += 4;
            continue;
        }
        for (unsigned k = 0; k < 4; ++k) put(i + k, (nearBeyond >> k & 1) != 0, (side >> k & 1) != 0);
    }
    for (; i < n; ++i) {
        const Kit::Vec3 c{xs[i], ys[i], zs[i]};
        bool side = false;
        for (int k = 1; k < 6 && !side; ++k) side = Beyond(planes[k], c, rs[i]);
        put(i, Beyond(planes[0], c, rs[i]), side);
    }
    return count;
}

}  // namespace

void CSceneSorter::SortWorld(Kit::World* world) {
    if (m_Planes == nullptr || world == nullptr) return;
    const Kit::WorldSpheres& spheres = world->GetSpheres();
    // Out of view, an atomic is wanted only for its shadow (or by the
    // close-up culling).
    const bool closeUp = m_Context.MainCamera != nullptr && m_Context.MainCamera->GetLookAtEntityID() != 0;
    SInViewTables tables;
    tables.Lists = m_Lists;
    tables.PluginSize = spheres.pluginSize;
    std::array<uint8_t, 256> keepOutside;
    for (size_t f = 0; f < keepOutside.size(); ++f) {
        tables.ShadowCaster[f] = CastsShadow(static_cast<uint8_t>(f)) ? 1 : 0;
        keepOutside[f] = closeUp || tables.ShadowCaster[f] != 0 ? 1 : 0;
    }
    m_Wanted.resize(spheres.Size());
    m_Wanted.resize(
        WantedSpheres(static_cast<const Kit::FrustumPlane*>(m_Planes), spheres, keepOutside, m_Wanted.data()));
    Kit::Clump* viewClump = nullptr;
    SClumpView view;
    // What the sorting reads of a clump is fetched some wanted entries
    // ahead, and for a shadow out of view the clump's frame (for the ground
    // under it).  An atomic in view is sorted from the table alone: its atom
    // data through the plug-in column.  The table's columns are read through
    // pointers of our own, which the calls into the lists cannot change.
    const uint32_t* const wanted = m_Wanted.data();
    const size_t count = m_Wanted.size();
    Kit::Atomic* const* const atomics = spheres.atomics.data();
    Kit::Clump* const* const clumps = spheres.clumps.data();
    Kit::Geometry* const* const geometries = spheres.geometries.data();
    const uint8_t* const flags = spheres.flags.data();
    uint8_t* const* const plugins = spheres.plugins.data();
    constexpr size_t kAhead = 16;
    for (size_t w = 0; w < count; ++w) {
        if (w + kAhead < count) {
            const uint32_t ahead = wanted[w + kAhead];
            const size_t j = ahead & kWantedIndex;
            // The clump with its plug-in data, which lie a line further on.
            __builtin_prefetch(clumps[j]);
            __builtin_prefetch(reinterpret_cast<const char*>(clumps[j]) + 64);
            // The atom data read through the atomic (the packed plug-in data
            // lie in order, and the processor fetches them ahead itself).
            if (closeUp || ((ahead & kWantedOutside) == 0 && plugins[j] == nullptr)) {
                __builtin_prefetch(reinterpret_cast<const char*>(atomics[j]) + 64);
            }
        }
        if (w + kAhead / 2 < count && (wanted[w + kAhead / 2] & kWantedOutside) != 0) {
            if (const Kit::Frame* frame = clumps[wanted[w + kAhead / 2] & kWantedIndex]->GetFrame()) {
                __builtin_prefetch(reinterpret_cast<const char*>(frame) + 128);
            }
        }
        const size_t i = wanted[w] & kWantedIndex;
        const bool outside = (wanted[w] & kWantedOutside) != 0;
        Kit::Clump* clump = clumps[i];
        if (clump != viewClump || viewClump == nullptr) {
            view = ViewOf(clump);
            viewClump = clump;
        }
        if (view.Skip) continue;
        if (!outside && !closeUp) {
            SortInView(atomics[i], plugins[i], view, flags[i], geometries[i], tables);
            continue;
        }
        const Kit::Sphere sphere{{spheres.x[i], spheres.y[i], spheres.z[i]}, spheres.radius[i]};
        SortTested(atomics[i], view, sphere, outside, flags[i], geometries[i]);
    }
}

}  // namespace ED
