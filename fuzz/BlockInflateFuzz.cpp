// Feeds arbitrary zlib streams to the archive blocks' inflater (libdeflate,
// with zlib deciding whatever libdeflate refuses) and to zlib's uncompress
// with the same output length: every stream zlib reads must be read here to
// the same bytes.  The input is a 4-byte little-endian output length (at
// most 1 MiB) and the stream.  The stream's blocks are walked first, for
// coverage features from inside the decoders (InflateShapes.h).

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InflateShapes.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"

namespace {
constexpr uint32_t kMaxOutput = 1u << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    const std::string texts[] = {"", "x", std::string(70000, 'a'),
                                 TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config" / "goods.xml")};
    int n = 0;
    for (const std::string& text : texts) {
        for (const int level : {0, 1, 9}) {
            std::vector<uint8_t> packed(compressBound(static_cast<uLong>(text.size())) + 4);
            uLongf packedSize = static_cast<uLongf>(packed.size() - 4);
            if (compress2(packed.data() + 4, &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                          static_cast<uLong>(text.size()), level) != Z_OK) {
                continue;
            }
            const auto length = static_cast<uint32_t>(text.size());
            for (int b = 0; b < 4; ++b) packed[b] = static_cast<uint8_t>(length >> (8 * b));
            TwFuzz::WriteSeed(folder, "zlib-" + std::to_string(n++),
                              std::string_view(reinterpret_cast<const char*>(packed.data()), packedSize + 4));
        }
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    const uint32_t length = (uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
                             (uint32_t{data[3]} << 24)) % (kMaxOutput + 1);
    const uint8_t* stream = data + 4;
    const auto streamLength = static_cast<uint32_t>(size - 4);
    TwFuzz::WalkDeflateBlocks(stream, streamLength, 15);

    std::vector<uint8_t> ours(length + 1);
    std::vector<uint8_t> reference(length + 1);
    const bool oursRead = Tw::InflateZlibExactly(stream, streamLength, ours.data(), length);
    uLongf produced = length;
    const bool zlibRead = uncompress(reference.data(), &produced, stream, streamLength) == Z_OK && produced == length;
    // What zlib reads is read, to the same bytes.  (libdeflate also reads a
    // few constructions zlib refuses and its own deflate never writes, such
    // as the length codes 286 and 287.)
    if (zlibRead && (!oursRead || memcmp(ours.data(), reference.data(), length) != 0)) abort();
    return 0;
}
