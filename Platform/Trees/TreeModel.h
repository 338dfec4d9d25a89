#pragma once
// A tree model of the tree kit and its file form.  A model holds its
// branches and fronds as one vertex list each with triangle strips per
// level of detail, its leaves as cards per leaf level, three materials, the
// bounding box, its texture names and the leaf cluster table.
//
// The file is little-endian binary:
//   "TWTREE" 0 0, version (u32, 1)
//   bounding box: min x, y, z, max x, y, z (f32)
//   materials: branches, leaves, fronds, 13 f32 each (diffuse, ambient,
//     specular and emissive RGB, shininess)
//   branch texture, composite leaf texture: u16 length + bytes each
//   branches, then fronds: vertex count (u32); per vertex position (3),
//     normal (3), uv (2), second uv (2), wind weight (f32 each), wind matrix
//     (u8); level count (u32); per level alpha-test value (f32), strip count
//     (u32), per strip its length (u32) and indices (u16)
//   leaf levels (u32); per level alpha-test value, size adjustment (f32),
//     leaf count (u32), per leaf centre (3), normal (3), four corner uvs (8),
//     wind weight (f32 each), wind matrix (u8), cluster index (u32)
//   leaf cluster table: count (u32) + f32 values
// Every count is bounded, every index lies inside its vertices and every
// number is finite; anything else is refused with a message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Trees {

inline constexpr uint32_t kTreeFileVersion = 1;
inline constexpr uint32_t kMaxTreeVertices = 65535;
inline constexpr uint32_t kMaxTreeLevels = 16;
inline constexpr uint32_t kMaxTreeStrips = 4096;
inline constexpr uint32_t kMaxTreeLeaves = 16384;
inline constexpr uint32_t kMaxTreeTable = 4096;
inline constexpr uint32_t kMaxTreeName = 260;

struct STreeVertex {
    float Position[3] = {};
    float Normal[3] = {0.0f, 0.0f, 1.0f};
    float TexCoord[2] = {};
    float TexCoord2[2] = {};
    float WindWeight = 0.0f;
    uint8_t WindMatrix = 0;
};

struct STreeStripLevel {
    float AlphaTest = 84.0f;
    std::vector<std::vector<uint16_t>> Strips;
};

struct STreePart {
    std::vector<STreeVertex> Vertices;
    std::vector<STreeStripLevel> Levels;
};

struct STreeLeaf {
    float Centre[3] = {};
    float Normal[3] = {0.0f, 0.0f, 1.0f};
    float Corners[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    float WindWeight = 0.0f;
    uint8_t WindMatrix = 0;
    uint32_t Cluster = 0;
};

struct STreeLeafLevel {
    float AlphaTest = 84.0f;
    float SizeAdjustment = 1.0f;
    std::vector<STreeLeaf> Leaves;
};

struct STreeMaterial {
    // Diffuse, ambient, specular and emissive RGB, then the shininess.
    float Values[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 5};
};

struct STreeModel {
    float Bounds[6] = {};
    STreeMaterial Materials[3];  // branches, leaves, fronds
    std::string BranchTexture;
    std::string LeafTexture;
    STreePart Branches;
    STreePart Fronds;
    std::vector<STreeLeafLevel> LeafLevels;
    std::vector<float> LeafClusterTable;
};

// False with a message (and the model left empty) for a file that is not a
// well-formed tree model.
bool ReadTreeModel(const void* data, size_t size, STreeModel& model, std::string& error);
std::vector<uint8_t> WriteTreeModel(const STreeModel& model);

}  // namespace Platform::Trees
