#pragma once
// What an effect file declares, as the parser leaves it: parameters with
// their shapes, initial values and annotations, samplers, GLSL programs and
// techniques with passes.  It never changes after compilation; clones of an
// effect share it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Gfx/Fx/Preprocessor.h"
#include "Platform/Gfx/Fx/StateTables.h"

namespace Platform::Gfx::Fx {

enum class ValueType : uint8_t { Bool, Int, Float, String, Texture };

struct Shape {
    ValueType type = ValueType::Float;
    uint32_t rows = 1;
    uint32_t columns = 1;

    bool Numeric() const { return type == ValueType::Bool || type == ValueType::Int || type == ValueType::Float; }
    uint32_t Components() const { return Numeric() ? rows * columns : 0; }
    friend bool operator==(const Shape& a, const Shape& b) {
        return a.type == b.type && a.rows == b.rows && a.columns == b.columns;
    }
};

// "float4x4", "bool", ... as written in effect files.
std::string ShapeName(const Shape& shape);

// Numbers are kept as 32-bit words: float bits for float, the value for
// int and bool (0 or 1).
struct Annotation {
    std::string name;
    Shape shape;
    std::vector<uint32_t> words;
    std::string text;  // string annotations
};

enum class RegisterFile : uint8_t { None, Vertex, Pixel };

struct Parameter {
    std::string name;
    std::string semantic;  // empty: none
    Shape shape;
    uint32_t elements = 0;  // 0: not an array
    bool shared = false;
    RegisterFile registerFile = RegisterFile::None;
    uint32_t registerIndex = 0;
    std::vector<Annotation> annotations;
    std::vector<uint32_t> initial;  // Words() words (zeros without an initialiser)
    std::string initialText;        // strings
    SourceLocation at;

    uint32_t Count() const { return elements == 0 ? 1 : elements; }
    uint32_t Words() const { return shape.Components() * Count(); }
};

struct StateValue {
    bool isParameter = false;
    uint32_t literal = 0;    // the value as the device takes it
    uint32_t parameter = 0;  // index into EffectData::parameters
};

struct SamplerState {
    uint32_t type;  // SAMP_*
    ValueSet values;
    StateValue value;
};

struct Sampler {
    std::string name;
    bool shadow = false;       // sampler2DShadow
    int32_t texture = -1;      // parameter bound by "Texture = <Param>"
    std::vector<SamplerState> states;
};

struct Program {
    std::string name;
    bool vertex = true;
    std::string code;
    SourceLocation at;
    std::vector<SourceLocation> lines;  // where each line of `code` comes from
};

struct PassState {
    StateKind kind;
    uint32_t index;   // stage or texture slot
    uint32_t number;  // RS_* or TSS_*
    ValueSet values;
    StateValue value;
};

struct Pass {
    std::string name;
    SourceLocation at;
    std::vector<Annotation> annotations;
    int32_t vertexProgram = -1;  // both -1: fixed function
    int32_t pixelProgram = -1;
    std::vector<PassState> states;
    // What the pass refers to (the one usage rule): samplers in stage order
    // and, per parameter, whether the pass uses it.
    std::vector<uint32_t> samplers;
    std::vector<bool> uses;
};

struct Requirements {
    uint32_t vertexShader = 0;  // (major << 8) | minor; 0: none
    uint32_t pixelShader = 0;
    std::vector<uint32_t> formats;
    bool instancing = false;
};

struct Technique {
    std::string name;
    std::vector<Annotation> annotations;
    Requirements requirements;
    std::vector<Pass> passes;
    std::vector<bool> uses;  // per parameter: some pass uses it
};

struct EffectData {
    std::string name;  // the effect's name in program labels ("SkyDome")
    uint32_t flags = 0;
    std::vector<std::pair<std::string, std::string>> defines;
    std::string common;  // every glsl_common block, in order
    std::vector<SourceLocation> commonLines;  // where each line of `common` comes from
    std::vector<std::string> files;           // names of SourceLocation::file
    std::vector<Parameter> parameters;
    std::vector<Sampler> samplers;
    std::vector<Program> programs;
    std::vector<Technique> techniques;

    int32_t FindParameter(std::string_view parameterName) const;
};

}  // namespace Platform::Gfx::Fx
