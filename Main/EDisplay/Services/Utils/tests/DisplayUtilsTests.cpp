/*
 * Checks the display helpers on their own, often by swapping a collaborator for a recorder: frame
 * loaders, a texture reader, a sound spy and a recording graphics device. The loaders and the
 * reader write to file-level vectors, so a test clears those it counts on first. Tests that need
 * kit rasters, textures or clumps use the DisplayUtilsKit fixture. Globals pointed at a test's own
 * locals are set back to null before it ends. Random phases are predicted by running a second
 * generator from the same seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Utils/AnimatedTexture.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "EDisplay/Services/Utils/ClipPlanes.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EDisplay/Services/Utils/FacialKitGuard.h"
#include "EDisplay/Services/Utils/FreePhase.h"
#include "EDisplay/Services/Utils/IndexBufferHolder.h"
#include "EDisplay/Services/Utils/ResourceFiles.h"
#include "EDisplay/Services/Utils/TextureList.h"
#include "EGameLogic/Events/tests/EventTestSupport.h"
#include "Platform/Faces/Faces.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Engine/TextureQuality.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

TEST(DisplayUtils, MemberTableIsPreparedOncePerSerializerGeneration) {
    ED::SRenderQuality record;
    EventTest::CFillingReader reader;
    // A fresh epoch keeps preparation done by earlier tests from hiding the first registration.
    // The two reads that follow share it and register once; the next epoch makes the third read
    // register again, giving 2.
    Tw::StartSerializationEpoch();
    record.Serialize(&reader, 1);
    record.Serialize(&reader, 1);
    EXPECT_EQ(reader.GetTableRegistrations(), 1u);
    EXPECT_NE(record[ED::QualityShader], 0);  // the walk read every member
    Tw::StartSerializationEpoch();
    record.Serialize(&reader, 1);
    EXPECT_EQ(reader.GetTableRegistrations(), 2u);
}

// A minimal record with one vector member. Its member table is built on first use and then shared
// by all instances.
struct SPlacedRecord {
    TwRw::CRwV3d Position;
    static Tw::CMemberTable& Table() {
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
            Tw::InitMemberDescMemberObject<TwRw::CRwV3d>(b.Next(), TW_MEMBER_OFFSET(SPlacedRecord, Position), "Value",
                                                         0);
        });
        return table;
    }
    void Serialize(Tw::ISerializer* serializer, uint32_t) { Table().Serialize(serializer, this); }
    uint32_t GetSerializationVersion() const { return 1; }
};

TEST(DisplayUtils, V3dMemberGoesThroughItsNestedSerializer) {
    SPlacedRecord record;
    Tw::StartSerializationEpoch();  // a generation this table was not prepared for
    EDConfigTest::ReadXml(record, std::string(EDConfigTest::kXmlHead) + "<Data><Value><Y>1</Y><X>2</X><Z>3</Z></Value></Data>", "Data");
    EXPECT_EQ(record.Position.x, 1.0f);
    EXPECT_EQ(record.Position.y, 2.0f);
    EXPECT_EQ(record.Position.z, 3.0f);
    // Mapped or not as the reader says: a plain XML reader does not map.
    EXPECT_TRUE(Tw::IsMemberTableChecked(SPlacedRecord::Table().GetTable()));
    EXPECT_FALSE(Tw::MemberTableNeedsMapping(SPlacedRecord::Table().GetTable()));
    const std::string xml = EDConfigTest::WriteXml(record, "Data");
    EXPECT_NE(xml.find("<Value>"), std::string::npos) << xml;
}

TEST(DisplayUtils, AMappingReaderReadsTheTableThroughItsMemberDescriptions) {
    ED::SRenderQuality record;
    // The values run 10, 11, 12 and so on, so an option read into the wrong slot breaks the
    // comparison.
    for (int i = 0; i < ED::QualityOptionCount; ++i) record.Values[i] = 10 + i;
    ED::SRenderQuality back;
    ASSERT_TRUE(EDConfigTest::ThroughMappingReader([&](Tw::ISerializer* writer) { record.Serialize(writer, 1); },
                                                   [&](Tw::ISerializer* reader) { back.Serialize(reader, 1); }));
    EXPECT_EQ(back, record);
}

TEST(DisplayUtils, ClipPlaneIsTheWorldPlaneThroughTheInverseTransposedViewProjection) {
    auto device = Gfx::Recording::Device::Create();
    Gfx::Matrix vp{};
    const float values[4][4] = {{1.2f, 0.1f, 0.0f, 0.0f}, {0.0f, 0.9f, 0.3f, 0.0f}, {0.2f, 0.0f, 1.1f, 1.0f},
                                {5.0f, -3.0f, 2.0f, 7.0f}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) vp.m[r][c] = values[r][c];
    }
    // The normal (0, 0, 2) is scaled to unit length, so the plane z = 100 comes out as c = 1 and d
    // = -100.
    const Gfx::Plane world = ED::PlaneFromPointNormal(Gfx::Vec3{0, 0, 100}, Gfx::Vec3{0, 0, 2});
    EXPECT_NEAR(world.c, 1.0f, 1e-6f);
    EXPECT_NEAR(world.d, -100.0f, 1e-4f);
    ED::SetClipPlane(device.Get(), vp, 2, world);
    float clip[4] = {};
    device->GetClipPlane(2, clip);
    // A world point's plane value equals the clip plane's value of its
    // transformed (homogeneous) position.
    for (const Gfx::Vec3& p : {Gfx::Vec3{0, 0, 100}, Gfx::Vec3{10, -20, 150}, Gfx::Vec3{3, 4, 5}}) {
        float h[4] = {};
        const float in[4] = {p.x, p.y, p.z, 1.0f};
        for (int c = 0; c < 4; ++c) {
            // Row vector times matrix: the point (0, 0, 100) becomes (25, -3, 112, 107).
            for (int r = 0; r < 4; ++r) h[c] += in[r] * vp.m[r][c];
        }
        // The three points give 0, 50 and -95, which covers a point on the plane and one on either
        // side. The clip plane must give the same values without a divide by w.
        const float expected = world.a * p.x + world.b * p.y + world.c * p.z + world.d;
        const float got = clip[0] * h[0] + clip[1] * h[1] + clip[2] * h[2] + clip[3] * h[3];
        EXPECT_NEAR(got, expected, 1e-2f) << p.x << " " << p.y << " " << p.z;
    }
}

std::vector<std::string> g_FramePaths;
std::vector<bool> g_FrameSuspended;
// Notes whether multisampling is suspended at the moment of the call, which can no longer be seen
// once LoadFrames has returned. The null result plays a frame that could not be loaded.
Kit::Raster* RecordFrame(const char* path) {
    g_FramePaths.emplace_back(path);
    g_FrameSuspended.push_back(TwRw::IsMultisamplingSuspended());
    return nullptr;
}

TEST(DisplayUtils, AnimatedTextureFramesAndTheirFiles) {
    // The arguments are time, period and frame count, and the frame is time / period x count: 1 /
    // 2 x 8 = 4. The times here that are past the period, negative, huge or not a number give
    // frame 0. A period of 0 gives the frame a period of 1 would, 0.5 x 8 = 4, and a count of 0
    // gives -1.
    EXPECT_EQ(ED::SelectAnimationFrame(2.1f, 2.0f, 8), 0);
    EXPECT_EQ(ED::SelectAnimationFrame(-1.0f, 2.0f, 8), 0);
    EXPECT_EQ(ED::SelectAnimationFrame(0.5f, 0.0f, 8), 4);
    EXPECT_EQ(ED::SelectAnimationFrame(1.0f, 2.0f, 8), 4);
    EXPECT_EQ(ED::SelectAnimationFrame(1.0f, 2.0f, 0), -1);
    EXPECT_EQ(ED::SelectAnimationFrame(NAN, 2.0f, 8), 0);
    EXPECT_EQ(ED::SelectAnimationFrame(1e30f, 2.0f, 8), 0);

    g_FramePaths.clear();
    g_FrameSuspended.clear();
    ED::STextureAnimationEntry entry;
    entry.Name = Tw::CStr("Water");
    entry.FrameCount = 3;
    entry.Period = 1.0f;
    ED::CAnimatedTexture texture(entry);
    texture.LoadFrames(&RecordFrame);
    texture.LoadFrames(&RecordFrame);  // once
    // The loader returned null for all three frames, yet the second LoadFrames does not ask for
    // them again.
    ASSERT_EQ(g_FramePaths.size(), 3u);
    EXPECT_EQ(g_FramePaths[0], "graphics\\textures\\Water0000.dds");
    EXPECT_EQ(g_FramePaths[2], "graphics\\textures\\Water0002.dds");
    for (bool suspended : g_FrameSuspended) EXPECT_TRUE(suspended);
    EXPECT_FALSE(TwRw::IsMultisamplingSuspended());
    texture.Update(0.5f);
    // 0.5 / 1 x 3 = 1.5 selects frame 1, whose raster is the null the loader returned.
    EXPECT_EQ(texture.GetFrame(), nullptr);
}

class DisplayUtilsKit : public Kit::Testing::KitDataTest {};
std::vector<std::string> g_SetFramePaths;
// Makes a new raster for each path, so the frames can be told apart by their pointers.
Kit::Raster* RecordSetFrame(const char* path) {
    g_SetFramePaths.emplace_back(path);
    return Kit::Raster::Create(2, 2, 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
}


std::vector<int> g_ReadQualities;
std::vector<std::string> g_ReadNames;
// Records the quality level in force during the read, because Load puts the old one back before it
// returns. The texture is handed over with nearest filtering so that the linear filter set by the
// list shows.
Kit::Texture* RecordingReader(const char* name, const char*) {
    g_ReadQualities.push_back(TwRw::GetTextureQualityLevel());
    g_ReadNames.emplace_back(name);
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
    if (raster == nullptr) return nullptr;
    Kit::Texture* texture = Kit::Texture::Create(raster);
    texture->SetFilterMode(Kit::FILTER_NEAREST);
    return texture;
}

TEST_F(DisplayUtilsKit, TextureListLoadsAtTheTerrainQualityAndSkipsWhatItShould) {
    Tw::CIDManager ids;
    // The names get the IDs 1, 2 and 3. ID 3 is given no file below and must therefore load
    // nothing.
    for (const char* name : {"Rock", "Sand", "NoFile"}) ids.RegisterID(name);
    ED::CResourceFileTable files;
    files.SetFile(1, "Rock");
    files.SetFile(2, "Sand_File");
    ED::CTextureListByID list(&ids, &files);
    list.SetReader(&RecordingReader);
    g_ReadQualities.clear();
    g_ReadNames.clear();

    ED::SQualityHardware hardware;
    hardware.UsableVideoMemory = hardware.LocalVideoMemory = 1024LL * 0x100000;
    ED::CRenderQualityOptions options(hardware, nullptr);
    ED::SDisplayGlobals globals;
    globals.QualityOptions = &options;
    ED::SetDisplayGlobals(&globals);
    // Level 1 is neither of the levels the two loads use, so a missing restore would show.
    TwRw::SetTextureQualityLevel(1);

    // Option 2 reads at level 2 - 2 = 0, and option 0 at level 2 - 0 = 2. Load asks for the option
    // each time, so a change between two loads takes effect at once.
    options.SetUserOption(ED::QualityTerrainQuality, 2);
    list.Load(1);
    options.SetUserOption(ED::QualityTerrainQuality, 0);
    list.Load(2);
    EXPECT_EQ(g_ReadQualities, (std::vector<int>{0, 2}));
    EXPECT_EQ(g_ReadNames, (std::vector<std::string>{"Rock", "Sand_File"}));
    EXPECT_EQ(TwRw::GetTextureQualityLevel(), 1);  // restored
    ASSERT_NE(list.Get(1), nullptr);
    EXPECT_EQ(list.Get(1)->GetFilterMode(), Kit::FILTER_LINEAR);

    for (uint32_t id : {0u, 1u, 3u, 99u}) list.Load(id);  // invalid, loaded, no file, beyond
    EXPECT_EQ(g_ReadNames.size(), 2u);

    // The list started with 4 entries, ID 0 included. Registering a new name yields ID 4 and grows
    // the vector to 5.
    EXPECT_EQ(list.GetOrAddID("Fresh"), 4u);
    EXPECT_EQ(list.GetSize(), 5u);
    list.Release(1);
    EXPECT_EQ(list.Get(1), nullptr);
    // Passes over ID 1, already released, and IDs 3 and 4, never loaded; ID 2 is the one texture
    // left to destroy.
    list.ReleaseAll();
    EXPECT_EQ(list.Get(2), nullptr);
    // The globals and the options are locals of this test, so the shared pointer must be cleared
    // before they go out of scope.
    ED::SetDisplayGlobals(nullptr);
    TwRw::SetTextureQualityLevel(0);
}

TEST_F(DisplayUtilsKit, AnimatedTextureSetLoadsFramesAndTheStillTextureOnSelect) {
    Tw::CIDManager ids;
    // Without a file table the list reads a texture by its registered name, which is why the
    // reader sees LakeStill.
    ED::CTextureListByID list(&ids);
    list.SetReader(&RecordingReader);
    g_ReadNames.clear();
    g_SetFramePaths.clear();
    ED::STextureAnimationEntry still;
    still.Name = Tw::CStr("Lake");
    still.FrameCount = 2;
    still.Period = 2.0f;
    still.TextureID = list.GetOrAddID("LakeStill");
    const std::vector<ED::STextureAnimationEntry> table = {still};
    ED::CAnimatedTextureSet set(list, table);
    set.SetFrameLoader(&RecordSetFrame);
    EXPECT_EQ(set.GetDefaultTextureID(), ids.GetIDByName("D_NE_Cliffs_Set03"));
    EXPECT_EQ(set.GetFrame(0), nullptr);
    // The first Select loads both frames and the still texture, the second finds them loaded, and
    // index 5 lies past the table's single entry.
    set.Select(0);
    set.Select(0);
    set.Select(5);  // no such entry
    EXPECT_EQ(g_SetFramePaths,
              (std::vector<std::string>{"graphics\\textures\\Lake0000.dds", "graphics\\textures\\Lake0001.dds"}));
    EXPECT_EQ(g_ReadNames, (std::vector<std::string>{"LakeStill"}));
    set.Update(1.5f);  // 1.5 / 2 x 2 = 1.5: frame 1
    ASSERT_NE(set.GetFrame(0), nullptr);
    // 0.2 / 2 x 2 = 0.2 selects frame 0, whose raster must differ from that of frame 1.
    set.Update(0.2f);
    Kit::Raster* first = set.GetFrame(0);
    set.Update(1.5f);
    EXPECT_NE(set.GetFrame(0), first);
}

TEST_F(DisplayUtilsKit, ClumpDataIsRegisteredZeroedAndCopiedWithAClone) {
    // Registration reserves room for the data in a clump, so it has to come before the clump is
    // created.
    ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
    EXPECT_EQ(Kit::GetClumpPluginOffset(ED::kClumpDisplayDataPluginID), ED::GetClumpDisplayDataOffset());
    Kit::Clump* clump = Kit::Clump::Create();
    ASSERT_NE(clump, nullptr);
    ED::SClumpDisplayData* data = ED::GetClumpDisplayData(clump);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GatheringStamp, 0u);
    EXPECT_EQ(data->DisplayEntity, nullptr);
    EXPECT_EQ(data->Flags, 0);
    // Values other than the initial zeros, so that a clone which merely got a fresh block would
    // fail the checks.
    data->GatheringStamp = 77;
    data->GroundHeight = 12.5f;
    data->GroundHeightValid = 1;
    data->Flags = ED::kClumpFlagPreview;
    Kit::Clump* copy = clump->Clone();
    ASSERT_NE(copy, nullptr);
    const ED::SClumpDisplayData* copied = ED::GetClumpDisplayData(copy);
    EXPECT_EQ(copied->GatheringStamp, 77u);
    EXPECT_EQ(copied->GroundHeight, 12.5f);
    EXPECT_EQ(copied->Flags, ED::kClumpFlagPreview);
    Kit::Clump::Destroy(copy);
    Kit::Clump::Destroy(clump);
}

TEST(DisplayUtils, IndexBufferHolderRefusesLocksAboveItsCapacity) {
    auto device = Gfx::Recording::Device::Create();
    ED::CIndexBufferHolder holder(device.Get());
    // Before Create there is no buffer and the capacity is 0, so even a small lock is refused.
    EXPECT_FALSE(holder.Lock(3));
    ASSERT_TRUE(holder.Create(10));
    EXPECT_EQ(holder.GetCapacity(), 30u);
    Gfx::IndexBufferDesc desc{};
    holder.GetBuffer()->GetDesc(&desc);
    // 10 triangles x 3 indices x 2 bytes = 60 bytes.
    EXPECT_EQ(desc.Size, 60u);
    EXPECT_EQ(desc.Format, Gfx::FMT_INDEX16);
    // One index above the capacity of 30. The refusal must also leave no stale pointer or count
    // behind.
    EXPECT_FALSE(holder.Lock(31));
    EXPECT_EQ(holder.GetLocked(), nullptr);
    EXPECT_EQ(holder.GetLockedCount(), 0u);
    ASSERT_TRUE(holder.Lock(30));
    EXPECT_NE(holder.GetLocked(), nullptr);
    EXPECT_EQ(holder.GetLockedStart(), 0u);
    EXPECT_EQ(holder.GetLockedCount(), 30u);
    holder.Unlock();
    EXPECT_EQ(holder.GetLocked(), nullptr);
    const auto& locks = device->Locks(holder.GetBuffer());
    // Only the lock of 30 indices reached the device; the two refused ones were stopped in the
    // holder.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].offset, 0u);
    EXPECT_EQ(locks[0].size, 60u);
    ASSERT_TRUE(holder.Create(2));  // the old buffer released first
    EXPECT_EQ(holder.GetCapacity(), 6u);
    holder.Release();
    EXPECT_EQ(holder.GetBuffer(), nullptr);
}

TEST(DisplayUtils, FacialKitGuardStartsOnceAndShutsDown) {
    // Startups are counted beyond this test, so the checks compare with the count found here and
    // not with 0.
    const uint32_t before = Platform::Faces::GetStartupCount();
    ED::CFacialKitGuard::Start();
    ED::CFacialKitGuard::Start();
    EXPECT_EQ(Platform::Faces::GetStartupCount(), before + 1);
    EXPECT_TRUE(Platform::Faces::IsStarted());
    ED::CFacialKitGuard::Stop();
    EXPECT_FALSE(Platform::Faces::IsStarted());
    EXPECT_FALSE(ED::CFacialKitGuard::IsStarted());
    // After a Stop the next Start is a real startup again, which brings the count to before + 2.
    ED::CFacialKitGuard::Start();
    EXPECT_EQ(Platform::Faces::GetStartupCount(), before + 2);
    ED::CFacialKitGuard::Stop();
}

// Keeps the IDs of the played sounds in call order and checks that the caller's x coordinate
// arrives. The other entry points fail the test, since the player has to get by with PlaySoundAt
// alone.
struct SSoundSpy : ED::IDisplaySound {
    std::vector<uint32_t> Played;
    void PlaySoundAt(uint32_t soundID, float x, float, float) override {
        Played.push_back(soundID);
        EXPECT_EQ(x, 5.0f);
    }
    void PreloadSound(uint32_t) override { ADD_FAILURE() << "playing preloads no sound"; }
    void PlaySpeech(const std::string&, const std::string&) override { ADD_FAILURE() << "no voice here"; }
    void StopSpeech(const std::string&) override { ADD_FAILURE() << "no voice here"; }
};

TEST(DisplayUtils, SoundEventPlayerPlaysPassedEventsAcrossAWrap) {
    Tw::CIDManager sounds{ED::kSoundsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    animations.RegisterID("Walk");
    // Sounds 1..5 at 50, 100, 1000, 1900 and 1950 ms.
    std::string elements;
    const int times[] = {50, 100, 1000, 1900, 1950};
    for (int i = 0; i < 5; ++i) {
        elements += "<Element><SoundID>S" + std::to_string(i + 1) + "</SoundID><Time>" + std::to_string(times[i]) +
                    "</Time></Element>";
    }
    EDConfigTest::ReadXml(ED::GetAnimationSoundProps(),
                          std::string(EDConfigTest::kXmlHead) +
                              "<AnimProperties><AnimationSoundProperties><Element><AnimationID>Walk</AnimationID>"
                              "<Property><SoundEventMap>" +
                              elements + "</SoundEventMap></Property></Element></AnimationSoundProperties></AnimProperties>",
                          "AnimProperties");
    SSoundSpy spy;
    ED::SetDisplaySound(&spy);
    const auto id = [&](const char* name) { return sounds.GetIDByName(name); };

    ED::CAnimationSoundPlayer player;
    // 1.9 s is exactly the 1900 ms of S4. S1 to S3 lie earlier and are not caught up on.
    player.Play("Walk", false, 1.9f, 5, 0, 0);  // a new name starts at its time
    EXPECT_EQ(spy.Played, (std::vector<uint32_t>{id("S4")}));
    spy.Played.clear();
    player.Play("Walk", false, 1.9f, 5, 0, 0);  // same name and time: nothing
    EXPECT_TRUE(spy.Played.empty());
    // The time went back, so the player covers 1.9 s to the end and then 0 to 0.1 s. Both ends
    // count: S4 at 1900 ms plays again and S2 at 100 ms is included. The calls come in order of
    // event time, not in the order passed.
    player.Play("Walk", false, 0.1f, 5, 0, 0);  // wrapped
    EXPECT_EQ(spy.Played, (std::vector<uint32_t>{id("S1"), id("S2"), id("S4"), id("S5")}));
    spy.Played.clear();
    // From 0.1 s to 1.0 s, both included: S2 at 100 ms plays a second time, and S3 at 1000 ms
    // plays too.
    player.Play("Walk", false, 1.0f, 5, 0, 0);
    EXPECT_EQ(spy.Played, (std::vector<uint32_t>{id("S2"), id("S3")}));
    spy.Played.clear();

    // With the second argument true the player drops its name and plays nothing, so the next Play
    // of Walk counts as a new name.
    player.Play("Walk", true, 1.2f, 5, 0, 0);
    EXPECT_STREQ(player.GetName().c_str(), "");
    EXPECT_TRUE(spy.Played.empty());

    ED::SetAnimationSoundsMuted(true);
    // Unmuted, both calls would play S5 at 1950 ms: the first starts on it, the second covers 1.95
    // s to 1.99 s.
    player.Play("Walk", false, 1.95f, 5, 0, 0);
    player.Play("Walk", false, 1.99f, 5, 0, 0);
    EXPECT_TRUE(spy.Played.empty());
    ED::SetAnimationSoundsMuted(false);
    player.Play("Other", false, 0.05f, 5, 0, 0);  // no events
    EXPECT_TRUE(spy.Played.empty());
    // The spy is a local and the sound properties are shared, so both are undone for the tests
    // that follow.
    ED::SetDisplaySound(nullptr);
    ED::GetAnimationSoundProps().Clear();
}

TEST(DisplayUtils, FreePhaseUsesTheProjectGenerator) {
    std::vector<ED::PhaseList> records = {{10}, {20}, {10, 20}};
    ED::GetPhaseRandom().Seed(7);
    // A second generator with the same seed foretells the draw; r lies between 0 and 19.
    Platform::Rand15 expected(7);
    const int32_t r = expected.Next() % 20;
    // The result starts 15 past the used phase 20, so it lies between 35 and 54.
    EXPECT_EQ(ED::ChooseFreePhase(records, 0, 2), 35 + r);
    EXPECT_GE(35 + r, 35);
    EXPECT_LE(35 + r, 54);

    // Only the gap from the last used phase round to the first is wide
    // enough: 90 to 140 (40 + 100), and the phase wraps past 99.
    std::vector<ED::PhaseList> late = {{40, 90}, {65}};
    ED::GetPhaseRandom().Seed(7);
    // 90 + 15 + r = 105 + r, which wraps to 5 + r. The gaps from 40 to 65 and from 65 to 90 are
    // only 25 wide.
    EXPECT_EQ(ED::ChooseFreePhase(late, 0, 2), 5 + r);

    // Four gaps of 25, counting the one from 75 round to 0, leave no room for another phase.
    std::vector<ED::PhaseList> full = {{0, 25, 50, 75}};
    EXPECT_EQ(ED::ChooseFreePhase(full, 0, 1), -1);
    EXPECT_FALSE(ED::TestFreePhase(full, 0, 1));
    EXPECT_EQ(ED::AssignFreePhase(full, 0, 1), -1);
    EXPECT_EQ(full[0], (ED::PhaseList{0, 25, 50, 75}));  // -1 never inserted

    std::vector<ED::PhaseList> none(2);
    // With no phase in use the choice is wide open, so repeated draws check that it stays within 0
    // to 99.
    for (int i = 0; i < 20; ++i) {
        const int32_t phase = ED::ChooseFreePhase(none, 0, 2);
        EXPECT_GE(phase, 0);
        EXPECT_LT(phase, 100);
    }
    // Out-of-range record ranges are cut to the vector.
    EXPECT_GE(ED::ChooseFreePhase(none, 5, 0xFFFFFFFFu), 0);

    ED::GetPhaseRandom().Seed(7);
    // The choices above left the records unchanged, and the same seed gives the same phase again.
    // It is appended to the records in the range, including the third, which already holds both
    // used phases.
    const int32_t assigned = ED::AssignFreePhase(records, 0, 3);
    EXPECT_EQ(assigned, 35 + r);
    EXPECT_EQ(records[0], (ED::PhaseList{10, assigned}));
    EXPECT_EQ(records[2], (ED::PhaseList{10, 20, assigned}));
}

}  // namespace
