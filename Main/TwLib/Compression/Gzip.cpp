/*
 * Packs a whole buffer into a gzip stream in one zlib call, and unpacks one in steps into an
 * output that grows as data arrives. Deflating sizes the output for the worst case and trims it
 * afterwards. Inflating reads the expected length from the trailer, uses it as a ceiling for
 * growth and accepts only a stream that ends at exactly that length. Both leave the output at
 * position 0 on success.
 */
#include "TwLib/Compression/Gzip.h"

#include <zlib.h>

#include "TwLib/Errors/Exception.h"

namespace Tw {

namespace {
constexpr int kGzipWindowBits = 31;  // 15 plus gzip wrapping
constexpr uint32_t kInflateFirstStep = 64u * 1024u;
}  // namespace

bool GzipDeflate(CMemoryStream& output, const void* data, uint32_t size) {
    if (data == nullptr || size == 0) return false;
    z_stream z{};
    int rc = deflateInit2(&z, 1, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) ThrowFormattedError("Gzip compression failed to start (zlib error %d)!", rc);
    // The bound of the initialised stream includes the gzip header and trailer.
    const uLong bound = deflateBound(&z, size);
    // The bound must fit the 32-bit sizes of Resize and avail_out. The zlib state is released by
    // hand before the throw, because z_stream has no destructor to do it.
    if (bound > 0xFFFFFFFFu) {
        deflateEnd(&z);
        ThrowFormattedError("Gzip compression of %u bytes is too large!", size);
    }
    output.Resize(static_cast<uint32_t>(bound), false);
    output.SetPosition(0);
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = size;
    z.next_out = output.GetData();
    z.avail_out = static_cast<uInt>(bound);
    // The output already holds the full bound, so one call with Z_FINISH has to reach
    // Z_STREAM_END; even Z_OK counts as a failure below, as it means the stream is unfinished.
    rc = deflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    const int endRc = deflateEnd(&z);
    if (rc != Z_STREAM_END || endRc != Z_OK) {
        output.Resize(0, false);
        ThrowFormattedError("Gzip compression of %u bytes failed (zlib error %d)!", size, rc != Z_STREAM_END ? rc : endRc);
    }
    output.Resize(static_cast<uint32_t>(produced), false);
    output.SetPosition(0);
    return true;
}

bool GzipInflate(CMemoryStream& output, const void* data, uint32_t size, uint32_t maxSize) {
    output.Resize(0, false);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size <= 3 || bytes[0] != 0x1F || bytes[1] != 0x8B) return false;
    // The length is stored lowest byte first: E8 03 00 00 reads as 1000. The size check above
    // keeps size - 4 from wrapping.
    const uint32_t expected = uint32_t{bytes[size - 4]} | (uint32_t{bytes[size - 3]} << 8) |
                              (uint32_t{bytes[size - 2]} << 16) | (uint32_t{bytes[size - 1]} << 24);
    if (expected > maxSize) return false;

    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = size;

    // One byte beyond the expected length lets an overlong stream show.
    uint32_t step = expected < kInflateFirstStep ? expected : kInflateFirstStep;
    uint32_t capacity = step + 1;
    output.Resize(capacity, false);
    bool ok = false;
    for (;;) {
        // Worked out anew on each pass so that it follows the buffer through a Resize. Growing
        // relies on Resize keeping the bytes already written.
        z.next_out = output.GetData() + z.total_out;
        z.avail_out = static_cast<uInt>(capacity - z.total_out);
        const uLong before = z.total_out;
        const uInt inBefore = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ok = z.total_out == expected;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible, so the checks below decide whether
        // more room helps or the input has run out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (z.avail_out == 0) {
            if (z.total_out > expected) break;  // more than the trailer says
            // The spare byte is left out of the doubling. For 200000 expected bytes the capacity
            // goes 65537, 131073, 200001; the 64-bit product cannot overflow.
            const uint64_t grown = uint64_t{capacity - 1} * 2;
            capacity = static_cast<uint32_t>(grown < expected ? grown : expected) + 1;
            output.Resize(capacity, false);
            continue;
        }
        if (z.avail_in == 0 || (z.total_out == before && z.avail_in == inBefore)) break;  // truncated or stuck
    }
    inflateEnd(&z);
    if (!ok) {
        output.Resize(0, false);
        return false;
    }
    output.Resize(expected, false);
    output.SetPosition(0);
    return true;
}

}  // namespace Tw
