// Feeds arbitrary bytes as a script console history value from the
// registry.  Bad input must never crash, and the entry never grows beyond
// the edit box's limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/GUIManager.h"
#include "FuzzSupport.h"

// With TW_FUZZ_WRITE_SEEDS set, writes a few history values and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    const auto utf16 = [](const std::string& text) {
        std::string bytes;
        for (const char c : text) {
            bytes.push_back(c);
            bytes.push_back('\0');
        }
        return bytes + std::string(2, '\0');
    };
    TwFuzz::WriteSeed(folder, "command.bin", utf16("+Logic.DestroyEntity(<>)"));
    TwFuzz::WriteSeed(folder, "long.bin", utf16(std::string(1100, 'x')));
    TwFuzz::WriteSeed(folder, "surrogate.bin", std::string("\x3D\xD8\x00\xDE\x00\xD8", 6));
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string entry = ED::DecodeConsoleHistoryValue(std::vector<uint8_t>(data, data + size));
    // At most three UTF-8 bytes per UTF-16 unit of the cut text.
    if (entry.size() > ED::kConsoleTextLimit * 3) abort();
    return 0;
}
