#pragma once
// Gzip compression of whole buffers into memory streams (zlib, level 1,
// gzip wrapping).

#include <cstdint>

#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

// The largest output GzipInflate produces unless told otherwise.
constexpr uint32_t kGzipInflateLimit = 512u * 1024u * 1024u;

// Compresses size bytes into output (resized to the compressed length,
// position 0).  Answers false for null data or size 0; throws CException
// when zlib fails, so a caller can never mistake a failure for an empty
// result.
bool GzipDeflate(CMemoryStream& output, const void* data, uint32_t size);

// Inflates a gzip stream into output.  The length in the gzip trailer must
// match the inflated length exactly; it is only a consistency check, never
// trusted for allocation: the output grows in steps and stops at maxSize.
// Answers false (output emptied) for anything that is not a complete,
// consistent gzip stream.
bool GzipInflate(CMemoryStream& output, const void* data, uint32_t size, uint32_t maxSize = kGzipInflateLimit);

}  // namespace Tw
