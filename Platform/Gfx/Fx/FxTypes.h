#pragma once
// Plain types and public values of the effect system: handles, descriptions,
// parameter classes and types, and the flags callers pass.

#include <cstdint>

namespace Platform::Gfx::Fx {

// A parameter, element, annotation, technique, pass or parameter block of
// one effect.  Null is "none".  A handle is only valid with the effect that
// gave it (a clone has handles of its own); any other pointer is answered
// with ERR_INVALIDCALL, never dereferenced.
struct HandleObject;
using Handle = const HandleObject*;

// A macro handed to CreateEffect; an array ends with a null Name.
struct Macro {
    const char* Name;
    const char* Definition;  // null: empty
};

// Parameter classes.
inline constexpr uint32_t PC_SCALAR = 0;
inline constexpr uint32_t PC_VECTOR = 1;
inline constexpr uint32_t PC_MATRIX_ROWS = 2;
inline constexpr uint32_t PC_OBJECT = 4;

// Parameter types.
inline constexpr uint32_t PT_VOID = 0;
inline constexpr uint32_t PT_BOOL = 1;
inline constexpr uint32_t PT_INT = 2;
inline constexpr uint32_t PT_FLOAT = 3;
inline constexpr uint32_t PT_STRING = 4;
inline constexpr uint32_t PT_TEXTURE = 5;

// Parameter flags.
inline constexpr uint32_t PARAMETER_SHARED = 0x1;
inline constexpr uint32_t PARAMETER_ANNOTATION = 0x4;

// CreateEffect flags that change what is compiled; every other bit
// (0x8000, 0x10020, ...) is accepted and kept (Effect::CreateFlags).
inline constexpr uint32_t FXCREATE_DEBUG = 0x1;             // defines TW_DEBUG 1
inline constexpr uint32_t FXCREATE_SKIPOPTIMIZATION = 0x4;  // kept only

// Begin flags.  The effect never saves or restores device state itself, so
// DONOTSAVESTATE is the only mode; the bits are kept for the trace.
inline constexpr uint32_t FX_DONOTSAVESTATE = 0x1;
inline constexpr uint32_t FX_DONOTSAVESHADERSTATE = 0x2;
inline constexpr uint32_t FX_DONOTSAVESAMPLERSTATE = 0x4;

// IInclude::Open kinds.
inline constexpr uint32_t INCLUDE_LOCAL = 0;
inline constexpr uint32_t INCLUDE_SYSTEM = 1;

struct EffectDesc {
    const char* Creator;  // "tw-effect 1"
    uint32_t Parameters;
    uint32_t Techniques;
    uint32_t Functions;  // always 0
};

struct ParameterDesc {
    const char* Name;
    const char* Semantic;  // null when the parameter has none
    uint32_t Class;        // PC_*
    uint32_t Type;         // PT_*
    uint32_t Rows;
    uint32_t Columns;
    uint32_t Elements;  // 0 for a parameter that is not an array
    uint32_t Annotations;
    uint32_t StructMembers;  // always 0
    uint32_t Flags;          // PARAMETER_*
    uint32_t Bytes;          // size of the value (of all elements); 0 for strings and textures
};

struct TechniqueDesc {
    const char* Name;
    uint32_t Passes;
    uint32_t Annotations;
};

struct PassDesc {
    const char* Name;
    uint32_t Annotations;
    const char* VertexProgram;  // null: fixed function
    const char* PixelProgram;   // null: fixed function
};

}  // namespace Platform::Gfx::Fx
