#pragma once
// GLSL 330 programs that do what the fixed-function pipeline does for a key
// (FixedFunctionKey.h).  Both stages read the uniforms below, which the
// device sets from its states:
//   mat4  tw_World, tw_WorldView, tw_Projection   stored as the device keeps
//                                                 them (row vectors), so
//                                                 M * v computes v . M
//   mat4  tw_TexMatrix[2]                         texture transforms of stages 0-1
//   vec4  tw_Viewport                             X, Y, width, height (pre-transformed vertices)
//   vec2  tw_DepthRange                           viewport MinZ, MaxZ
//   vec4  tw_TFactor                              TEXTUREFACTOR as R, G, B, A
//   vec4  tw_FogColor, tw_Fog                     fog colour; start, end, density
//   vec4  tw_Point                                POINTSIZE, _MIN, _MAX, viewport height
//   vec4  tw_PointScale                           POINTSCALE_A, _B, _C
//   int   tw_AlphaFunc; float tw_AlphaRef         alpha test (function 0: none)
//   vec4  tw_ClipPlane[6]; int tw_ClipMask        user clip planes in world space
//   sampler2D tw_Texture0, tw_Texture1            units 0 and 1
// Attribute locations are the device's (position 0, diffuse 2, specular 3,
// texture sets 4-11, point size 15).  A stage whose texture is missing reads
// white, as the fixed-function pipeline does.

#include <string>

#include "Platform/Gfx/FixedFunction/FixedFunctionKey.h"

namespace Platform::Gfx::FixedFunction {

struct FixedFunctionSource {
    std::string vertex;
    std::string fragment;
};

FixedFunctionSource GenerateProgram(const FixedFunctionKey& key);

}  // namespace Platform::Gfx::FixedFunction
