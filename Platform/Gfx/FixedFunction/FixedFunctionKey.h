#pragma once
// What decides the program that stands in for the fixed-function pipeline
// when no vertex and pixel program is set: the vertex layout's components
// (pre-transformed positions, diffuse, specular, point size, texture sets),
// texture stages 0 and 1 (operations, arguments, coordinate index, texture
// transform, whether a texture is bound), fog, alpha test, specular, flat
// shading and point sprites.  Values that only change numbers (matrices,
// texture factor, fog range, alpha reference, clip planes, point sizes) are
// uniforms, not part of the key, so changing them never builds a program.
//
// Fixed-function lighting is not emulated: vertices are lit as with
// LIGHTING off (their diffuse colour, white without one).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Gfx/DefaultStates.h"
#include "Platform/Gfx/VertexFormat.h"

namespace Platform::Gfx::FixedFunction {

inline constexpr uint32_t kStages = 2;

struct StageKey {
    uint8_t colorOp = 0;  // TOP_*; TOP_DISABLE ends the stages
    uint8_t colorArg[3] = {0, 0, 0};  // ARG1, ARG2, ARG0 (TA_* with modifier bits)
    uint8_t alphaOp = 0;
    uint8_t alphaArg[3] = {0, 0, 0};
    uint8_t texCoordSet = 0;     // the vertex's texture set the stage reads
    uint8_t texCoordSize = 2;    // components of that set (1..4; 0 when the vertex lacks it)
    uint8_t transformCount = 0;  // TTFF_COUNT1..4, 0 for none
    uint8_t projected = 0;
    uint8_t textured = 0;        // a texture is bound
    uint8_t depthTexture = 0;    // the bound texture is a depth texture (read as its depth)
    friend bool operator==(const StageKey&, const StageKey&) = default;
};

enum class FogMode : uint8_t { None, Linear, Exp, Exp2, SpecularAlpha };

struct FixedFunctionKey {
    uint8_t pretransformed = 0;  // XYZRHW positions
    uint8_t hasDiffuse = 0;
    uint8_t hasSpecular = 0;
    uint8_t hasPointSize = 0;
    uint8_t texSets = 0;  // texture sets in the layout (0..8)
    std::array<uint8_t, 8> texSetSize{};
    std::array<StageKey, kStages> stages{};
    FogMode fog = FogMode::None;
    uint8_t rangeFog = 0;
    uint8_t alphaTest = 0;
    uint8_t specularAdd = 0;
    uint8_t flat = 0;
    uint8_t pointSprite = 0;  // sprite coordinates replace texture coordinates (points only)
    uint8_t pointScale = 0;
    uint8_t points = 0;       // gl_PointSize is written (point draws only)
    friend bool operator==(const FixedFunctionKey&, const FixedFunctionKey&) = default;
};

struct FixedFunctionKeyHash {
    size_t operator()(const FixedFunctionKey& key) const;
};

// What the key is made from: the device's states and the layout of the draw.
struct FixedFunctionInputs {
    const RenderStateArray* renderStates;
    const StageStateArray* stages;  // stages 0 .. kStages - 1
    const std::vector<VertexElement>* elements;
    bool textured[kStages];
    bool depthTexture[kStages];
    bool points;  // the draw's primitives are points (sprites apply only to them)
};

FixedFunctionKey MakeFixedFunctionKey(const FixedFunctionInputs& inputs);

}  // namespace Platform::Gfx::FixedFunction
