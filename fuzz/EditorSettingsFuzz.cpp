// Feeds arbitrary bytes to the editor's settings file reader
// ("MapEditorSettings.xml"), through a disk file as the start-up reads it
// (its file-type and size checks first).  Bad input must end in Tw::CException, never in
// a crash, a hang or unbounded memory; the main window's rectangle that is
// read must come out corrected.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/EditorSettingsFile.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

// With TW_FUZZ_WRITE_SEEDS set, writes a settings file made by the writer
// (with and without tool dialog positions) and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    ConfigManager config;
    ToolDialogPositions tools;
    Tw::CMemoryStream plain;
    WriteEditorSettings(plain, SWindowRect{10, 20, 1000, 700}, config, tools);
    TwFuzz::WriteSeed(folder, "settings-plain.xml",
                      std::string(reinterpret_cast<const char*>(plain.GetData()), plain.GetSize()));
    for (uint32_t tool = 1; tool <= ToolDialogPositions::kToolCount; tool += 2) {
        tools.Set(tool, SWindowRect{1, 2, 300, static_cast<int32_t>(tool) * 10});
    }
    config.Toggle(ConfigExpertMode);
    Tw::CMemoryStream full;
    WriteEditorSettings(full, SWindowRect{-10, -20, 100, 70}, config, tools);
    TwFuzz::WriteSeed(folder, "settings-tools.xml",
                      std::string(reinterpret_cast<const char*>(full.GetData()), full.GetSize()));
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = TwFuzz::WriteTempFile("MapEditorSettings.xml", "");
    TwFuzz::ReplaceDiskFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ConfigManager config;
    ToolDialogPositions tools;
    SEditorSettingsRead result;
    LoadEditorSettingsFile(path, result, config, tools);  // (errors go to the log)
    if (result.MainWindowRead) {
        const SWindowRect& r = result.MainWindow;
        if (r.Left < 0 || r.Top < 0 || static_cast<int64_t>(r.Right) - r.Left < 640 ||
            static_cast<int64_t>(r.Bottom) - r.Top < 480) {
            abort();
        }
    }
    return 0;
}
