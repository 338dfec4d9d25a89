#pragma once
// Drawing particle tanks through effects: the render function every tank of
// a loaded particle atomic uses (UseParticleRenderer).  It draws with the
// effect the caller has begun (the effect pipeline's current effect):
// vertex colours or the tank's constant colour through the effect's
// PrtConstantColor parameters, the tank's own blend when it has one, and
// the tank's particles as point sprites or quads in runs the 16-bit
// indices allow.  Render states it changes for itself are put back.

#include <cstdint>

namespace Platform::Kit {
class Atomic;
class PTank;
}  // namespace Platform::Kit

namespace TwRw {

class CEffect;

struct SParticleVertexFormat {
    uint32_t Size = 0;  // bytes a vertex
    uint32_t Fvf = 0;   // fixed-function format
};
// From the tank's data flags: position 12 (0x2), normals 24 (0x12), vertex
// colours +4 (0x40), texture coordinates (their own or the tank's constant
// pair) +8 (0x100), point size +4 (0x20)
// for point sprites.
SParticleVertexFormat GetParticleVertexFormat(const Platform::Kit::PTank* tank);

// Runs of one draw.
inline constexpr uint32_t kMaxPointSpriteRun = 65535;
inline constexpr uint32_t kMaxQuadVertexRun = 65532;

// The tank render function (data unused).
bool RenderParticleTank(Platform::Kit::PTank* tank, void* data);
// The per-atomic callback: every emitter's tank of a particle atomic draws
// with RenderParticleTank.
Platform::Kit::Atomic* UseParticleRenderer(Platform::Kit::Atomic* atomic, void*);
// The effect whose Diffuse0 gets each tank's texture (null: none).
void SetParticleEffect(CEffect* effect);

}  // namespace TwRw
