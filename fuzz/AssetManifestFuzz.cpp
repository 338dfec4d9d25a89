// Feeds arbitrary text to the reader of "assetgen.manifest", which the
// generator reads from the output folder before it removes the files an
// earlier run wrote.  A manifest it accepts must name only clean data paths
// below that folder, in order; anything else must be refused.  Seeds: the
// build's manifest and small ones.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Gen/AssetSet.h"
#include "Gen/Manifest.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        const std::string built = TwFuzz::ReadDiskFile(TwFuzz::SampleDataFolder() / AssetGen::kManifestName);
        if (!built.empty()) TwFuzz::WriteSeed(folder, "build.manifest", built);
        TwFuzz::WriteSeed(folder, "small.manifest",
                          "# assetgen manifest 1\na/one.txt\t5\t3610a686\tcopied\nb/two.bin\t3\t55bc801d\tgenerated\n"
                          "# end 2\n");
        TwFuzz::WriteSeed(folder, "empty.manifest", "# assetgen manifest 1\n# end 0\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<AssetGen::SManifestEntry> entries;
    std::string error;
    if (!AssetGen::ReadManifest(text, &entries, &error)) return 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!AssetGen::CAssetSet::CheckPath(entries[i].Path).empty()) std::abort();
        if (i > 0 && !(entries[i - 1].Path < entries[i].Path)) std::abort();
    }
    return 0;
}
