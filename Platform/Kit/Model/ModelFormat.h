#pragma once
// The model format (".dff"): a kit stream whose top-level chunk 0x10 holds a
// clump, version 1.0.  Sub-chunks are four-character codes stored as
// little-endian u32 ('FRML' is the bytes F R M L).  Strings: u32 byte count,
// then UTF-8 bytes without terminator.  Colours: R, G, B, A bytes.
//
//   0x10 CLUMP
//     'CLHD'  u32 frameCount, geometryCount, atomicCount, flags (0)
//     'FRML'  frameCount x { i32 parent (-1 for frame 0, else below the
//             frame's own index); f32 right[3], up[3], at[3], pos[3];
//             string name; i32 hierarchy node id (-1 none) }
//     'HIER'  (0..1) { u32 frame index; u32 flags; u32 maxKeyFrameSize;
//             u32 nodeCount; nodeCount x { i32 node id; u32 node index;
//             u32 flags (POP 1, PUSH 2) } }
//     'UDAT'  (0..n) { u32 owner kind (0 frame, 1 geometry); u32 owner index;
//             u32 arrayCount; arrayCount x { string name; u32 format (1 int,
//             2 real, 3 string); u32 count; the elements } }
//     'GEOL'  geometryCount x 'GEOM' {
//       'GHDR'  u32 flags (POSITIONS 1, NORMALS 2, PRELIT 4, TEXTURED 8);
//               u32 texSetCount (0..4); u32 vertexCount; u32 triangleCount
//       'GPOS'  vertexCount x f32[3]
//       'GNRM'  (with NORMALS) vertexCount x f32[3]
//       'GPRE'  (with PRELIT) vertexCount x RGBA
//       'GTEX'  texSetCount x vertexCount x f32[2]
//       'GTRI'  triangleCount x { u16 v0, v1, v2; u16 material }
//       'GSPH'  (optional: recomputed when absent) f32 centre[3], radius
//       'MATL'  u32 count; count x 'MATE' {
//         'MCOL'  RGBA
//         'MTEX'  (0..1) { string name; string mask; u8 filter; u8 addressU;
//                 u8 addressV; u8 pad }
//         'MFX '  (0..1) { u32 kind (1 UV transform, 2 dual texture, 3 both);
//                 u32 extraTextureCount (0..3); that many MTEX payloads }
//         'MUVA'  (0..1) { u32 slotCount (<= 8); slotCount x { string name;
//                 u32 target (0 base matrix, 1 dual) } } }
//       'GMRP'  (0..1) morph animation: u32 moreTargetCount (< 256);
//               moreTargetCount x { vertexCount x f32[3] positions; with
//               NORMALS vertexCount x f32[3] normals } (targets 1, 2, ...);
//               u32 interpolatorCount (<= 1024); interpolatorCount x
//               { u32 startTarget, endTarget; f32 time (seconds, > 0) }
//       'SKIN'  (0..1) { u32 boneCount; u32 usedBoneCount;
//               u8 usedBones[usedBoneCount]; u32 maxWeightsPerVertex (<= 4);
//               vertexCount x u8 indices[4]; vertexCount x f32 weights[4];
//               boneCount x f32 skinToBone[16]; u32 batchCount;
//               batchCount x { u32 boneCount; u8 bones[]; u32 firstMesh;
//               u32 meshCount } } }
//     'ATOM'  atomicCount of them {
//       'AHDR'  u32 frame index; u32 geometry index; u8 flags; u8 pipeline
//               (0 default, 1 skin); u16 pad
//       'PEMT'  (0..n) one particle emitter each: u32 flags, maxParticles,
//               shape; f32 extent[3], rate, rateVariance, life, lifeVariance,
//               direction[3], coneAngle, speed, speedVariance, gravity[3];
//               RGBA colourStart, colourEnd; f32 sizeStart, sizeEnd;
//               string texture; u8 srcBlend, dstBlend, hasRandomSeed;
//               u32 randomSeed; u8 pointSprites }
//
// Meshes are built at load: one indexed triangle list per material.  Unknown
// chunks are skipped at every level, and bytes after the fields a chunk is
// known to hold are ignored (a newer minor version may add fields).
//
// The reader treats the bytes as outside input and refuses (null, with the
// kit's last error set) anything beyond these limits or out of range: counts
// larger than the bytes left could hold, more than 65,535 vertices in a
// geometry, more than 256 hierarchy nodes or bones, strings over 4,096 bytes,
// a clump chunk over 64 MiB, frame parents that do not precede their
// children, triangle vertex and material indices, morph targets and
// interpolators beyond their limits or out of range, bone indices, frame,
// geometry and owner indices out of range, and bone batches whose mesh
// ranges do not fit the geometry's meshes.

#include <cstdint>

#include "Platform/Gfx/Types.h"

namespace Platform::Kit::ModelFormat {

using Gfx::FourCC;

inline constexpr uint32_t CLHD = FourCC('C', 'L', 'H', 'D');
inline constexpr uint32_t FRML = FourCC('F', 'R', 'M', 'L');
inline constexpr uint32_t HIER = FourCC('H', 'I', 'E', 'R');
inline constexpr uint32_t UDAT = FourCC('U', 'D', 'A', 'T');
inline constexpr uint32_t GEOL = FourCC('G', 'E', 'O', 'L');
inline constexpr uint32_t GEOM = FourCC('G', 'E', 'O', 'M');
inline constexpr uint32_t GHDR = FourCC('G', 'H', 'D', 'R');
inline constexpr uint32_t GPOS = FourCC('G', 'P', 'O', 'S');
inline constexpr uint32_t GNRM = FourCC('G', 'N', 'R', 'M');
inline constexpr uint32_t GPRE = FourCC('G', 'P', 'R', 'E');
inline constexpr uint32_t GTEX = FourCC('G', 'T', 'E', 'X');
inline constexpr uint32_t GTRI = FourCC('G', 'T', 'R', 'I');
inline constexpr uint32_t GSPH = FourCC('G', 'S', 'P', 'H');
inline constexpr uint32_t MATL = FourCC('M', 'A', 'T', 'L');
inline constexpr uint32_t MATE = FourCC('M', 'A', 'T', 'E');
inline constexpr uint32_t MCOL = FourCC('M', 'C', 'O', 'L');
inline constexpr uint32_t MTEX = FourCC('M', 'T', 'E', 'X');
inline constexpr uint32_t MFX = FourCC('M', 'F', 'X', ' ');
inline constexpr uint32_t MUVA = FourCC('M', 'U', 'V', 'A');
inline constexpr uint32_t GMRP = FourCC('G', 'M', 'R', 'P');
inline constexpr uint32_t SKIN = FourCC('S', 'K', 'I', 'N');
inline constexpr uint32_t ATOM = FourCC('A', 'T', 'O', 'M');
inline constexpr uint32_t AHDR = FourCC('A', 'H', 'D', 'R');
inline constexpr uint32_t PEMT = FourCC('P', 'E', 'M', 'T');

inline constexpr uint32_t kMaxClumpBytes = 64u << 20;
inline constexpr uint32_t kMaxStringBytes = 4096;
inline constexpr uint32_t kMaxVertices = 65535;
inline constexpr uint32_t kMaxNodes = 256;
inline constexpr uint32_t kMaxBones = 256;
inline constexpr uint32_t kMaxTexSets = 4;
inline constexpr uint32_t kMaxWeightsPerVertex = 4;
inline constexpr uint8_t kPipelineDefault = 0, kPipelineSkin = 1;
inline constexpr uint32_t kOwnerFrame = 0, kOwnerGeometry = 1;

}  // namespace Platform::Kit::ModelFormat
