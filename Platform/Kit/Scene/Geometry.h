#pragma once
// Geometry: vertices (morph targets of positions and normals, the first
// made with the geometry and more added as key shapes for morph animation,
// Scene/Morph.h; prelit colours, up to 8 texture-coordinate sets),
// triangles with a material index each, the material list, an optional
// skin, and the mesh header the pipelines draw from: one indexed triangle
// list per material, in material order.  Unlock rebuilds the mesh header, recomputes the bounding sphere
// when vertices were locked, and bumps the lock serial by which instance
// data built from the geometry knows it is stale.  Reference counted.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Types.h"
#include "Platform/Kit/Scene/UserData.h"

namespace Platform::Kit {

class Material;
class Skin;

namespace Detail {
// Grows on every Unlock of any geometry (tells caches of bounding spheres
// built from many geometries to refresh).
extern uint64_t g_GeometryUnlocks;
}  // namespace Detail

enum GeometryFlag : uint32_t {
    GEO_POSITIONS = 0x1,
    GEO_NORMALS = 0x2,
    GEO_PRELIT = 0x4,
    GEO_TEXTURED = 0x8,
    GEO_INSTANCEONLY = 0x100,
};
enum GeometryLock : uint32_t {
    GEO_LOCK_POLYGONS = 0x1,
    GEO_LOCK_VERTICES = 0x2,
    GEO_LOCK_NORMALS = 0x4,
    GEO_LOCK_PRELIGHT = 0x8,
    GEO_LOCK_TEXCOORDS = 0x10,
    GEO_LOCK_ALL = 0xFFF,
};

// Vertex counts a geometry may have (16-bit indices).
inline constexpr int kMaxGeometryVertices = 65535;
inline constexpr int kMaxTexCoordSets = 8;
// Morph targets a geometry may have.
inline constexpr int kMaxMorphTargets = 256;

struct Triangle {
    uint16_t v[3];
    uint16_t material;
};

struct MorphTarget {
    Sphere boundingSphere;
    Vec3* positions;
    Vec3* normals;  // null without GEO_NORMALS
};

// One step of a morph animation: `startTarget` blends into `endTarget`
// over `time` seconds.
struct MorphInterpolator {
    int32_t startTarget = 0;
    int32_t endTarget = 0;
    float time = 1.0f;
};

// Where a morphing geometry's vertices stand: `fraction` (0 .. 1) of the
// way from one target to another.
struct MorphBlend {
    int32_t startTarget = 0;
    int32_t endTarget = 0;
    float fraction = 0.0f;
    bool operator==(const MorphBlend&) const = default;
};

struct MeshHeader {
    struct Mesh {
        uint16_t* indices;
        uint32_t numIndices;
        Material* material;
        uint32_t baseVertex;
    };
    uint32_t numMeshes;
    Mesh* meshes;
    uint32_t totalIndices;
};

class Geometry {
public:
    // Null (with the last error) for counts out of range.  `numTexSets`
    // (0 .. 8) counts only with GEO_TEXTURED.
    static Geometry* Create(int numVertices, int numTriangles, uint32_t flags, int numTexSets = 1);
    static bool Destroy(Geometry* geometry);
    Geometry* AddRef();
    int RefCount() const { return m_RefCount; }

    Geometry* Lock(uint32_t what);
    Geometry* Unlock();
    uint32_t GetLockSerial() const { return m_LockSerial; }

    int GetNumVertices() const { return m_NumVertices; }
    int GetNumTriangles() const { return static_cast<int>(m_Triangles.size()); }
    int GetNumMorphTargets() const { return 1 + static_cast<int>(m_MoreTargets.size()); }
    // Appends `count` morph targets, copies of the first (positions,
    // normals, bounding sphere); answers the index of the first added, or -1
    // (with the last error) beyond kMaxMorphTargets.
    int AddMorphTargets(int count);
    int GetNumTexCoordSets() const { return static_cast<int>(m_TexCoords.size()); }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }

    Triangle* GetTriangles() { return m_Triangles.empty() ? nullptr : m_Triangles.data(); }
    Geometry* TriangleSetVertexIndices(Triangle* triangle, uint16_t v0, uint16_t v1, uint16_t v2);
    // Adds the material to the list when it is not there.
    Geometry* TriangleSetMaterial(Triangle* triangle, Material* material);
    // Null for an index the geometry does not have.
    MorphTarget* GetMorphTarget(int index);
    MorphTarget* MorphTargetCalcBoundingSphere(MorphTarget* target, Sphere* out);
    RGBA* GetPreLightColors() { return m_Prelit.empty() ? nullptr : m_Prelit.data(); }
    Vec2* GetTexCoords(int set);

    // Appends a material (counted up); answers its index.
    int AddMaterial(Material* material);
    int GetNumMaterials() const { return static_cast<int>(m_Materials.size()); }
    Material* GetMaterial(int index) const;
    int MaterialIndex(const Material* material) const;
    MeshHeader* GetMeshHeader() { return &m_Header; }
    // The morph animation's steps (Scene/Morph.h).
    std::vector<MorphInterpolator>& MorphInterpolators() { return m_Interpolators; }
    const std::vector<MorphInterpolator>& MorphInterpolators() const { return m_Interpolators; }

    // Slot for instance data built by a program's pipeline from this
    // geometry; `destroy` (when set) frees `data` when the geometry dies.
    struct InstanceEntry {
        void* data = nullptr;
        uint32_t layoutSerial = 0;
        uint32_t lockSerial = 0;
        void (*destroy)(void*) = nullptr;
        MorphBlend morph;  // the blend the vertices were last filled at
    };
    InstanceEntry& Instance() { return m_Instance; }
    // The driver's usage word (0x10000: needs tangents).
    uint32_t& D3D9Usage() { return m_Usage; }

    Skin* GetSkin() const { return m_Skin.get(); }
    // Takes ownership (null removes the skin).
    void SetSkin(Skin* skin);
    UserDataArrays& UserData() { return m_UserData; }

    // The default pipeline's device copy (rebuilt when the lock serial moved).
    struct DefaultInstance {
        ComPtr<Gfx::IVertexBuffer> vertices;
        ComPtr<Gfx::IIndexBuffer> indices;
        uint32_t fvf = 0;
        uint32_t stride = 0;
        uint32_t lockSerial = 0;
        std::vector<uint32_t> firstIndex;  // per mesh
        MorphBlend morph;  // the blend the vertices were last filled at
    };
    DefaultInstance& DefaultPipelineInstance() { return m_DefaultInstance; }

private:
    struct SkinDeleter {
        void operator()(Skin* skin) const;
    };
    Geometry() = default;
    ~Geometry();
    void BuildMeshHeader();

    int m_NumVertices = 0;
    uint32_t m_Flags = 0;
    std::vector<Vec3> m_Positions;
    std::vector<Vec3> m_Normals;
    std::vector<RGBA> m_Prelit;
    std::vector<std::vector<Vec2>> m_TexCoords;
    std::vector<Triangle> m_Triangles;
    std::vector<Material*> m_Materials;
    MorphTarget m_Target{};
    struct MoreTarget {
        std::vector<Vec3> positions;
        std::vector<Vec3> normals;
        MorphTarget target{};
    };
    std::vector<std::unique_ptr<MoreTarget>> m_MoreTargets;
    std::vector<MorphInterpolator> m_Interpolators;
    MeshHeader m_Header{0, nullptr, 0};
    std::vector<MeshHeader::Mesh> m_Meshes;
    std::vector<uint16_t> m_MeshIndices;
    uint32_t m_Locked = 0;
    uint32_t m_LockSerial = 1;
    InstanceEntry m_Instance;
    uint32_t m_Usage = 0;
    std::unique_ptr<Skin, SkinDeleter> m_Skin;
    UserDataArrays m_UserData;
    DefaultInstance m_DefaultInstance;
    int m_RefCount = 1;
};

}  // namespace Platform::Kit
