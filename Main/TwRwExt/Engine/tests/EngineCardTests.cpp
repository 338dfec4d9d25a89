// The card checks at start: pixel shaders, video memory and the texture
// quality, graphics-card counting through the vendors' libraries, and the
// failure of each kit call.

#include <string>
#include <vector>

#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/Settings/IniFile.h"
#include "TwRwExt/Engine/GraphicsCards.h"
#include "TwRwExt/Engine/RwException.h"
#include "TwRwExt/Engine/VideoMemory.h"
#include "TwRwExt/Engine/tests/EngineTestSupport.h"
#include "TwRwExt/FileSystem/TextureReadCallback.h"

namespace {

using namespace TwRwTest;
namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;
// The 64-bit type matters for products such as 3072 * kMB: that is 3221225472, more than a signed
// 32-bit count can hold.
constexpr uint64_t kMB = 1u << 20;

// The low two bytes of the version word are major and minor, so 0xFFFF0102 is pixel shader 1.2 and
// 0xFFFF0103 is 1.3, the lowest one accepted. StartFailure() gives the text of a refused start, or
// "<started>" when the engine came up, so one call serves both halves of the test.
TEST_F(CEngineTest, PixelShadersBelow13AreRefused) {
    m_Profile.SetNumber(Gfx::ProfileKey::PixelShaderVersion, 0xFFFF0102u);
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::NoPixelShader13);
    // A refusal must also take the kit down again, otherwise the next start would meet a kit that
    // is still open.
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
    ResetEngineWorld();
    m_Profile.SetNumber(Gfx::ProfileKey::PixelShaderVersion, 0xFFFF0103u);
    EXPECT_EQ(StartFailure(), "<started>");
    EXPECT_EQ(TwRw::GetPixelShaderVersion(), 0xFFFF0103u);
    TwRw::GetEngine()->Release();
    // The version belongs to the running engine: after Release() the query answers 0 and not the
    // last card's value.
    EXPECT_EQ(TwRw::GetPixelShaderVersion(), 0u);
}

// Starts the engine on cards of different sizes and follows the figures from the profile through
// the engine's fields to the log line. The expected values come from ComputeVideoMemory's rule,
// and the best level from what is then usable.
TEST_F(CEngineTest, VideoMemoryIsMeasuredAndLoggedInMegabytes) {
    struct SCase {
        uint64_t local, available;
        int64_t agp, usable;
        int best;
        const char* line;
    };
    // First card: 300 - 256 leaves 44 MB, cut to 32, and 256 + 32 = 288 is below 300. Level 0
    // takes 273 MB beside the 13 MB base, 286 in all, so it fits. Second card: less is available
    // than is local, so AGP is 0 and not negative, and the 256 MB usable hold level 1 (107 + 13 =
    // 120) but not level 0.
    const SCase cases[] = {
        {256 * kMB, 300 * kMB, 32 * kMB, 288 * kMB, 0,
         "Detected 256 MB available video memory and 32 MB AGP memory (using 288 MB).\n"},
        {512 * kMB, 256 * kMB, 0, 256 * kMB, 1,
         "Detected 512 MB available video memory and 0 MB AGP memory (using 256 MB).\n"},
        // 3 GB of local memory: no wrap to a negative amount.
        {3072 * kMB, 0xFFFFFFFFu, 32 * kMB, 3104 * kMB, 0,
         "Detected 3072 MB available video memory and 32 MB AGP memory (using 3104 MB).\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        ResetEngineWorld();
        m_Profile.SetNumber(Gfx::ProfileKey::LocalVideoMemory, c.local);
        m_Profile.SetNumber(Gfx::ProfileKey::TextureMemory, c.available);
        TwRw::CEngine* engine = Start();
        EXPECT_EQ(engine->m_LocalVideoMemory, static_cast<int64_t>(c.local));
        EXPECT_EQ(engine->m_AgpMemory, c.agp);
        EXPECT_EQ(engine->m_UsableVideoMemory, c.usable);
        // The log is searched and not compared, because a start writes other lines as well.
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_EQ(engine->m_BestTextureQuality, c.best);
    }
    // A card without a local figure (no memory query): no local memory, so
    // only the AGP share is usable.
    ResetEngineWorld();
    // The loop's last local figure is still in the profile, so the key has to be taken out. With
    // local at 0 the 400 MB available are cut to 32 MB of AGP, and 0 + 32 is far below the 70 MB a
    // start needs.
    m_Profile.Remove(Gfx::ProfileKey::LocalVideoMemory);
    m_Profile.SetNumber(Gfx::ProfileKey::TextureMemory, 400 * kMB);
    EXPECT_NE(StartFailure().find("only 32 MB detected."), std::string::npos);
    EXPECT_NE(Log().find("Detected 0 MB available video memory and 32 MB AGP memory (using 32 MB).\n"),
              std::string::npos);
}

// Checks the estimates as plain functions, with no engine started. The rows are in megabytes, and
// the later expectations on the best level are built from the same figures plus the 13 MB base.
TEST(TwRwVideoMemory, LevelsAndTheBestLevelAtAScreenHeight) {
    struct SCase {
        int32_t height;
        int64_t level0, level1, level2, level3;
    };
    // Heights of 768 and below, even a negative one, share the lowest row. Above that the screen
    // adds the same amount to all four levels: 3 MB at 960 lines and 6 MB at 1200, so level 0 goes
    // from 273 to 276 and 279.
    for (const SCase& c : {SCase{768, 273, 107, 67, 57}, SCase{600, 273, 107, 67, 57}, SCase{-5, 273, 107, 67, 57},
                           SCase{960, 276, 110, 70, 60}, SCase{1200, 279, 113, 73, 63}}) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(TwRw::EstimateTextureMemory(0, c.height), c.level0 * TwRw::kMegabyte);
        EXPECT_EQ(TwRw::EstimateTextureMemory(1, c.height), c.level1 * TwRw::kMegabyte);
        EXPECT_EQ(TwRw::EstimateTextureMemory(2, c.height), c.level2 * TwRw::kMegabyte);
        EXPECT_EQ(TwRw::EstimateTextureMemory(3, c.height), c.level3 * TwRw::kMegabyte);
        // A level past the last one counts as level 3, so 9 gives the same figure as the line
        // before.
        EXPECT_EQ(TwRw::EstimateTextureMemory(9, c.height), c.level3 * TwRw::kMegabyte);
    }
    // The level in use stands for a negative level.
    TwRw::SetTextureQualityLevel(2);
    EXPECT_EQ(TwRw::EstimateTextureMemory(-1, 768), 67 * TwRw::kMegabyte);
    // The level in use is process-wide and outlives this test, so it goes back to 0 for whatever
    // runs next.
    TwRw::SetTextureQualityLevel(0);

    // Level 0 needs 13 + 273 = 286 MB at this height. Exactly 286 is enough, 285 is not and falls
    // to level 1, which needs only 120.
    EXPECT_EQ(TwRw::BestTextureQuality(200 * TwRw::kMegabyte, 768), 1);
    EXPECT_EQ(TwRw::BestTextureQuality(286 * TwRw::kMegabyte, 768), 0);
    EXPECT_EQ(TwRw::BestTextureQuality(285 * TwRw::kMegabyte, 768), 1);
    // Even level 3 needs 70 MB, so at 60 MB none of the four levels fits. The answer still stops
    // at 3, which keeps it a valid level; whether the engine may start at all is decided by
    // RequiredVideoMemory.
    EXPECT_EQ(TwRw::BestTextureQuality(60 * TwRw::kMegabyte, 768), 3);
    // More memory never gives a worse level.
    EXPECT_LE(TwRw::BestTextureQuality(3072 * TwRw::kMegabyte, 1200),
              TwRw::BestTextureQuality(2048 * TwRw::kMegabyte, 1200));
    // The least a start needs is the 13 MB base, the 57 MB of level 3 and 64 KB of slack.
    EXPECT_EQ(TwRw::RequiredVideoMemory(768), 13 * TwRw::kMegabyte + 57 * TwRw::kMegabyte + 0x10000);

    // A lower number means finer textures. A wish finer than the best level (0 against 1) is
    // raised to it, and a negative one takes the best level. A coarser wish is kept (3 against 1,
    // 2 against 0), and 7 is cut to 3.
    for (auto [wanted, best, chosen] : {std::tuple{0, 1, 1}, {-1, 1, 1}, {3, 1, 3}, {2, 0, 2}, {7, 0, 3}, {-9, 3, 3}}) {
        EXPECT_EQ(TwRw::ChooseTextureQuality(wanted, best), chosen) << wanted << " " << best;
    }
    // In megabytes the first two figures are 49 and 254. The flag is on in two of the three calls,
    // and type 0 with it on gives 16.
    EXPECT_EQ(TwRw::EstimateFixedMemory(1, false), 0x3100000);
    EXPECT_EQ(TwRw::EstimateFixedMemory(2, true), 0xFE00000);
    EXPECT_EQ(TwRw::EstimateFixedMemory(0, true), 16 * TwRw::kMegabyte);
    EXPECT_EQ(TwRw::EstimateClassMemory(2), 4 * TwRw::kMegabyte);
    EXPECT_EQ(TwRw::EstimateClassMemory(9), 64 * TwRw::kMegabyte);
    EXPECT_EQ(TwRw::EstimateCountMemory(3), 6 * TwRw::kMegabyte);
}

// Follows one choice through all the places that must agree on it: the caller's options, the
// engine library's level, the kit's reduction and the log. If one of them kept the old number,
// textures would be loaded at a level other than the one the memory was reckoned for.
TEST_F(CEngineTest, TheTextureQualityFitsTheMemoryAndIsUsedByTheKit) {
    struct SCase {
        int32_t wanted, chosen;
    };
    for (const SCase& c : {SCase{0, 1}, SCase{-1, 1}, SCase{3, 3}, SCase{4, 3}}) {
        SCOPED_TRACE(c.wanted);
        ResetEngineWorld();
        // With local and available both at 200 MB there is no AGP share, so 200 MB are usable and
        // level 1 is the best: 120 MB fit, the 286 MB of level 0 do not.
        m_Profile.SetNumber(Gfx::ProfileKey::LocalVideoMemory, 200 * kMB);
        m_Profile.SetNumber(Gfx::ProfileKey::TextureMemory, 200 * kMB);
        m_Options.Display.TextureQuality = c.wanted;
        TwRw::CEngine* engine = Start();
        EXPECT_EQ(engine->m_BestTextureQuality, 1);
        // The start writes its choice back into the caller's options, so a wish of 0 or -1 reads 1
        // afterwards and a wish of 4 reads 3.
        EXPECT_EQ(m_Options.Display.TextureQuality, c.chosen);
        EXPECT_EQ(TwRw::GetTextureQualityLevel(), c.chosen);
        EXPECT_EQ(Kit::D3D9::GetTextureQualityReduction(), c.chosen);
        const std::string line = "Texture quality set to " + std::to_string(c.chosen) +
                                 ".\nBest quality level is 1. (The smaller, the better. 0 is best).\n";
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
    }
    // The checks from here on look at the engine of the loop's last pass, which is still running.
    EXPECT_EQ(std::string(Kit::Image::GetPath()), "graphics\\textures\\;graphics\\textures\\terrain\\");
    EXPECT_EQ(Kit::Image::FindReader("png"), &Kit::Image::PNGRead);
    EXPECT_EQ(Kit::Image::FindWriter("png"), &Kit::Image::PNGWrite);
    EXPECT_EQ(Kit::Image::FindReader("bmp"), &Kit::Image::BMPRead);
    EXPECT_EQ(Kit::Image::FindWriter("bmp"), &Kit::Image::BMPWrite);
    const std::vector<std::string> formats = Kit::Image::RegisteredFormats();
    // The dds format is registered with neither a reader nor a writer. Its null lookups alone
    // would not show that it was registered, so the list of formats is asked first.
    EXPECT_NE(std::find(formats.begin(), formats.end(), "dds"), formats.end());
    EXPECT_EQ(Kit::Image::FindReader("dds"), nullptr);
    EXPECT_EQ(Kit::Image::FindWriter("dds"), nullptr);
    EXPECT_EQ(Kit::Texture::GetReadCallBack(), &TwRw::OurTextureCallBackRead);
}

// Two outcomes are possible when memory is short. If the options can still be lowered and there is
// a store to write to, the minimum is saved for the next start; otherwise the message names the
// shortfall. The profile and the options keep their values through ResetEngineWorld(), so each
// part changes only what it needs.
TEST_F(CEngineTest, TooLittleMemoryResetsTheSettingsOrNamesTheShortfall) {
    m_Profile.SetNumber(Gfx::ProfileKey::LocalVideoMemory, 40 * kMB);
    m_Profile.SetNumber(Gfx::ProfileKey::TextureMemory, 40 * kMB);
    // The 70 MB are 13 for the base and 57 for level 3; the 64 KB of slack vanish in whole
    // megabytes. The 40 MB are all local, as nothing is available beyond them.
    const std::string shortfall =
        "Graphics adapter does not meet minimum requirements.\nAt least 70 MB of available video memory required, "
        "only 40 MB detected.";
    // Without a settings store.
    EXPECT_EQ(StartFailure(), shortfall);
    EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);

    // With one and a mode above the minimum: the minimum for the next start.
    Tw::IniFile settings;
    settings.Create();
    m_Options.Display.SettingsStore = &settings;
    ResetEngineWorld();
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::ResetToMinimum);
    // The default of -1 tells a key that was written as 0 from one that was not written at all.
    EXPECT_EQ(settings.GetInt("Display", "MultiSampling", -1), 0);
    EXPECT_EQ(settings.GetInt("Display", "ResolutionWidth", -1), 800);
    EXPECT_EQ(settings.GetInt("Display", "ResolutionHeight", -1), 600);
    EXPECT_EQ(settings.GetInt("Display", "ResolutionDepth", -1), 32);

    // At the minimum with one level the store is left alone; zero and
    // negative sizes stand for the minimum.
    for (auto [width, height] : {std::pair{800, 600}, {0, -4}}) {
        Tw::IniFile untouched;
        untouched.Create();
        // The options hold a bare pointer and own nothing. The store ends with this pass of the
        // loop, so the pointer has to be set anew before another start.
        m_Options.Display.SettingsStore = &untouched;
        m_Options.Display.Width = width;
        m_Options.Display.Height = height;
        ResetEngineWorld();
        EXPECT_EQ(StartFailure(), shortfall);
        // Still the default: nothing was written to the store.
        EXPECT_EQ(untouched.GetInt("Display", "ResolutionWidth", -1), -1);
    }
    // More than one multisampling level counts as above the minimum.
    m_Options.Display.SettingsStore = &settings;
    // The size is still 0 x -4 from the loop's last pass and stands for the minimum, so the
    // multisampling value alone causes this reset.
    m_Options.Display.MultiSampling = 1;
    ResetEngineWorld();
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::ResetToMinimum);

    // Fullscreen: the card's smallest mode of at least 800 x 600.
    Tw::IniFile fullscreen;
    fullscreen.Create();
    m_Options.Display.SettingsStore = &fullscreen;
    m_Options.Display.MultiSampling = 0;
    m_Options.Display.Fullscreen = 1;
    m_Options.Display.Width = 1280;
    m_Options.Display.Height = 1024;
    // Of these modes 640x480 is too small. 1024x768 is the smallest of the other two, although it
    // is neither first in the list nor of 32-bit depth.
    m_Profile.SetText("kit.VideoModes", "1280x1024x32;640x480x32;1024x768x16");
    ResetEngineWorld();
    EXPECT_EQ(StartFailure(), TwRw::EngineMessage::ResetToMinimum);
    EXPECT_EQ(fullscreen.GetInt("Display", "ResolutionWidth", -1), 1024);
    EXPECT_EQ(fullscreen.GetInt("Display", "ResolutionHeight", -1), 768);
    // The depth saved is 32, even though the chosen mode is listed with 16.
    EXPECT_EQ(fullscreen.GetInt("Display", "ResolutionDepth", -1), 32);
}

// ---------------------------------------------------------------- cards
std::vector<std::string>& VendorCalls() {
    // The fake library entries are plain functions and can carry no state of their own, so they
    // record into this one list, which is made on first use and lives to the end of the process.
    static std::vector<std::string> calls;
    return calls;
}

// Stands in for the NVIDIA entry: the count goes out through the pointer and the return value 1
// reports success. It records the type it was asked for, so a test can check the query itself.
int32_t NvGetDataTwo(int32_t type, int32_t* value) {
    VendorCalls().push_back("nv " + std::to_string(type));
    *value = 2;
    return 1;
}
// Reports success with a count of zero, which the engine must take as one card, because the local
// memory is divided by the count.
int32_t NvGetDataZero(int32_t, int32_t* value) {
    *value = 0;
    return 1;
}
// The ATI entry returns its count directly and has no separate sign of success, so a zero here is
// again a case of its own.
int32_t AtiThree() { return 3; }
int32_t AtiZero() { return 0; }

// The adapter names itself NVIDIA, but no driver library is registered. The name alone must not
// count as a detection, and the count falls back to one.
TEST_F(CEngineTest, WithoutDriverLibrariesOneCardIsCounted) {
    m_Profile.SetNumber(Gfx::ProfileKey::VendorId, 0x10DE);
    m_Profile.SetNumber(Gfx::ProfileKey::DeviceId, 0x0191);
    m_Profile.SetNumber(Gfx::ProfileKey::SubSysId, 0x12345678);
    m_Profile.SetNumber(Gfx::ProfileKey::Revision, 161);
    m_Profile.SetNumber(Gfx::ProfileKey::DriverVersion, 0x0007000F000B0001ull);
    m_Profile.SetText(Gfx::ProfileKey::AdapterDescription, "NVIDIA GeForce");
    Start();
    EXPECT_TRUE(LogHoldsInOrder({"Graphics adapter: vendor id 0x10de, device id 0x0191, subsystem id 0x12345678, "
                                 "revision 161, driver version 0x0007000f000b0001.\n",
                                 "SLI/CF detection failed. 1 graphic card(s) detected.\n"}))
        << Log();
    // The count line reads "card(s) detected", so this search can only hit one of the vendor
    // lines.
    EXPECT_EQ(Log().find("card detected"), std::string::npos);
    EXPECT_EQ(Platform::Win::GetLoadedModuleCount(), 0);
}

// Both the adapter's description and a loaded library are needed before a vendor is asked. The
// cases cover a count above one, a count of zero and a library without the entry; the last two
// give one card.
TEST_F(CEngineTest, TheVendorsLibrariesCountTheProcessorsAndShareTheMemory) {
    struct SCase {
        const char* description;
        const char* library;
        std::map<std::string, void*> entries;
        uint32_t cards;
        const char* detected;
    };
    // The description is matched without regard to case ("nvidia quadro"), and Radeon, AMD Radeon
    // and ATI names all lead to the ATI library. A null in the last field means that no vendor
    // line is expected.
    const std::vector<SCase> cases = {
        {"NVIDIA GeForce 8800", TwRw::kNvidiaLibrary, {{"NvCplGetDataInt", reinterpret_cast<void*>(&NvGetDataTwo)}},
         2, "NVIDIA card detected.\n"},
        {"nvidia quadro", TwRw::kNvidiaLibrary, {{"NvCplGetDataInt", reinterpret_cast<void*>(&NvGetDataZero)}}, 1,
         "NVIDIA card detected.\n"},
        {"NVIDIA GeForce", TwRw::kNvidiaLibrary, {}, 1, "NVIDIA card detected.\n"},
        {"Radeon HD", TwRw::kAtiLibrary, {{"AtiQueryMgpuCount", reinterpret_cast<void*>(&AtiThree)}}, 3,
         "ATI card detected.\n"},
        {"AMD Radeon", TwRw::kAtiLibrary, {{"AtiQueryMgpuCount", reinterpret_cast<void*>(&AtiZero)}}, 1,
         "ATI card detected.\n"},
        {"ATI Mobility", TwRw::kAtiLibrary, {}, 1, "ATI card detected.\n"},
        // A library without the vendor's adapter counts nothing.
        {"Intel", TwRw::kNvidiaLibrary, {{"NvCplGetDataInt", reinterpret_cast<void*>(&NvGetDataTwo)}}, 1, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.description);
        ResetEngineWorld();
        VendorCalls().clear();
        Platform::Win::RegisterFakeModule(c.library, c.entries);
        m_Profile.SetText(Gfx::ProfileKey::AdapterDescription, c.description);
        // The odd byte makes the sum 315621377, which neither 2 nor 3 divides. The share is taken
        // from the bytes and rounded down: 157810688 for two cards and 105207125 for three.
        // Rounding to megabytes first would give other figures.
        m_Profile.SetNumber(Gfx::ProfileKey::LocalVideoMemory, 301 * kMB + 1);
        m_Profile.SetNumber(Gfx::ProfileKey::TextureMemory, 512 * kMB);
        // Only the text this start adds is searched, so a line left by an earlier case cannot
        // satisfy the checks.
        const int64_t logStart = static_cast<int64_t>(Log().size());
        TwRw::CEngine* engine = Start();
        const std::string log = Log().substr(static_cast<size_t>(logStart));
        EXPECT_EQ(engine->m_LocalVideoMemory, static_cast<int64_t>((301 * kMB + 1) / c.cards));
        EXPECT_NE(log.find(std::to_string(c.cards) + " graphic card(s) detected.\n"), std::string::npos) << log;
        if (c.detected != nullptr) {
            EXPECT_NE(log.find(c.detected), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("SLI/CF detection failed. "), std::string::npos) << log;
            EXPECT_TRUE(VendorCalls().empty());
        }
        // Only this case has both a recording entry and a matching adapter. The list must hold a
        // single query, of type 8.
        if (c.cards == 2) {
            EXPECT_EQ(VendorCalls(), std::vector<std::string>{"nv 8"});
        }
        // Both libraries are freed again.
        EXPECT_EQ(Platform::Win::GetLoadedModuleCount(), 0);
    }
}

// ---------------------------------------------------------------- failures
TEST_F(CEngineTest, EachFailingKitCallThrowsItsTextAfterAFullShutdown) {
    // The plugin id is 0 for calls that belong to the engine and not to a plugin. lastKitCalls is
    // the end of the kit's own call log, joined with commas.
    struct SCase {
        const char* failPoint;
        const char* text;
        int32_t pluginID;
        int32_t errorCode;
        const char* lastKitCalls;  // the shutdown the state needs
    };
    // The shutdown grows with the state reached. A failed Init leaves nothing to undo; failures
    // from there up to and including Open need Term; those in the opened engine need Close and
    // Term; and those after the kit has started need Stop, Close and Term, in that order.
    const SCase cases[] = {
        {"kit.engine.init", TwRw::EngineCall::Init, 0, Kit::ERR_FAILED, "Init(failed)"},
        {"kit.fsmanager.open", TwRw::EngineCall::FSManagerOpen, 0, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.world", "RpWorldPluginAttach()", Kit::PLUGIN_WORLD, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.morph", "RpMorphPluginAttach()", Kit::PLUGIN_MORPH, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.anim", "RtAnimInitialize()", Kit::PLUGIN_ANIM, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.hanim", "RpHAnimPluginAttach()", Kit::PLUGIN_HANIM, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.skin", "RpSkinPluginAttach()", Kit::PLUGIN_SKIN, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.ptank", "RpPTankPluginAttach()", Kit::PLUGIN_PTANK, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.prtstd", "RpPrtStdPluginAttach()", Kit::PLUGIN_STD_PARTICLES, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.prtadv", "RpPrtAdvPluginAttach()", Kit::PLUGIN_ADV_PARTICLES, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.collision", "RpCollisionPluginAttach()", Kit::PLUGIN_COLLISION, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.matfx", "RpMatFXPluginAttach()", Kit::PLUGIN_MATFX, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.uvanim", "RpUVAnimPluginAttach()", Kit::PLUGIN_UVANIM, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.userdata", "RpUserDataPluginAttach()", Kit::PLUGIN_USERDATA, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.compressedkeyframes", "RtCompressedKeyFrameRegister()", Kit::PLUGIN_COMPRESSED_KEYFRAMES,
         Kit::ERR_FAILED, "Term(ok)"},
        {"kit.plugin.spline", "RpSplinePluginAttach()", Kit::PLUGIN_SPLINE, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.engine.open", TwRw::EngineCall::Open, 0, Kit::ERR_FAILED, "Term(ok)"},
        {"kit.engine.setsubsystem", TwRw::EngineCall::SetSubSystem, 0, Kit::ERR_FAILED, "Close(ok),Term(ok)"},
        {"kit.engine.setvideomode", TwRw::EngineCall::SetVideoMode, 0, Kit::ERR_FAILED, "Close(ok),Term(ok)"},
        {"kit.image.registerformat.png", TwRw::EngineCall::RegisterPng, 0, Kit::ERR_FAILED,
         "Stop(ok),Close(ok),Term(ok)"},
        {"kit.image.registerformat.bmp", TwRw::EngineCall::RegisterBmp, 0, Kit::ERR_FAILED,
         "Stop(ok),Close(ok),Term(ok)"},
        {"kit.image.registerformat.dds", TwRw::EngineCall::RegisterDds, 0, Kit::ERR_FAILED,
         "Stop(ok),Close(ok),Term(ok)"},
        {"kit.texture.setreadcallback", TwRw::EngineCall::SetReadCallBack, 0, Kit::ERR_FAILED,
         "Stop(ok),Close(ok),Term(ok)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.failPoint);
        ResetEngineWorld();
        Platform::FailPoints::Arm(c.failPoint, 1);
        try {
            Start();
            // Without this a start that succeeds would slip past the catch block and its checks
            // unnoticed.
            ADD_FAILURE() << "started";
        } catch (const TwRw::CRwException& e) {
            EXPECT_STREQ(e.GetMessage().c_str(), c.text);
            EXPECT_EQ(e.GetPluginID(), c.pluginID);
            EXPECT_EQ(e.GetErrorCode(), c.errorCode);
            EXPECT_GT(e.GetLine(), 0);
            // An assertion and not an expectation, because the next line builds a string from the
            // pointer. That line only searches for the name, as the path before it depends on the
            // build.
            ASSERT_NE(e.GetFile(), nullptr);
            EXPECT_NE(std::string(e.GetFile()).find("Engine.cpp"), std::string::npos);
            // A copy keeps the kit's error.
            const TwRw::CRwException copy(e);
            EXPECT_EQ(copy.GetPluginID(), c.pluginID);
            EXPECT_EQ(copy.GetErrorCode(), c.errorCode);
            EXPECT_EQ(copy.GetLine(), e.GetLine());
        }
        // A failed start must leave no engine behind in the process-wide pointer.
        EXPECT_EQ(TwRw::GetEngine(), nullptr);
        EXPECT_EQ(Kit::Engine::GetState(), Kit::EngineState::Closed);
        const Platform::Trace& log = Kit::Engine::CallLog();
        ASSERT_GT(log.Size(), 0u);
        std::string tail;
        // The number of calls is the number of commas plus one: "Stop(ok),Close(ok),Term(ok)" has
        // two commas, so the last three log entries are joined and compared. Earlier calls are
        // left out, since they differ with the point of failure.
        const size_t parts = std::count(c.lastKitCalls, c.lastKitCalls + std::strlen(c.lastKitCalls), ',') + 1;
        for (size_t i = log.Size() - parts; i < log.Size(); ++i) tail += (tail.empty() ? "" : ",") + log[i].ToString();
        EXPECT_EQ(tail, c.lastKitCalls) << log.Dump();
        EXPECT_EQ(Kit::D3D9::GetDeviceRestoreCallBack(), nullptr);
    }
}

}  // namespace
