/*
 * Fills the asset set in two stages: CopySourceData reads the source folder's files into it, then
 * RunRecipes lets each recipe of the table add its own. The set is the only thing the recipes
 * share, so a later one can use what an earlier step put there. Both stages report failure by
 * throwing CAssetError, and RunRecipes returns the time and growth of each family.
 */
#include "Recipes.h"

#include <algorithm>
#include <chrono>

#include "Output.h"
#include "Platform/Common/FailPoints.h"

namespace fs = std::filesystem;

namespace AssetGen {

const std::vector<SRecipe>& Recipes() {
    // The order matters: "archives" stays last because it packs files already in the set and takes
    // the loose ones out.
    static const std::vector<SRecipe> recipes = {
        {"textures", &MakeEngineTextures},
        {"terrain", &MakeTerrainTextures},
        {"images", &MakeEditorImages},
        {"brushes", &MakeBrushes},
        {"resources", &MakeResourceImages},
        {"models", &MakeModels},
        {"citymodels", &MakeCityModels},
        {"goodsmodels", &MakeGoodsModels},
        {"doodadmodels", &MakeDoodadModels},
        {"trees", &MakeTrees},
        {"animations", &MakeAnimations},
        {"settlermodels", &MakeSettlerModels},
        {"effectmodels", &MakeEffectModels},
        {"weather", &MakeWeatherAssets},
        {"faces", &MakeFaceModels},
        {"sounds", &MakeSounds},
        {"archives", &MakeArchives},
    };
    return recipes;
}

void CopySourceData(const fs::path& source, CAssetSet& set) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) throw CAssetError(source.string() + ": not a folder");
    // Sorted, so the files are read in one order whatever the file system's.
    std::vector<fs::path> files;
    // An error from opening or advancing the iterator ends the loop and is thrown below it, so a
    // partly read folder never passes for a whole one.
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status does not follow links, so a link is neither a regular file nor a folder
        // here and is skipped.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (it.depth() == 0 && !fs::is_directory(status)) continue;
        if (fs::is_regular_file(status)) files.push_back(it->path());
    }
    if (ec) throw CAssetError(source.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // The key is the path below `source` with forward slashes: <source>/base/a.xml becomes
        // "base/a.xml".
        set.Add(fs::relative(file, source).generic_string(), ReadWholeFile(file), EOrigin::Copied);
    }
}

std::vector<SFamilyReport> RunRecipes(CAssetSet& set) {
    std::vector<SFamilyReport> reports;
    for (const SRecipe& recipe : Recipes()) {
        const auto start = std::chrono::steady_clock::now();
        const size_t filesBefore = set.Count(EOrigin::Generated);
        const uint64_t bytesBefore = set.Bytes(EOrigin::Generated);
        try {
            // Thrown inside the try, so an armed fail point gets the same family prefix as a real
            // failure.
            if (Platform::FailPoints::Hit(std::string("assetgen.") + recipe.Family)) {
                throw CAssetError("stopped at its fail point");
            }
            recipe.Make(set);
        } catch (const CAssetError& e) {
            throw CAssetError(std::string("recipe ") + recipe.Family + ": " + e.what());
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Totals less those taken before the recipe give its own share; copied files are not
        // counted.
        reports.push_back(SFamilyReport{recipe.Family, took.count(), set.Count(EOrigin::Generated) - filesBefore,
                                        set.Bytes(EOrigin::Generated) - bytesBefore});
    }
    return reports;
}

}  // namespace AssetGen
