// Feeds arbitrary text to the resource compiler as a resource script: it
// must report errors with a file and a line and never crash or hang.  The
// text is parsed in memory and then read from the disk as the English and
// German script of a resource folder (the folder reader, its language sets
// and their cross-checks).  The seeds are the editor's and the window
// tests' resource scripts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "ResourceScript.h"

namespace {

void CopyRescompSeeds(const std::string& folder, const std::string& target, int& n) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream(target + "/seed-" + std::to_string(n++), std::ios::binary) << text;
        } else if (name.find('.') == std::string::npos) {
            CopyRescompSeeds(path, target, n);
        }
    }
    closedir(dir);
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, copies the real resource scripts and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = getenv("TW_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return 0;
    int n = 0;
    CopyRescompSeeds(std::string(TW_SOURCE_DIR) + "/MapEditor/Resources", folder, n);
    CopyRescompSeeds(std::string(TW_SOURCE_DIR) + "/Platform/Win/Ui/tests/Resources", folder, n);
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Rescomp::SResourceSet> sets(2);
    sets[0].language = 0x0409;
    sets[0].folder = "en";
    sets[1].language = 0x0407;
    sets[1].folder = "de";
    std::vector<Rescomp::SDiagnostic> errors;
    const bool parsed = Rescomp::ParseScript("en/a.xml", text, sets[0], errors);
    for (const Rescomp::SDiagnostic& error : errors) {
        if (error.line < 1 || error.message.empty()) abort();
    }
    static const std::string english = TwFuzz::WriteTempFile("res/en/a.xml", "");
    static const std::string german = TwFuzz::WriteTempFile("res/de/a.xml", "");
    static const std::string folder = (TwFuzz::TempFolder() / "res").string();
    for (const std::string* path : {&english, &german}) TwFuzz::ReplaceDiskFile(*path, text);
    std::vector<Rescomp::SResourceSet> folderSets;
    std::vector<Rescomp::SDiagnostic> folderErrors;
    Rescomp::ReadFolder(folder, folderSets, folderErrors);
    for (const Rescomp::SDiagnostic& error : folderErrors) {
        if (error.line < 1 || error.message.empty() || error.file.empty()) abort();
    }
    if (!parsed) return 0;
    Rescomp::ParseScript("de/a.xml", text, sets[1], errors);
    Rescomp::CheckSets(sets, errors);
    volatile size_t sink = Rescomp::EmitCpp("Fuzz", "fuzz", sets).size();
    (void)sink;
    return 0;
}
