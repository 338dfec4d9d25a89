#pragma once
// Building kit models in code for the recipes: a mesh builder whose faces
// wind counter-clockwise seen from outside (the face normal by the
// right-hand rule points out, the side the vertex normals are on), frames
// with hierarchy node ids and user properties, the node flags of a frame
// tree's hierarchy, and writing a clump through the kit's model writer.

#include <cstdint>
#include <string>
#include <vector>

#include "AssetSet.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Clump;
class Frame;
class Geometry;
class Material;
}  // namespace Platform::Kit

namespace AssetGen {

using Platform::Kit::Vec2;
using Platform::Kit::Vec3;

// A texture rectangle: u0, v0 at the first corner, u1, v1 at the third.
struct SUVRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class CMeshBuilder {
public:
    // Materials are named by their texture ("" for an untextured one) and
    // colour; answers the index the faces use.
    int AddMaterial(const std::string& texture, Platform::Kit::RGBA colour = {255, 255, 255, 255});

    int AddVertex(const Vec3& position, const Vec3& normal, const Vec2& uv);
    // A prelit colour of a vertex; a geometry with any prelit colour has
    // them on every vertex (white where none was given).
    void SetColour(int vertex, Platform::Kit::RGBA colour);
    void AddTriangle(int a, int b, int c, int material);
    // A flat quad with corners in counter-clockwise order seen from the
    // side its normal points to; (u0, v0) at p0, (u1, v0) at p1, (u1, v1)
    // at p2.
    void AddQuad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const SUVRect& uv, int material);
    // An axis-aligned box; its bottom is left out when `bottom` is false.
    void AddBox(const Vec3& min, const Vec3& max, const SUVRect& uv, int material, bool bottom = true);
    // A roof of two slopes over [min, max] in x and y, from height `eaves`
    // to `ridge`, the ridge along x (or along y when `alongY`), with its
    // two gables.
    void AddGableRoof(const Vec3& min, const Vec3& max, float ridge, bool alongY, const SUVRect& slopes,
                      const SUVRect& gables, int material);
    // A sphere of smooth normals: `rings` bands from pole to pole, `segments`
    // around.
    void AddSphere(const Vec3& centre, float radius, int rings, int segments, const SUVRect& uv, int material);
    // A closed cylinder or cone along z: radii at the bottom and top, smooth
    // sides, flat caps (a cap of radius 0 is left out).
    void AddCylinder(const Vec3& base, float bottomRadius, float topRadius, float height, int segments,
                     const SUVRect& uv, int material);

    int VertexCount() const { return static_cast<int>(m_Positions.size()); }
    int TriangleCount() const { return static_cast<int>(m_Triangles.size()); }

    // A kit geometry (positions, normals, one texture set, prelit colours
    // when some were given) with the
    // builder's materials; its bounding sphere is computed by the kit.
    // Throws CAssetError when the builder holds too many vertices.
    Platform::Kit::Geometry* Build() const;

private:
    struct STriangle {
        int v[3];
        int material;
    };
    struct SMaterial {
        std::string texture;
        Platform::Kit::RGBA colour;
    };
    std::vector<Vec3> m_Positions, m_Normals;
    std::vector<Vec2> m_UVs;
    std::vector<Platform::Kit::RGBA> m_Colours;  // empty: no prelit colours
    std::vector<STriangle> m_Triangles;
    std::vector<SMaterial> m_Materials;
};

// A frame named `name` with a hierarchy node id (-1: none) at `position`
// below `parent` (null: a root).
Platform::Kit::Frame* MakeFrame(const std::string& name, int32_t nodeId, Platform::Kit::Frame* parent,
                                const Vec3& position);
// The frame's "3dsmax User Properties" lines ("effect=...", ...).
void SetUserProperties(Platform::Kit::Frame* frame, const std::vector<std::string>& lines);
// A hierarchy on `root` of every frame below it that has a node id, in
// depth-first order, each node pushing when a sibling node follows it and
// popping when it has no child nodes; attached to its frames.
void AttachHierarchy(Platform::Kit::Frame* root);
// An atomic of the geometry on the frame, added to the clump; the clump
// holds the geometry from then on.
void AddAtomic(Platform::Kit::Clump* clump, Platform::Kit::Frame* frame, Platform::Kit::Geometry* geometry);

// A skinned atomic of the geometry on the root of a hierarchy, added to
// the clump (which holds the geometry from then on): each vertex weighted
// wholly to its bone, the bones unturned at rest at their model-space
// positions.
void AddSkinnedAtomic(Platform::Kit::Clump* clump, Platform::Kit::Frame* root, Platform::Kit::Geometry* geometry,
                      const std::vector<uint8_t>& boneOfVertex, const std::vector<Vec3>& bonePositions);

// Starts the kit for building models and brings it down again, whatever
// happens; throws CAssetError when it does not start.
class CModelKit {
public:
    CModelKit();
    ~CModelKit();
    CModelKit(const CModelKit&) = delete;
    CModelKit& operator=(const CModelKit&) = delete;
};

// Writes the clump as "base/shr/graphics/models/<name>.dff" and destroys
// it; throws CAssetError when the writer gives nothing.
void AddModel(CAssetSet& set, const std::string& name, Platform::Kit::Clump* clump);
std::string ModelPath(const std::string& name);

}  // namespace AssetGen
