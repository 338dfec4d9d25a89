#pragma once
// The built-in keys and constants of the archive codecs, kept in this one
// table.  Archives can only be read with the values they were written with;
// the defaults below are the program's own.

#include <array>
#include <cstdint>

namespace Tw {

using CodecKey = std::array<uint32_t, 4>;  // 16 bytes, as four little-endian words

struct SArchiveCodecSettings {
    // XORed word by word into the key of the header cipher 0x29D58DC5.
    CodecKey HeaderKey = {0xAF2C4395u, 0xBD01F258u, 0xBCFFCC75u, 0x2AB77EEEu};
    // Keys of the block codecs 0x161680E5, 0x605E90C5 and 0x446DF9A5.
    CodecKey BlockKey1 = {0x5EAA7B68u, 0x7F2BF58Fu, 0xF3AB9F84u, 0xFBC48AF3u};
    CodecKey BlockKey2 = {0xF5D4F7A5u, 0x1DEFEBB3u, 0xD7E8115Eu, 0x57A3DEDDu};
    CodecKey BlockKey3 = {0x9A976BBCu, 0xD872B646u, 0xE8A08DFAu, 0x53402C12u};
    // The key of the chunks of archive entries stored in pieces (method 2).
    CodecKey ChunkKey = {0xBCE06A89u, 0x92B2B6B5u, 0xAD26D052u, 0xE44048D8u};
    // Round constants of the block codecs 0x605E90C5 and 0x446DF9A5.
    uint32_t Delta2 = 0x8012329Bu;
    uint32_t Delta3 = 0x284373C5u;
    // The four constants of the mixing codec 0x9BB3F065.
    std::array<uint32_t, 4> MixConstants = {0x9A94503Cu, 0xC15AC97Du, 0x27A75619u, 0x1E1D83EDu};
};

const SArchiveCodecSettings& GetArchiveCodecSettings();
// Replaces the values in use (for archives written with other keys).
void SetArchiveCodecSettings(const SArchiveCodecSettings& settings);

// The 16 key bytes of a key, little-endian.
std::array<uint8_t, 16> CodecKeyBytes(const CodecKey& key);

}  // namespace Tw
