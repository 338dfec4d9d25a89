#pragma once
// Names of the states an effect file may set and of their values.  State
// names are the device's (RenderStateName, SamplerStateName,
// StageStateName) in any case: "AlphaBlendEnable", "ZFunc", "MinFilter",
// "ColorOp[0]".  Values are enumerators without their prefix ("SrcAlpha",
// "LessEqual", "CCW", "Linear", "Wrap", "Modulate"), in any case; flag sets
// ("Red | Green", "Texture | Complement") combine with '|'.

#include <cstdint>
#include <string_view>

namespace Platform::Gfx::Fx {

enum class ValueSet : uint8_t {
    Number, Float, ZEnable, Fill, Shade, Blend, BlendOp, Compare, Cull, StencilOp, Fog, MaterialSource,
    ColorWrite, Address, Filter, TextureOp, TextureArg, TransformFlags
};

enum class StateKind : uint8_t {
    Render,   // SetRenderState(number, value)
    Stage,    // SetTextureStageState(index, number, value); needs [index]
    Texture,  // SetTexture(index, <texture>); needs [index]
    Sampler,  // SetSamplerState(stage, number, value), in sampler blocks
};

struct StateInfo {
    StateKind kind;
    uint32_t number;
    ValueSet values;
};

// A state of a pass ("Texture" and stage states need an index).
bool FindPassState(std::string_view name, StateInfo* info);
// A state of a sampler block other than "Texture".
bool FindSamplerState(std::string_view name, StateInfo* info);
bool FindEnumerator(ValueSet set, std::string_view name, uint32_t* value);
// Whether several enumerators of the set may be combined with '|'.
bool IsFlagSet(ValueSet set);

}  // namespace Platform::Gfx::Fx
