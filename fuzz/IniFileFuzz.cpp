// Feeds arbitrary bytes (8-bit or UTF-16 text) to the INI parser and reads
// back a few values.  Bad input must never crash, hang or allocate beyond
// the size of the text.

#include <cstddef>
#include <cstdint>

#include "TwLib/Settings/IniFile.h"
#include "FuzzSupport.h"

// With TW_FUZZ_WRITE_SEEDS set, writes the sample language file and INI
// texts in the shapes the parser knows (8-bit and UTF-16) and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    TwFuzz::WriteSeed(folder, "kmlng.ini", TwFuzz::ReadDiskFile(TwFuzz::SampleDataFolder() / "base" / "twa" / "kmlng.ini"));
    const std::string plain =
        "; comment\r\n[Kelmarsh]\r\nLanguage=de\r\nCount = -42\r\n\r\n[a]\nb=7\nempty=\n[ spaced ]\nkey with blanks = x\n";
    TwFuzz::WriteSeed(folder, "plain.ini", plain);
    std::string wide("\xFF\xFE", 2);
    for (const char c : plain) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    TwFuzz::WriteSeed(folder, "utf16.ini", wide);
    exit(0);
}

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
