/*
 * Tests the script console, the GUI manager, the frame statistic and the table of display
 * functions offered to Lua. Commands are typed or set as text, run in a real Lua state and checked
 * through the globals they leave behind. The console's history goes through the registry, so tests
 * that use it first install a file-backed store of their own. The Lua state is a shared setting of
 * the display, and each test that sets it clears it again before closing the state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "EDisplay/Services/Display/DisplayStatistic.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/FileRegistryStore.h"

namespace {

using namespace EDTest;

// A registry of its own below a temporary folder.
class CTestRegistry {
public:
    // Both the store and the engine's key are process-wide, so the previous ones are remembered
    // for the destructor. The key must be read in the initializer list, before the body replaces
    // it.
    CTestRegistry()
        : m_Store((m_Folder.Path() + "/user.reg").c_str(), (m_Folder.Path() + "/machine.reg").c_str()),
          m_PreviousKey(Tw::GetEngineRegistryKey()) {
        m_Previous = Tw::SetRegistryStore(&m_Store);
        Tw::SetEngineRegistryKey("Software\\Test\\Console");
    }
    // The old store goes back in before m_Store is destroyed; otherwise the registry functions
    // would be left with a dangling pointer.
    ~CTestRegistry() {
        Tw::SetEngineRegistryKey(m_PreviousKey.c_str());
        Tw::SetRegistryStore(m_Previous);
    }
    // Puts a history entry in place as if an earlier session had saved it: digit 2 becomes the
    // value ScriptConsoleEntry2. It must run before the console under test is built.
    void Write(int digit, const std::string& text) {
        Tw::WriteRegistryString(Tw::RegistryScopeCurrentUser, "Software\\Test\\Console", "Development",
                                ("ScriptConsoleEntry" + std::to_string(digit)).c_str(), text.c_str());
    }
    // The result tells whether the value exists. The text is overwritten either way, so nothing
    // from an earlier read remains in it.
    bool Read(int digit, std::string& text) {
        Tw::CStr value;
        const bool found = Tw::ReadRegistryString(Tw::RegistryScopeCurrentUser, "Software\\Test\\Console",
                                                  "Development", ("ScriptConsoleEntry" + std::to_string(digit)).c_str(),
                                                  value);
        text = value.c_str();
        return found;
    }

private:
    // The order of the members matters: the store's file names are built from the folder, and
    // since members are destroyed in reverse, the folder outlives the store.
    CTempFolder m_Folder;
    Tw::CFileRegistryStore m_Store;
    Tw::CStr m_PreviousKey;
    Tw::IRegistryStore* m_Previous = nullptr;
};

// A leading plus is dropped and the rest is wrapped as a string argument, with each <> replaced by
// the entity ID.
TEST(DisplayScriptConsole, RewritesThePlusFormAsAnEscapedCommand) {
    EXPECT_EQ(ED::CScriptConsole::RewriteCommand("+Logic.DestroyEntity(<>)", 42),
              "GUI.SendScriptCommand(\"Logic.DestroyEntity(42)\")");
    EXPECT_EQ(ED::CScriptConsole::RewriteCommand("+a(<>, <>)", 0), "GUI.SendScriptCommand(\"a(0, 0)\")");
    // Quotes and backslashes gain a backslash, so the command survives being parsed as a Lua
    // string. The input holds a backslash and an n, not a line break, and the backslash comes out
    // doubled.
    EXPECT_EQ(ED::CScriptConsole::RewriteCommand("+Message(\"hi\\n\")", 1),
              "GUI.SendScriptCommand(\"Message(\\\"hi\\\\n\\\")\")");
    // Without the plus the text is left alone, the placeholder included.
    EXPECT_EQ(ED::CScriptConsole::RewriteCommand("Logic.X(<>)", 5), "Logic.X(<>)");
}

TEST(DisplayScriptConsole, RunsInTheDisplayStateAndKeepsAHistory) {
    CTestRegistry registry;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->RunString("GUI = {} function GUI.SendScriptCommand(c) Sent = c end"));
    ED::SetDisplayScriptState(state);
    {
        ED::CScriptConsole console;
        console.SetText("+Logic.DestroyEntity(<>)");
        console.OnEvent(ED::ConsoleEventString);
        // Nothing is selected, so the placeholder becomes entity 0.
        ASSERT_TRUE(state->RunString("assert(Sent == 'Logic.DestroyEntity(0)')"));
        EXPECT_EQ(console.Text(), "");
        EXPECT_EQ(console.GetHistoryPosition(), -1);
        console.SetText("+Logic.DestroyEntity(<>)");
        console.OnEvent(ED::ConsoleEventString);
        console.SetText("Value = 3");
        console.OnEvent(ED::ConsoleEventString);
        ASSERT_TRUE(state->RunString("assert(Value == 3)"));
        // Three commands were run but two are kept, newest first: repeating the last command adds
        // no second entry.
        EXPECT_EQ(console.History(), (std::deque<std::string>{"Value = 3", "+Logic.DestroyEntity(<>)"}));

        // Older from none gives the newest, then moves to the oldest and stays.
        console.OnEvent(ED::ConsoleEventOlder);
        EXPECT_EQ(console.Text(), "Value = 3");
        console.OnEvent(ED::ConsoleEventOlder);
        console.OnEvent(ED::ConsoleEventOlder);
        EXPECT_EQ(console.GetHistoryPosition(), 1);
        EXPECT_EQ(console.Text(), "+Logic.DestroyEntity(<>)");
        console.OnEvent(ED::ConsoleEventNewer);
        EXPECT_EQ(console.Text(), "Value = 3");
        // Stepping past the newest entry leaves the history: the position goes from 0 back to -1
        // and the text is emptied.
        console.OnEvent(ED::ConsoleEventNewer);
        EXPECT_EQ(console.GetHistoryPosition(), -1);
        EXPECT_EQ(console.Text(), "");
        // The toggle key resets the position to the history size.
        console.OnEvent(ED::ConsoleEventToggle);
        EXPECT_TRUE(console.IsVisible());
        EXPECT_EQ(console.GetHistoryPosition(), 2);
        console.OnEvent(0x700);  // other events are ignored
        EXPECT_TRUE(console.IsVisible());
    }
    std::string text;
    // The console has gone out of scope by now, and the newest command is expected under digit 0.
    ASSERT_TRUE(registry.Read(0, text));
    EXPECT_EQ(text, "Value = 3");
    // Cleared before the state is closed, so the display is not left with a pointer to a closed
    // state.
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(state);
}

TEST(DisplayScriptConsole, TheHistoryIsReadAndWrittenAsTenValues) {
    CTestRegistry registry;
    registry.Write(0, "first");
    // Digit 1 is left out on purpose: the gap must be skipped, so two entries are loaded and the
    // long one moves up to index 1. Its 2000 characters must be cut to the console's limit.
    registry.Write(2, std::string(2000, 'x'));
    {
        ED::CScriptConsole console;
        ASSERT_EQ(console.History().size(), 2u);
        EXPECT_EQ(console.History()[0], "first");
        EXPECT_LE(console.History()[1].size(), ED::kConsoleTextLimit);
    }
    {
        ED::CScriptConsole console;
        // Twelve commands are more than the ten values can hold.
        for (int i = 0; i < 12; ++i) {
            console.SetText("entry " + std::to_string(i));
            console.OnEvent(ED::ConsoleEventString);
        }
    }
    std::string text;
    for (int digit = 0; digit < 10; ++digit) {
        ASSERT_TRUE(registry.Read(digit, text)) << digit;
        // The newest comes first: digit 0 holds entry 11 and digit 9 holds entry 2. Entries 0 and
        // 1 have dropped out, as have the two loaded at the start.
        EXPECT_EQ(text, "entry " + std::to_string(11 - digit));
    }
}

// Serves as a dialog and as the resource manager, since one MsgProc overrides both interfaces. The
// instances share a log, which therefore records the order in which the manager calls them.
class CFakeDialog final : public ED::IGUIDialog, public ED::IGUIResourceManager {
public:
    CFakeDialog(const char* name, bool handles, std::vector<std::string>* log) : m_Name(name), m_Handles(handles), m_Log(log) {}
    bool MsgProc(uint32_t, uintptr_t, intptr_t) override {
        m_Log->push_back(m_Name);
        return m_Handles;
    }
    void Render(float) override { m_Log->push_back(std::string("render ") + m_Name); }

private:
    const char* m_Name;
    bool m_Handles;
    std::vector<std::string>* m_Log;
};

TEST(DisplayGUIManager, OffersMessagesInOrderUntilOneHandlesThem) {
    CTestRegistry registry;
    std::vector<std::string> log;
    CFakeDialog resources("resources", false, &log), first("first", false, &log), second("second", true, &log),
        third("third", true, &log);
    ED::CGUIManager manager;
    manager.SetResourceManager(&resources);
    manager.AddDialog(&first);
    manager.AddDialog(&second);
    manager.AddDialog(&third);
    // The second dialog handles the message, so the third is not asked although it would handle it
    // too. The resource manager comes before the dialogs.
    EXPECT_TRUE(manager.MsgProc(0x100, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"resources", "first", "second"}));
    log.clear();
    manager.Render(1.0f);
    EXPECT_EQ(log.size(), 3u);
    // The console does not exist until it is first toggled, and that first toggle also shows it.
    EXPECT_EQ(manager.GetScriptConsole(), nullptr);
    manager.ToggleScriptConsole();
    ASSERT_NE(manager.GetScriptConsole(), nullptr);
    EXPECT_TRUE(manager.GetScriptConsole()->IsVisible());
}

// Two equal frames are counted, so an average equals the value of one frame: 20 visible cells over
// 2 frames give 10. UnitMaximum is assigned instead of added, because a maximum is not averaged.
TEST(DisplayStatistic, TextsAreAveragesAndSectionSharesAndClearTheTotals) {
    ED::CDisplayStatistic statistic;
    for (int frame = 0; frame < 2; ++frame) {
        statistic.CountFrame();
        ED::SFrameCounters& c = statistic.Counters();
        c.VisibleCells += 10, c.BoxWidth += 4, c.BoxHeight += 2, c.WorldSectors += 1, c.VisibleClumps += 30;
        c.Units += 6, c.UnitMaximum = 7, c.AlphaBlend += 2, c.AlphaTest += 3, c.DecalAtomics += 4;
        c.Particles += 5, c.EffectsAndOpaque += 6, c.ShadowCasters += 8, c.Water += 1, c.Ice += 0;
        statistic.AddLap(0, 1000);
        statistic.AddLap(3, 999999);  // not printed, yet part of the total
        statistic.AddLap(12, 1000);
        statistic.EndProfiling();
    }
    statistic.UpdateTexts();
    // The sum after "A:" is 2 + 4 + 5 + 6 = 17. The alpha-tested 3 is shown in brackets and is not
    // part of it.
    EXPECT_STREQ(statistic.GetText(),
                 "R: 10 (4x2) CiW: 1 C: 30 Unit: 6 (max 7) A: 17 = 2 (3) A, 4 D, 5 P, 6 R SA: 8 Water: 1 Ice: 0");
    const std::string text2 = statistic.GetText2();
    // A lap of 1000 in a frame total of 1001999 is about 0.1 %, which prints as 0 %.
    EXPECT_EQ(text2.rfind("CVI:  0% FSD:  0% LR:  0% VEM:  0%", 0), 0u) << text2;
    EXPECT_EQ(text2.find("(none)"), std::string::npos);
    // A second update without new frames must give zeros, which shows that the first one cleared
    // the totals and that zero frames are handled.
    statistic.UpdateTexts();
    EXPECT_EQ(std::string(statistic.GetText()).rfind("R: 0 (0x0)", 0), 0u);

    const std::string dump = statistic.Dump();
    EXPECT_EQ(dump.substr(0, 2), "\n\n");
    EXPECT_EQ(dump.substr(dump.size() - 2), "\n\n");
    // Two line breaks in front, 64 lines and two more at the end make 68.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2 + 64 + 2);
    // The number is right-aligned in ten columns and followed by a space, hence eleven characters
    // after the two leading line breaks.
    EXPECT_EQ(dump.substr(2, 11), "         1 ");
}

class DisplayConsoleTest : public DisplayTest {};

// Takes the whole path from key press to script: the text goes into the edit box, Return runs it,
// and the placeholder takes its ID from the display's selection.
TEST_F(DisplayConsoleTest, TypingIntoTheConsoleRunsTheCommandForTheSelectedEntity) {
    CTestRegistry registry;
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ASSERT_TRUE(state->RunString("GUI = {} function GUI.SendScriptCommand(c) Sent = c end"));
    ED::SetDisplayScriptState(state);
    MakeDisplay();
    // Attached before the selection is filled, since the lists are reached through the logic
    // globals.
    Display->AttachLogic(&Logic);
    // 42 is added first and is the one the command must use; 7 shows that later entries are not
    // taken.
    ED::GetGlobalsLogic()->SelectionLists[0]->Add(42);
    ED::GetGlobalsLogic()->SelectionLists[0]->Add(7);
    {
        ED::CGUIManager manager(Platform::Kit::Engine::GetDevice());
        manager.ToggleScriptConsole();
        ED::CScriptConsoleDialog* console = manager.GetScriptConsoleDialog();
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(console->Dialog().GetVisible());
        EXPECT_EQ(console->Dialog().GetFont(1)->Face, u"Comic Sans MS");
        EXPECT_EQ(console->Dialog().GetFont(2)->Height, 16);
        EXPECT_EQ(console->EditBox()->Width, 800);
        Platform::InViewGui::Test::Type(console->Dialog(), 100, u"+Logic.DestroyEntity(<>)");
        Platform::InViewGui::Test::Key(console->Dialog(), Platform::Win::VK_RETURN);
        EXPECT_TRUE(state->RunString("assert(Sent == 'Logic.DestroyEntity(42)')"));
        EXPECT_TRUE(console->EditBox()->GetText().empty());
        Platform::InViewGui::Test::Key(console->Dialog(), Platform::Win::VK_UP);
        EXPECT_EQ(console->EditBox()->GetText(), u"+Logic.DestroyEntity(<>)");
        // The manager hands key messages to the console while it shows.
        EXPECT_TRUE(manager.MsgProc(Platform::Win::WM_KEYDOWN, Platform::Win::VK_OEM_3, 0));
        EXPECT_FALSE(console->Dialog().GetVisible());
        // The same key is no longer handled once the console is hidden, so the manager does not
        // reopen it from here.
        EXPECT_FALSE(manager.MsgProc(Platform::Win::WM_KEYDOWN, Platform::Win::VK_OEM_3, 0));
    }
    ED::SetDisplayScriptState(nullptr);
    // The manager's scope has ended, so the display can go now, and the Lua state is closed last.
    Display.reset();
    EScr::CloseLuaState(state);
}

class DisplayTableTest : public DisplayTest {};

// A null state must be ignored completely: the state set before stays the current one.
TEST_F(DisplayTableTest, ANullStateRegistersNothing) {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ED::SetDisplayScriptState(state);
    ED::RegisterDisplayScriptTable(nullptr);
    EXPECT_EQ(ED::GetDisplayScriptState(), state);
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(state);
}

// Compares the linked list of bindings with the fixed table order in both directions, then calls
// some functions from Lua, first without a display and then with one.
TEST_F(DisplayTableTest, EveryBuiltFunctionLandsInTheTableInItsFixedOrder) {
    // Functions whose own code is not part of the display yet (and only
    // those: a name here that is registered fails below).
    const std::set<std::string> notBuilt = {
        "DbgSetModelTerrainColorPortions", "GetEntityHeight"};
    std::set<std::string> registered;
    for (const EScr::SScriptBindingNode* node = ED::GetDisplayScriptBindingList(); node != nullptr;
         node = node->m_Next) {
        // The insertion fails for a name that is already there, so a function bound twice is
        // reported.
        EXPECT_TRUE(registered.insert(node->m_FunctionName).second) << node->m_FunctionName;
    }
    std::set<std::string> expected;
    for (const char* name : ED::GetDisplayScriptTableOrder()) {
        if (notBuilt.count(name) == 0) expected.insert(name);
    }
    for (const std::string& name : expected) EXPECT_EQ(registered.count(name), 1u) << name;
    for (const std::string& name : notBuilt) EXPECT_EQ(registered.count(name), 0u) << name << " is built";
    // The reverse check: a binding whose name is missing from the fixed order would otherwise go
    // unnoticed.
    for (const std::string& name : registered) {
        const auto& order = ED::GetDisplayScriptTableOrder();
        EXPECT_NE(std::find(order.begin(), order.end(), name), order.end()) << name << " is not a Display function";
    }

    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    ED::RegisterDisplayScriptTable(state);
    EXPECT_EQ(ED::GetDisplayScriptState(), state);
    for (const std::string& name : registered) {
        EXPECT_TRUE(state->RunString(("assert(type(Display." + name + ") == 'function')").c_str())) << name;
    }
    // No display: a number is still due.
    EXPECT_TRUE(state->RunString("assert(Display.GetFramesRendered() == 0)"));
    // select with '#' counts the returned values. Zero means that nothing came back, while a
    // returned nil would count as one.
    EXPECT_TRUE(state->RunString("assert(select('#', Display.GfxSetCloneSkyBox(1, 'x', {})) == 0)"));
    EXPECT_TRUE(state->RunString("assert(select('#', Display.DbgShadowMapGetLightBBox()) == 0)"));
    EXPECT_TRUE(state->RunString("Display.SaveScreenshot() Display.ToggleScriptConsole() Display.DbgDumpLoopCounters()"));
    // The forced-LOD switch is the process's, display or not.
    ASSERT_FALSE(ED::IsForceLodOn());
    EXPECT_TRUE(state->RunString("Display.DbgToggleForceLod()"));
    EXPECT_TRUE(ED::IsForceLodOn());
    // Toggled a second time so that the process-wide switch is off again for the tests that
    // follow.
    EXPECT_TRUE(state->RunString("Display.DbgToggleForceLod()"));
    EXPECT_FALSE(ED::IsForceLodOn());
    MakeDisplay();
    Display->AttachLogic(&Logic);
    Display->RenderMainView(1.0f);
    EXPECT_TRUE(state->RunString("assert(Display.GetFramesRendered() == 1)"));
    // The shadow map's light-space box of a pass over two points: the
    // minimum corner first.
    ASSERT_NE(Base().ShadowMap, nullptr);
    ASSERT_TRUE(Base().ShadowMap->BeginRender({{0, 0, 0}, {100, 200, 300}}));
    Base().ShadowMap->EndRender();
    const float* box = Base().ShadowMap->GetLightBounds();
    // GetLightBounds holds the maximum corner first: index 0 is the largest x and index 3 the
    // smallest. The Lua function returns them the other way round, so its fourth result d is
    // compared with MaxX.
    ASSERT_LT(box[3], box[0]);
    // The number travels as text with six decimals, so Lua compares with a tolerance: 0.001 times
    // the larger of 1 and the value, or 0.3 for 300.
    state->RunString(("MaxX = " + std::to_string(box[0])).c_str());
    EXPECT_TRUE(state->RunString("local a, b, c, d, e, f = Display.DbgShadowMapGetLightBBox() "
                                 "assert(select('#', Display.DbgShadowMapGetLightBBox()) == 6) "
                                 "assert(a < d and b <= e and c <= f) "
                                 "assert(math.abs(d - MaxX) < 1e-3 * math.max(1, math.abs(MaxX)))"));
    EXPECT_TRUE(state->RunString("Display.ShadowsSetMethod(0)"));
    EXPECT_TRUE(Base().RenderSettings->IsFlagSet(ED::RenderFlagShadows));
    EXPECT_TRUE(state->RunString("Display.SynchronizerSetNumberOfFrames(-1)"));
    EXPECT_TRUE(state->RunString("Display.SetCameraLookAtEntity(17)"));
    EXPECT_EQ(Base().MainCamera->m_LookAtEntity, 17u);
    EXPECT_TRUE(state->RunString("Display.SaveScreenshot(9, 'scripted.png')"));
    EXPECT_TRUE(std::filesystem::exists(Output.Path() + "/scripted.png"));
    // The call itself succeeds in Lua, yet a name that leads out of the output folder must not
    // produce a file there.
    EXPECT_TRUE(state->RunString("Display.SaveScreenshot(0, '../out.png')"));
    EXPECT_FALSE(std::filesystem::exists(OutputParent.Path() + "/out.png"));
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(state);
}

// File names with a folder part are refused, whether they lead up or down; only a plain name is
// written to the output folder.
TEST_F(DisplayTableTest, TheFresnelImageFallsFrom150To37) {
    ED::SetDisplayOutputFolder(Output.Path());
    EXPECT_FALSE(ED::WriteFresnelTexture("../fresnel.png"));
    EXPECT_FALSE(ED::WriteFresnelTexture("sub/fresnel.png"));
    ASSERT_TRUE(ED::WriteFresnelTexture("fresnel.png"));
    Platform::Kit::Image* image = Platform::Kit::Image::Read((Output.Path() + "/fresnel.png").c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 256);
    EXPECT_EQ(image->GetHeight(), 1);
    const uint8_t* pixels = image->GetPixels();
    // Four bytes per pixel in a single row: bytes 0 and 3 belong to the first pixel, and the last
    // one starts at 255 × 4 = 1020. The fourth byte carries the value as well as the first.
    EXPECT_EQ(pixels[0], 150);
    EXPECT_EQ(pixels[3], 150);
    EXPECT_EQ(pixels[255 * 4], 37);
    EXPECT_EQ(pixels[255 * 4 + 2], 37);
    Platform::Kit::Image::Destroy(image);
}

}  // namespace
