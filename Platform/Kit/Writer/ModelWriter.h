#pragma once
// Writes a clump in the model format (Model/ModelFormat.h): the frame tree
// (parents first, depth first from the clump's frame), the hierarchy of the
// first frame that carries one, user data of frames and geometries, each
// geometry once (in the order atomics use them) with its materials and
// skin, and the atomics with their emitters.  The asset generator and tests
// share it.

#include <cstdint>
#include <vector>

namespace Platform::Kit {
class Clump;
}

namespace Platform::Kit::Writer {

struct ModelWriteOptions {
    // Write each geometry's bounding sphere ('GSPH'); readers recompute it
    // when it is missing.
    bool boundingSpheres = true;
    // Whole chunks (header included) added at the end of the clump chunk.
    std::vector<uint8_t> extraClumpChunks;
};

// The model's bytes (chunk 0x10 with its header); empty for a null clump.
std::vector<uint8_t> WriteModel(Clump* clump, const ModelWriteOptions& options = {});

}  // namespace Platform::Kit::Writer
