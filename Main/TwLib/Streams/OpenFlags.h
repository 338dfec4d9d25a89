#pragma once
// The open-flag word taken by every open of a file or stream.

#include <cstdint>

namespace Tw {

enum EOpenFlags : uint32_t {
    // Bits 0-3: the open mode.
    OpenModeMask = 0xF,
    OpenModeOpenOrCreate = 0,  // 0 and 4: open, or create when missing
    OpenModeCreateAlways = 1,  // create, or empty an existing file
    OpenModeCreateNew = 2,     // create, failing when the file exists
    OpenModeOpenExisting = 3,  // 3 and every value not listed here
    OpenModeOpenOrCreateAlt = 4,
    OpenModeTruncateExisting = 5,  // empty an existing file, failing when it is missing

    OpenRead = 0x10,
    OpenWrite = 0x20,
    OpenShareRead = 0x100,
    OpenShareWrite = 0x200,
    OpenWriteThrough = 0x1000,
    OpenRandomAccess = 0x2000,
    OpenSequentialScan = 0x4000,
    // A missing file makes an open-existing open answer false / no stream
    // instead of throwing.
    OpenQuiet = 0x10000,
};

// The default flag word (-1) and what it stands for.
constexpr uint32_t kOpenFlagsDefault = 0xFFFFFFFFu;
constexpr uint32_t kOpenFlagsReadExisting = 0x113;  // open existing, read, others may read
constexpr uint32_t kOpenFlagsReadQuiet = 0x10113;

inline uint32_t ResolveOpenFlags(uint32_t flags) { return flags == kOpenFlagsDefault ? kOpenFlagsReadExisting : flags; }

// True for the modes that only open an existing file (3 and every unlisted value).
inline bool IsOpenExistingMode(uint32_t flags) {
    const uint32_t mode = flags & OpenModeMask;
    return mode != 0 && mode != 1 && mode != 2 && mode != 4 && mode != 5;
}

}  // namespace Tw
