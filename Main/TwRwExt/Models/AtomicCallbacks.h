#pragma once
// The per-atomic preparation of models drawn through effects: alpha and
// blend modes from the user properties, the particle, UV-animation and skin
// marks, the emitters' blends, orientation, seeds and emission, and a few
// flag helpers the display applies to whole clumps.

#include <cstdint>

namespace Platform::Kit {
class Atomic;
class Clump;
class UVAnimDictionary;
}  // namespace Platform::Kit

namespace TwRw {

// Object flags of an atomic used by the render extension.
inline constexpr uint8_t kAtomicAlphaFlag = 0x02;
inline constexpr uint8_t kAtomicParticles = 0x08;
inline constexpr uint8_t kAtomicUVAnimated = 0x10;
inline constexpr uint8_t kAtomicAlphaModeMask = 0xC0;

// Emitter seeds come from the platform's 15-bit generator (0 .. 32767),
// never from the host's C library.
uint32_t Random15();
void SetRandom15Seed(uint32_t seed);

using AtomicCallback = Platform::Kit::Atomic* (*)(Platform::Kit::Atomic* atomic, void* data);

// Each takes the atomic and its argument and answers the atomic (the kit's
// iteration form).  `data` is noted where one is used.
Platform::Kit::Atomic* ApplyAlphaMode(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* ApplyBlendProperties(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* MarkParticleAtomic(Platform::Kit::Atomic* atomic, void* found);  // bool*
Platform::Kit::Atomic* MarkUVAnimatedAtomic(Platform::Kit::Atomic* atomic, void* found);  // bool*
Platform::Kit::Atomic* MarkSkinnedAtomic(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* ApplyEmitterBlends(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* ApplyFlatParticles(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* SeedEmitters(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* StartEmitting(Platform::Kit::Atomic* atomic, void* force);  // bool*
Platform::Kit::Atomic* StopEmitting(Platform::Kit::Atomic* atomic, void* force);   // bool*
Platform::Kit::Atomic* CopyLowObjectFlags(Platform::Kit::Atomic* atomic, void* flags);  // uint8_t*
Platform::Kit::Atomic* SetAtomPlayerColor(Platform::Kit::Atomic* atomic, void* index);  // uint8_t*
Platform::Kit::Atomic* SetAtomFlag2(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* SetAtomFlag4(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* MarkGeometryForTangents(Platform::Kit::Atomic* atomic, void*);
Platform::Kit::Atomic* UpdateAlphaFlag(Platform::Kit::Atomic* atomic, void* value);  // uint8_t*
// A UV-animated atomic's animated materials advanced by 0 and applied.
Platform::Kit::Atomic* ResetUVAnimations(Platform::Kit::Atomic* atomic, void*);

bool IsParticleAtomic(Platform::Kit::Atomic* atomic);
bool IsSkinnedAtomic(Platform::Kit::Atomic* atomic);
bool HasUVAnimation(Platform::Kit::Atomic* atomic);

// The preparation of a loaded model: particle marks (with blends and, unless
// `keepEmitterBlends`, the emitters' blends), alpha modes, UV-animation and
// skin marks.
void PrepareModel(Platform::Kit::Clump* clump, bool keepEmitterBlends);

// The UV-animation dictionary of a kit stream file (chunk 0x2B), or null.
Platform::Kit::UVAnimDictionary* ReadUVAnimDictionary(const char* path);

}  // namespace TwRw
