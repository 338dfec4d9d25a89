#pragma once
// What a device that compiles programs with a real driver offers the effect
// system: compiling and linking both stages of a pass at once (so that a
// compile error surfaces when the technique is validated, with the driver's
// messages), and uploading the pass's plain uniforms to the linked program.
// The recording device does not offer it; effects then only trace uploads.
//
// Reach it with ProgramHostOf(device): the host lives as long as the device.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gfx/Device.h"

namespace Platform::Gfx {

enum class UniformKind : uint8_t { None, Float, Int, Bool };

// A plain uniform of a program: GLSL name and shape as the effect declares
// it (rows 4 and columns 4: a mat4 stored row by row, uploaded as stored).
struct UniformDesc {
    std::string name;  // empty: no uniform (a register-bound, string or texture parameter)
    UniformKind kind = UniformKind::None;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0;  // 0: not an array
};

struct SamplerBinding {
    std::string name;
    uint32_t unit;
};

struct ProgramDesc {
    std::string_view label;  // "Effect/Technique/Pass"
    std::string_view vertexSource;
    std::string_view fragmentSource;
    // Where each line of the sources comes from ("file(line)", empty for
    // generated lines); null: none known.
    const std::vector<std::string>* vertexOrigins = nullptr;
    const std::vector<std::string>* fragmentOrigins = nullptr;
    std::vector<SamplerBinding> samplers;
    std::vector<UniformDesc> uniforms;  // SetProgramUniform's index is an index into this
};

class IProgramHost {
public:
    // Compiles and links the two stages.  E_FAIL with the driver's messages
    // in `log` (each line named "file(line): ..." by the origins) when
    // either stage or the link fails; both programs are then null.
    virtual Result CreateProgram(const ProgramDesc& desc, IVertexShader** vertex, IPixelShader** pixel,
                                 std::string* log) = 0;
    // Uploads uniform `index` of the program `vertex` was created with:
    // `words` as the effect keeps values (float bits, or the integer).
    // ERR_INVALIDCALL for a program of another host or a bad index.
    virtual Result SetProgramUniform(IVertexShader* vertex, uint32_t index, const uint32_t* words,
                                     uint32_t wordCount) = 0;

protected:
    ~IProgramHost() = default;
};

// The device's program host, or null when it has none.
inline IProgramHost* ProgramHostOf(IDevice* device) { return dynamic_cast<IProgramHost*>(device); }

}  // namespace Platform::Gfx
