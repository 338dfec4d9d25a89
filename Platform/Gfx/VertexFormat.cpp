/*
 * Converts between two descriptions of a vertex, flag words (FVF) and element lists, and between
 * packed vertex data and floats. FvfVertexSize and DeclarationFromFvf share the helpers for
 * position and texture set sizes and take the parts in the same order, position first.
 * ReadDeclaration copies and checks a caller's list with the length, size and capability lookups.
 * ReadElement and WriteElement convert one element at a time through four floats. No state is kept
 * between calls.
 */
#include "Platform/Gfx/VertexFormat.h"

#include <cmath>
#include <cstring>

namespace Platform::Gfx {
namespace {

// The two bits move up by two per set, so set 7 ends at bit 31 and `set` must stay below 8. With
// fvf 0x10102 and set 0, the shift by 16 leaves code 1, which gives three floats.
uint32_t FvfTexCoordFloats(uint32_t fvf, uint32_t set) {
    switch ((fvf >> (set * 2 + 16)) & 3u) {
        case 0: return 2;
        case 1: return 3;
        case 2: return 4;
        default: return 1;
    }
}

// The blend formats add 4 bytes per beta to the 12 of x, y and z, so FVF_XYZB2 gives 12 + 2 * 4 =
// 20. A masked value without a case gives 0, which both callers take as no position.
uint32_t FvfPositionBytes(uint32_t fvf) {
    switch (fvf & FVF_POSITION_MASK) {
        case FVF_XYZ: return 12;
        case FVF_XYZRHW: return 16;
        case FVF_XYZW: return 16;
        case FVF_XYZB1: return 16;
        case FVF_XYZB2: return 20;
        case FVF_XYZB3: return 24;
        case FVF_XYZB4: return 28;
        case FVF_XYZB5: return 32;
        default: return 0;
    }
}

float VertexClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Scales by 32767 on both sides of zero and rounds halves away from zero: 0.5 gives 16383.5 and so
// 16384. An input of -1 or below gives -32767, not -32768.
int16_t VertexToShortN(float v) { return static_cast<int16_t>(std::lround(VertexClamp(v, -1.0f, 1.0f) * 32767.0f)); }
uint16_t VertexToUShortN(float v) {
    return static_cast<uint16_t>(std::lround(VertexClamp(v, 0.0f, 1.0f) * 65535.0f));
}
uint8_t VertexToUByteN(float v) { return static_cast<uint8_t>(std::lround(VertexClamp(v, 0.0f, 1.0f) * 255.0f)); }
// Two bit patterns mean -1, because -32768 / 32767 would fall just below it.
float VertexFromShortN(int16_t s) { return s <= -32767 ? -1.0f : static_cast<float>(s) / 32767.0f; }

float VertexHalfToFloat(uint16_t h) {
    const uint32_t sign = (h >> 15) & 1u, exponent = (h >> 10) & 0x1Fu, mantissa = h & 0x3FFu;
    float value;
    if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa == 0 ? INFINITY : NAN;
    } else {
        // Or-ing in 0x400 restores the implied leading one, and 25 is the exponent bias 15 plus
        // the 10 mantissa bits. For 0x3C00 the exponent is 15 and the mantissa 0, so the value is
        // 1024 * 2^-10 = 1.
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    }
    return sign != 0 ? -value : value;
}

}  // namespace

// For 0x252 this adds 12 for position, 12 for the normal, 4 for diffuse and two texture sets of 8,
// giving 44. Without a position it returns 0 whatever other bits are set.
uint32_t FvfVertexSize(uint32_t fvf) {
    uint32_t size = FvfPositionBytes(fvf);
    if (size == 0) return 0;
    if (fvf & FVF_NORMAL) size += 12;
    if (fvf & FVF_PSIZE) size += 4;
    if (fvf & FVF_DIFFUSE) size += 4;
    if (fvf & FVF_SPECULAR) size += 4;
    const uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets && i < 8; ++i) size += 4 * FvfTexCoordFloats(fvf, i);
    return size;
}

uint32_t DeclarationLength(const VertexElement* elements) {
    if (elements == nullptr) return 0;
    for (uint32_t i = 0; i < kMaxDeclLength; ++i) {
        // The stream number alone marks the end; the type is not looked at. The array must hold
        // this marker or kMaxDeclLength readable elements.
        if (elements[i].Stream == 0xFF) return i;
    }
    return kMaxDeclLength;
}

uint32_t DeclTypeSize(uint32_t type) {
    switch (type) {
        case DECLTYPE_FLOAT1: return 4;
        case DECLTYPE_FLOAT2: return 8;
        case DECLTYPE_FLOAT3: return 12;
        case DECLTYPE_FLOAT4: return 16;
        case DECLTYPE_D3DCOLOR:
        case DECLTYPE_UBYTE4:
        case DECLTYPE_UBYTE4N:
        case DECLTYPE_SHORT2:
        case DECLTYPE_SHORT2N:
        case DECLTYPE_USHORT2N:
        case DECLTYPE_UDEC3:
        case DECLTYPE_DEC3N:
        case DECLTYPE_FLOAT16_2: return 4;
        case DECLTYPE_SHORT4:
        case DECLTYPE_SHORT4N:
        case DECLTYPE_USHORT4N:
        case DECLTYPE_FLOAT16_4: return 8;
        default: return 0;
    }
}

uint32_t DeclTypeCapsBit(uint32_t type) {
    switch (type) {
        case DECLTYPE_UBYTE4: return DTCAPS_UBYTE4;
        case DECLTYPE_UBYTE4N: return DTCAPS_UBYTE4N;
        case DECLTYPE_SHORT2N: return DTCAPS_SHORT2N;
        case DECLTYPE_SHORT4N: return DTCAPS_SHORT4N;
        case DECLTYPE_USHORT2N: return DTCAPS_USHORT2N;
        case DECLTYPE_USHORT4N: return DTCAPS_USHORT4N;
        case DECLTYPE_UDEC3: return DTCAPS_UDEC3;
        case DECLTYPE_DEC3N: return DTCAPS_DEC3N;
        case DECLTYPE_FLOAT16_2: return DTCAPS_FLOAT16_2;
        case DECLTYPE_FLOAT16_4: return DTCAPS_FLOAT16_4;
        default: return 0;
    }
}

// A null `elements` has length 0 and passes as an empty declaration. On TooLong `out` is left
// empty and `faultIndex` is not written; on the other faults `out` still holds the full copy, so
// callers must go by the return value.
DeclarationFault ReadDeclaration(const VertexElement* elements, uint32_t maxStreams, uint32_t declTypes,
                                 std::vector<VertexElement>& out, size_t* faultIndex) {
    out.clear();
    const uint32_t length = DeclarationLength(elements);
    if (length >= kMaxDeclLength) return DeclarationFault::TooLong;
    out.assign(elements, elements + length);
    for (size_t i = 0; i < out.size(); ++i) {
        // Written before the checks, so it is already right at whichever return follows. After
        // None it holds the last index, if there was an element, and says nothing about a fault.
        if (faultIndex != nullptr) *faultIndex = i;
        const VertexElement& e = out[i];
        if (DeclTypeSize(e.Type) == 0 || e.Stream >= maxStreams || e.Usage > DECLUSAGE_SAMPLE) {
            return DeclarationFault::BadElement;
        }
        const uint32_t bit = DeclTypeCapsBit(e.Type);
        if (bit != 0 && (declTypes & bit) == 0) return DeclarationFault::TypeNotSupported;
        // Looks at earlier elements only, so of two that share a usage and index the later one is
        // reported. Streams are not compared: the same usage in two streams is still a duplicate.
        for (size_t j = 0; j < i; ++j) {
            if (out[j].Usage == e.Usage && out[j].UsageIndex == e.UsageIndex) return DeclarationFault::DuplicateUsage;
        }
    }
    return DeclarationFault::None;
}

// Takes the furthest end, not the sum of the sizes, so gaps count and the order of elements does
// not matter. A stream without elements gives 0.
uint32_t DeclarationStreamExtent(const std::vector<VertexElement>& elements, uint32_t stream) {
    uint32_t extent = 0;
    for (const VertexElement& e : elements) {
        if (e.Stream != stream) continue;
        const uint32_t end = uint32_t{e.Offset} + DeclTypeSize(e.Type);
        if (end > extent) extent = end;
    }
    return extent;
}

std::vector<VertexElement> DeclarationFromFvf(uint32_t fvf) {
    std::vector<VertexElement> out;
    const uint32_t positionBytes = FvfPositionBytes(fvf);
    if (positionBytes == 0) return out;
    uint16_t offset = 0;
    // Appends an element at the running offset and moves the offset past it, so the order of the
    // calls is the byte order of the vertex.
    const auto add = [&](uint32_t type, uint32_t usage, uint32_t index) {
        out.push_back(VertexElement{0, offset, static_cast<uint8_t>(type), DECLMETHOD_DEFAULT,
                                    static_cast<uint8_t>(usage), static_cast<uint8_t>(index)});
        offset = static_cast<uint16_t>(offset + DeclTypeSize(type));
    };
    const uint32_t position = fvf & FVF_POSITION_MASK;
    if (position == FVF_XYZRHW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT, 0);
    } else if (position == FVF_XYZW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0);
    } else {
        add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0);
        uint32_t betas = (positionBytes - 12) / 4;
        if (betas > 0) {
            // Either flag turns the last beta into four packed blend indices. FVF_XYZB2 with
            // FVF_LASTBETA_UBYTE4 has 2 betas: a FLOAT1 weight at offset 12 and a UBYTE4 at 16,
            // which ends the vertex at 20 bytes.
            const bool lastIsIndices = (fvf & (FVF_LASTBETA_UBYTE4 | FVF_LASTBETA_D3DCOLOR)) != 0;
            const uint32_t weights = lastIsIndices ? betas - 1 : betas;
            if (weights > 0) add(DECLTYPE_FLOAT1 + (weights - 1), DECLUSAGE_BLENDWEIGHT, 0);
            if (lastIsIndices) {
                add((fvf & FVF_LASTBETA_UBYTE4) ? DECLTYPE_UBYTE4 : DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0);
            }
        }
    }
    if (fvf & FVF_NORMAL) add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0);
    if (fvf & FVF_PSIZE) add(DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0);
    if (fvf & FVF_DIFFUSE) add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0);
    if (fvf & FVF_SPECULAR) add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1);
    const uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        // FLOAT1 to FLOAT4 are consecutive values, so the float count less one is the step from
        // FLOAT1; two floats give FLOAT2.
        add(DECLTYPE_FLOAT1 + (FvfTexCoordFloats(fvf, i) - 1), DECLUSAGE_TEXCOORD, i);
    }
    return out;
}

// The pointer refers into `elements`, so it holds only while that vector lives and is not changed.
const VertexElement* FindElement(const std::vector<VertexElement>& elements, uint32_t usage, uint32_t usageIndex) {
    for (const VertexElement& e : elements) {
        if (e.Usage == usage && e.UsageIndex == usageIndex) return &e;
    }
    return nullptr;
}

// `source` needs no alignment, as wider values are copied out with memcpy, but it must hold
// DeclTypeSize(type) bytes. The defaults are set first, so `out` is 0, 0, 0, 1 even when the
// result is false.
bool ReadElement(uint32_t type, const void* source, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    const uint8_t* b = static_cast<const uint8_t*>(source);
    switch (type) {
        case DECLTYPE_FLOAT1:
        case DECLTYPE_FLOAT2:
        case DECLTYPE_FLOAT3:
        case DECLTYPE_FLOAT4: std::memcpy(out, b, 4 * (type - DECLTYPE_FLOAT1 + 1)); return true;
        case DECLTYPE_D3DCOLOR:
            out[0] = b[2] / 255.0f;
            out[1] = b[1] / 255.0f;
            out[2] = b[0] / 255.0f;
            out[3] = b[3] / 255.0f;
            return true;
        case DECLTYPE_UBYTE4:
        case DECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i) out[i] = type == DECLTYPE_UBYTE4 ? b[i] : b[i] / 255.0f;
            return true;
        case DECLTYPE_SHORT2:
        case DECLTYPE_SHORT4:
        case DECLTYPE_SHORT2N:
        case DECLTYPE_SHORT4N: {
            const int n = (type == DECLTYPE_SHORT2 || type == DECLTYPE_SHORT2N) ? 2 : 4;
            const bool normalised = type == DECLTYPE_SHORT2N || type == DECLTYPE_SHORT4N;
            for (int i = 0; i < n; ++i) {
                int16_t s;
                std::memcpy(&s, b + 2 * i, 2);
                out[i] = normalised ? VertexFromShortN(s) : static_cast<float>(s);
            }
            return true;
        }
        case DECLTYPE_USHORT2N:
        case DECLTYPE_USHORT4N: {
            const int n = type == DECLTYPE_USHORT2N ? 2 : 4;
            for (int i = 0; i < n; ++i) {
                uint16_t u;
                std::memcpy(&u, b + 2 * i, 2);
                out[i] = u / 65535.0f;
            }
            return true;
        }
        case DECLTYPE_FLOAT16_2:
        case DECLTYPE_FLOAT16_4: {
            const int n = type == DECLTYPE_FLOAT16_2 ? 2 : 4;
            for (int i = 0; i < n; ++i) {
                uint16_t h;
                std::memcpy(&h, b + 2 * i, 2);
                out[i] = VertexHalfToFloat(h);
            }
            return true;
        }
        case DECLTYPE_UDEC3:
        case DECLTYPE_DEC3N: {
            uint32_t w;
            std::memcpy(&w, b, 4);
            for (int i = 0; i < 3; ++i) {
                const uint32_t v = (w >> (10 * i)) & 0x3FFu;
                if (type == DECLTYPE_UDEC3) {
                    out[i] = static_cast<float>(v);
                } else {
                    // Sign-extends the 10-bit two's complement field: 1023 becomes -1. Both -512
                    // and -511 then read as -1.0, like the two lowest 16-bit values.
                    const int32_t s = v >= 512 ? static_cast<int32_t>(v) - 1024 : static_cast<int32_t>(v);
                    out[i] = s <= -511 ? -1.0f : static_cast<float>(s) / 511.0f;
                }
            }
            return true;
        }
        default: return false;
    }
}

// Types without a case here return false and leave the target untouched. Integer types clamp
// before they round, so a value out of range stops at the end of the range instead of wrapping.
bool WriteElement(uint32_t type, const float in[4], void* target) {
    uint8_t* b = static_cast<uint8_t*>(target);
    switch (type) {
        case DECLTYPE_FLOAT1:
        case DECLTYPE_FLOAT2:
        case DECLTYPE_FLOAT3:
        case DECLTYPE_FLOAT4: std::memcpy(b, in, 4 * (type - DECLTYPE_FLOAT1 + 1)); return true;
        case DECLTYPE_D3DCOLOR:
            b[0] = VertexToUByteN(in[2]);
            b[1] = VertexToUByteN(in[1]);
            b[2] = VertexToUByteN(in[0]);
            b[3] = VertexToUByteN(in[3]);
            return true;
        case DECLTYPE_UBYTE4:
            for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(std::lround(VertexClamp(in[i], 0.0f, 255.0f)));
            return true;
        case DECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i) b[i] = VertexToUByteN(in[i]);
            return true;
        case DECLTYPE_SHORT2:
        case DECLTYPE_SHORT4:
        case DECLTYPE_SHORT2N:
        case DECLTYPE_SHORT4N: {
            const int n = (type == DECLTYPE_SHORT2 || type == DECLTYPE_SHORT2N) ? 2 : 4;
            const bool normalised = type == DECLTYPE_SHORT2N || type == DECLTYPE_SHORT4N;
            for (int i = 0; i < n; ++i) {
                const int16_t s = normalised
                                      ? VertexToShortN(in[i])
                                      : static_cast<int16_t>(std::lround(VertexClamp(in[i], -32768.0f, 32767.0f)));
                std::memcpy(b + 2 * i, &s, 2);
            }
            return true;
        }
        case DECLTYPE_USHORT2N:
        case DECLTYPE_USHORT4N: {
            const int n = type == DECLTYPE_USHORT2N ? 2 : 4;
            for (int i = 0; i < n; ++i) {
                const uint16_t u = VertexToUShortN(in[i]);
                std::memcpy(b + 2 * i, &u, 2);
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace Platform::Gfx
