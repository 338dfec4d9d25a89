// Feeds arbitrary bytes (8-bit or UTF-16 text) to the INI parser and reads
// back a few values.  Bad input must never crash, hang or allocate beyond
// the size of the text.

#include <cstddef>
#include <cstdint>

#include "TwLib/Settings/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Tw::IniFile ini;
    ini.Load(data, static_cast<uint32_t>(size));
    // Summed as unsigned: the values themselves may be anything.
    volatile uint32_t sink = static_cast<uint32_t>(ini.GetInt("Kelmarsh", "Language", 0)) +
                             static_cast<uint32_t>(ini.GetInt("", "", 1)) + static_cast<uint32_t>(ini.GetInt("a", "b", 2));
    (void)sink;
    ini.SetInt("a", "b", 3);
    return 0;
}
