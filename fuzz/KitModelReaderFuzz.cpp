// Feeds arbitrary bytes to the kit's model reader (Clump::StreamRead).  Bad
// input must end in null with the kit's last error set, never in a crash, a
// hang or memory the file cannot justify.  A model that reads is written
// again and must read back.  Seeds: models written by the kit's own writer,
// and the models of the build's sample data (TW_DATA_ROOT).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ModelWriter.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Platform::Kit;

std::vector<uint8_t> KitFuzzWrite(Clump* clump, bool spheres) {
    Writer::ModelWriteOptions options;
    options.boundingSpheres = spheres;
    return Writer::WriteModel(clump, options);
}

void KitFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        TwFuzz::WriteSeed(folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    Clump* sample = Testing::MakeSampleClump();
    save("sample.dff", KitFuzzWrite(sample, true));
    save("sample-nosphere.dff", KitFuzzWrite(sample, false));
    Clump::Destroy(sample);
    Clump* grid = Testing::MakeGridClump(64);
    save("grid.dff", KitFuzzWrite(grid, true));
    Clump::Destroy(grid);
    // The models of the build's sample data.
    const std::filesystem::path models = TwFuzz::SampleSharedFolder() / "graphics" / "models";
    std::error_code ec;
    if (std::filesystem::is_directory(models, ec)) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(models, ec)) {
            if (entry.path().extension() == ".dff") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            const std::string bytes = TwFuzz::ReadDiskFile(file);
            if (!bytes.empty()) TwFuzz::WriteSeed(folder, "data-" + file.filename().string(), bytes);
        }
    }
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KitFuzzSeeds();
    // Texture names come from the input: never look for them anywhere.
    Texture::SetReadCallBack([](const char*, const char*) -> Texture* { return nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Stream* stream = Stream::OpenMemory(data, static_cast<uint32_t>(size));
    Clump* clump = Clump::StreamRead(stream);
    stream->Close();
    if (clump == nullptr) return 0;
    const std::vector<uint8_t> again = Writer::WriteModel(clump);
    Clump::Destroy(clump);
    Stream* reread = Stream::OpenMemory(again.data(), static_cast<uint32_t>(again.size()));
    Clump* back = Clump::StreamRead(reread);
    reread->Close();
    if (back == nullptr) __builtin_trap();  // what the writer writes must read
    Clump::Destroy(back);
    return 0;
}
