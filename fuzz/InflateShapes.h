#pragma once
// zlib and libdeflate come from the system, built without coverage
// instrumentation, so libFuzzer sees none of the branches inside them: to
// tell streams apart by more than our wrappers' few branches, the inflate
// targets walk each stream here block by block (zlib's Z_BLOCK stops) and
// give every block kind, stop and outcome a branch of its own, whose counts
// are coverage features.

#include <zlib.h>

#include <cstdint>

namespace TwFuzz {

// windowBits as inflateInit2 takes them: 15 for zlib streams, 31 for gzip.
inline void WalkDeflateBlocks(const uint8_t* stream, uint32_t size, int windowBits) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = size;
    uint8_t out[16384];
    volatile uint32_t sink = 0;
    // At most 4096 stops: a hostile stream of empty blocks ends the walk.
    for (int stop = 0; stop < 4096; ++stop) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int result = inflate(&z, Z_BLOCK);
        if (result == Z_STREAM_END) {
            sink = sink + 1;
            break;
        }
        if (result == Z_DATA_ERROR) {
            sink = sink + 2;
            break;
        }
        if (result == Z_NEED_DICT) {
            sink = sink + 3;
            break;
        }
        if (result != Z_OK) {
            sink = sink + 4;  // (Z_BUF_ERROR: the stream ends early)
            break;
        }
        if ((z.data_type & 128) == 0) {
            sink = sink + 5;  // output full inside a block
            continue;
        }
        // At a block's start: its 3 header bits follow the unused bits of
        // the last byte read.
        const unsigned unused = static_cast<unsigned>(z.data_type & 7);
        uint32_t bits = 0;
        unsigned have = 0;
        if (unused > 0 && z.total_in > 0) {
            bits = static_cast<uint32_t>(z.next_in[-1]) >> (8 - unused);
            have = unused;
        }
        if (have < 3) {
            if (z.avail_in == 0) {
                sink = sink + 6;
                continue;
            }
            bits |= static_cast<uint32_t>(z.next_in[0]) << have;
        }
        const bool last = (bits & 1) != 0;
        switch ((bits >> 1) & 3) {
            case 0: sink = sink + (last ? 10 : 11); break;  // stored
            case 1: sink = sink + (last ? 12 : 13); break;  // fixed codes
            case 2: sink = sink + (last ? 14 : 15); break;  // dynamic codes
            default: sink = sink + 16; break;               // invalid
        }
    }
    inflateEnd(&z);
}

}  // namespace TwFuzz
