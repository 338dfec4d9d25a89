/*
 * Builds the GLSL text of one pass for one stage, and a matching list that says where each line of
 * that text came from. ProgramSource and ProgramLineOrigins both call PsPrelude with the same
 * effect and stage, then add the common code and the stage's own program in the same order. That
 * shared order is what makes entry n of the list describe line n of the text, so a change to one
 * function needs the same change in the other. Nothing is kept between calls; the prelude is
 * generated afresh from the effect data each time.
 */
#include "Platform/Gfx/Fx/ProgramSource.h"

#include <algorithm>
#include <vector>

namespace Platform::Gfx::Fx {
namespace {

// This and the other pieces of the prelude end in a newline. ProgramLineOrigins counts newlines to
// learn how many lines come before the common code, so a piece without its last newline would
// shift the origins that follow.
constexpr const char* kPsLocations =
    "#define TW_LOC_POSITION 0\n#define TW_LOC_NORMAL 1\n#define TW_LOC_COLOR0 2\n#define TW_LOC_COLOR1 3\n"
    "#define TW_LOC_TEXCOORD0 4\n#define TW_LOC_TEXCOORD1 5\n#define TW_LOC_TEXCOORD2 6\n#define TW_LOC_TEXCOORD3 7\n"
    "#define TW_LOC_TEXCOORD4 8\n#define TW_LOC_TEXCOORD5 9\n#define TW_LOC_TEXCOORD6 10\n#define TW_LOC_TEXCOORD7 11\n"
    "#define TW_LOC_TANGENT 12\n#define TW_LOC_BLENDWEIGHT 13\n#define TW_LOC_BLENDINDICES 14\n#define TW_LOC_PSIZE 15\n";

// A plane whose bit in tw_ClipMask is clear gets the constant distance 1.0, which is positive and
// so never clips. With mask 5 (binary 101) planes 0 and 2 are evaluated and the other four stay at
// 1.0. The planes are dotted with the clip-space position, so they must be given in clip space
// too.
constexpr const char* kPsVertexBuiltins =
    "uniform vec4 tw_ClipPlane[6];\n"
    "uniform int tw_ClipMask;\n"
    "out float gl_ClipDistance[6];\n"
    "void tw_Output(vec4 clipPosition) {\n"
    "    gl_Position = clipPosition;\n"
    "    for (int i = 0; i < 6; ++i)\n"
    "        gl_ClipDistance[i] = (tw_ClipMask & (1 << i)) != 0 ? dot(clipPosition, tw_ClipPlane[i]) : 1.0;\n"
    "}\n";

// tw_AlphaFunc: 0 no alpha test, else the compare function (NEVER 1 ..
// ALWAYS 8); tw_AlphaRef: the reference over 255.
constexpr const char* kPsFragmentBuiltins =
    "uniform int tw_AlphaFunc;\n"
    "uniform float tw_AlphaRef;\n"
    "out vec4 tw_FragColor;\n"
    "vec4 tw_Fragment(vec4 colour) {\n"
    "    float a = colour.a;\n"
    "    bool keep = true;\n"
    "    if (tw_AlphaFunc == 1) keep = false;\n"
    "    else if (tw_AlphaFunc == 2) keep = a < tw_AlphaRef;\n"
    "    else if (tw_AlphaFunc == 3) keep = a == tw_AlphaRef;\n"
    "    else if (tw_AlphaFunc == 4) keep = a <= tw_AlphaRef;\n"
    "    else if (tw_AlphaFunc == 5) keep = a > tw_AlphaRef;\n"
    "    else if (tw_AlphaFunc == 6) keep = a != tw_AlphaRef;\n"
    "    else if (tw_AlphaFunc == 7) keep = a >= tw_AlphaRef;\n"
    "    if (!keep) discard;\n"
    "    return colour;\n"
    "}\n";

// Four rows mean a matrix; otherwise the column count picks the type, so a float3 has 3 columns
// and becomes vec3. Types without a GLSL uniform form give an empty string, which is why PsPrelude
// tests Numeric() first.
std::string PsGlslType(const Shape& shape) {
    switch (shape.type) {
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::Float:
            if (shape.rows == 4) return "mat4";
            return shape.columns == 1 ? "float" : "vec" + std::to_string(shape.columns);
        default: return {};
    }
}

// Lays the bound parameters out so that register n sits at byte 16 * n, as std140 gives a vec4 and
// each vec4 array element 16 bytes. With a vec4 at register 12 and a three-element array at 20, it
// writes gap0[12], the vec4, gap13[7], then the array, which starts at byte 320. Bound parameters
// must be float4 or float4 arrays and must not overlap.
void PsRegisterBlock(const EffectData& data, RegisterFile file, const char* block, const char* gap, std::string* out) {
    std::vector<const Parameter*> bound;
    for (const Parameter& p : data.parameters) {
        if (p.registerFile == file) bound.push_back(&p);
    }
    // GLSL does not allow a uniform block without members, so no block is written when nothing is
    // bound.
    if (bound.empty()) return;
    // Members take their offsets from their order in the block, so they must be written by
    // ascending register and not in the order of declaration.
    std::sort(bound.begin(), bound.end(),
              [](const Parameter* a, const Parameter* b) { return a->registerIndex < b->registerIndex; });
    *out += "layout(std140) uniform ";
    *out += block;
    *out += " {\n";
    uint32_t next = 0;
    for (const Parameter* p : bound) {
        // Comparing before subtracting keeps the unsigned gap size from wrapping, and neighbouring
        // registers get no filler, since an array of size 0 is not legal.
        if (p->registerIndex > next) {
            // The first register of the gap is part of its name, so two gaps in one block never
            // share a name.
            out->append("    vec4 ").append(gap).append(std::to_string(next));
            out->append("[").append(std::to_string(p->registerIndex - next)).append("];\n");
        }
        out->append("    vec4 ").append(p->name);
        if (p->elements != 0) out->append("[").append(std::to_string(p->elements)).append("]");
        out->append(";\n");
        next = p->registerIndex + p->Count();
    }
    *out += "};\n";
}

std::string PsPrelude(const EffectData& data, bool vertex) {
    // GLSL wants the version directive ahead of everything but comments and white space, so the
    // macros come after it.
    std::string s = "#version 330 core\n";
    for (const auto& [name, value] : data.defines) s += "#define " + name + (value.empty() ? "" : " " + value) + "\n";
    s += vertex ? "#define TW_VERTEX 1\n" : "#define TW_FRAGMENT 1\n";
    s += kPsLocations;
    for (const Parameter& p : data.parameters) {
        // Register-bound parameters are declared inside the blocks below; declaring them here as
        // well would define the name twice.
        if (p.registerFile != RegisterFile::None || !p.shape.Numeric()) continue;
        s += "uniform " + PsGlslType(p.shape) + " " + p.name + (p.elements != 0 ? "[" + std::to_string(p.elements) + "]" : "") + ";\n";
    }
    for (const Sampler& sampler : data.samplers) {
        s += std::string("uniform ") + (sampler.shadow ? "sampler2DShadow " : "sampler2D ") + sampler.name + ";\n";
    }
    // Both stages declare both blocks with the same text, so either stage can read either register
    // file and the declarations agree when the stages are linked.
    PsRegisterBlock(data, RegisterFile::Vertex, "TwVsRegisters", "tw_VsGap", &s);
    PsRegisterBlock(data, RegisterFile::Pixel, "TwPsRegisters", "tw_PsGap", &s);
    s += vertex ? kPsVertexBuiltins : kPsFragmentBuiltins;
    return s;
}

void PsOrigins(const EffectData& data, const std::vector<SourceLocation>& lines, std::vector<std::string>* out) {
    for (const SourceLocation& at : lines) {
        // A file index outside the list falls back to the effect's own name, so a location still
        // yields an entry and the list keeps its length.
        const std::string& file = at.file < data.files.size() ? data.files[at.file] : data.name;
        out->push_back(file + "(" + std::to_string(at.line) + ")");
    }
}

}  // namespace

std::string ProgramSource(const EffectData& data, const Pass& pass, bool vertex) {
    std::string s = PsPrelude(data, vertex);
    s += data.common;
    const int32_t program = vertex ? pass.vertexProgram : pass.pixelProgram;
    // A negative index means the pass has no program for this stage; the text then ends after the
    // common code.
    if (program >= 0) s += data.programs[program].code;
    return s;
}

std::vector<std::string> ProgramLineOrigins(const EffectData& data, const Pass& pass, bool vertex) {
    const std::string prelude = PsPrelude(data, vertex);
    const size_t preludeLines = static_cast<size_t>(std::count(prelude.begin(), prelude.end(), '\n'));
    // One empty string stands for each generated line, so the common code's first line lands at
    // index preludeLines.
    std::vector<std::string> out(preludeLines);
    PsOrigins(data, data.commonLines, &out);
    const int32_t program = vertex ? pass.vertexProgram : pass.pixelProgram;
    if (program >= 0) PsOrigins(data, data.programs[program].lines, &out);
    return out;
}

// The stage is not part of the label, so the vertex and pixel programs of a pass share one, such
// as SkyDome/High/P0.
std::string ProgramLabel(const EffectData& data, const Technique& technique, const Pass& pass) {
    return data.name + "/" + technique.name + "/" + pass.name;
}

}  // namespace Platform::Gfx::Fx
