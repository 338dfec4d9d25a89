// The sample data's display configuration files read as the display reads
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// An unset or empty variable falls back to the Data folder of the source tree. The null test has
// to come first, since a std::string must not be built from a null pointer.
std::string SampleShared() {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    return data + "/base/shr";
}

TEST(SampleDisplayConfig, TheThreeFilesReadWithTheirContent) {
    Tw::CFileSystemMgr files;
    ASSERT_TRUE(files.MountDirectory(SampleShared().c_str(), false, {}));
    // The Load calls below receive only the file system, so the managers must exist under their
    // keys before the first of them runs.
    Tw::CIDManager textures{ED::kEffectTexturesIDManagerKey};
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager effects{ED::kEffectTypesIDManagerKey};
    Tw::CIDManager sounds{ED::kSoundsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    // The effect names are registered up front so that the building effects can refer to known
    // numbers, and so that the count below reveals a name added by loading.
    for (const char* name : {"FX_ChimneySmoke", "FXFire", "FXCrushBuildingFloor"}) effects.RegisterID(name);

    ED::CDisplayProps display;
    display.Load(files);
    EXPECT_EQ(display.ShadowRasterSize, 128u);
    EXPECT_EQ(display.GetShadowColor(), 0x99999999u);
    // The test registers no texture names itself, so the number of "Selection" exists only once
    // Load has run.
    EXPECT_EQ(display.ApproachPointTexture, textures.GetIDByName("Selection"));
    EXPECT_NE(display.BuildingAreaTextureId, 0u);
    EXPECT_EQ(display.MiniMapColors.size(), 3u);
    ASSERT_EQ(display.PreLoadModels.size(), 1u);
    EXPECT_STREQ(display.PreLoadModels[0].c_str(), "B_");

    ED::CBuildingEffectsProps building;
    building.Load(files);
    EXPECT_EQ(building.DamageEffects.size(), 2u);
    EXPECT_EQ(building.FireEffects, (std::vector<uint32_t>{effects.GetIDByName("FXFire")}));
    EXPECT_EQ(building.ConstructionEffects.size(), 1u);
    // Siege engines are assembled in the construction dust.
    EXPECT_EQ(building.SiegeCartEffects, (std::vector<uint32_t>{effects.GetIDByName("FXCrushBuildingFloor")}));
    // The count stands one above the three names registered at the start; a name added by loading
    // would make it 5.
    EXPECT_EQ(effects.GetNumberOfIDs(), 4u);  // nothing new registered

    ED::CAnimationSoundProps sound;
    sound.Load(files);
    EXPECT_EQ(sound.GetCount(), 2u);
    // Sounds are filed under the animation's number, so the name is translated first. The two
    // ASSERTs that follow guard the pointer and the access to the second event.
    const ED::CAnimationSoundProperty* work = sound.Find(animations.GetIDByName("B_Workshop_Work"));
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->Events.size(), 2u);
    EXPECT_EQ(work->Events[1].Time, 1500);
    EXPECT_EQ(work->Events[0].SoundID, sounds.GetIDByName("SOUND_BAKERY_LOOP"));
}

}  // namespace
