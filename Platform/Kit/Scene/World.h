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
class Light;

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
};

}  // namespace Platform::Kit
