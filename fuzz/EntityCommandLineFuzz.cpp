// Feeds arbitrary text to what the property dialogs read from a map: an
// entity's script command line (a resource doodad's amount, an upgradable
// building's level) and the numbers in stored texts (quest parameters and
// times).  Any text must give a number, never a crash or an overflow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/EntityProperties/EntityCommandLines.h"
#include "TwLib/Strings/Utf.h"

// With TW_FUZZ_WRITE_SEEDS set: the command lines the dialogs write, and a
// few others.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    TwFuzz::WriteSeed(folder, "amount.txt", Editor::FormatCommand(Editor::kResourceAmountCommand, 750));
    TwFuzz::WriteSeed(folder, "level.txt", Editor::FormatCommand(Editor::kUpgradeStateCommand, 2, 0));
    TwFuzz::WriteSeed(folder, "hex.txt", "Logic.SetResourceDoodadGoodAmount(__LOGIC_CREATE_CURRENT_ENTITY_ID, -0x7fffffffff");
    TwFuzz::WriteSeed(folder, "number.txt", "  -12.75e3x");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int32_t amount = Editor::ResourceAmountOf(text, 5);
    const int32_t level = Editor::UpgradeLevelOf(text);
    // What is written back reads back the same.
    if (Editor::ResourceAmountOf(Editor::FormatCommand(Editor::kResourceAmountCommand, amount), 0) != amount) abort();
    if (Editor::UpgradeLevelOf(Editor::FormatCommand(Editor::kUpgradeLevelCommand, level)) != level) abort();
    const std::u16string wide = Tw::Utf8ToUtf16(std::string(text));
    Editor::LeadingInteger(wide);
    Editor::LeadingDouble(wide);
    return 0;
}
