// Feeds arbitrary bytes to GzipInflate with a small output limit, and
// checks that what it answers is consistent.  Bad input must answer false,
// never crash, hang or allocate beyond the limit.  The stream's blocks are
// walked first, for coverage features from inside zlib (InflateShapes.h).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TwLib/Compression/Gzip.h"
#include "TwLib/Streams/MemoryStream.h"
#include "FuzzSupport.h"
#include "InflateShapes.h"

namespace {
constexpr uint32_t kGzipFuzzLimit = 4u << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    const std::string texts[] = {"x", std::string(5000, 'a'), "<?xml version=\"1.0\"?><root><a>1</a></root>"};
    int n = 0;
    for (const std::string& text : texts) {
        Tw::CMemoryStream packed;
        if (Tw::GzipDeflate(packed, text.data(), static_cast<uint32_t>(text.size()))) {
            TwFuzz::WriteSeed(folder, "gzip-" + std::to_string(n++),
                              std::string_view(reinterpret_cast<const char*>(packed.GetData()), packed.GetSize()));
        }
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    TwFuzz::WalkDeflateBlocks(data, static_cast<uint32_t>(size), 31);
    Tw::CMemoryStream output;
    if (Tw::GzipInflate(output, data, static_cast<uint32_t>(size), kGzipFuzzLimit)) {
        // The trailer's length is what came out, within the limit.
        if (size < 4 || output.GetSize() > kGzipFuzzLimit) abort();
        const uint32_t trailer = static_cast<uint32_t>(data[size - 4]) | (static_cast<uint32_t>(data[size - 3]) << 8) |
                                 (static_cast<uint32_t>(data[size - 2]) << 16) |
                                 (static_cast<uint32_t>(data[size - 1]) << 24);
        if (trailer != output.GetSize()) abort();
    }
    return 0;
}
