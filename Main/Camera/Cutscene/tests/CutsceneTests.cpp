// Cutscene events, cutscenes and the cutscene manager: the event types and
// their files, the order of events, playback over turns with its script
// callbacks, the camera path of each transition, the map folder's cutscene
// files (bad ones refused) and the auto-record.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "Camera/Script/ScriptState.h"
#include "Camera/Testing/CameraTestSupport.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"

namespace {

using namespace ECamTest;
namespace fs = std::filesystem;
using ECam::CCutscene;
using ECam::CCutsceneEvent;
using ECam::CCutsceneEventCamera;
using ECam::Vec3;

// -1 means that the exit function was not called. It is a global because ExitFunction is a plain
// function pointer and cannot carry state.
int g_ExitCode = -1;
void RecordExit(int code) { g_ExitCode = code; }

// Returns a bare pointer that the caller must pass on; the tests give it to AddEvent. LookFarAway
// is switched off here, and the file test relies on that when it looks for "false" in the XML.
CCutsceneEventCamera* Key(int32_t turn, uint32_t transition, Vec3 position, Vec3 lookAt = {0, 0, 0}) {
    auto* key = new CCutsceneEventCamera();
    key->SetTurn(turn);
    key->Transition = transition;
    key->SetPosition(position);
    key->SetLookAt(lookAt);
    key->LookFarAway = false;
    return key;
}

// Script events count as EventKindText in look-ups, the same kind as text events.
CCutsceneEvent* Script(int32_t turn, const char* text) {
    auto* event = new ECam::CCutsceneEventScript();
    event->SetTurn(turn);
    event->Script = text;
    return event;
}

// Gives each test an empty manager, a folder of its own and a Lua state whose callbacks leave
// countable traces. The manager is one shared object, so whatever a test changes in it has to be
// reset here.
class CutsceneTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        Cutscenes().Clear();
        // An exit-after-playing queue that runs empty would otherwise end the test process itself.
        Cutscenes().SetExitFunction(&RecordExit);
        // This turn is shared by every recording, so a value left by an earlier test would decide
        // whether the first key here is taken.
        ECam::CCutsceneManager::LastRecordedTurn() = 0;
        g_ExitCode = -1;
        // The cutscene folder inside a folder of the test's own, where the
        // tests look for files that escaped it.
        std::string pattern = (fs::temp_directory_path() / "cutscenes-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of the
        // string, and pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Folder = m_Root + "/cutscenes";
        ASSERT_TRUE(fs::create_directory(m_Folder));
        m_Lua = EScr::CreateLuaState(nullptr, 0);
        ASSERT_NE(m_Lua, nullptr);
        // The callbacks count their calls, and the two text functions put a prefix on what they
        // store, so a test can tell which of them was used.
        ASSERT_TRUE(m_Lua->RunString(
            "started = 0 ended = 0 texts = {} log = {}\n"
            "function GameCallback_OnCutsceneStarted() started = started + 1 end\n"
            "function GameCallback_OnCutsceneEnded() ended = ended + 1 end\n"
            "function Cutscene_SetText(t) texts[#texts + 1] = 'text:' .. t end\n"
            "function Cutscene_SetTextRaw(t) texts[#texts + 1] = 'raw:' .. t end\n"));
        // Attached once its functions exist, since events and callbacks run in this state.
        ECam::SetScriptState(m_Lua);
        Manager().Update(0, 1.0f, 1.0);  // the strategy camera drives
    }
    void TearDown() override {
        // The cutscenes are cleared and the state is detached before it is closed, so that nothing
        // still refers to a Lua state that is gone.
        Cutscenes().Clear();
        ECam::SetScriptState(nullptr);
        EScr::CloseLuaState(m_Lua);
        std::error_code error;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(m_Root, error);
        CameraTest::TearDown();
    }
    static ECam::CCutsceneManager& Cutscenes() { return *ECam::GetCutsceneManager(); }
    // Wraps the condition in a Lua assert, which raises an error when it is false and makes
    // RunString fail; the condition's text is printed with the failure.
    void Expect(const std::string& condition) {
        EXPECT_TRUE(m_Lua->RunString(("assert(" + condition + ")").c_str())) << condition;
    }
    void WriteFile(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the test loads it. Binary mode keeps the line ends as given.
        std::ofstream(m_Folder + "/" + name, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(m_Folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Tw::CStr Folder() const { return m_Folder.c_str(); }
    // A cutscene file with the given events' XML.
    static std::string CutsceneFile(const std::string& events) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<EventCollection>\r\n" + events +
               "</EventCollection>\r\n</root>\r\n";
    }
    // The transition is given by its display name, such as "Camera Jump". Everything except the
    // turn and the transition is fixed.
    static std::string CameraEventXml(int turn, const char* transition) {
        return "<Event classname=\"ECam::CCutsceneEventCamera\"><EventType>1</EventType><Turn>" +
               std::to_string(turn) +
               "</Turn><Name>CAMERA_EVENT</Name><PositionX>1</PositionX><PositionY>2</PositionY>"
               "<PositionZ>3</PositionZ><LookAtX>4</LookAtX><LookAtY>5</LookAtY><LookAtZ>6</LookAtZ>"
               "<Transition>" +
               std::string(transition) +
               "</Transition><FOV>45</FOV><FarClipPlane>100000</FarClipPlane><LookFarAway>true</LookFarAway>"
               "</Event>\r\n";
    }

    std::string m_Root;
    std::string m_Folder;
    EScr::CLuaState* m_Lua = nullptr;
};

TEST_F(CutsceneTest, EventTypesAreListedAndMadeByTheirDisplayNames) {
    std::vector<Tw::CStr> names;
    ECam::ListEventTypeNames(names);
    ASSERT_EQ(names.size(), 12u);
    // The list is not alphabetical, so the first and last names pin its order.
    EXPECT_STREQ(names.front().c_str(), "Entity Start TL");
    EXPECT_STREQ(names.back().c_str(), "Play Sound 3D");

    // The caller owns the event that is made, hence the unique_ptr.
    std::unique_ptr<CCutsceneEvent> text(ECam::CreateEventByTypeName("Text"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName().c_str(), "TEXT_EVENT");
    EXPECT_EQ(text->GetTurn(), 0);
    EXPECT_EQ(text->GetKind(), ECam::EventKindText);
    // Type names are matched with their letter case, unlike cutscene names in FindCutscene.
    EXPECT_EQ(ECam::CreateEventByTypeName("text"), nullptr);

    // Each type offers exactly its own values to the event dialog.
    const struct {
        const char* type;
        const char* has;
        const char* hasNot;
    } cases[] = {
        {"Camera Event", "LookFarAway", "Name"},       {"Text", "TextRaw", "PositionX"},
        {"Script", "Script", "Name"},                  {"Entity Start TL", "TaskListID", "PositionX"},
        {"Entity Set Animation", "AnimationID", "PositionX"}, {"Play Sound 2D", "Pan", "Name"},
        {"Entity Goto Position", "UsePathing", "PositionZ"},  {"Entity Create", "TypeID", "Health"},
    };
    // Checks one name that the type offers and one that it withholds. "Entity Create" withholds
    // Health although the value is stored, and "Entity Goto Position" withholds PositionZ because
    // its z comes from the terrain.
    for (const auto& c : cases) {
        std::unique_ptr<CCutsceneEvent> event(ECam::CreateEventByTypeName(c.type));
        ASSERT_NE(event, nullptr) << c.type;
        EXPECT_TRUE(event->HasProperty(c.has)) << c.type;
        EXPECT_FALSE(event->HasProperty(c.hasNot)) << c.type;
    }

    // Moving a set-animation event leaves it at the origin; a create event
    // without a game logic keeps x and y and stands at 2000.
    std::unique_ptr<CCutsceneEvent> anim(ECam::CreateEventByTypeName("Entity Set Animation"));
    anim->SetPosition({500, 600, 700});
    EXPECT_EQ(anim->GetPosition().x, 0.0f);
    std::unique_ptr<CCutsceneEvent> create(ECam::CreateEventByTypeName("Entity Create"));
    create->SetPosition({-50, 90000, 0});
    // Without a game logic there is no map size to clamp to, so even a negative x is kept.
    EXPECT_EQ(create->GetPosition().x, -50.0f);
    EXPECT_EQ(create->GetPosition().z, 2000.0f);
    EXPECT_EQ(static_cast<EGL::CCutsceneEventEntityCreate*>(create.get())->Health, 100);
    EXPECT_EQ(static_cast<EGL::CCutsceneEventEntityCreate*>(create.get())->TypeID, 85u);
}

TEST_F(CutsceneTest, EventsKeepTurnOrderAndAreFoundByKind) {
    CCutscene c;
    CCutsceneEvent* a = Script(10, "");
    CCutsceneEvent* b = Key(10, ECam::TransitionJump, {1, 1, 1});
    CCutsceneEvent* first = Key(5, ECam::TransitionJump, {0, 0, 0});
    // Added with the earliest turn last, so the order checked below has to come from AddEvent's
    // sorting and not from the order of the calls.
    c.AddEvent(a);
    c.AddEvent(b);
    c.AddEvent(first);
    EXPECT_EQ(c.GetEvent(0), first);
    EXPECT_EQ(c.GetEvent(1), a);  // equal turns in the order they came
    EXPECT_EQ(c.GetEvent(2), b);
    EXPECT_EQ(c.FirstEvent(ECam::EventKindText), a);
    // The script event a lies between the two keys and is skipped because of its kind.
    EXPECT_EQ(c.NextEvent(first, ECam::EventKindCamera), b);
    EXPECT_EQ(c.PreviousEvent(b, ECam::EventKindCamera), first);
    // Turns 0 and 4 both lie before the first key on turn 5, so there is nothing to find.
    EXPECT_EQ(c.LastEventAtOrBefore(0, ECam::EventKindCamera), nullptr);
    EXPECT_EQ(c.LastEventAtOrBefore(4, ECam::EventKindCamera), nullptr);
    EXPECT_EQ(c.LastEventAtOrBefore(9, ECam::EventKindCamera), first);
    EXPECT_EQ(c.GetLastTurn(), 10);
    // From turn 5 to turn 20 the event moves past both events on turn 10 and becomes the last one.
    c.RetimeEvent(first, 20);
    EXPECT_EQ(c.LastEvent(ECam::EventKindAny), first);
    c.RemoveEvent(first);
    EXPECT_EQ(c.GetEventCount(), 2u);
    // An empty cutscene answers 0 as its last turn.
    EXPECT_EQ(CCutscene().GetLastTurn(), 0);
}

TEST_F(CutsceneTest, FilesKeepEveryValueInTheirOrderAndReadBack) {
    CCutscene c;
    auto* key = Key(3, ECam::TransitionLinear, {1.5f, 2, 3}, {4, 5, 6});
    key->FOV = 30;
    c.AddEvent(key);
    auto* text = new ECam::CCutsceneEventText();
    // Contains the characters that XML must escape, so the comparison after loading covers both
    // the escaping and its reverse.
    text->Text = "Hello <world> & \"you\"";
    text->SetTurn(7);
    c.AddEvent(text);
    ASSERT_TRUE(c.Save((m_Folder + "/intro.cs").c_str()));
    const std::string xml = ReadFile("intro.cs");
    EXPECT_NE(xml.find("classname=\"ECam::CCutsceneEventCamera\""), std::string::npos);
    EXPECT_NE(xml.find("Camera Linear"), std::string::npos);
    size_t at = 0;
    for (const char* element : {"<EventType>1", "<Turn>3", "<Name>CAMERA_EVENT", "<PositionX>", "<LookAtZ>",
                                "<Transition>", "<FOV>", "<FarClipPlane>", "<LookFarAway>false"}) {
        // Each search starts at the previous hit, so the loop passes only when the elements stand
        // in the file in exactly this order.
        const size_t found = xml.find(element, at);
        ASSERT_NE(found, std::string::npos) << element;
        at = found;
    }

    CCutscene read;
    read.Load((m_Folder + "/intro.cs").c_str());
    ASSERT_EQ(read.GetEventCount(), 2u);
    auto* readKey = dynamic_cast<CCutsceneEventCamera*>(read.GetEvent(0));
    ASSERT_NE(readKey, nullptr);
    EXPECT_EQ(readKey->Transition, ECam::TransitionLinear);
    EXPECT_EQ(readKey->FOV, 30.0f);
    EXPECT_EQ(readKey->GetPosition().x, 1.5f);
    EXPECT_EQ(readKey->GetLookAt().z, 6.0f);
    auto* readText = dynamic_cast<ECam::CCutsceneEventText*>(read.GetEvent(1));
    ASSERT_NE(readText, nullptr);
    EXPECT_STREQ(readText->Text.c_str(), "Hello <world> & \"you\"");
    EXPECT_EQ(readText->GetTurn(), 7);

    // An empty or zero transition reads as "Camera Fly".
    WriteFile("fly.cs", CutsceneFile(CameraEventXml(0, "")));
    read.Load((m_Folder + "/fly.cs").c_str());
    EXPECT_EQ(dynamic_cast<CCutsceneEventCamera*>(read.GetEvent(0))->Transition, ECam::TransitionFly);
}

TEST_F(CutsceneTest, BadFilesAreRefusedAndLeaveTheCutsceneAsItWas) {
    CCutscene c;
    // The key at x = 9 is the witness: it must still be there after each failed load.
    c.AddEvent(Key(1, ECam::TransitionJump, {9, 9, 9}));
    const std::string bad[] = {
        "not xml at all",
        CutsceneFile(CameraEventXml(0, "No Such Transition")),
        // A class that is no cutscene event, and one that does not exist.
        CutsceneFile("<Event classname=\"ECam::CCameraBehaviourCutscene\"></Event>\r\n"),
        CutsceneFile("<Event classname=\"Nothing::Here\"></Event>\r\n"),
        CutsceneFile("<Event classname=\"ECam::CCutsceneEventCamera\"><Turn>x</Turn></Event>\r\n"),
        CutsceneFile(CameraEventXml(0, "Camera Jump")).substr(0, 200),
    };
    for (const std::string& text : bad) {
        // Each bad text overwrites the same file. The last one is cut after 200 characters, which
        // falls inside the event, so its closing tags are missing.
        WriteFile("bad.cs", text);
        EXPECT_THROW(c.Load((m_Folder + "/bad.cs").c_str()), Tw::CException) << text;
        // An ASSERT, because GetEvent(0) on the next line needs the event to exist.
        ASSERT_EQ(c.GetEventCount(), 1u);
        EXPECT_EQ(c.GetEvent(0)->GetPosition().x, 9.0f);
    }
    // A file that does not exist is reported by the same exception as a malformed one.
    EXPECT_THROW(c.Load((m_Folder + "/missing.cs").c_str()), Tw::CException);
}

TEST_F(CutsceneTest, TextAndScriptEventsRunInTheAttachedState) {
    CCutscene c;
    auto* text = new ECam::CCutsceneEventText();
    text->Text = "Welcome";
    // With both values set, Text wins and TextRaw is not shown.
    text->TextRaw = "ignored";
    c.AddEvent(text);
    auto* raw = new ECam::CCutsceneEventText();
    raw->TextRaw = "Raw";
    raw->SetTurn(1);
    c.AddEvent(raw);
    auto* empty = new ECam::CCutsceneEventText();
    empty->SetTurn(2);
    c.AddEvent(empty);
    auto* broken = new ECam::CCutsceneEventText();
    // A quote inside the text must not break out of the script call made from it. The check below
    // expects no third text entry from this event.
    broken->Text = "a \" quote";
    broken->SetTurn(2);
    c.AddEvent(broken);
    c.AddEvent(Script(3, "log[#log + 1] = 'script'"));
    c.Start();
    // The last event is on turn 3, so turn 4 is the first one past the end and finishes the
    // playback.
    for (int32_t turn = 0; turn <= 4; ++turn) c.Advance(turn * 0.1f, turn, 0.1f);
    // Four text events ran but two entries are expected: the event with neither text and the one
    // with the quote add nothing.
    Expect("#texts == 2 and texts[1] == 'text:Welcome' and texts[2] == 'raw:Raw'");
    Expect("#log == 1");
    EXPECT_FALSE(c.IsPlaying());

    ECam::CCutsceneEventText longText;
    longText.Text = std::string(5000, 'x').c_str();
    // 5000 characters are more than a chunk may hold, so the script text is cut to exactly the
    // limit.
    EXPECT_EQ(longText.MakeChunk().GetLength(), ECam::CCutsceneEventText::kMaxChunkChars);
}

TEST_F(CutsceneTest, PlaybackRunsTheQueueAndRaisesTheCallbacks) {
    ASSERT_TRUE(Cutscenes().CreateCutscene("Intro"));
    // Found in capital letters although it was created as "Intro".
    ECam::CCutscene* intro = Cutscenes().FindCutscene("INTRO");
    ASSERT_NE(intro, nullptr);
    intro->AddEvent(Script(0, "log[#log + 1] = 0"));
    intro->AddEvent(Script(40, "log[#log + 1] = 40"));
    EXPECT_FALSE(Cutscenes().StartCutscene("Outro"));
    ASSERT_TRUE(Cutscenes().StartCutscene("intro"));
    // The same cutscene may be queued more than once, and each entry plays in full.
    ASSERT_TRUE(Cutscenes().StartCutscene("Intro"));
    // The started callback is raised when a cutscene is queued, so both calls are counted before
    // the first Update.
    Expect("started == 2 and ended == 0");

    // The first plays from turn 100: turns 0 to 40 of it, ending at 41.
    int32_t turn = 100;
    // Turn 100 becomes the cutscene's turn 0, so these 41 updates cover its turns 0 to 40 and run
    // both scripts, while the queue keeps both entries.
    for (; turn <= 140; ++turn) {
        EXPECT_FALSE(Cutscenes().Update(turn * 0.1f, turn, 0.1f));
        EXPECT_EQ(Manager().GetActiveBehaviour(), ECam::SlotCutscene);
    }
    EXPECT_EQ(Cutscenes().GetQueue().size(), 2u);
    // Cancel does not empty the queue; it changes what Update answers. The first entry ends in the
    // next call because turn 141 is its turn 41, one past its last event.
    Cutscenes().Cancel();
    EXPECT_TRUE(Cutscenes().Update(turn * 0.1f, turn, 0.1f));
    EXPECT_EQ(Cutscenes().GetQueue().size(), 1u);
    Expect("#log == 2");
    // The second one: cancel is still asked for until the queue is empty.
    for (++turn; Cutscenes().IsPlaying(); ++turn) EXPECT_TRUE(Cutscenes().Update(turn * 0.1f, turn, 0.1f));
    // The second playback takes 42 updates, game turns 142 to 183: its turns 0 to 40 and the one
    // that finds it finished. The loop then leaves turn at 184.
    EXPECT_EQ(turn, 142 + 42);
    // The ended callback comes once, when the queue runs empty, and not once for each cutscene as
    // the started callback does.
    Expect("#log == 4 and ended == 1");
    EXPECT_EQ(Manager().GetActiveBehaviour(), ECam::SlotStrategy);
    // The request to cancel is dropped when the queue runs empty, so it does not carry over to
    // later updates.
    EXPECT_FALSE(Cutscenes().Update(turn * 0.1f, turn, 0.1f));
    EXPECT_EQ(g_ExitCode, -1);

    // Playing them all ends the process after the last.
    Cutscenes().StartAllCutscenes();
    // The turn count may start again at 0, since a cutscene's turns are counted from the update in
    // which it begins. The map holds just "Intro" here, so the exit follows after one cutscene.
    for (turn = 0; Cutscenes().IsPlaying(); ++turn) Cutscenes().Update(turn * 0.1f, turn, 0.1f);
    EXPECT_EQ(g_ExitCode, 0);
}

TEST_F(CutsceneTest, TheCameraPathFollowsEachTransition) {
    // EvaluateCamera changes the position and look-at it is given, so a result of 7 shows that the
    // camera was left alone.
    const Vec3 start{7, 7, 7};
    auto evaluate = [&](const CCutscene& c, float seconds) {
        Vec3 p = start, l = start;
        c.EvaluateCamera(p, l, seconds, 0.1f);
        return p;
    };
    CCutscene none;
    EXPECT_EQ(evaluate(none, 1.0f).x, 7.0f);

    CCutscene linear;
    // With 0.1 seconds per turn, the keys on turns 10 and 20 lie at 1.0 and 2.0 seconds.
    linear.AddEvent(Key(10, ECam::TransitionLinear, {0, 0, 0}, {0, 100, 0}));
    linear.AddEvent(Key(20, ECam::TransitionJump, {100, 0, 0}, {100, 100, 0}));
    EXPECT_EQ(evaluate(linear, 0.0f).x, 0.0f);  // before the first key: the first key
    // 1.5 seconds is turn 15, halfway between the keys, so x is halfway from 0 to 100.
    EXPECT_NEAR(evaluate(linear, 1.5f).x, 50.0f, 1e-3f);
    // Past the last key the camera stays at that key.
    EXPECT_EQ(evaluate(linear, 5.0f).x, 100.0f);

    CCutscene cubic;
    cubic.AddEvent(Key(0, ECam::TransitionCubic, {0, 0, 0}));
    cubic.AddEvent(Key(10, ECam::TransitionJump, {100, 0, 0}));
    // 0.25 seconds is turn 2.5 of 10, a quarter of the way. The cosine easing gives 100 * (1 -
    // cos(pi/4)) / 2, about 14.6, where a linear move would give 25.
    EXPECT_NEAR(evaluate(cubic, 0.25f).x, 100.0f * (1 - std::cos(0.25f * 3.14159265f)) / 2, 1e-3f);
    EXPECT_NEAR(evaluate(cubic, 0.5f).x, 50.0f, 1e-3f);

    // "Camera Fly" leaves the camera where it is until the next key.
    CCutscene fly;
    fly.AddEvent(Key(0, ECam::TransitionFly, {0, 0, 0}));
    fly.AddEvent(Key(10, ECam::TransitionJump, {100, 0, 0}));
    EXPECT_EQ(evaluate(fly, 0.5f).x, 7.0f);
    EXPECT_EQ(evaluate(fly, 1.0f).x, 100.0f);

    // Three new-fly keys jump to the current key; a fourth makes a curve
    // from the first to the last point.
    CCutscene newFly;
    newFly.AddEvent(Key(0, ECam::TransitionNewFly, {0, 0, 0}));
    newFly.AddEvent(Key(10, ECam::TransitionNewFly, {100, 0, 0}));
    newFly.AddEvent(Key(20, ECam::TransitionNewFly, {200, 100, 0}));
    // At turn 15 the current key is the one on turn 10, so the camera stands at x = 100 without
    // blending.
    EXPECT_EQ(evaluate(newFly, 1.5f).x, 100.0f);
    // The fourth key is a jump, yet it counts as the last point of the new-fly run before it.
    newFly.AddEvent(Key(30, ECam::TransitionJump, {300, 0, 0}));
    // The run C..G holds 4 points, over turns 0 to 30.
    EXPECT_NEAR(evaluate(newFly, 0.0f).x, 0.0f, 1e-3f);
    EXPECT_NEAR(evaluate(newFly, 3.0f).x, 300.0f, 1e-3f);
    const Vec3 middle = evaluate(newFly, 1.5f);
    // The curve need not pass through its inner points, so the middle is checked against a range.
    // A y above 0 shows that the key at y = 100 pulls on the curve.
    EXPECT_GT(middle.x, 50.0f);
    EXPECT_LT(middle.x, 250.0f);
    EXPECT_GT(middle.y, 0.0f);

    // A run of more control points than it holds still evaluates.
    CCutscene longRun;
    for (int32_t i = 0; i < 400; ++i) longRun.AddEvent(Key(i, ECam::TransitionNewFly, {float(i), 0, 0}));
    // Only a finite result is asked for here; the test of long cutscenes checks the values.
    EXPECT_TRUE(std::isfinite(evaluate(longRun, 20.0f).x));
}

TEST_F(CutsceneTest, LookUpsByTurnAndKindMatchAWalkOverTheEvents) {
    // Mixed kinds, several events on one turn, a turn with no camera key.
    CCutscene c;
    c.AddEvent(Script(2, "a"));
    c.AddEvent(Key(3, ECam::TransitionJump, {3, 0, 0}));
    c.AddEvent(Key(3, ECam::TransitionJump, {4, 0, 0}));
    c.AddEvent(Script(3, "b"));
    c.AddEvent(Script(6, "c"));
    c.AddEvent(Key(8, ECam::TransitionLinear, {8, 0, 0}));
    c.AddEvent(Script(8, "d"));
    for (int32_t kind : {ECam::EventKindAny, ECam::EventKindCamera, ECam::EventKindText}) {
        // The turns cover the stretch before the first event, the turns with events, the gaps at
        // 4, 5 and 7, and the end past turn 8.
        for (int32_t turn = 0; turn <= 10; ++turn) {
            const CCutsceneEvent* walked = nullptr;
            for (const CCutsceneEvent* e = c.FirstEvent(kind); e != nullptr && e->GetTurn() <= turn;
                 e = c.NextEvent(e, kind)) {
                // The slow reference: the last event of the kind whose turn is not later than the
                // one asked for. On shared turns it ends at the event added last.
                walked = e;
            }
            // The expected answer for turn 0 is null whatever the walk found; with the first event
            // on turn 2, the walk finds nothing there either.
            if (turn == 0) walked = nullptr;
            EXPECT_EQ(c.LastEventAtOrBefore(turn, kind), walked) << "kind " << kind << " turn " << turn;
        }
    }
    // Two keys share turn 3, and the one added later, at x = 4, is the answer.
    EXPECT_EQ(c.LastEventAtOrBefore(3, ECam::EventKindCamera)->GetPosition().x, 4.0f);
    EXPECT_EQ(c.LastEventAtOrBefore(7, ECam::EventKindCamera)->GetPosition().x, 4.0f);
    EXPECT_EQ(c.LastEventAtOrBefore(1, ECam::EventKindCamera), nullptr);
    const CCutsceneEvent* second = c.LastEventAtOrBefore(3, ECam::EventKindCamera);
    // Stepping back stays on the same turn and reaches the other key, so neighbours follow the
    // event order and not just the turn.
    EXPECT_EQ(c.PreviousEvent(second, ECam::EventKindCamera)->GetPosition().x, 3.0f);
    EXPECT_EQ(c.NextEvent(second, ECam::EventKindCamera)->GetPosition().x, 8.0f);
    CCutsceneEventCamera foreign;
    // The turn matches events in the cutscene, but this object was not added. Neighbours are asked
    // for by the event itself, so both directions answer null.
    foreign.SetTurn(3);
    EXPECT_EQ(c.NextEvent(&foreign, ECam::EventKindAny), nullptr);
    EXPECT_EQ(c.PreviousEvent(&foreign, ECam::EventKindAny), nullptr);
}

TEST_F(CutsceneTest, LongCutscenesEvaluateAtEveryKey) {
    constexpr int32_t kKeys = 20000;
    auto evaluate = [](const CCutscene& c, float seconds) {
        Vec3 p{7, 7, 7}, l{7, 7, 7};
        // One second per turn, so the seconds passed in below are turn numbers.
        c.EvaluateCamera(p, l, seconds, 1.0f);
        return p;
    };
    CCutscene linear;
    for (int32_t i = 0; i < kKeys; ++i) linear.AddEvent(Key(i, ECam::TransitionLinear, {2.0f * float(i), 0, 0}));
    for (int32_t turn : {1, 777, 12345, kKeys - 1}) {
        // Key i stands at x = 2 * i, and these values are exact in a float, so the comparison
        // needs no tolerance.
        EXPECT_EQ(evaluate(linear, float(turn)).x, 2.0f * float(turn)) << turn;
    }
    // Halfway between the keys at 10000 and 10002.
    EXPECT_NEAR(evaluate(linear, 5000.5f).x, 10001.0f, 1e-2f);

    // A new-fly run longer than a run holds: the curve near the end still
    // reaches the last key instead of stopping at the run's 256th point.
    CCutscene newFly;
    for (int32_t i = 0; i < kKeys; ++i) newFly.AddEvent(Key(i, ECam::TransitionNewFly, {float(i), 0, 0}));
    EXPECT_NEAR(evaluate(newFly, float(kKeys - 1)).x, float(kKeys - 1), 0.05f);
    const float nearEnd = evaluate(newFly, float(kKeys - 100)).x;
    // Turn 19900 has its key at x = 19900. The range from 19700 to 20000 allows for the smoothing
    // of the curve but rules out one that stopped near its start.
    EXPECT_GT(nearEnd, float(kKeys - 300));
    EXPECT_LT(nearEnd, float(kKeys));
    EXPECT_NEAR(evaluate(newFly, 0.0f).x, 0.0f, 1e-3f);

    // Playback over the long cutscene runs each turn once.
    linear.Start();
    // Runs turns 0 to 49, so the last game turn remembered is 49.
    for (int32_t turn = 0; turn < 50; ++turn) linear.Advance(float(turn), turn, 1.0f);
    EXPECT_EQ(linear.GetLastGameTurn(), 49);
}

TEST_F(CutsceneTest, MapFoldersLoadEveryCutsceneFileAndSaveThemBack) {
    // The extension is matched in any letter case, and the name in the map is the file name
    // without it.
    WriteFile("Intro.CS", CutsceneFile(CameraEventXml(30, "Camera Jump") + CameraEventXml(50, "Camera Jump")));
    WriteFile("Outro.cs.bak", "ignored");
    WriteFile(".cs", "ignored");
    WriteFile("Siege.cs", CutsceneFile(""));
    // A folder whose name ends in ".cs" must be skipped. With the backup file and the file without
    // a name also ignored, two cutscenes remain.
    fs::create_directories(m_Folder + "/Folder.cs");
    Cutscenes().LoadCutscenes(Folder());
    ASSERT_EQ(Cutscenes().GetCutscenes().size(), 2u);
    ECam::CCutscene* intro = Cutscenes().FindCutscene("intro");
    ASSERT_NE(intro, nullptr);
    // The map is ordered byte by byte, so "Intro" comes before "Siege".
    EXPECT_EQ(Cutscenes().GetCutscenes().begin()->first, "Intro");
    EXPECT_EQ(intro->GetEvent(0)->GetTurn(), 0);  // the first camera key starts the cutscene
    EXPECT_EQ(intro->GetEvent(1)->GetTurn(), 50);

    // Creating ignores letter case and finds the name taken, while deleting wants the exact name,
    // so the next call removes nothing.
    EXPECT_FALSE(Cutscenes().CreateCutscene("SIEGE"));
    Cutscenes().DeleteCutscene("SIEGE");
    EXPECT_EQ(Cutscenes().GetCutscenes().size(), 2u);
    Cutscenes().DeleteCutscene("Siege");
    EXPECT_EQ(Cutscenes().GetCutscenes().size(), 1u);

    // The auto-record cutscene is saved as "...cs.cs" and read back under
    // its own name.
    Cutscenes().ActivateAutoRecord();
    ASSERT_TRUE(Cutscenes().SaveCutscenes(Folder()));
    EXPECT_TRUE(fs::exists(m_Folder + "/AutoSaveCutsceneName.cs.cs"));
    // Intro goes back into its own file, not into a second one beside it.
    int intros = 0;
    for (const auto& entry : fs::directory_iterator(m_Folder)) {
        std::string name = entry.path().filename().string();
        // The cast to unsigned char is needed because std::tower is not defined for negative
        // values other than EOF.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        intros += name == "intro.cs" ? 1 : 0;
    }
    // The file was read as "Intro.CS". On a file system that tells letter case apart, saving to
    // "Intro.cs" would leave two files, and the next load would meet both.
    EXPECT_EQ(intros, 1);
    Cutscenes().LoadCutscenes(Folder());
    // Loading strips one ".cs" from "AutoSaveCutsceneName.cs.cs", which gives back the name with
    // its own ".cs".
    EXPECT_NE(Cutscenes().GetCutscenes().count("AutoSaveCutsceneName.cs"), 0u);
    EXPECT_EQ(Cutscenes().FindCutscene("Intro")->GetEventCount(), 2u);

    // A name that could not be a file of the folder is refused.
    for (const char* name : {"..\\escape", "../escape", "a..b", "c:escape", "", ".", "tab\tname", "con", "Nul.txt",
                             "COM1", "lpt9 "}) {
        // The names cover path separators, "..", a drive colon, the empty name, a lone dot, a
        // control character, and Windows device names in any letter case, with an extension or a
        // trailing space.
        EXPECT_FALSE(Cutscenes().CreateCutscene(name)) << name;
    }
    // Only COM1 to COM9 style names are device names, so a longer number is an ordinary name.
    EXPECT_TRUE(Cutscenes().CreateCutscene("COM10"));
    EXPECT_TRUE(Cutscenes().SaveCutscenes(Folder()));
    // This is where "../escape" would have ended up, one level above the cutscene folder.
    EXPECT_FALSE(fs::exists(m_Root + "/escape.cs"));

    // A malformed file throws out of the load.
    WriteFile("Broken.cs", "<root><EventCollection><Event classname=\"Tw::CEvent\"/>");
    // The root and collection elements are not closed, and the exception has to reach the caller
    // of LoadCutscenes.
    EXPECT_THROW(Cutscenes().LoadCutscenes(Folder()), Tw::CException);
}

TEST_F(CutsceneTest, AutoRecordTakesOneKeyPerTurnFromTheRenderCamera) {
    Cutscenes().ActivateAutoRecord();
    ECam::CCutscene* record = Cutscenes().FindCutscene(ECam::kAutoRecordName);
    ASSERT_NE(record, nullptr);
    Kit::Matrix* frame = m_Frame->GetMatrix();
    // The position has three different values and the direction is a unit vector along y, so a
    // mixed-up axis would show in the checks below.
    frame->pos = {100, 200, 300};
    frame->at = {0, 1, 0};
    Cutscenes().Update(0.0f, 0, 0.1f);  // turn 0 is the last recorded one at first
    EXPECT_EQ(record->GetEventCount(), 0u);
    Cutscenes().Update(0.1f, 1, 0.1f);
    // A second frame within turn 1 must not add another key.
    Cutscenes().Update(0.15f, 1, 0.1f);
    ASSERT_EQ(record->GetEventCount(), 1u);
    auto* key = dynamic_cast<CCutsceneEventCamera*>(record->GetEvent(0));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetTurn(), 1);
    EXPECT_EQ(key->Transition, ECam::TransitionLinear);
    EXPECT_EQ(key->GetPosition().y, 200.0f);
    // The look-at lies 100 units from the position along the camera's direction: y is 200 + 1 *
    // 100.
    EXPECT_EQ(key->GetLookAt().y, 300.0f);

    // Nothing is recorded while a cutscene plays.
    ASSERT_TRUE(Cutscenes().CreateCutscene("Short"));
    Cutscenes().FindCutscene("Short")->AddEvent(Script(5, ""));
    Cutscenes().StartCutscene("Short");
    // Turn 2 has no key yet and would be recorded if the queue were empty.
    Cutscenes().Update(0.2f, 2, 0.1f);
    EXPECT_EQ(record->GetEventCount(), 1u);

    ASSERT_TRUE(Cutscenes().SaveAutoRecord(Folder()));
    Cutscenes().Clear();
    // A cutscene of the auto-record's name in other letters takes the keys.
    ASSERT_TRUE(Cutscenes().CreateCutscene("AUTOSAVECUTSCENENAME.CS"));
    // Finds the cutscene in its other spelling and records into it, so no second one is made
    // beside it.
    Cutscenes().ActivateAutoRecord();
    Cutscenes().Update(0.3f, 3, 0.1f);
    EXPECT_EQ(Cutscenes().FindCutscene("AUTOSAVECUTSCENENAME.CS")->GetEventCount(), 1u);
    Cutscenes().Clear();
    // After Clear there is no auto-record to write, and the call reports that with false.
    EXPECT_FALSE(Cutscenes().SaveAutoRecord(Folder()));
    // Reads back the file that SaveAutoRecord wrote above; Clear empties the manager but leaves
    // the folder's files in place.
    ASSERT_TRUE(Cutscenes().LoadAndPlayAutoRecord(Folder(), true));
    // The second call is refused with the record already loaded and queued, and the checks below
    // see what the first call set up.
    EXPECT_FALSE(Cutscenes().LoadAndPlayAutoRecord(Folder(), true));
    EXPECT_TRUE(Cutscenes().GetExitAfterPlaying());
    EXPECT_EQ(Cutscenes().GetQueue().front(), ECam::kAutoRecordName);
}

}  // namespace

TEST_F(CutsceneTest, DeletedAndRenamedCutscenesStayGoneAfterSaveAndLoad) {
    WriteFile("Intro.cs", CutsceneFile(CameraEventXml(0, "Camera Jump") + CameraEventXml(50, "Camera Jump")));
    WriteFile("Siege.cs", CutsceneFile(""));
    WriteFile("Outro.cs", CutsceneFile(""));
    Cutscenes().LoadCutscenes(Folder());
    ECam::CCutscene* intro = Cutscenes().FindCutscene("Intro");
    ASSERT_NE(intro, nullptr);

    // The renamed cutscene keeps its own events (moved, not copied).
    EXPECT_FALSE(Cutscenes().RenameCutscene("Intro", "OUTRO"));  // taken in other letters
    EXPECT_FALSE(Cutscenes().RenameCutscene("Intro", "../Intro"));
    EXPECT_FALSE(Cutscenes().RenameCutscene("Missing", "Other"));
    ASSERT_TRUE(Cutscenes().RenameCutscene("Intro", "Opening"));
    // The same object under the new name, so a pointer held by the caller stays valid across a
    // rename.
    EXPECT_EQ(Cutscenes().FindCutscene("Opening"), intro);
    EXPECT_EQ(Cutscenes().FindCutscene("Intro"), nullptr);
    EXPECT_EQ(intro->GetEventCount(), 2u);
    // Leaves the file in place for now; the save below removes it together with the file of the
    // old name "Intro".
    Cutscenes().DeleteCutscene("Siege");

    ASSERT_TRUE(Cutscenes().SaveCutscenes(Folder()));
    EXPECT_FALSE(fs::exists(m_Folder + "/Intro.cs"));
    EXPECT_FALSE(fs::exists(m_Folder + "/Siege.cs"));
    Cutscenes().LoadCutscenes(Folder());
    std::vector<std::string> names;
    for (const auto& [name, cutscene] : Cutscenes().GetCutscenes()) names.emplace_back(name.c_str());
    // In the map's byte order, "Opening" comes before "Outro".
    EXPECT_EQ(names, (std::vector<std::string>{"Opening", "Outro"}));
    EXPECT_EQ(Cutscenes().FindCutscene("Opening")->GetEventCount(), 2u);

    // Renaming back and forth before a save keeps the file of the name now used.
    ASSERT_TRUE(Cutscenes().RenameCutscene("Opening", "Intro"));
    // Both names have now been renamed away from once, but "Opening" is in use again. The save
    // must therefore keep Opening.cs and leave no Intro.cs behind.
    ASSERT_TRUE(Cutscenes().RenameCutscene("Intro", "Opening"));
    ASSERT_TRUE(Cutscenes().SaveCutscenes(Folder()));
    EXPECT_TRUE(fs::exists(m_Folder + "/Opening.cs"));
    EXPECT_FALSE(fs::exists(m_Folder + "/Intro.cs"));
}
