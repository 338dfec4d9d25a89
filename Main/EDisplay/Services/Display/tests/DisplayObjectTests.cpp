/*
 * Checks the display object's lifecycle without comparing pixels: which globals it makes and
 * releases and in what order, what attaching and detaching a logic changes, and how its update,
 * view, screenshot, camera and settings calls answer. A test adjusts the fixture's options or
 * logic, calls MakeDisplay, usually attaches the logic, then reads the results through the display
 * or the global accessors. Fakes for the weather and the camera manager stand in at the display's
 * factory and setter functions. The recording functions write through file-level pointers to
 * vectors local to a test, so those pointers are set before the display is made and cleared once
 * it is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "EDisplay/Services/Attachments/EffectAttachments.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"
#include "TwLib/System/FileRegistryStore.h"
#include "TwLib/System/InitCheckpoint.h"

namespace {

using namespace EDTest;
namespace Kit = Platform::Kit;

// One make or release as told to the globals hook. The position in the recorded vector is the only
// record of time, so the order checks rest on appending.
struct SItemEvent {
    ED::EGlobalsLayer Layer;
    int Item;
    bool Create;
};

// Null means recording is off. The vectors belong to the running test, so a pointer left set after
// it returns would dangle.
std::vector<SItemEvent>* g_Events = nullptr;
std::vector<std::pair<std::string, int>>* g_Checkpoints = nullptr;

// Ignores the context pointer and goes through g_Events instead, which is why the test installs it
// with a null context.
void RecordItem(ED::EGlobalsLayer layer, int item, bool create, void*) {
    if (g_Events != nullptr) g_Events->push_back({layer, item, create});
}

void RecordCheckpoint(const char* source, int32_t line, int32_t) {
    if (g_Checkpoints != nullptr) g_Checkpoints->emplace_back(source, line);
}

// Filters without reordering, so the result is the call order within one layer. Base 1 made, logic
// 1 made, base 2 made gives {1, 2} for the base layer with create true.
std::vector<int> Items(const std::vector<SItemEvent>& events, ED::EGlobalsLayer layer, bool create) {
    std::vector<int> items;
    for (const SItemEvent& e : events) {
        if (e.Layer == layer && e.Create == create) items.push_back(e.Item);
    }
    return items;
}

// Read at the moment the factory runs, so a test sets it before attaching a logic; the fake
// weather then holds the same pointer for its own lifetime.
std::vector<std::string>* g_WeatherLog = nullptr;
ED::IWeather* MakeFakeWeather(ED::CGlobalsLogicEx&) { return new CFakeWeather(g_WeatherLog); }

// Answers from public fields that a test sets directly. Changing a field notifies nobody: the test
// must also invoke the slots of Signal before the display reacts.
class CFakeCameraManager final : public ED::IDisplayCameraManager {
public:
    float GetDecalBias() const override { return Bias; }
    float GetDecalBiasOffset() const override { return Offset; }
    bool IsCloseUpCamera() const override { return CloseUp; }
    Tw::CSignal0& GetCameraModeSignal() override { return Signal; }
    float Bias = 0.0f, Offset = 0.0f;
    bool CloseUp = false;
    Tw::CSignal0 Signal;
};

TEST_F(DisplayTest, GlobalsAreMadeInTableOrderAndReleasedInTheirFixedOrders) {
    std::vector<SItemEvent> events;
    std::vector<std::pair<std::string, int>> checkpoints;
    // Both targets are in place before the hooks are installed, as the recorders drop whatever
    // arrives while their pointer is null.
    g_Events = &events, g_Checkpoints = &checkpoints;
    ED::SetGlobalsItemHook(RecordItem, nullptr);
    const Tw::InitCheckpointHook previous = Tw::SetInitCheckpointHook(RecordCheckpoint);
    MakeDisplay();
    Display->AttachLogic(&Logic);
    // Destroying the display while the hooks are still installed is what records the releases.
    // From here on the global accessors are expected to answer null.
    Display.reset();
    // The hooks are process-wide, so they are put back before the vectors go out of scope and
    // before another test makes a display.
    Tw::SetInitCheckpointHook(previous);
    ED::SetGlobalsItemHook(nullptr, nullptr);
    g_Events = nullptr, g_Checkpoints = nullptr;

    std::vector<int> ascending(ED::kGlobalsBaseItems);
    // Item numbers start at 1, so index 0 holds 1 and the last entry equals the item count.
    for (int i = 0; i < ED::kGlobalsBaseItems; ++i) ascending[i] = i + 1;
    EXPECT_EQ(Items(events, ED::EGlobalsLayer::Base, true), ascending);
    // The release order is a list of its own and not the reverse of creation: item 25 goes first
    // and item 12 last. Each of the 29 items appears exactly once, so a new item needs a place
    // here too.
    EXPECT_EQ(Items(events, ED::EGlobalsLayer::Base, false),
              (std::vector<int>{25, 8, 24, 23, 22, 21, 20, 13, 19, 18, 17, 29, 14, 28, 27, 26, 11, 10, 9, 6, 7, 16, 4,
                                2, 1, 5, 3, 15, 12}));
    std::vector<int> logicAscending(ED::kGlobalsLogicItems);
    for (int i = 0; i < ED::kGlobalsLogicItems; ++i) logicAscending[i] = i + 1;
    EXPECT_EQ(Items(events, ED::EGlobalsLayer::Logic, true), logicAscending);
    // The same holds for the 22 logic items: 16 is released first and 1 last, with 5 and 22 out of
    // the descending run.
    EXPECT_EQ(Items(events, ED::EGlobalsLayer::Logic, false),
              (std::vector<int>{16, 21, 20, 15, 14, 12, 11, 10, 9, 13, 8, 7, 6, 18, 19, 17, 4, 3, 2, 5, 22, 1}));
    // The logic globals go before the base globals.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Layer, ED::EGlobalsLayer::Base);
    // The checkpoint hook stayed installed through attaching and destruction as well, so an exact
    // match with the base item count shows that the logic items report no checkpoints of their
    // own.
    ASSERT_EQ(checkpoints.size(), static_cast<size_t>(ED::kGlobalsBaseItems));
    EXPECT_EQ(checkpoints.front().first, ED::kGlobalsBaseCheckpointSource);
    EXPECT_EQ(ED::GetGlobalsBase(), nullptr);
    EXPECT_EQ(ED::GetGlobalsLogic(), nullptr);
    EXPECT_EQ(ED::GetDisplay(), nullptr);
}

TEST_F(DisplayTest, BuiltItemsExistAndTheOthersAnswerNull) {
    MakeDisplay();
    ED::CGlobalsBaseEx& base = Base();
    EXPECT_NE(base.Notification, nullptr);
    EXPECT_NE(base.World, nullptr);
    EXPECT_NE(base.MainCamera, nullptr);
    EXPECT_NE(base.DiagnosticGrid, nullptr);
    EXPECT_NE(base.GUIScene, nullptr);
    EXPECT_NE(base.RenderSettings, nullptr);
    EXPECT_NE(base.QualityOptions, nullptr);
    EXPECT_EQ(base.GUIManager, nullptr);  // not a development machine
    EXPECT_EQ(base.ResourceManager, nullptr);
    ASSERT_NE(ED::GetDisplayGlobals(), nullptr);
    // The display globals hold the same settings object as the base globals, so a change through
    // either is seen by both.
    EXPECT_EQ(ED::GetDisplayGlobals()->RenderSettings, base.RenderSettings.get());
    EXPECT_EQ(base.MainCamera->GetKitCamera()->GetFogDistance(), 10000.0f);
    EXPECT_EQ(ED::GetDisplay(), Display.get());
}

// The cameras are made at the engine's size, or at the view's when the
// options give it (the editor's back buffer is the screen's size).
TEST_F(DisplayTest, TheCamerasTakeTheViewSizeOfTheOptionsOverTheEngines) {
    struct SCase {
        int32_t ViewWidth, ViewHeight, Width, Height;
    };
    // The last case gives a width but no height: the view size counts only when both are set, so
    // 200 by 0 falls back to the engine's 256 by 256 in both directions.
    for (const SCase& c : {SCase{0, 0, 256, 256}, SCase{200, 120, 200, 120}, SCase{200, 0, 256, 256}}) {
        Options.ViewWidth = c.ViewWidth;
        Options.ViewHeight = c.ViewHeight;
        MakeDisplay();
        // The casts bring both pointers to one type, which the braced list needs to be deduced.
        for (ED::CCamera* camera : {static_cast<ED::CCamera*>(Base().MainCamera.get()),
                                    static_cast<ED::CCamera*>(Base().GUIScene->GetCamera())}) {
            // Width is read from the colour raster and height from the depth raster, so a size
            // that reached just one of the two would show up.
            EXPECT_EQ(camera->GetKitCamera()->GetRaster()->GetWidth(), c.Width) << c.ViewWidth;
            EXPECT_EQ(camera->GetKitCamera()->GetZRaster()->GetHeight(), c.Height) << c.ViewWidth;
        }
        // The globals are reached through process-wide accessors, so each display is gone before
        // the next one is made.
        Display.reset();
    }
}

// Both sources make IsScreenshotMode answer true, but they differ in the settings: the option sets
// the fog-of-war and screenshot-view flags, while the registry value leaves both clear.
TEST_F(DisplayTest, ScreenshotModeFromTheOptionsHidesTheFogOfWarButTheRegistryValueDoesNot) {
    Options.ScreenshotMode = true;
    MakeDisplay();
    EXPECT_TRUE(Display->IsScreenshotMode());
    EXPECT_TRUE(Base().RenderSettings->IsFlagSet(ED::RenderFlagFogOfWar));
    EXPECT_TRUE(Base().RenderSettings->IsFlagSet(ED::RenderFlagScreenshotView));
    Display.reset();

    CTempFolder registry;
    // A file-backed store in a temporary folder replaces the process-wide one, so the test neither
    // reads nor changes the user's own settings.
    Tw::CFileRegistryStore store((registry.Path() + "/user.reg").c_str(), (registry.Path() + "/machine.reg").c_str());
    Tw::IRegistryStore* previous = Tw::SetRegistryStore(&store);
    const Tw::CStr previousKey = Tw::GetEngineRegistryKey();
    Tw::SetEngineRegistryKey("Software\\Test\\Display");
    ASSERT_TRUE(Tw::WriteRegistryDword(Tw::RegistryScopeCurrentUser, "Software\\Test\\Display", "Development",
                                       "ScreenshotMode", 1));
    Options.ScreenshotMode = false;
    MakeDisplay();
    // The answers are copied out while the display lives, so that it can be destroyed and the key
    // and store restored before they are judged.
    const bool screenshot = Display->IsScreenshotMode();
    const bool fog = Base().RenderSettings->IsFlagSet(ED::RenderFlagFogOfWar);
    const bool view = Base().RenderSettings->IsFlagSet(ED::RenderFlagScreenshotView);
    Display.reset();
    Tw::SetEngineRegistryKey(previousKey.c_str());
    Tw::SetRegistryStore(previous);
    EXPECT_TRUE(screenshot);
    EXPECT_FALSE(fog);
    EXPECT_FALSE(view);
}

TEST_F(DisplayTest, AttachingBuildsTheLogicAndDetachingDropsIt) {
    MakeDisplay();
    Display->AttachLogic(&Logic);
    ASSERT_NE(Display->GetDisplayLogic(), nullptr);
    EXPECT_TRUE(Display->HasVisibleEffectManager());
    // The sector box follows the logic's size at 100 units per step between points: a width of 33
    // gives (33 - 1) * 100 = 3200 and a height of 17 gives 1600, as the second attachment below
    // checks.
    const Kit::BBox* box = Base().World->GetKitWorld()->GetSectorBBox(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->inf.x, 0.0f);
    EXPECT_EQ(box->inf.z, 0.0f);
    EXPECT_EQ(box->sup.x, 6400.0f);
    EXPECT_EQ(box->sup.y, 6400.0f);
    EXPECT_EQ(box->sup.z, 16384.0f);
    Display->RenderMainView(1.0f);
    Display->UpdateStatisticsText();
    EXPECT_EQ(Display->GetFramesRendered(), 1u);
    EXPECT_STRNE(Display->GetStatisticsText(), "");

    // A null logic detaches but keeps the display itself. The frame count and both statistics
    // texts start over, so nothing of the old logic shows through.
    Display->AttachLogic(nullptr);
    EXPECT_FALSE(Display->IsAttached());
    EXPECT_EQ(Display->GetDisplayLogic(), nullptr);
    EXPECT_FALSE(Display->HasVisibleEffectManager());
    EXPECT_EQ(Display->GetFramesRendered(), 0u);
    EXPECT_STREQ(Display->GetStatisticsText(), "");
    EXPECT_STREQ(Display->GetStatisticsText2(), "");
    EXPECT_EQ(Display->GetSoundInterface(), nullptr);

    // The size is changed while no logic is attached; attaching again must rebuild the world's box
    // from the new values rather than keep the earlier one.
    Logic.Width = 33, Logic.Height = 17;
    Display->AttachLogic(&Logic);
    EXPECT_NE(Display->GetDisplayLogic(), nullptr);
    EXPECT_TRUE(Display->HasVisibleEffectManager());
    EXPECT_EQ(Base().World->GetKitWorld()->GetSectorBBox(0)->sup.x, 3200.0f);
    EXPECT_EQ(Base().World->GetKitWorld()->GetSectorBBox(0)->sup.y, 1600.0f);
}

TEST_F(DisplayTest, TheDisplayLogicUpdatesTheEffectAttachmentsAndEmptiesTheSet) {
    // The set is shared and reached through a global accessor, so it outlives the attached logic
    // and has to be emptied explicitly.
    ED::CEffectAttachmentSet& set = ED::GetEffectAttachments();
    MakeDisplay();
    Display->AttachLogic(&Logic);
    ED::SEffectAttachment* a = set.Add(nullptr, 3);
    set.StopEmitting(a);  // no particle system: nothing left to show
    Display->Update(1, 0.1f, 0.1, false);
    // The stopped attachment went during Update, so its pointer serves here just as a value to
    // look up and must not be dereferenced.
    EXPECT_EQ(set.Find(a), nullptr);
    set.Add(nullptr, 4);
    Display->Update(2, 0.2f, 0.2, false);
    // The second attachment was never stopped, so an update leaves it in the set; detaching then
    // takes it out.
    EXPECT_EQ(set.GetSize(), 1u);
    Display->AttachLogic(nullptr);
    EXPECT_EQ(set.GetSize(), 0u);
}

TEST_F(DisplayTest, WithoutALogicTheDrivingCallsDoNothing) {
    MakeDisplay();
    Display->Update(5, 1.0f, 1.0, true);
    Display->RenderMainView(1.0f);
    Display->RenderView(Base().MainCamera->GetKitCamera(), 1);
    Display->InvalidateLogic();
    Display->UpdateGUI(1.0f);
    // Both render calls return before counting a frame, which shows that they did not draw with a
    // half-built state.
    EXPECT_EQ(Display->GetFramesRendered(), 0u);
    EXPECT_FALSE(Display->HandleGUIMessage(0x100, 0, 0));
}

TEST_F(DisplayTest, UpdateHandsTheWeatherRecordOnAndAdvancesTheWeatherOnlyWhenAsked) {
    std::vector<std::string> log;
    g_WeatherLog = &log;
    // The weather is made while the logic is attached, so the factory has to be installed first.
    // It can be taken out right afterwards, since the weather already made stays in use.
    ED::SetDisplayWeatherFactory(MakeFakeWeather);
    CFakeWeatherHandler handler;
    Logic.Weather = &handler;
    MakeDisplay();
    Display->AttachLogic(&Logic);
    ED::SetDisplayWeatherFactory(nullptr);
    // Drops what construction logged, so the counts below cover the Update calls alone.
    log.clear();

    // With the last argument false the transition record still reaches the render settings, but
    // the weather is not advanced and the log stays empty.
    Display->Update(7, 0.7f, 1.5, false);
    const ED::CGfxSetTransitionStatus& request = Base().RenderSettings->GetTransitionRequest();
    EXPECT_EQ(request.TargetSet, 3);
    EXPECT_EQ(request.SourceSet, 1);
    EXPECT_EQ(request.StartTurn, 40);
    EXPECT_EQ(request.DurationTurns, 20);
    EXPECT_TRUE(log.empty());
    Display->Update(8, 0.8f, 1.6, true);
    ASSERT_EQ(log.size(), 1u);
    // Searching backwards from position 0 can match just at the start, so this tests a prefix and
    // leaves the rest of the entry free.
    EXPECT_EQ(log[0].rfind("UpdateWeather 0.8", 0), 0u) << log[0];
    EXPECT_EQ(ED::GetDisplayGlobals()->Weather, ED::GetGlobalsLogic()->Weather);
    // The log and the handler are locals, while the display belongs to the fixture and would
    // outlive them, so it is destroyed here.
    Display.reset();
    g_WeatherLog = nullptr;
}

TEST_F(DisplayTest, TheLogicGlobalsFollowTheCameraModeAndTheViewingPlayer) {
    std::vector<std::string> log;
    g_WeatherLog = &log;
    ED::SetDisplayWeatherFactory(MakeFakeWeather);
    CFakeCameraManager cameras;
    // Set before attaching, because the first run of the slot reads it during construction and
    // must log the close-up state.
    cameras.CloseUp = true;
    ED::SetDisplayCameraManager(&cameras);
    MakeDisplay();
    Display->AttachLogic(&Logic);
    // The slot runs once at the end of construction.
    EXPECT_EQ(log, std::vector<std::string>{"EnableCloseUp"});
    cameras.CloseUp = false;
    Tw::InvokeSlots0(cameras.Signal);
    EXPECT_EQ(log.back(), "DisableCloseUp");

    // Writing the field does not announce the change; the signal invoked next makes the logic
    // globals copy the player and ask the logic about it.
    Base().RenderSettings->m_ViewingPlayer = 4;
    Tw::InvokeSlots0(Base().RenderSettings->m_ViewingPlayerSignal);
    EXPECT_EQ(ED::GetGlobalsLogic()->ViewingPlayer, 4u);
    EXPECT_EQ(Logic.AskedPlayers.back(), 4u);

    // Detaching disconnects both slots.
    Display->AttachLogic(nullptr);
    // Checked while the fake camera manager is still alive; a slot left connected would keep
    // pointing at logic globals that are gone.
    EXPECT_EQ(cameras.Signal.GetSlotCount(), 0u);
    EXPECT_EQ(Base().RenderSettings->m_ViewingPlayerSignal.GetSlotCount(), 0u);
    Display.reset();
    ED::SetDisplayCameraManager(nullptr);
    ED::SetDisplayWeatherFactory(nullptr);
    g_WeatherLog = nullptr;
}

TEST_F(DisplayTest, RenderViewBorrowsTheMainCameraAndRestoresIt) {
    MakeDisplay();
    Display->AttachLogic(&Logic);
    Display->RenderMainView(1.0f);
    Kit::Camera* main = Base().MainCamera->GetKitCamera();
    Kit::Camera* other = ED::CreateKitCamera(64, 64, 32);
    ASSERT_NE(other, nullptr);
    Base().World->GetKitWorld()->AddCamera(other);
    std::vector<std::string> trace;
    // Tracing starts after the main view was drawn, so the steps found or not found below come
    // from RenderView alone.
    Display->GetDisplayLogic()->SetTrace(&trace);
    Display->RenderView(other, 1);
    Display->GetDisplayLogic()->SetTrace(nullptr);
    // The caller owns this camera: RenderView leaves it in the world, and it is taken out before
    // it is destroyed.
    Base().World->GetKitWorld()->RemoveCamera(other);
    ED::DestroyKitCamera(other);

    EXPECT_EQ(Base().MainCamera->GetKitCamera(), main);
    EXPECT_EQ(Display->GetDisplayLogic()->GetPassMode(), 0u);
    // One main view plus one RenderView: a frame drawn through a borrowed camera counts too.
    EXPECT_EQ(Display->GetFramesRendered(), 2u);
    // The update ran again, and a non-zero pass mode skips the main-view
    // steps.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "VisibleEntities"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "Auras"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "SelectionDecals"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "Particles"), trace.end());
}

TEST_F(DisplayTest, ScreenshotsNeedAFrameAPlainNameAndClampTheirSize) {
    // Levels are clamped at both ends: -3 counts as level 0 and gives 1024, level 1 doubles it to
    // 2048, and 7 stops at 4096.
    EXPECT_EQ(ED::ScreenshotEdge(-3), 1024);
    EXPECT_EQ(ED::ScreenshotEdge(0), 1024);
    EXPECT_EQ(ED::ScreenshotEdge(1), 2048);
    EXPECT_EQ(ED::ScreenshotEdge(7), 4096);
    MakeDisplay();
    Display->AttachLogic(&Logic);
    // Without a rendered frame the call fails and leaves no file behind.
    EXPECT_FALSE(Display->SaveScreenshot(0, "before.png"));
    EXPECT_FALSE(std::filesystem::exists(Output.Path() + "/before.png"));
    Display->RenderMainView(1.0f);
    // The world's cameras: the main one and the shadow map's.
    const size_t cameras = Base().World->GetKitWorld()->Cameras().size();
    // Escapes would land in the output folder's own parent.
    const std::string absolute = OutputParent.Path() + "/x.png";
    // The names cover a parent step, both kinds of slash, a drive prefix, an absolute path, an
    // empty name and a bare parent folder. All are refused, even though a frame is now available.
    for (const std::string name : {std::string("../escape.png"), std::string("a/b.png"), std::string("a\\b.png"),
                                   std::string("C:x.png"), absolute, std::string(""), std::string("..")}) {
        EXPECT_FALSE(Display->SaveScreenshot(0, name.c_str())) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(OutputParent.Path() + "/escape.png"));
    EXPECT_FALSE(std::filesystem::exists(absolute));
    EXPECT_TRUE(Display->SaveScreenshot(-3, "shot.png"));
    EXPECT_TRUE(Display->SaveScreenshot(0, "shot.bmp"));
    ASSERT_TRUE(std::filesystem::exists(Output.Path() + "/shot.png"));
    const std::string png = Tw::Testing::ReadFileBytes(Output.Path() + "/shot.png");
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
    // The two checks together show that the extension picks the format.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const std::string bmp = Tw::Testing::ReadFileBytes(Output.Path() + "/shot.bmp");
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The off-screen camera left the world again.
    EXPECT_EQ(Base().World->GetKitWorld()->Cameras().size(), cameras);
}

TEST_F(DisplayTest, CameraQueriesAnswerWithoutACamera) {
    MakeDisplay();
    Kit::Camera* main = Base().MainCamera->GetKitCamera();
    main->SetViewWindow({1.0f, 0.0f});
    float fov = -1.0f, aspect = -1.0f;
    Display->GetCameraFieldOfView(fov, aspect);
    // A half-width of 1 at unit distance gives 2 * atan(1) = 90 degrees. The height of 0 would
    // divide by zero, so the aspect is left at the caller's -1.
    EXPECT_NEAR(fov, 90.0f, 1e-3f);
    EXPECT_EQ(aspect, -1.0f);
    main->SetViewWindow({1.0f, 0.5f});
    Display->GetCameraFieldOfView(fov, aspect);
    // Width over height: 1.0 / 0.5 = 2.
    EXPECT_EQ(aspect, 2.0f);

    main->GetFrame()->Translate({10.0f, 20.0f, 30.0f}, Kit::Combine::Replace);
    float x, y, z;
    Display->GetCameraPosition(x, y, z);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(z, 30.0f);
    // Replacing hands back the previous camera, which the test keeps and puts back at the end so
    // that teardown finds the main camera as it was made.
    Kit::Camera* kept = Base().MainCamera->ReplaceKitCamera(nullptr);
    Display->GetCameraPosition(x, y, z);
    // The outputs still held the earlier position, so zeros prove that they are written even when
    // there is no camera.
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    Base().MainCamera->ReplaceKitCamera(kept);
}

TEST_F(DisplayTest, TheNotificationResetsTheRenderSettings) {
    MakeDisplay();
    ED::CRenderSettingsEx& settings = *Base().RenderSettings;
    // Each value is moved off its default first, since a reset could not be told from no effect
    // otherwise.
    settings.SetFlag(ED::RenderFlagWater, true);
    settings.SetFarClipPlaneMinAndMax(10.0f, 50.0f);
    settings.SetFogStartAndEnd(1.0f, 2.0f);
    settings.m_ViewingPlayer = 5;
    Display->EmitNotification(true);
    EXPECT_FALSE(settings.IsFlagSet(ED::RenderFlagWater));
    EXPECT_EQ(settings.m_FarClipMax, ED::kDefaultFarClipMax);
    EXPECT_EQ(settings.m_FogStart, 5000.0f);
    EXPECT_EQ(settings.m_FogEnd, 15000.0f);
    EXPECT_EQ(settings.m_ViewingPlayer, 1u);
}

TEST(DisplayIDManagers, AreRegisteredInOrderOnlyWhereTheirKeyIsFree) {
    // A colour-set manager of the map is kept.
    std::unique_ptr<Tw::CIDManager> mapColorSets;
    // The key may already be taken in this process, so a manager is made just when it is free;
    // either way one exists before registration, which is the case under test.
    if (Tw::GetIDManagerByKey(ED::kColorSetIDManagerKey) == nullptr) {
        mapColorSets = std::make_unique<Tw::CIDManager>(ED::kColorSetIDManagerKey);
    }
    Tw::CIDManager* colorSets = Tw::GetIDManagerByKey(ED::kColorSetIDManagerKey);
    ED::RegisterDisplayIDManagers();
    Tw::CIDManager* seasons = Tw::GetIDManagerByKey(0x280D0C37u);
    Tw::CIDManager* actors = Tw::GetIDManagerByKey(ED::kFacialActorIDManagerKey);
    ASSERT_NE(seasons, nullptr);
    ASSERT_NE(actors, nullptr);
    // The same pointer as before: registration skips a taken key instead of replacing its manager.
    EXPECT_EQ(Tw::GetIDManagerByKey(ED::kColorSetIDManagerKey), colorSets);
    EXPECT_GT(seasons->GetNumberOfIDs(), 1u);
    // Compares positions in the manager list, so the season manager must be registered ahead of
    // the facial actors.
    EXPECT_LT(Tw::FindIDManagerIndex(0x280D0C37u), Tw::FindIDManagerIndex(ED::kFacialActorIDManagerKey));
    // Again: nothing changes.
    ED::RegisterDisplayIDManagers();
    EXPECT_EQ(Tw::GetIDManagerByKey(0x280D0C37u), seasons);
    EXPECT_EQ(Tw::GetIDManagerByKey(ED::kFacialActorIDManagerKey), actors);
}

}  // namespace
