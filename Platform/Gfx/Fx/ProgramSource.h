#pragma once
// The text of one pass's program for one stage: a generated prelude, then
// the effect's common GLSL, then the stage's block.  The prelude holds
// "#version 330 core", the effect's macros, TW_VERTEX or TW_FRAGMENT, the
// attribute locations (TW_LOC_POSITION 0, TW_LOC_NORMAL 1, TW_LOC_COLOR0 2,
// TW_LOC_COLOR1 3, TW_LOC_TEXCOORD0..7 4..11, TW_LOC_TANGENT 12,
// TW_LOC_BLENDWEIGHT 13, TW_LOC_BLENDINDICES 14, TW_LOC_PSIZE 15), a
// uniform for every parameter that is not register-bound (float4x4 as mat4,
// uploaded as stored, so row-vector code mul(v, M) is written M * v), the
// samplers, the register blocks TwVsRegisters / TwPsRegisters (std140, each
// bound parameter at its register), and the built-ins:
//   void tw_Output(vec4 clipPosition)  writes gl_Position and the clip
//                                      distances of the enabled clip planes;
//   vec4 tw_Fragment(vec4 colour)      runs the alpha test (tw_AlphaFunc,
//                                      tw_AlphaRef) and answers the colour
//                                      for "out vec4 tw_FragColor".

#include <string>
#include <vector>

#include "Platform/Gfx/Fx/EffectData.h"

namespace Platform::Gfx::Fx {

std::string ProgramSource(const EffectData& data, const Pass& pass, bool vertex);
// Where each line of ProgramSource's text comes from: "file(line)" of the
// effect file or an include, empty for the generated prelude.
std::vector<std::string> ProgramLineOrigins(const EffectData& data, const Pass& pass, bool vertex);
// "Effect/Technique/Pass", the name traces and tests read.
std::string ProgramLabel(const EffectData& data, const Technique& technique, const Pass& pass);

}  // namespace Platform::Gfx::Fx
