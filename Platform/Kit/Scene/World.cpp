/*
 * Keeps the lists of what is in a world, draws its atomics and maintains a packed table of
 * bounding spheres. Adding an object sets its pointer back to the world, removing it clears that
 * pointer, and the destructor clears the pointers of whatever is left without deleting the
 * objects. Render asks each atomic for its sphere and doesn't use the table. GetSpheres lays the
 * table out when needed: a changed clump list discards the layout, while moved frames and unlocked
 * geometries only rewrite entries.
 */
#include "Platform/Kit/Scene/World.h"

#include <algorithm>
#include <array>

#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Light.h"

namespace Platform::Kit {

namespace {
// Shared by all worlds, so each Render that gets a camera has a number of its own and an atomic
// drawn by one world isn't skipped by the next.
uint64_t g_KitWorldRenderStamp = 0;

template <class T>
bool WorldErase(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    // False makes the Remove functions answer null and leave the object's world pointer alone, as
    // it may name another world.
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

World* World::Create(const BBox& box) {
    auto* world = new World;
    world->m_Box = box;
    world->m_Sector = box;
    return world;
}

World::~World() {
    for (Clump* c : m_Clumps) c->SetWorld(nullptr);
    for (Atomic* a : m_Atomics) a->SetWorld(nullptr);
    for (Camera* c : m_Cameras) c->SetWorld(nullptr);
    for (Light* l : m_Lights) l->SetWorld(nullptr);
}

bool World::Destroy(World* world) {
    if (world == nullptr) return false;
    delete world;
    return true;
}

World* World::AddCamera(Camera* camera) {
    if (camera == nullptr) return nullptr;
    // A camera is in one world at a time. Leaving the old world clears its pointer, so the test
    // below then adds it here; a camera already in this world isn't listed twice. Lights and
    // clumps follow the same pattern.
    if (camera->GetWorld() != nullptr && camera->GetWorld() != this) camera->GetWorld()->RemoveCamera(camera);
    if (camera->GetWorld() != this) m_Cameras.push_back(camera);
    camera->SetWorld(this);
    return this;
}

World* World::RemoveCamera(Camera* camera) {
    if (camera == nullptr || !WorldErase(m_Cameras, camera)) return nullptr;
    camera->SetWorld(nullptr);
    return this;
}

World* World::AddLight(Light* light) {
    if (light == nullptr) return nullptr;
    if (light->GetWorld() != nullptr && light->GetWorld() != this) light->GetWorld()->RemoveLight(light);
    if (light->GetWorld() != this) m_Lights.push_back(light);
    light->SetWorld(this);
    return this;
}

World* World::RemoveLight(Light* light) {
    if (light == nullptr || !WorldErase(m_Lights, light)) return nullptr;
    light->SetWorld(nullptr);
    return this;
}

World* World::AddClump(Clump* clump) {
    if (clump == nullptr) return nullptr;
    if (clump->GetWorld() != nullptr && clump->GetWorld() != this) clump->GetWorld()->RemoveClump(clump);
    if (clump->GetWorld() != this) {
        m_Clumps.push_back(clump);
        // The table has an entry for each atomic of each clump, so a new clump shifts the layout
        // and the next GetSpheres builds it anew.
        m_SpheresLaidOut = false;
    }
    clump->SetWorld(this);
    return this;
}

World* World::RemoveClump(Clump* clump) {
    if (clump == nullptr || !WorldErase(m_Clumps, clump)) return nullptr;
    clump->SetWorld(nullptr);
    m_SpheresLaidOut = false;
    return this;
}

World* World::AddAtomic(Atomic* atomic) {
    if (atomic == nullptr) return nullptr;
    // Searches the list instead of trusting the atomic's world pointer. The sphere table stays
    // valid, since it covers only the atomics of clumps.
    if (std::find(m_Atomics.begin(), m_Atomics.end(), atomic) == m_Atomics.end()) m_Atomics.push_back(atomic);
    atomic->SetWorld(this);
    return this;
}

World* World::RemoveAtomic(Atomic* atomic) {
    if (atomic == nullptr || !WorldErase(m_Atomics, atomic)) return nullptr;
    atomic->SetWorld(nullptr);
    return this;
}

World* World::Render() {
    // Reset before the camera test, so the count is 0 after a failed call too.
    m_LastRendered = 0;
    Camera* camera = Camera::GetCurrentCamera();
    if (camera == nullptr) {
        SetError(0, ERR_OUT_OF_ORDER, "a world renders between a camera's BeginUpdate and EndUpdate");
        return nullptr;
    }
    const uint64_t stamp = ++g_KitWorldRenderStamp;
    // The camera's planes once for the whole world (the same test as
    // FrustumTestSphere's Outside).
    std::array<FrustumPlane, 6> planes;
    std::copy_n(camera->GetFrustumPlanes(), planes.size(), planes.begin());
    const auto outside = [&](const Sphere& sphere) {
        for (const FrustumPlane& plane : planes) {
            // The normals point out of the frustum, and one plane is enough to reject. With normal
            // (1, 0, 0), distance 10 and radius 2, a centre at x = 13 gives 3 > 2 and is outside;
            // at x = 12 the sphere just touches and is kept.
            if (Gfx::Vec3Dot(&sphere.center, &plane.normal) - plane.distance > sphere.radius) return true;
        }
        return false;
    };
    const auto visit = [&](Atomic* a) {
        if (a->RenderStamp == stamp) return;  // in a clump and added on its own: once
        // Set before the flag and frustum tests, so an atomic that fails them isn't tested again
        // when it turns up a second time.
        a->RenderStamp = stamp;
        if ((a->GetFlags() & ATOMIC_RENDER) == 0) return;
        if (outside(*a->GetWorldBoundingSphere())) return;
        a->Render();
        ++m_LastRendered;
    };
    // Copies, so that drawing may add or remove clumps and atomics without invalidating the loops.
    // A clump added meanwhile waits for the next call.
    const std::vector<Clump*> clumps = m_Clumps;
    for (Clump* c : clumps) {
        const std::vector<Atomic*> atomics = c->Atomics();
        for (Atomic* a : atomics) visit(a);
    }
    const std::vector<Atomic*> atomics = m_Atomics;
    for (Atomic* a : atomics) visit(a);
    return this;
}

namespace {
void WorldSpheresWrite(WorldSpheres& spheres, size_t i, Atomic* atomic) {
    const Sphere& s = *atomic->GetWorldBoundingSphere();
    spheres.x[i] = s.center.x;
    spheres.y[i] = s.center.y;
    spheres.z[i] = s.center.z;
    spheres.radius[i] = s.radius;
    spheres.flags[i] = atomic->GetFlags();
    spheres.geometries[i] = atomic->GetGeometry();
}

void WorldSpheresMoved(Object* object) {
    if (object->GetObjectType() != ObjectType::Atomic) return;
    auto* atomic = static_cast<Atomic*>(object);
    // Only atomics in a clump have table entries. The queue covers all worlds, so the update goes
    // to the world of the atomic's clump, which need not be the one that asked.
    if (Clump* clump = atomic->GetClump(); clump != nullptr && clump->GetWorld() != nullptr) {
        clump->GetWorld()->AtomicSphereChanged(atomic);
    }
}
}  // namespace

void World::AtomicSphereChanged(Atomic* atomic) {
    if (!m_SpheresLaidOut) return;
    const size_t slot = atomic->m_SphereSlot;
    // The slot number may be left from an earlier layout or another world's table, so it counts
    // only if the entry there still names this atomic.
    if (slot < m_Spheres.Size() && m_Spheres.atomics[slot] == atomic) WorldSpheresWrite(m_Spheres, slot, atomic);
}

const WorldSpheres& World::GetSpheres() {
    // What moved, in every world at once (the queue is shared).
    Frame::ForAllMovedObjects(&WorldSpheresMoved);
    // The plug-in column holds blocks of the registrations' size.
    if (m_SpheresLaidOut && m_Spheres.pluginSize != Detail::AtomicPlugins().TotalSize()) m_SpheresLaidOut = false;
    if (m_SpheresLaidOut) {
        // The counter tells that some geometry was unlocked but not which one, so every entry is
        // rewritten. The layout stays, as no atomic came or went.
        if (m_SpheresGeometryUnlocks != Detail::g_GeometryUnlocks) {
            for (size_t i = 0; i < m_Spheres.Size(); ++i) WorldSpheresWrite(m_Spheres, i, m_Spheres.atomics[i]);
            m_SpheresGeometryUnlocks = Detail::g_GeometryUnlocks;
        }
        return m_Spheres;
    }
    size_t count = 0;
    for (const Clump* c : m_Clumps) count += c->Atomics().size();
    WorldSpheres& s = m_Spheres;
    s.atomics.clear();
    s.clumps.clear();
    s.plugins.clear();
    s.atomics.reserve(count);
    s.clumps.reserve(count);
    s.plugins.reserve(count);
    s.pluginSize = Detail::AtomicPlugins().TotalSize();
    for (Clump* c : m_Clumps) {
        for (Atomic* a : c->Atomics()) {
            // Lets AtomicSphereChanged reach the entry without a search. It has to equal the index
            // the atomic gets in the next line.
            a->m_SphereSlot = static_cast<uint32_t>(s.atomics.size());
            s.atomics.push_back(a);
            s.clumps.push_back(c);
            s.plugins.push_back(a->m_Plugins.Size() == s.pluginSize ? a->m_Plugins.Base() : nullptr);
        }
    }
    // WorldSpheresWrite assigns by index, so these columns need their full size before the loop
    // below.
    for (std::vector<float>* v : {&s.x, &s.y, &s.z, &s.radius}) v->resize(count);
    s.flags.resize(count);
    s.geometries.resize(count);
    for (size_t i = 0; i < count; ++i) WorldSpheresWrite(s, i, s.atomics[i]);
    m_SpheresLaidOut = true;
    m_SpheresGeometryUnlocks = Detail::g_GeometryUnlocks;
    return m_Spheres;
}

bool World::SetSectorBBox(int sector, const BBox& box) {
    if (sector != 0) return SetError(0, ERR_INVALID_ARGUMENT, "a world has one sector");
    m_Sector = box;
    return true;
}

const BBox* World::GetSectorBBox(int sector) const { return sector == 0 ? &m_Sector : nullptr; }

World* World::ForAllClumps(Clump* (*callback)(Clump*, void*), void* data) {
    if (callback == nullptr) return this;
    // A copy, so the callback may take clumps out of the world. A null answer ends the walk early,
    // yet the world is still returned.
    const std::vector<Clump*> clumps = m_Clumps;
    for (Clump* c : clumps) {
        if (callback(c, data) == nullptr) break;
    }
    return this;
}

}  // namespace Platform::Kit
