#pragma once
// The recipes of the sample data: one function per family of assets, each
// adding its files to the set from code and fixed seeds.

#include <filesystem>
#include <string>
#include <vector>

#include "AssetSet.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Clump;
class Frame;
}  // namespace Platform::Kit

namespace AssetGen {

struct SRecipe {
    const char* Family;
    void (*Make)(CAssetSet& set);
};

// The static textures the engine registers by name.
void MakeEngineTextures(CAssetSet& set);
// The terrain types' base, bump and transitions textures (from the terrain
// files in the set), "Transitions01", "BumpNone" and "Parvement".
void MakeTerrainTextures(CAssetSet& set);
// The editor's pictures: the map-preview template.
void MakeEditorImages(CAssetSet& set);
// The terrain brushes: 8-bit palettised bitmaps with a grey ramp.
void MakeBrushes(CAssetSet& set);
// The editor's toolbar strips, tree images, cursors, icon and splash.
void MakeResourceImages(CAssetSet& set);
// The fallback box, the debug sphere, the editor's stand-in tree and two
// buildings, with their textures.
void MakeModels(CAssetSet& set);
// The town wall's models (segments, door, turret, gate, rubble, the
// construction site and its end marker), with their texture; run by
// MakeModels.
void MakeWallModels(CAssetSet& set);
// The component models of the sample's city houses (floors, roofs, yards,
// scaffolds) and the castle's keep levels, depot and treasury; runs
// MakeOuterRimModels.
void MakeCityModels(CAssetSet& set);
// The goods' models ("Goods_<good>"), each with its texture.
void MakeGoodsModels(CAssetSet& set);
// The woodcutter's hut, its two annexes, their scaffold and rubble, with
// their texture.
void MakeOuterRimModels(CAssetSet& set);
// The models of the static entity types (rock barriers, resources in
// their stages, the editor's and the scripts' markers, the theatre's stage)
// and the embedded pit, with their textures.
void MakeDoodadModels(CAssetSet& set);
// The tree kit's models of the sample tree types ("Oak_Tree", "Pine_Tree").
void MakeTrees(CAssetSet& set);
// A few key-frame animations and the frames of one animated texture.
void MakeAnimations(CAssetSet& set);
// The skinned figures of the sample's settlers and knight, with their
// textures and the animations that pose them.
void MakeSettlerModels(CAssetSet& set);
// The models of the effect pipeline's cases: a 60-bone skinned chain, a
// wall whose effect needs tangents, a UV-animated quad with its dictionary
// and a particle atomic, with their textures.
void MakeEffectModels(CAssetSet& set);
// The weather's textures (snowflake, bolt pieces, rain streaks, the splash
// sheet "RainDrops") and the ground splash's model "XD_Raindrop".
void MakeWeatherAssets(CAssetSet& set);
// The talking head "D_TalkingHead": its model, texture and facial actor.
void MakeFaceModels(CAssetSet& set);
// A chimney's smoke on the frame: an emitter atomic of the sample smoke
// added to the clump, which emits only once it is switched on.
void AddChimneySmoke(Platform::Kit::Clump* clump, Platform::Kit::Frame* frame);
// A forge's glow on the frame: a quad facing -y from `low` to `high` (its
// y is low's) whose texture "XD_ForgeGlow" rises by the UV animation
// "XD_ForgeGlow"; the model that has one loads its dictionary (its record
// has "HasUVAnim"), which AddForgeGlowDictionary adds as the model's
// "Graphics\Animations\<model>.uva".
void AddForgeGlow(Platform::Kit::Clump* clump, Platform::Kit::Frame* frame, const Platform::Kit::Vec3& low,
                  const Platform::Kit::Vec3& high);
void AddForgeGlowDictionary(CAssetSet& set, const std::string& model);
// "base/shr/graphics/models/<name>.uva".
std::string UVAnimDictionaryPath(const std::string& name);
// The sample sounds: tones and noise bursts as WAV, music as MP3.
void MakeSounds(CAssetSet& set);
// The data archives: every source folder named "<name>.twa" becomes the
// archive of that name, holding the folder's files under their paths in it
// ("config\\language.xml"), with no time stamps; the loose files leave the
// set.
void MakeArchives(CAssetSet& set);

// Every recipe, in the order they run.
const std::vector<SRecipe>& Recipes();

struct SFamilyReport {
    std::string Family;
    double Seconds;
    size_t Files;
    uint64_t Bytes;
};

// Copies every file of the data folders below `source` (its sub-folders;
// files at its top, such as its read-me, are not data) into the set.
// Throws CAssetError for an unreadable file or a path the data layout does
// not allow.
void CopySourceData(const std::filesystem::path& source, CAssetSet& set);

// Runs every recipe.  A recipe that throws, or whose fail point
// "assetgen.<family>" is armed, stops the run with CAssetError naming the
// family.
std::vector<SFamilyReport> RunRecipes(CAssetSet& set);

}  // namespace AssetGen
