/*
 * Keeps the one settings object in a function-local static, built with its defaults on first use,
 * so static initialisers elsewhere can already read it.
 */
#include "TwLib/Archive/Codecs/CodecSettings.h"

#include "TwLib/Archive/Codecs/LittleEndian.h"

namespace Tw {
namespace {

SArchiveCodecSettings& Settings() {
    static SArchiveCodecSettings settings;
    return settings;
}

}  // namespace

// Refers to the live object, so a later SetArchiveCodecSettings shows through it.
const SArchiveCodecSettings& GetArchiveCodecSettings() { return Settings(); }

void SetArchiveCodecSettings(const SArchiveCodecSettings& settings) { Settings() = settings; }

std::array<uint8_t, 16> CodecKeyBytes(const CodecKey& key) {
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) StoreLE32(bytes.data() + 4 * i, key[i]);
    return bytes;
}

}  // namespace Tw
