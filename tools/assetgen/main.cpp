// assetgen: writes the sample data of the build (<build>/Data): the source
// data folders copied, the binary assets made by the recipes (among them the
// archives packed from source folders named "<name>.twa"), and
// "assetgen.manifest" listing every file.
//   assetgen --source <Data folder> --out <folder> [--arm <fail point>]...
// Failures go to standard error as "assetgen: <path>: <reason>"; the exit
// status is then 1 and the output folder has no manifest.  --arm makes a
// named step fail ("assetgen.<family>"), for the tests of that path.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "Gen/AssetSet.h"
#include "Gen/Output.h"
#include "Gen/Recipes.h"
#include "Platform/Common/FailPoints.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: assetgen --source <Data folder> --out <folder> [--arm <fail point>]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
            source = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--arm") == 0 && i + 1 < argc) {
            Platform::FailPoints::Arm(argv[++i], -1);
        } else {
            return Usage();
        }
    }
    if (source.empty() || out.empty()) return Usage();
    const auto start = std::chrono::steady_clock::now();
    try {
        AssetGen::CAssetSet set;
        AssetGen::CopySourceData(source, set);
        const std::chrono::duration<double> copied = std::chrono::steady_clock::now() - start;
        const std::vector<AssetGen::SFamilyReport> families = AssetGen::RunRecipes(set);
        const auto writeStart = std::chrono::steady_clock::now();
        const AssetGen::SOutputCounts counts = AssetGen::WriteOutput(set, out);
        const auto end = std::chrono::steady_clock::now();
        const double total = std::chrono::duration<double>(end - start).count();
        const double written = std::chrono::duration<double>(end - writeStart).count();
        const auto share = [total](double part) { return total > 0 ? 100.0 * part / total : 0.0; };
        std::string shares = "reading " + std::to_string(int(share(copied.count()) + 0.5)) + "%";
        for (const AssetGen::SFamilyReport& f : families) {
            shares += ", " + f.Family + " " + std::to_string(int(share(f.Seconds) + 0.5)) + "% (" +
                      std::to_string(f.Files) + " files)";
        }
        shares += ", writing " + std::to_string(int(share(written) + 0.5)) + "%";
        std::printf("assetgen: %s: %zu files generated (%llu KB) and %zu copied; %zu written, %zu unchanged, %zu removed; "
                    "%.2f s: %s\n",
                    out.c_str(), set.Count(AssetGen::EOrigin::Generated),
                    static_cast<unsigned long long>((set.Bytes(AssetGen::EOrigin::Generated) + 1023) / 1024),
                    set.Count(AssetGen::EOrigin::Copied), counts.Written, counts.Unchanged, counts.Removed, total,
                    shares.c_str());
    } catch (const AssetGen::CAssetError& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
