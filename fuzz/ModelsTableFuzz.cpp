// Feeds arbitrary bytes to the readers of the models table and the stock
// models: the first byte picks Config\Models.xml (the rest is the file, the
// extension Config\ModelsEx.xml holds the same bytes) or Config\Stocks.xml
// (over the sample models table, with a few numbered model files present).
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.  Seeds: the sample data's files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Props/EntityProps.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

const char* const kKindFiles[] = {"config/models.xml", "config/stocks.xml"};

void ModelsTableFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    for (size_t kind = 0; kind < std::size(kKindFiles); ++kind) {
        std::string bytes(1, static_cast<char>(kind));
        bytes += TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / kKindFiles[kind]);
        TwFuzz::WriteSeed(folder, "kind" + std::to_string(kind) + ".xml", bytes);
    }
    std::exit(0);
}

const std::string& SampleModelsFile() {
    static const std::string text = TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / kKindFiles[0]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ModelsTableFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager seasons{ED::kSeasonVisibilityIDManagerKey};
    for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) seasons.RegisterID(name);
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    TwFuzz::CFuzzFileSystem files;
    files.Set("Graphics\\Models\\Pile02.dff", "model");
    files.Set("Graphics\\Models\\B_Tavern02.dff", "model");
    try {
        if (data[0] % 2 == 0) {
            files.Set(ED::kModelsFile, input);
            files.Set(ED::kModelsExFile, input);
            ED::LoadModelsTable(files, &models);
        } else {
            files.Set(ED::kModelsFile, SampleModelsFile());
            files.Set(ED::kStocksFile, input);
            const auto table = ED::LoadModelsTable(files, &models);
            const auto stocks = ED::LoadStocks(files, *table);
            for (const uint32_t id : stocks->GetBaseModels()) (void)table->GetModel(id);
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
