#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"
#include "EDisplay/Services/Utils/ResourceFiles.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwLib/System/InitCheckpoint.h"

namespace {

namespace Kit = Platform::Kit;

// Owns its clump and counts itself in and out of a counter that belongs to someone else, usually
// the loader. The counter must outlive the model, as the destructor still writes to it.
class CFakeModel final : public ED::IDisplayModel {
public:
    explicit CFakeModel(std::string name, int* alive) : Name(std::move(name)), m_Alive(alive) {
        ++*m_Alive;
        Clump = Kit::Clump::Create();
    }
    ~CFakeModel() override {
        --*m_Alive;
        Kit::Clump::Destroy(Clump);
    }
    Kit::Clump* GetClump() const override { return Clump; }
    std::string Name;
    Kit::Clump* Clump;

private:
    int* m_Alive;
};

// Keeps count of its live models in Alive, so a test can see whether the manager destroyed one.
class CFakeLoader final : public ED::IDisplayModelLoader {
public:
    ED::IDisplayModel* LoadDisplayModel(const char* name) override {
        // Recorded before the failure check, so failed attempts count as loads too; the retry test
        // relies on this.
        Loads.emplace_back(name);
        if (Failing.count(name) != 0) return nullptr;
        return new CFakeModel(name, &Alive);
    }
    std::vector<std::string> Loads;
    std::set<std::string> Failing;
    int Alive = 0;
};

// Property tables backed by maps that a test fills as needed. A lookup without an entry returns
// false and leaves the output untouched.
class CFakeTables final : public ED::IDisplayPropertyTables {
public:
    bool GetEntityTypeModel(uint32_t type, uint32_t& model) const override {
        const auto it = TypeModels.find(type);
        if (it == TypeModels.end()) return false;
        model = it->second;
        return true;
    }
    // Appends to the lists instead of replacing them, so results of several types can pile up. The
    // model entry decides success: a type that has only an animation entry returns false and adds
    // nothing.
    bool AddEntityTypeResources(uint32_t type, std::vector<uint32_t>& models,
                                std::vector<uint32_t>& animations) const override {
        const auto it = TypeModels.find(type);
        if (it == TypeModels.end()) return false;
        models.push_back(it->second);
        const auto anim = TypeAnimations.find(type);
        if (anim != TypeAnimations.end()) animations.push_back(anim->second);
        return true;
    }
    bool GetSingleModelEntry(uint32_t id, uint32_t& model) const override {
        const auto it = SingleModels.find(id);
        if (it == SingleModels.end()) return false;
        model = it->second;
        return true;
    }
    bool AddEffectResources(uint32_t type, std::vector<uint32_t>& models, std::vector<uint32_t>&) const override {
        const auto it = EffectModels.find(type);
        if (it == EffectModels.end()) return false;
        models.push_back(it->second);
        return true;
    }
    // The pointer leads into the vector, so Props must not be resized while someone still holds
    // it. IDs past the end give null.
    const ED::CModelProperties* GetModelProperties(uint32_t model) const override {
        return model < Props.size() ? &Props[model] : nullptr;
    }
    uint32_t GetModelPropertiesCount() const override { return static_cast<uint32_t>(Props.size()); }

    std::map<uint32_t, uint32_t> TypeModels;
    std::map<uint32_t, uint32_t> TypeAnimations;
    std::map<uint32_t, uint32_t> SingleModels;
    std::map<uint32_t, uint32_t> EffectModels;
    std::vector<ED::CModelProperties> Props;
};

// Knows two zones, North and South; a test picks the current one through Current before it
// preloads.
class CFakeClimate final : public ED::IClimateZoneMgr {
public:
    Tw::CStr GetCurrentZoneShortName() const override { return Tw::CStr(Current.c_str()); }
    std::vector<Tw::CStr> GetZoneShortNames() const override { return {Tw::CStr("North"), Tw::CStr("South")}; }
    std::string Current = "North";
};

// Hands out a prepared set of hints and counts the calls, so a test can prove that a preload asks
// just once.
class CFakeHints final : public ED::IPreloadHintSource {
public:
    void CollectPreloadHints(ED::SDisplayPreloadHints& hints) override {
        ++Calls;
        // Overwrites the whole record, so whatever the caller had put into it is lost.
        hints = Hints;
    }
    ED::SDisplayPreloadHints Hints;
    int Calls = 0;
};

// Global because the reader is a plain function without access to the fixture; SetUp empties it
// before each test.
std::vector<std::string> g_TexturesRead;
Kit::Texture* FakeTextureReader(const char* name, const char*) {
    // Noted before the name is checked, so a second try at "Missing" shows up as another entry.
    g_TexturesRead.emplace_back(name);
    if (std::string(name) == "Missing") return nullptr;
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
    return raster != nullptr ? Kit::Texture::Create(raster) : nullptr;
}

// Collects the third argument of each checkpoint call, the running number of models in the preload
// test.
std::vector<int32_t> g_Checkpoints;
void RecordCheckpoint(const char*, int32_t, int32_t value) { g_Checkpoints.push_back(value); }

// The init record holds pointers to the members below, and models count down in m_Loader when they
// die. Managers are therefore locals of the tests, gone before the fixture's members are.
class ResourceManagerTest : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_TRUE(m_Files.Install());
        // The flag belongs to the process, not to a manager, so one left set by another test would
        // make the first request here load everything.
        ED::ResetPreloadAllForTesting();
        g_TexturesRead.clear();
        g_Checkpoints.clear();
        // "Broken" is registered but gets no file below, which makes it the animation that fails
        // to load.
        for (const char* name : {"Walk", "Work", "Broken"}) m_AnimationIDs.RegisterID(name);
        for (const char* name : {"House_01", "House_South_01", "Tower", "Tower_lo", "Buildings_Mill", "NoFile"}) {
            m_ModelIDs.RegisterID(name);
        }
        for (const char* name : {"Fire", "Smoke", "Missing"}) m_TextureIDs.RegisterID(name);
        // Starts at 1 because ID 0 stands for no model. The count includes that slot: six names
        // give 7, and the loop covers IDs 1 to 6.
        for (uint32_t id = 1; id < m_ModelIDs.GetNumberOfIDs(); ++id) {
            m_ModelFiles.SetFile(id, m_ModelIDs.GetName(id) == Tw::CStr("NoFile") ? "" : m_ModelIDs.GetName(id).c_str());
        }
        // Indexed directly by model ID, so it needs the slot for ID 0 as well.
        m_Tables.Props.resize(m_ModelIDs.GetNumberOfIDs());
        WriteAnimation("Walk", 1.5f);
        WriteAnimation("Work", 2.5f);

        m_Init.AnimationIDs = &m_AnimationIDs;
        m_Init.ModelIDs = &m_ModelIDs;
        m_Init.TextureIDs = &m_TextureIDs;
        m_Init.ModelFiles = &m_ModelFiles;
        m_Init.Tables = &m_Tables;
        m_Init.ModelLoader = &m_Loader;
        m_Init.ClimateZones = &m_Climate;
        m_Init.DisplayProps = &m_DisplayProps;
        m_Init.Hints = &m_Hints;
        m_Init.ReadTexture = &FakeTextureReader;
    }
    void TearDown() override {
        // The hook is global too and would otherwise go on recording in later tests.
        Tw::SetInitCheckpointHook(nullptr);
        ED::ResetPreloadAllForTesting();
        KitDataTest::TearDown();
    }
    void WriteAnimation(const char* name, float duration) {
        // Written with backslashes, while Opened() reports the same path with forward slashes; the
        // expected lists below use the latter form.
        m_Files.Set(std::string("Graphics\\Animations\\") + name + ".anm",
                    Kit::Writer::WriteAnimation(Kit::Writer::MakeTurningAnimation(2, duration, 3, 1.0f)));
    }
    uint32_t Model(const char* name) const { return m_ModelIDs.GetIDByName(name); }
    uint32_t Animation(const char* name) const { return m_AnimationIDs.GetIDByName(name); }

    Kit::Testing::MemoryFileSystem m_Files;
    Tw::CIDManager m_AnimationIDs;
    Tw::CIDManager m_ModelIDs;
    Tw::CIDManager m_TextureIDs;
    ED::CResourceFileTable m_ModelFiles;
    CFakeTables m_Tables;
    CFakeLoader m_Loader;
    CFakeClimate m_Climate;
    ED::CDisplayProps m_DisplayProps;
    CFakeHints m_Hints;
    ED::SResourceManagerInit m_Init;
};

// A null result is not remembered, so a later request tries the file again, while a loaded
// animation is kept and returned as the same pointer.
TEST_F(ResourceManagerTest, AnimationsLoadOnRequestAndFailuresAreTriedAgain) {
    ED::CResourceManager manager(m_Init);
    // Forgets whatever was opened during construction, leaving only the requests below in the
    // list.
    m_Files.ClearOpened();
    // ID 0 is not turned away for animations, unlike for models: its name still forms a path, and
    // two requests open it twice.
    EXPECT_EQ(manager.GetAnimation(0), nullptr);
    EXPECT_EQ(manager.GetAnimation(0), nullptr);
    EXPECT_EQ(m_Files.Opened(), (std::vector<std::string>{"Graphics/Animations/.anm", "Graphics/Animations/.anm"}));

    Kit::Animation* walk = manager.GetAnimation(Animation("Walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(manager.GetAnimation(Animation("Walk")), walk);
    EXPECT_EQ(manager.GetAnimationDuration(Animation("Walk")), 1.5f);
    // A missing animation has the duration 0 instead of being an error.
    EXPECT_EQ(manager.GetAnimationDuration(Animation("Broken")), 0.0f);
    WriteAnimation("Broken", 3.0f);  // the file appears: read again
    EXPECT_EQ(manager.GetAnimationDuration(Animation("Broken")), 3.0f);
    // 77 lies beyond the registered IDs and gives null.
    EXPECT_EQ(manager.GetAnimation(77), nullptr);

    // An over-long name reads nothing.
    const uint32_t longName = m_AnimationIDs.RegisterID(std::string(300, 'a').c_str());
    m_Files.ClearOpened();
    EXPECT_EQ(manager.GetAnimation(longName), nullptr);
    EXPECT_TRUE(m_Files.Opened().empty());
}

TEST_F(ResourceManagerTest, ModelsLoadOnceAndNullSlotsAreTriedAgain) {
    ED::CResourceManager manager(m_Init);
    // The list has a slot for ID 0 as well, so its size is also the first ID out of range, as the
    // next request uses it.
    const uint32_t size = manager.GetModelList().GetSize();
    EXPECT_EQ(size, m_ModelIDs.GetNumberOfIDs());
    EXPECT_EQ(manager.GetModel(size), nullptr);
    EXPECT_EQ(manager.GetModel(0), nullptr);
    EXPECT_EQ(manager.GetModel(Model("NoFile")), nullptr);
    // None of the three requests above got as far as the loader.
    EXPECT_TRUE(m_Loader.Loads.empty());

    m_Loader.Failing.insert("Tower");
    EXPECT_EQ(manager.GetModel(Model("Tower")), nullptr);
    EXPECT_EQ(manager.GetModel(Model("Tower")), nullptr);
    // Two failed requests make two loads. The successful third brings the count to 3, where it
    // stays because the model is then kept.
    EXPECT_EQ(m_Loader.Loads.size(), 2u);
    m_Loader.Failing.clear();
    ED::IDisplayModel* tower = manager.GetModel(Model("Tower"));
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(manager.GetModel(Model("Tower")), tower);
    EXPECT_EQ(m_Loader.Loads.size(), 3u);
    EXPECT_EQ(manager.GetModelClump(Model("Tower")), tower->GetClump());
    EXPECT_STREQ(manager.GetModelName(Model("Tower")), "Tower");
    EXPECT_STREQ(manager.GetModelName(99), "");
    // No property is set for this link: the registered name "Tower_lo" is enough to make it the
    // low detail model of "Tower". Without such a name the answer is 0.
    EXPECT_EQ(manager.GetLowDetailModel(Model("Tower")), Model("Tower_lo"));
    EXPECT_EQ(manager.GetLowDetailModel(Model("House_01")), 0u);
    EXPECT_EQ(manager.GetLowDetailModel(0), 0u);

    // The type goes through the tables to a model ID, and the clump request then loads that model.
    // Type 6 has no entry.
    m_Tables.TypeModels[5] = Model("House_01");
    EXPECT_TRUE(manager.HasTypeModel(5));
    EXPECT_NE(manager.GetTypeModelClump(5), nullptr);
    EXPECT_FALSE(manager.HasTypeModel(6));

    // ReplaceModel grows the array and destroys the old model.
    const int alive = m_Loader.Alive;
    // Building the new model raises the counter by one and destroying the old tower lowers it by
    // one, so an unchanged count proves that the old model is gone.
    manager.ReplaceModel(Model("Tower"), new CFakeModel("Other", &m_Loader.Alive));
    EXPECT_EQ(m_Loader.Alive, alive);
    // Registered after the manager sized its list, so the new ID equals the old size of 7 and fits
    // only once the list has grown to 8.
    const uint32_t fresh = m_ModelIDs.RegisterID("Fresh");
    manager.ReplaceModel(fresh, new CFakeModel("Fresh", &m_Loader.Alive));
    EXPECT_EQ(manager.GetModelList().GetSize(), m_ModelIDs.GetNumberOfIDs());
    EXPECT_NE(manager.GetModelList().GetModelAt(fresh), nullptr);
}

// The flag triggers one pass over the models and a separate one over the animations, each at the
// first request of its kind. Later requests are answered from what is loaded.
TEST_F(ResourceManagerTest, PreloadAllLoadsEveryModelAndAnimationOnce) {
    ED::CResourceManager manager(m_Init);
    ED::SetPreloadAll();
    manager.GetModel(Model("Tower"));
    EXPECT_EQ(m_Loader.Loads.size(), 5u);  // every model with a file
    manager.GetModel(Model("Tower"));
    manager.GetModel(Model("House_01"));
    EXPECT_EQ(m_Loader.Loads.size(), 5u);

    // Cleared after the model pass, so the three opens counted next must come from the first
    // animation request.
    m_Files.ClearOpened();
    manager.GetAnimation(Animation("Walk"));
    // Walk, Work and Broken; the failed open of Broken counts as well.
    EXPECT_EQ(m_Files.Opened().size(), 3u);
    manager.GetAnimation(Animation("Work"));
    EXPECT_EQ(m_Files.Opened().size(), 3u);
}

TEST_F(ResourceManagerTest, PreloadModelsFollowsPropertiesFoldersAndClimateZones) {
    m_Tables.Props[Model("House_01")].Preload = true;
    m_Tables.Props[Model("House_South_01")].Preload = true;
    // The entry is a beginning of a name and ignores case: "buildings_" selects "Buildings_Mill",
    // which has no Preload mark.
    m_DisplayProps.PreLoadModels = {Tw::CStr("buildings_")};
    {
        ED::CResourceManager manager(m_Init);
        manager.PreloadModels();
        // "House_South_01" is marked for preload but skipped, because its name carries a zone
        // other than the current North.
        EXPECT_EQ(m_Loader.Loads, (std::vector<std::string>{"House_01", "Buildings_Mill"}));
    }
    m_Loader.Loads.clear();
    m_Climate.Current = "South";
    {
        // A new manager is needed, since the first one would have kept its models and not loaded
        // them again.
        ED::CResourceManager manager(m_Init);
        manager.PreloadModels();
        // "House_01" names no zone and loads under either one; "House_South_01" now joins it.
        EXPECT_EQ(m_Loader.Loads, (std::vector<std::string>{"House_01", "House_South_01", "Buildings_Mill"}));
    }
}

TEST_F(ResourceManagerTest, PreloadModelsCallsTheCheckpointEvery25Models) {
    Tw::CIDManager many;
    ED::CResourceFileTable files;
    CFakeTables tables;
    // One slot for ID 0 and one for each of the IDs 1 to 60.
    tables.Props.resize(61);
    for (int i = 1; i <= 60; ++i) {
        const uint32_t id = many.RegisterID(("M" + std::to_string(i)).c_str());
        files.SetFile(id, "m");
        tables.Props[id].Preload = true;
    }
    m_Init.ModelIDs = &many;
    m_Init.ModelFiles = &files;
    m_Init.Tables = &tables;
    Tw::SetInitCheckpointHook(&RecordCheckpoint);
    ED::CResourceManager manager(m_Init);
    manager.PreloadModels();
    EXPECT_EQ(m_Loader.Loads.size(), 60u);
    // 60 models reach the hook at 25 and at 50; the remaining 10 do not cause a closing call.
    EXPECT_EQ(g_Checkpoints, (std::vector<int32_t>{25, 50}));
}

TEST_F(ResourceManagerTest, PreloadResourcesLoadsWhatTheHintsName) {
    m_Tables.TypeModels[3] = Model("House_01");
    m_Tables.TypeAnimations[3] = Animation("Work");
    m_Tables.SingleModels[8] = Model("Tower");
    m_Tables.EffectModels[2] = Model("Buildings_Mill");
    // No hint names Walk. It is loaded only because it is the default animation of Tower, a model
    // that the hints do name.
    m_Tables.Props[Model("Tower")].DefaultAnimID = Animation("Walk");
    // Type 3 appears twice and must load once; type 44 has no table entry and is passed over, as
    // is single model entry 9 below.
    m_Hints.Hints.EntityTypes = {3, 3, 44};
    m_Hints.Hints.SingleModelEntries = {8, 9};
    m_Hints.Hints.EffectTypes = {2};
    // Tower has already come in through entry 8, 0 means no model and 500 is out of range, so this
    // list adds nothing new.
    m_Hints.Hints.Models = {Model("Tower"), 0, 500};
    ED::CResourceManager manager(m_Init);
    m_Files.ClearOpened();
    manager.PreloadResources();
    EXPECT_EQ(m_Hints.Calls, 1);
    EXPECT_EQ(m_Loader.Loads, (std::vector<std::string>{"House_01", "Tower", "Buildings_Mill"}));
    // Walk is opened first although Work is the animation of the hinted entity type; Walk has the
    // lower ID.
    EXPECT_EQ(m_Files.Opened(),
              (std::vector<std::string>{"Graphics/Animations/Walk.anm", "Graphics/Animations/Work.anm"}));
    EXPECT_NE(manager.GetAnimation(Animation("Work")), nullptr);
}

// Records the sounds loaded ahead.
struct SPreloadSoundSpy : ED::IDisplaySound {
    std::vector<uint32_t> Preloaded;
    // Preloading must not become audible, so a call to one of the playing or speech methods fails
    // the test.
    void PlaySoundAt(uint32_t, float, float, float) override { ADD_FAILURE() << "a preload plays nothing"; }
    void PreloadSound(uint32_t soundID) override { Preloaded.push_back(soundID); }
    void PlaySpeech(const std::string&, const std::string&) override { ADD_FAILURE() << "no voice here"; }
    void StopSpeech(const std::string&) override { ADD_FAILURE() << "no voice here"; }
};

TEST_F(ResourceManagerTest, PreloadedAnimationsLoadTheirEventsSoundsAhead) {
    const auto events = [](std::vector<uint32_t> sounds) {
        auto property = std::make_unique<ED::CAnimationSoundProperty>();
        for (const uint32_t sound : sounds) property->Events.push_back({sound, 100});
        return property;
    };
    // The sound properties live in a global store, which is why the test clears it again further
    // down.
    ED::GetAnimationSoundProps().Add(Animation("Work"), events({7, 0, 9}));
    ED::GetAnimationSoundProps().Add(Animation("Walk"), events({11}));
    m_Tables.TypeModels[3] = Model("House_01");
    m_Tables.TypeAnimations[3] = Animation("Work");
    m_Hints.Hints.EntityTypes = {3};
    SPreloadSoundSpy spy;
    ED::SetDisplaySound(&spy);
    ED::CResourceManager manager(m_Init);
    manager.PreloadResources();
    // Only the preloaded animation's sounds, sound 0 left out; an animation
    // loaded on request later preloads nothing.
    EXPECT_EQ(spy.Preloaded, (std::vector<uint32_t>{7, 9}));
    EXPECT_NE(manager.GetAnimation(Animation("Walk")), nullptr);
    EXPECT_EQ(spy.Preloaded.size(), 2u);
    // The spy is a local variable, so it has to be detached before it goes out of scope.
    ED::SetDisplaySound(nullptr);
    ED::GetAnimationSoundProps().Clear();
    // Without a sound interface the preload still loads the animations.
    ED::CResourceManager silent(m_Init);
    m_Files.ClearOpened();
    silent.PreloadResources();
    EXPECT_EQ(m_Files.Opened(), std::vector<std::string>{"Graphics/Animations/Work.anm"});
}

TEST_F(ResourceManagerTest, ReplaceAnimationCopyStoresADeepCopy) {
    ED::CResourceManager manager(m_Init);
    Kit::Animation original = Kit::Writer::MakeTurningAnimation(1, 4.0f, 2, 1.0f);
    // A file for Walk with duration 1.5 exists as well; the 4.0 read back below shows that the
    // stored copy takes precedence over it.
    manager.ReplaceAnimationCopy(Animation("Walk"), &original);
    Kit::Animation* stored = manager.GetAnimation(Animation("Walk"));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &original);
    original.SetDuration(9.0f);
    // Changes a key deep inside the original. The stored animation still reads 0 there, so the
    // nodes and keys were copied along with the duration.
    original.Nodes()[0].keys[1].translation[0] = 42.0f;
    EXPECT_EQ(manager.GetAnimationDuration(Animation("Walk")), 4.0f);
    EXPECT_EQ(stored->Nodes()[0].keys[1].translation[0], 0.0f);
}

TEST_F(ResourceManagerTest, ConstructionLoadsEffectTexturesAndTheSelectionTexture) {
    ED::CEffectProps fire;
    fire.Textures = {m_TextureIDs.GetIDByName("Fire"), m_TextureIDs.GetIDByName("Missing")};
    ED::CEffectProps smoke;
    smoke.Textures = {m_TextureIDs.GetIDByName("Fire"), m_TextureIDs.GetIDByName("Smoke")};
    ED::CEffectsProps effects;
    // Puts a null entry into the table, which construction has to step over.
    effects.AppendEffectProps(nullptr);
    effects.AppendEffectProps(&fire);
    effects.AppendEffectProps(&smoke);
    m_Init.EffectsProps = &effects;
    ED::CResourceManager manager(m_Init);
    // Fire is used by both effects but read once. The selection texture comes last and is read by
    // name, without an entry in the texture IDs.
    EXPECT_EQ(g_TexturesRead, (std::vector<std::string>{"Fire", "Missing", "Smoke", "Selection"}));
    Kit::Texture* selection = manager.GetSelectionTexture();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetFilterMode(), Kit::FILTER_LINEAR);
    EXPECT_EQ(selection->GetAddressingU(), Kit::ADDRESS_CLAMP);
    EXPECT_EQ(selection->GetAddressingV(), Kit::ADDRESS_CLAMP);
    ASSERT_NE(manager.GetTexture(m_TextureIDs.GetIDByName("Fire")), nullptr);
    EXPECT_EQ(manager.GetTexture(m_TextureIDs.GetIDByName("Fire"))->GetFilterMode(), Kit::FILTER_LINEAR);
    // Fire came from the textures loaded at construction, so the count stays at 4.
    EXPECT_EQ(g_TexturesRead.size(), 4u);
    EXPECT_EQ(manager.GetTexture(m_TextureIDs.GetIDByName("Missing")), nullptr);  // read again, still missing
    EXPECT_EQ(g_TexturesRead.size(), 5u);
    EXPECT_EQ(manager.GetTexture(0), nullptr);
}

using ResourceScript = EDTest::CDisplayScriptTest;

TEST_F(ResourceScript, PreloadResourcesSetsTheFlagOnlyWithGlobals) {
    ED::ResetPreloadAllForTesting();
    // Without globals the call is still valid in a script, but it returns no value and leaves the
    // flag clear.
    ED::SetDisplayGlobals(nullptr);
    EXPECT_EQ(CountResults("Display.PreloadResources()"), 0);
    EXPECT_FALSE(ED::IsPreloadAllSet());
    ED::SetDisplayGlobals(&m_Globals);
    Run("Display.PreloadResources()");
    EXPECT_TRUE(ED::IsPreloadAllSet());
    // This test runs on another fixture, which does not share the reset in ResourceManagerTest, so
    // it clears the flag itself.
    ED::ResetPreloadAllForTesting();
}

}  // namespace

namespace {

// The entity display's own loader in place of the fake: the manager keeps
// the loaded models it makes from the models table and the model files.
TEST_F(ResourceManagerTest, TheEntityDisplaysLoaderGivesLoadedModelsOfTheTable) {
    ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
    ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
    Tw::Testing::CTempFolder disk;
    const std::vector<uint8_t> bytes = Kit::Testing::SampleModelBytes();
    // The path is in lower case while the registered name is "Tower"; the model is still found.
    disk.Write("graphics/models/tower.dff", std::string(bytes.begin(), bytes.end()));
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    ASSERT_TRUE(files->MountDirectory(disk.Path().c_str(), false, {}));
    ED::CModelsProps table(&m_ModelIDs);
    ED::CModelProperties record;
    record.SelectionRadius = 50.0f;
    // Only Tower gets a record. House_01 is a registered ID too, but without a record the loader
    // gives null for it.
    table.SetModel(Model("Tower"), record);
    ED::SModelLoaderInit init;
    init.Models = &table;
    ED::CModelLoader loader(init);
    m_Init.ModelLoader = &loader;
    {
        // The inner block ends the manager, and with it the models, while the loader and the
        // mounted folder still exist.
        ED::CResourceManager manager(m_Init);
        auto* tower = dynamic_cast<ED::CLoadedModel*>(manager.GetModel(Model("Tower")));
        ASSERT_NE(tower, nullptr);
        // Goes the other way round: from the clump alone back to the loaded model that owns it.
        EXPECT_EQ(ED::GetLoadedModel(manager.GetModelClump(Model("Tower"))), tower);
        EXPECT_EQ(tower->SelectionRadius, 50.0f);
        EXPECT_EQ(tower->Name, "Tower");
        EXPECT_EQ(manager.GetModel(Model("House_01")), nullptr);  // no record
    }
    files->UnmountAll();
}

}  // namespace
