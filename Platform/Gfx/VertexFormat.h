#pragma once
// Vertex layouts: flexible vertex format bits (FVF) and vertex declarations,
// with their public values, and element readers and writers shared by the
// backends and the mesh utilities.

#include <cstdint>
#include <vector>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx {

// ------------------------------------------------------ flexible formats
inline constexpr uint32_t FVF_XYZ = 0x002;
inline constexpr uint32_t FVF_XYZRHW = 0x004;
inline constexpr uint32_t FVF_XYZB1 = 0x006;
inline constexpr uint32_t FVF_XYZB2 = 0x008;
inline constexpr uint32_t FVF_XYZB3 = 0x00A;
inline constexpr uint32_t FVF_XYZB4 = 0x00C;
inline constexpr uint32_t FVF_XYZB5 = 0x00E;
inline constexpr uint32_t FVF_XYZW = 0x4002;
inline constexpr uint32_t FVF_POSITION_MASK = 0x400E;
inline constexpr uint32_t FVF_NORMAL = 0x010;
inline constexpr uint32_t FVF_PSIZE = 0x020;
inline constexpr uint32_t FVF_DIFFUSE = 0x040;
inline constexpr uint32_t FVF_SPECULAR = 0x080;
inline constexpr uint32_t FVF_TEXCOUNT_MASK = 0xF00;
inline constexpr uint32_t FVF_TEXCOUNT_SHIFT = 8;
inline constexpr uint32_t FVF_TEX0 = 0x000, FVF_TEX1 = 0x100, FVF_TEX2 = 0x200, FVF_TEX3 = 0x300, FVF_TEX4 = 0x400,
                          FVF_TEX5 = 0x500, FVF_TEX6 = 0x600, FVF_TEX7 = 0x700, FVF_TEX8 = 0x800;
inline constexpr uint32_t FVF_LASTBETA_UBYTE4 = 0x1000;
inline constexpr uint32_t FVF_LASTBETA_D3DCOLOR = 0x8000;
// Size code of texture set n, at bits 16 + 2n: 0 two floats, 1 three, 2
// four, 3 one.
constexpr uint32_t FvfTexCoordSize1(uint32_t n) { return 3u << (n * 2 + 16); }
constexpr uint32_t FvfTexCoordSize2(uint32_t) { return 0; }
constexpr uint32_t FvfTexCoordSize3(uint32_t n) { return 1u << (n * 2 + 16); }
constexpr uint32_t FvfTexCoordSize4(uint32_t n) { return 2u << (n * 2 + 16); }

// Bytes of one vertex of the format; 0 for a format without position.
uint32_t FvfVertexSize(uint32_t fvf);

// ------------------------------------------------------- declarations
inline constexpr uint32_t DECLTYPE_FLOAT1 = 0;
inline constexpr uint32_t DECLTYPE_FLOAT2 = 1;
inline constexpr uint32_t DECLTYPE_FLOAT3 = 2;
inline constexpr uint32_t DECLTYPE_FLOAT4 = 3;
inline constexpr uint32_t DECLTYPE_D3DCOLOR = 4;  // B, G, R, A bytes (ARGB word), read as normalised R, G, B, A
inline constexpr uint32_t DECLTYPE_UBYTE4 = 5;
inline constexpr uint32_t DECLTYPE_SHORT2 = 6;
inline constexpr uint32_t DECLTYPE_SHORT4 = 7;
inline constexpr uint32_t DECLTYPE_UBYTE4N = 8;
inline constexpr uint32_t DECLTYPE_SHORT2N = 9;
inline constexpr uint32_t DECLTYPE_SHORT4N = 10;
inline constexpr uint32_t DECLTYPE_USHORT2N = 11;
inline constexpr uint32_t DECLTYPE_USHORT4N = 12;
inline constexpr uint32_t DECLTYPE_UDEC3 = 13;
inline constexpr uint32_t DECLTYPE_DEC3N = 14;
inline constexpr uint32_t DECLTYPE_FLOAT16_2 = 15;
inline constexpr uint32_t DECLTYPE_FLOAT16_4 = 16;
inline constexpr uint32_t DECLTYPE_UNUSED = 17;

inline constexpr uint32_t DECLMETHOD_DEFAULT = 0;

inline constexpr uint32_t DECLUSAGE_POSITION = 0;
inline constexpr uint32_t DECLUSAGE_BLENDWEIGHT = 1;
inline constexpr uint32_t DECLUSAGE_BLENDINDICES = 2;
inline constexpr uint32_t DECLUSAGE_NORMAL = 3;
inline constexpr uint32_t DECLUSAGE_PSIZE = 4;
inline constexpr uint32_t DECLUSAGE_TEXCOORD = 5;
inline constexpr uint32_t DECLUSAGE_TANGENT = 6;
inline constexpr uint32_t DECLUSAGE_BINORMAL = 7;
inline constexpr uint32_t DECLUSAGE_TESSFACTOR = 8;
inline constexpr uint32_t DECLUSAGE_POSITIONT = 9;
inline constexpr uint32_t DECLUSAGE_COLOR = 10;
inline constexpr uint32_t DECLUSAGE_FOG = 11;
inline constexpr uint32_t DECLUSAGE_DEPTH = 12;
inline constexpr uint32_t DECLUSAGE_SAMPLE = 13;

// Declaration-type capability bits (Caps::DeclTypes).  FLOAT1-4, D3DCOLOR,
// SHORT2 and SHORT4 need no bit.
inline constexpr uint32_t DTCAPS_UBYTE4 = 0x001;
inline constexpr uint32_t DTCAPS_UBYTE4N = 0x002;
inline constexpr uint32_t DTCAPS_SHORT2N = 0x004;
inline constexpr uint32_t DTCAPS_SHORT4N = 0x008;
inline constexpr uint32_t DTCAPS_USHORT2N = 0x010;
inline constexpr uint32_t DTCAPS_USHORT4N = 0x020;
inline constexpr uint32_t DTCAPS_UDEC3 = 0x040;
inline constexpr uint32_t DTCAPS_DEC3N = 0x080;
inline constexpr uint32_t DTCAPS_FLOAT16_2 = 0x100;
inline constexpr uint32_t DTCAPS_FLOAT16_4 = 0x200;

struct VertexElement {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};

// The element ending a declaration: stream 0xFF, type UNUSED.
constexpr VertexElement DeclEnd() { return VertexElement{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0}; }
inline constexpr uint32_t kMaxDeclLength = 65;  // elements including the end marker

// Elements before the end marker (at most kMaxDeclLength - 1; a longer
// array without end marker answers kMaxDeclLength).
uint32_t DeclarationLength(const VertexElement* elements);
// Bytes of one element of the type; 0 for an unknown type.
uint32_t DeclTypeSize(uint32_t type);
// The DTCAPS bit a type needs, 0 when none.
uint32_t DeclTypeCapsBit(uint32_t type);
// Why CreateVertexDeclaration refuses a declaration.
enum class DeclarationFault { None, TooLong, BadElement, TypeNotSupported, DuplicateUsage };
// Copies a declaration (without its end marker) into `out` and checks it as
// every device does: its length, each element's type, stream and usage, the
// declaration types the device supports (`declTypes`, DTCAPS_* bits) and
// usages named twice.  `faultIndex` gets the element at fault.
DeclarationFault ReadDeclaration(const VertexElement* elements, uint32_t maxStreams, uint32_t declTypes,
                                 std::vector<VertexElement>& out, size_t* faultIndex = nullptr);
// Bytes a vertex of `stream` spans: the largest offset + size of its elements.
uint32_t DeclarationStreamExtent(const std::vector<VertexElement>& elements, uint32_t stream);
// The declaration an FVF stands for (stream 0, without the end marker);
// empty for an FVF without position.
std::vector<VertexElement> DeclarationFromFvf(uint32_t fvf);
// The first element of the usage and usage index, or null.
const VertexElement* FindElement(const std::vector<VertexElement>& elements, uint32_t usage, uint32_t usageIndex);

// Reads an element of the type as four floats (missing components 0, w 1;
// normalised types as their normalised values; D3DCOLOR as R, G, B, A).
// False for an unknown type.
bool ReadElement(uint32_t type, const void* source, float out[4]);
// Writes four floats as the type (clamped for normalised types).  False for
// an unknown type.
bool WriteElement(uint32_t type, const float in[4], void* target);

}  // namespace Platform::Gfx
