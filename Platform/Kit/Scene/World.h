#pragma once
// Worlds: the clumps, atomics, cameras and lights of a scene in one sector.
// Render draws, once each, every atomic of the world whose render flag is
// set and whose world bounding sphere is not outside the current camera's
// frustum.  A world does not own what is added to it.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {

class Atomic;
class Camera;
class Clump;
class Geometry;
class Light;

// The world bounding spheres of a world's clump atomics packed for culling:
// one entry per atomic of each clump of the world, in the order of
// World::Clumps() and of each clump's Atomics(), each component in an array
// of its own so that a loop over them runs on vectors.  Entry i holds
// atomics[i]->GetWorldBoundingSphere(), ->GetFlags() and ->GetGeometry(), so
// that a culling loop reads nothing of an atomic it does not keep.
struct WorldSpheres {
    std::vector<float> x, y, z, radius;
    std::vector<uint8_t> flags;
    std::vector<Geometry*> geometries;
    std::vector<Atomic*> atomics;
    std::vector<Clump*> clumps;
    // Each atomic's plug-in data (its PluginData(0)) when its block has
    // pluginSize bytes, the registrations' size when the table was laid out;
    // null for another block.  Reading a plug-in's data through this column
    // touches only the plug-in data, which lie in the order atomics are made.
    std::vector<uint8_t*> plugins;
    size_t pluginSize = 0;
    size_t Size() const { return atomics.size(); }
};

class World {
public:
    static World* Create(const BBox& box);
    // Takes everything out of the world first.
    static bool Destroy(World* world);

    World* AddCamera(Camera* camera);
    World* RemoveCamera(Camera* camera);
    World* AddLight(Light* light);
    World* RemoveLight(Light* light);
    World* AddClump(Clump* clump);
    World* RemoveClump(Clump* clump);
    World* AddAtomic(Atomic* atomic);
    World* RemoveAtomic(Atomic* atomic);

    // Needs a camera between BeginUpdate and EndUpdate.
    World* Render();
    // Atomics Render drew the last time.
    int GetLastRenderCount() const { return m_LastRendered; }

    // The packed spheres, brought up to date first: clumps and atomics that
    // came or went lay the table out anew, frames that moved and unlocked
    // geometries refresh their entries.  Atomics added on their own are not
    // in it.  Valid until the world or its contents next change.
    const WorldSpheres& GetSpheres();

    // Used by clumps and atomics: the clumps' atomics changed / an atomic's
    // frame, geometry or flags changed.
    void SpheresLayoutChanged() { m_SpheresLaidOut = false; }
    void AtomicSphereChanged(Atomic* atomic);

    const BBox& GetBBox() const { return m_Box; }
    int GetNumSectors() const { return 1; }
    bool SetSectorBBox(int sector, const BBox& box);
    const BBox* GetSectorBBox(int sector) const;
    World* ForAllClumps(Clump* (*callback)(Clump*, void*), void* data);
    const std::vector<Clump*>& Clumps() const { return m_Clumps; }
    const std::vector<Atomic*>& Atomics() const { return m_Atomics; }
    const std::vector<Camera*>& Cameras() const { return m_Cameras; }
    const std::vector<Light*>& Lights() const { return m_Lights; }

private:
    World() = default;
    ~World();

    BBox m_Box{};
    BBox m_Sector{};
    std::vector<Clump*> m_Clumps;
    std::vector<Atomic*> m_Atomics;  // added on their own
    std::vector<Camera*> m_Cameras;
    std::vector<Light*> m_Lights;
    int m_LastRendered = 0;
    WorldSpheres m_Spheres;
    bool m_SpheresLaidOut = false;
    uint64_t m_SpheresGeometryUnlocks = 0;
};

}  // namespace Platform::Kit
