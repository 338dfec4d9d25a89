// Feeds arbitrary bytes to the entity-type loader's own path, over the
// sample game data's other type data.  The first byte chooses the form:
// 0: the input is the file of the one entity type that Entities.xml lists
//    (its behaviour pairs, their pairing and display-priority insertion),
//    followed by the second pass over Entities.xml with its Logic and
//    Display blocks, the derived values and the data checks;
// 1: the input is Entities.xml itself (the list, then its second pass), and
//    every type file it names is an empty type.
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

TwFuzz::CFuzzFileSystem* g_Input = nullptr;

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
// The list of the one type the first form reads, with the sample's logic
// block for the second pass.
const std::string kOneTypeList = std::string(kHead) +
                                 "<root>\n<Logic><DefaultWalkSpeed>240</DefaultWalkSpeed></Logic>\n"
                                 "<Display/>\n<Entity>Fuzz</Entity>\n</root>\n";
const std::string kEmptyList = std::string(kHead) + "<root>\n</root>\n";
const std::string kEmptyType = std::string(kHead) + "<root>\n</root>\n";

}  // namespace

// Loads the sample type data once (the ID managers the type files refer
// to) and mounts the input in front of it.  With TW_FUZZ_WRITE_SEEDS set,
// writes a third of the sample's type files and its Entities.xml behind
// their selector bytes, and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path shared = TwFuzz::SampleSharedFolder();
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(shared.c_str()), false, {})) {
        fprintf(stderr, "EntityTypesFuzz: the sample data cannot be mounted\n");
        exit(1);
    }
    if (const char* folder = TwFuzz::SeedFolder()) {
        std::vector<std::filesystem::path> files;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(shared / "config" / "entities", ignored)) {
            files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (size_t i = 0; i < files.size(); i += 3) {
            TwFuzz::WriteSeed(folder, "type-" + files[i].filename().string(),
                              std::string(1, '\0') + TwFuzz::ReadDiskFile(files[i]));
        }
        TwFuzz::WriteSeed(folder, "entities.xml",
                          std::string(1, '\1') + TwFuzz::ReadDiskFile(shared / "config" / "entities.xml"));
        exit(0);
    }
    static GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
    auto input = std::make_unique<TwFuzz::CFuzzFileSystem>();
    g_Input = input.get();
    Tw::GetFileSystemMgr()->Mount(std::move(input), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const bool wholeList = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    g_Input->Clear();
    g_Input->Set("Config\\EntitiesEx.xml", kEmptyList);
    if (wholeList) {
        g_Input->Set(GGlue::g_EntitiesFileName, rest);
        g_Input->SetFallback("Config\\Entities\\", kEmptyType);
    } else {
        g_Input->Set(GGlue::g_EntitiesFileName, kOneTypeList);
        g_Input->Set("Config\\Entities\\Fuzz.xml", rest);
        g_Input->SetFallback("Config\\Entities\\", {});
    }
    try {
        GGlue::CEntitiesPropsMgr entities;
        // The one type's references to other types take new numbers.
        entities.LoadIDLists(!wholeList);
        entities.LoadEntityTypes();
    } catch (const Tw::CException&) {
    }
    return 0;
}
