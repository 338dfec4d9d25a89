// Saving and loading a state's triggers: the stored form's names, what a
// load restores (switches, numbers, event lists), and saved parts that are
// damaged or made up.

#include <functional>
#include <string>
#include <vector>

#include "Script/Triggers/tests/TriggerTestSupport.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

using EScrTest::CTriggerTest;
using TriggerPersistence = CTriggerTest;

// Requests triggers from Lua, writes the global state's trigger system to bytes and reads them
// back, then judges the result by posting events and looking at Lua values. Four of the five tests
// start from this script: trigger 1 is on for event 30, trigger 2 is off for the same event, and
// trigger 3 asks with event 0 and is given an event type of its own. Each action appends its
// letter to log, so log shows which triggers ran and in what order. Cond accepts only 2.5 and
// 'text', so an A in log also proves that the condition's parameters arrived intact.
constexpr const char* kTriggerScript =
    "log = '' "
    "function Cond(n, s) return n == 2.5 and s == 'text' end "
    "function Act(tag) log = log .. tag end "
    "on = Trigger.RequestTrigger(30, 'Cond', 'Act', 1, {2.5, 'text', {}}, {'A'}) "
    "off = Trigger.RequestTrigger(30, nil, 'Act', 0, nil, {'B'}) "
    "fresh, freshType = Trigger.RequestTrigger(0, nil, 'Act', 1, nil, {'C'})";

// A null node or an absent child gives "<missing>", so a lookup inside another lookup ends as a
// readable mismatch and not as a null access. The text is copied by its stored length.
std::string ChildText(const Tw::SXmlNode* node, const char* name) {
    const Tw::SXmlNode* child = node != nullptr ? node->FindChild(name) : nullptr;
    return child != nullptr && child->text != nullptr ? std::string(child->text, child->textLength) : "<missing>";
}

TEST_F(TriggerPersistence, TheStoredFormNamesEveryPart) {
    MakeSystem();
    Run(kTriggerScript);
    // Turned off before the save so that the stored flag has to be "true", which a system left
    // running would not show.
    Run("Trigger.DisableTriggerSystem(1)");
    const std::string xml = Save(GlobalTriggers(), Tw::SerializationModeXml);
    Tw::CXmlDocument document;
    document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "triggers.xml");
    const Tw::SXmlNode* part = document.GetRoot()->FindChild("ScriptTriggerSystem");
    ASSERT_NE(part, nullptr) << xml;
    EXPECT_EQ(ChildText(part, "TriggerSystemDisabled"), "true");
    // The stored number is the next one to give out: the script used 1 to 3, so 4 is expected.
    EXPECT_EQ(ChildText(part->FindChild("UniqueTriggerID"), "UniqueID"), "4");
    const Tw::SXmlNode* map = part->FindChild("ScriptTriggerMap");
    ASSERT_NE(map, nullptr);
    std::vector<const Tw::SXmlNode*> entries;
    for (const Tw::SXmlNode* entry = map->firstChild; entry != nullptr; entry = entry->nextSibling) {
        entries.push_back(entry);
    }
    // Checked before the entries are indexed below; the entries are expected in the order of their
    // numbers.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0]->name, "MapEntry");
    EXPECT_EQ(ChildText(entries[0]->FindChild("ID"), "UniqueID"), "1");
    EXPECT_EQ(ChildText(entries[2]->FindChild("ID"), "UniqueID"), "3");
    const Tw::SXmlNode* data = entries[0]->FindChild("Data");
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data->FindAttribute("classname"), "EScr::CScriptTrigger");
    EXPECT_EQ(ChildText(data->FindChild("ConditionFunc"), "FuncName"), "Cond");
    EXPECT_EQ(ChildText(data->FindChild("ActionFunc"), "FuncName"), "Act");
    EXPECT_EQ(ChildText(data, "EventType"), "30");
    EXPECT_EQ(ChildText(data, "Switch"), "true");
    EXPECT_EQ(ChildText(data, "MarkedForDeletion"), "false");
    const Tw::SXmlNode* parameters = data->FindChild("ConditionParameters");
    ASSERT_NE(parameters, nullptr);
    const Tw::SXmlNode* first = parameters->FindChild("ConditionParameter");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ChildText(first, "Value"), "2.5");
    EXPECT_EQ(ChildText(first, "Type"), "1");
    const Tw::SXmlNode* second = first->nextSibling;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ChildText(second, "String"), "text");
    EXPECT_EQ(ChildText(second, "Type"), "2");
    // The third condition parameter was a table. It still takes up an entry, with type 0, where
    // the number has type 1 and the string type 2.
    ASSERT_NE(second->nextSibling, nullptr);
    EXPECT_EQ(ChildText(second->nextSibling, "Type"), "0");
    EXPECT_NE(data->FindChild("ActionParameters")->FindChild("ActionParameter"), nullptr);
    EXPECT_EQ(ChildText(entries[1]->FindChild("Data"), "Switch"), "false");
}

// Saved from one pair of states and loaded into another, in each form: the
// triggers come back with their switches, their event lists are built
// again, and new requests go on from the saved next number.
TEST_F(TriggerPersistence, ALoadRestoresSwitchesNumbersAndLists) {
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary, Tw::SerializationModeLeanBinary}) {
        SCOPED_TRACE(mode);
        MakeSystem();
        Run(kTriggerScript);
        const std::string saved = Save(GlobalTriggers(), mode);
        // The trigger system goes before the state it works on is closed. The new global state has
        // none of the old globals, so whatever triggers appear after the load come from the saved
        // bytes.
        m_System->Release();
        EScr::CloseLuaState(m_Global);
        m_Global = EScr::CreateLuaState(nullptr, 0);
        MakeSystem();
        // The stored form holds the functions by name only, so the new state must define Cond and
        // Act itself before the events are posted.
        Run("log = '' function Cond(n, s) return n == 2.5 and s == 'text' end function Act(tag) log = log .. tag end");
        Load(GlobalTriggers(), saved);
        EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 3u);
        // Event 30 runs trigger 1 alone, as 2 is still off, and 0x60001 is the type trigger 3 was
        // given, so log becomes "AC". Once trigger 2 is enabled, the next event 30 adds "AB".
        Post(30);
        Post(0x60001);
        EXPECT_EQ(Value("log"), "AC");
        EXPECT_EQ(Value("Trigger.IsTriggerEnabled(2)"), "0");
        Run("Trigger.EnableTrigger(2)");
        Post(30);
        EXPECT_EQ(Value("log"), "ACAB");
        // Asking with event 0 again shows that both counters continue: the number after 3 is 4,
        // and the event type after 0x60001 is 0x60002.
        Run("id, t = Trigger.RequestTrigger(0, nil, 'Act', 0)");
        EXPECT_EQ(Value("id"), "4");
        EXPECT_EQ(Value("t"), std::to_string(0x60002));
        EXPECT_EQ(GlobalTriggers().FindTrigger(1)->GetActionFunc().GetLuaState(), m_Global);
        // Leaves a fresh global state for the next mode, or for TearDown after the last one.
        m_System->Release();
        EScr::CloseLuaState(m_Global);
        m_Global = EScr::CreateLuaState(nullptr, 0);
    }
}

// Triggers saved while marked for deletion: one that is off goes at the
// load, one that is on goes at its next event without running.
TEST_F(TriggerPersistence, MarkedTriggersDoNotOutliveTheLoad) {
    MakeSystem();
    Run("function Act() acted = true end "
        "a = Trigger.RequestTrigger(31, nil, 'Act', 1) b = Trigger.RequestTrigger(32, nil, 'Act', 1)");
    // The two triggers now differ in their switch, which decides when a marked one disappears.
    Run("Trigger.DisableTrigger(b)");
    // Marked by hand (an unrequest would free the one that is off at once).
    GlobalTriggers().FindTrigger(2)->MarkForDeletion();
    GlobalTriggers().FindTrigger(1)->MarkForDeletion();
    const std::string saved = Save(GlobalTriggers(), Tw::SerializationModeXml);
    // Loads into the same system that was saved. Trigger 2 must be gone straight away, while
    // trigger 1 stays until event 31 removes it.
    Load(GlobalTriggers(), saved);
    EXPECT_EQ(GlobalTriggers().FindTrigger(2), nullptr);
    ASSERT_NE(GlobalTriggers().FindTrigger(1), nullptr);
    Post(31);
    // Act is the only place that sets acted, so nil means the action was not called.
    EXPECT_EQ(Value("acted"), "nil");
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 0u);
}

// Damaged or made-up parts are refused with an error, and the triggers in
// place stay as they were.
TEST_F(TriggerPersistence, BadPartsAreRefusedAndChangeNothing) {
    MakeSystem();
    Run(kTriggerScript);
    const std::string good = Save(GlobalTriggers(), Tw::SerializationModeXml);
    // Changes the first match only, leaving the rest of the save as it was. The check on the
    // position makes a case fail if the stored spelling has changed, since it would otherwise test
    // an undamaged save.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The closing tag is left out on purpose: this text replaces the first opening tag, so the 300
    // entries go in front of the existing ones and share their closing tag.
    std::string manyParameters = "<ActionParameters>";
    for (int i = 0; i < 300; ++i) manyParameters += "<ActionParameter><Value>1</Value><String></String><Type>1</Type></ActionParameter>";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"another class", replaced("classname=\"EScr::CScriptTrigger\"", "classname=\"EScr::CLuaStateSpecificTriggerSystem\"")},
        {"an unknown class", replaced("classname=\"EScr::CScriptTrigger\"", "classname=\"NoSuchClass\"")},
        {"number 0", replaced("<UniqueID>1</UniqueID>", "<UniqueID>0</UniqueID>")},
        {"a number twice", replaced("<UniqueID>2</UniqueID>", "<UniqueID>1</UniqueID>")},
        {"too many parameters", replaced("<ActionParameters>", manyParameters)},
        {"a missing member", replaced("<EventType>30</EventType>", "")},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    // Moves the live triggers away from the save, so that a load which took effect would show:
    // there are now 4 triggers and the next number is 5, against 3 and 4 in the save, and trigger
    // 2 is on.
    Run("Trigger.EnableTrigger(off) extra = Trigger.RequestTrigger(33, nil, 'Act', 1, nil, {'X'})");
    // The cases share one system without a reset, so a change left behind by one would also show
    // in those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_NE(Tw::Testing::MessageOf([&] { Load(GlobalTriggers(), c.second); }), "<no exception>");
        EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 4u);
        EXPECT_EQ(GlobalTriggers().GetNextUniqueID(), 5u);
        EXPECT_EQ(GlobalTriggers().GetEventList(30).size(), 2u);
    }
    // Counts alone would not show that the triggers still work, so the one made after the save has
    // to run.
    Run("log = ''");
    Post(33);
    EXPECT_EQ(Value("log"), "X");
}

// A trigger that makes its own state's triggers load while it runs is
// refused: nothing that runs can be destroyed under it.
EScr::CLuaStateSpecificTriggerSystem* g_LoadTarget = nullptr;
// The script function is a plain function without captures, so the test hands it the target and
// the bytes through these globals. They point at objects the test owns and are cleared at its end.
std::string* g_LoadBytes = nullptr;
std::string g_LoadMessage;

// The exception is turned into text here, so it does not pass through the running Lua call, and
// the script carries on after the refusal.
int LoadTriggersFromScript(lua_State*) {
    g_LoadMessage = Tw::Testing::MessageOf([] { CTriggerTest::Load(*g_LoadTarget, *g_LoadBytes); });
    return 0;
}

// Event 34 starts Loader, which calls the load from inside its own action. The L in log shows that
// Loader ran on to its end, and the count of 4 is the script's three triggers plus Loader, where
// the save holds only three.
TEST_F(TriggerPersistence, ALoadWhileATriggerRunsIsRefused) {
    MakeSystem();
    Run(kTriggerScript);
    std::string saved = Save(GlobalTriggers(), Tw::SerializationModeXml);
    g_LoadTarget = &GlobalTriggers();
    g_LoadBytes = &saved;
    m_Global->RegisterFunction("Test", "Load", LoadTriggersFromScript, nullptr);
    Run("function Loader() Test.Load() log = log .. 'L' end Trigger.RequestTrigger(34, nil, 'Loader', 1)");
    Post(34);
    EXPECT_EQ(g_LoadMessage, "Script triggers cannot be loaded while one of them runs");
    EXPECT_EQ(Value("log"), "L");
    EXPECT_EQ(GlobalTriggers().GetTriggerCount(), 4u);
    g_LoadTarget = nullptr;
    g_LoadBytes = nullptr;
}

}  // namespace
