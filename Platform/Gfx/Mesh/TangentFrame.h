#pragma once
// Tangent frames of a mesh from its texture coordinates.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Mesh/Mesh.h"

namespace Platform::Gfx {

// Options.
inline constexpr uint32_t TANGENT_WRAP_U = 0x01;
inline constexpr uint32_t TANGENT_WRAP_V = 0x02;
inline constexpr uint32_t TANGENT_WRAP_UV = 0x03;
inline constexpr uint32_t TANGENT_DONT_NORMALIZE_PARTIALS = 0x04;
inline constexpr uint32_t TANGENT_DONT_ORTHOGONALIZE = 0x08;
inline constexpr uint32_t TANGENT_ORTHOGONALIZE_FROM_V = 0x10;
inline constexpr uint32_t TANGENT_ORTHOGONALIZE_FROM_U = 0x20;
inline constexpr uint32_t TANGENT_WEIGHT_BY_AREA = 0x40;
inline constexpr uint32_t TANGENT_WEIGHT_EQUAL = 0x80;
inline constexpr uint32_t TANGENT_WIND_CW = 0x100;
inline constexpr uint32_t TANGENT_CALCULATE_NORMALS = 0x200;
inline constexpr uint32_t TANGENT_GENERATE_IN_PLACE = 0x400;
// An output semantic that is not wanted.
inline constexpr uint32_t TANGENT_NO_OUTPUT = 0xFFFFFFFFu;

// Computes per-vertex partial derivatives of position along u (written to
// the element uOutUsage/uOutIndex, e.g. TANGENT 0) and along v (e.g.
// BINORMAL 0, or TANGENT_NO_OUTPUT) from the texture coordinates
// texInUsage/texInIndex:
// - each triangle contributes its own dP/du and dP/dv, weighted by the
//   corner angle (or area, or equally);
// - the triangles at a vertex share one frame only while their derivatives
//   agree: where two directions have a dot product at or below
//   `partialEdgeThreshold` (mirrored texture coordinates) the vertex is
//   split, so opposite frames are never averaged; a vertex whose summed
//   derivative is shorter than `singularPointThreshold` times its weight is
//   split into one vertex a triangle;
// - results are orthogonalised against the normal (normalOutUsage, read, or
//   computed with TANGENT_CALCULATE_NORMALS) and normalised, unless the
//   options say otherwise; a FLOAT4 tangent gets the handedness (+1 or -1)
//   in w.
// `normalEdgeThreshold` and `adjacency` are accepted and not needed by this
// method.  The result is a new mesh with the added vertices (or, with
// TANGENT_GENERATE_IN_PLACE, the mesh itself when nothing was split);
// `vertexMapping` (may be null) receives the source vertex of each vertex.
Result ComputeTangentFrameEx(Mesh* mesh, uint32_t texInUsage, uint32_t texInIndex, uint32_t uOutUsage,
                             uint32_t uOutIndex, uint32_t vOutUsage, uint32_t vOutIndex, uint32_t normalOutUsage,
                             uint32_t normalOutIndex, uint32_t options, const uint32_t* adjacency,
                             float partialEdgeThreshold, float singularPointThreshold, float normalEdgeThreshold,
                             Mesh** out, std::vector<uint32_t>* vertexMapping);

}  // namespace Platform::Gfx
