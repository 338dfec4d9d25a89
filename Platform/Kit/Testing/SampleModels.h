#pragma once
// Models made in code for tests, fuzz seeds, benchmarks and the kitdump
// test: every part of the model format appears in the sample.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Clump;
}

namespace Platform::Kit::Testing {

// Frames "Root" > "Body" (node 5) > "Flag" (node 120, user properties
// "effect=SimpleObject" and "alphablendmode=onepass"), a hierarchy of two
// nodes on the root; a prelit, normal-carrying geometry with two texture
// sets and two materials (a textured one; one with a dual-texture material
// effect and a UV-animation slot) drawn by the default pipeline; a skinned
// geometry with two bones and a bone batch drawn by the skin pipeline; and
// a particle atomic with one emitter.  Textures are names without pixels.
Clump* MakeSampleClump();
std::vector<uint8_t> SampleModelBytes();

// One geometry of about `vertices` vertices in a square grid (two triangles
// per cell, one material), on one frame.
Clump* MakeGridClump(int vertices);

}  // namespace Platform::Kit::Testing
