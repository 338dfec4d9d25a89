#pragma once
// ED::CModelBatch: a model's first atomic as one optimised mesh for
// instanced drawing (position, normal, optionally a tangent, and texture
// coordinates stored as halves in 16 bits), with its bounds and the flags
// the batches go by.  ED::CBatchInstance: one placed copy of a model batch
// and the per-instance data the device reads (the world transform, the fog
// of war value and the position).

#include <cstdint>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Gfx/Mesh/Mesh.h"

namespace Platform::Kit {
class Clump;
class Raster;
}  // namespace Platform::Kit

namespace ED {

inline constexpr float kBatchRayMiss = 3.4028235e38f;
inline constexpr uint32_t kBatchVertexSize = 28;
inline constexpr uint32_t kBatchTangentVertexSize = 40;
inline constexpr uint32_t kBatchInstanceSize = 64;
inline constexpr uint32_t kBatchTangentInstanceSize = 112;

// What a model batch is made from.
struct SModelBatchSource {
    Platform::Kit::Clump* Clump = nullptr;  // its first atomic is used
    bool CastShadow = false;
    bool Tangents = false;
    bool AlphaBlending = false;
    bool NonRemovable = true;
};

class CModelBatch {
public:
    // Empty (no mesh) for a model without triangles, vertices, texture
    // coordinates, positions or a textured first material.
    explicit CModelBatch(const SModelBatchSource& source);

    bool IsEmpty() const { return !m_Mesh; }
    Platform::Gfx::Mesh* GetMesh() const { return m_Mesh.Get(); }
    Platform::Kit::Raster* GetDiffuseRaster() const { return m_Diffuse; }
    Platform::Kit::Raster* GetNormalRaster() const { return m_Normal; }
    void GetBoundingBox(Platform::Gfx::Vec3& min, Platform::Gfx::Vec3& max) const { min = m_Min, max = m_Max; }
    Platform::Gfx::Vec4 GetBoundingSphere() const { return m_Sphere; }
    bool CastsShadow() const { return m_CastShadow; }
    bool HasTangents() const { return m_Tangents; }
    bool UsesAlphaBlending() const { return m_Alpha; }
    bool IsRemovable() const { return m_Removable; }

private:
    Platform::Gfx::Vec4 m_Sphere{0, 0, 0, 0};
    Platform::Gfx::Vec3 m_Min{0, 0, 0}, m_Max{0, 0, 0};
    bool m_CastShadow = false, m_Tangents = false, m_Alpha = false, m_Removable = true;
    Platform::Kit::Raster* m_Diffuse = nullptr;  // not owned
    Platform::Kit::Raster* m_Normal = nullptr;   // not owned
    Platform::ComPtr<Platform::Gfx::Mesh> m_Mesh;
};

struct SBatchPlacement {
    float X = 0, Y = 0;
    float Rotation = 0;  // radians about the vertical axis
    float Scale = 1;
};

// The fog of war value of a flagged instance for the display's seen
// luminance (0 .. 255).
float BatchFogOfWarValue(float seenLuminance);

class CBatchInstance {
public:
    CBatchInstance(uint32_t entity, const CModelBatch& batch, const SBatchPlacement& placement, float height,
                   bool fogOfWar, float seenLuminance);

    const CModelBatch& GetModelBatch() const { return m_Batch; }
    uint32_t GetEntityID() const { return m_Entity; }
    void GetBoundingBox(Platform::Gfx::Vec3& min, Platform::Gfx::Vec3& max) const { min = m_Min, max = m_Max; }
    // Grows the box to take the instance's in.
    void ExtendBoundingBox(Platform::Gfx::Vec3& min, Platform::Gfx::Vec3& max) const;
    uint32_t GetInstanceDataSize() const {
        return m_Batch.HasTangents() ? kBatchTangentInstanceSize : kBatchInstanceSize;
    }
    void CopyInstanceData(void* destination) const;
    const float* GetInstanceData() const { return m_Data; }
    int32_t GetCellX() const { return m_CellX; }
    int32_t GetCellY() const { return m_CellY; }
    // The distance along the ray (from its start, direction normalised) to
    // the instance's bounding sphere; kBatchRayMiss when it misses.
    float IntersectRay(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& direction) const;

private:
    const CModelBatch& m_Batch;
    float m_Data[28] = {};
    float m_X = 0, m_Y = 0;
    int32_t m_CellX = 0, m_CellY = 0;
    bool m_FogOfWar = false;
    uint32_t m_Entity = 0;
    Platform::Gfx::Vec3 m_Min{0, 0, 0}, m_Max{0, 0, 0};
};

// Items skipped between two kept of the removable batches for the
// `Clutter` quality option at creation (0: every item is kept).
uint32_t BatchThinningStep(int32_t clutterOption);
// Whether the instance at the running counter is made.
bool KeepBatchInstance(bool removable, uint32_t counter, uint32_t step);

}  // namespace ED
