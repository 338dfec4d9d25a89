// The quest records and the quest list: their stored form in both
// directions, the first-wins rule for repeated names, byte order of names,
// defaults of missing values and bad documents.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Quests/QuestLoader.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using Tw::Testing::MessageOf;
using Tw::Testing::StreamText;
using Tw::Testing::StreamWith;

// Wraps the given "Quest" elements in the surrounding document, so a case spells out only the part
// it is about.
std::string QuestsXml(const std::string& questList) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n<QuestList>" + questList +
           "</QuestList>\r\n</root>\r\n";
}

// Most values differ from the class defaults (receiver 2 instead of 1, time 300 instead of 0), so
// a field lost in storage shows up as a mismatch. StartMessage and FailureMessage stay empty to
// cover empty texts.
EGL::CQuest MakeQuest(int32_t giver, const char* description) {
    EGL::CQuest quest;
    quest.QuestGiver = giver;
    quest.QuestReceiver = 2;
    quest.QuestHidden = true;
    quest.QuestTime = 300;
    quest.Description = description;
    quest.SuccessMessage = "Done";
    EGL::CQuestBehavior first("Goal_DestroyEntity");
    // The empty second parameter checks that positions survive; dropping it would move "3" from
    // index 2 to index 1.
    first.Parameters = {"Z_Tower", "", "3", "b"};
    EGL::CQuestBehavior second("Reward_Gold");
    second.Parameters = {"500"};
    // Has no parameters, which covers an empty "Parameters" collection.
    EGL::CQuestBehavior third("Trigger_Always");
    quest.Behaviors = {first, second, third};
    return quest;
}

// Compares field by field, since CQuest defines no equality; a new stored field needs a line here
// to be covered by the round trip.
void ExpectEqualQuests(const EGL::CQuest& a, const EGL::CQuest& b) {
    EXPECT_EQ(a.QuestHidden, b.QuestHidden);
    EXPECT_EQ(a.QuestGiver, b.QuestGiver);
    EXPECT_EQ(a.QuestReceiver, b.QuestReceiver);
    EXPECT_EQ(a.QuestTime, b.QuestTime);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.StartMessage, b.StartMessage);
    EXPECT_EQ(a.FailureMessage, b.FailureMessage);
    EXPECT_EQ(a.SuccessMessage, b.SuccessMessage);
    // Stops this helper on different sizes, because the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(a.Behaviors.size(), b.Behaviors.size());
    for (size_t i = 0; i < a.Behaviors.size(); ++i) {
        EXPECT_EQ(a.Behaviors[i].BehaviorName, b.Behaviors[i].BehaviorName) << i;
        EXPECT_EQ(a.Behaviors[i].Parameters, b.Behaviors[i].Parameters) << i;
    }
}

TEST(QuestLoader, WrittenAndReadBackInEveryFormKeepingTheOrderOfBehaviorsAndParameters) {
    EGL::CQuestLoader loader;
    // Inserted against name order, so the order found in the file can only come from the map.
    loader.InsertQuest("Quest2", MakeQuest(3, "second"));
    loader.InsertQuest("Quest10", MakeQuest(4, "tenth"));

    // The map file.
    Tw::CMemoryStream xml;
    loader.Save(xml);
    const std::string text = StreamText(xml);
    EXPECT_NE(text.find("<QuestName>Quest10</QuestName>"), std::string::npos) << text;
    // The names first differ at their sixth character, where '1' sorts before '2'.
    EXPECT_LT(text.find("Quest10"), text.find("Quest2")) << "written in byte order of the names";
    EXPECT_LT(text.find("Z_Tower"), text.find("Reward_Gold"));
    // Writing and reading share one stream, so it goes back to the start in between.
    xml.SetPosition(0);
    EGL::CQuestLoader fromXml;
    fromXml.Load(xml);

    // The binary forms.
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeLeanBinary}) {
        Tw::CMemoryStream binary;
        {
            // Save writes XML only, so the binary forms repeat its steps with their own writer.
            // The inner scope destroys that writer before the stream is read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &binary, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            loader.Serialize(writer.get(), 1);
            writer->EndOfBlock();
            writer->Finish();
        }
        binary.SetPosition(0);
        EGL::CQuestLoader fromBinary;
        // No mode is passed: the same Load has to recognize each form from the data.
        fromBinary.Load(binary);
        // Guards the dereferenced FindQuest results below, which would be null for a lost quest.
        ASSERT_EQ(fromBinary.GetQuests().size(), 2u) << mode;
        ExpectEqualQuests(*fromBinary.FindQuest("Quest10"), *loader.FindQuest("Quest10"));
    }

    ASSERT_EQ(fromXml.GetQuests().size(), 2u);
    ExpectEqualQuests(*fromXml.FindQuest("Quest2"), *loader.FindQuest("Quest2"));
    ExpectEqualQuests(*fromXml.FindQuest("Quest10"), *loader.FindQuest("Quest10"));
    EXPECT_EQ(fromXml.GetQuests().begin()->first, Tw::CStr("Quest10"));
}

TEST(QuestLoader, RepeatedNamesKeepTheFirstAndMissingValuesTheirDefaults) {
    // The second "Q" has time 6 and also a giver, which the first leaves out. This tells
    // first-wins apart from both last-wins and merging: a merged quest would have time 5 but giver
    // 4.
    const std::string xml = QuestsXml(
        "<Quest><QuestName>Q</QuestName><QuestParameter><QuestTime>5</QuestTime>"
        "<BehaviorCollection/></QuestParameter></Quest>"
        "<Quest><QuestName>Q</QuestName><QuestParameter><QuestTime>6</QuestTime><QuestGiver>4</QuestGiver>"
        "<BehaviorCollection/></QuestParameter></Quest>");
    EGL::CQuestLoader loader;
    loader.Load(*StreamWith(xml));
    ASSERT_EQ(loader.GetQuests().size(), 1u);
    const EGL::CQuest* quest = loader.FindQuest("Q");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->QuestTime, 5);
    EXPECT_EQ(quest->QuestGiver, 1);
    EXPECT_EQ(quest->QuestReceiver, 1);
    EXPECT_FALSE(quest->QuestHidden);

    // Inserting keeps what is there.
    EXPECT_FALSE(loader.InsertQuest("Q", MakeQuest(7, "other")));
    EXPECT_EQ(loader.FindQuest("Q")->QuestTime, 5);
    // Names are case-sensitive.
    EXPECT_EQ(loader.FindQuest("q"), nullptr);
}

TEST(QuestLoader, BadDocumentsAreRefusedAndTheLoaderKeepsItsQuests) {
    // The cases fail at different depths, from the document itself down to one number: 99999999999
    // does not fit an int32_t, whose maximum is 2147483647. The binary case gives its length, 4 +
    // 4 + 4 = 12 bytes, because a string built from the bare literal would end at its first zero
    // byte.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a document", "garbage"},
        {"no root", "<?xml version=\"1.0\"?>\r\n<other/>"},
        {"no quest list", "<?xml version=\"1.0\"?>\r\n<root/>"},
        {"quest without parameters", QuestsXml("<Quest><QuestName>A</QuestName></Quest>")},
        {"behavior collection missing", QuestsXml("<Quest><QuestName>A</QuestName><QuestParameter/></Quest>")},
        {"number out of range", QuestsXml("<Quest><QuestName>A</QuestName><QuestParameter><QuestTime>"
                                          "99999999999</QuestTime><BehaviorCollection/></QuestParameter></Quest>")},
        {"binary cut short", std::string("bin1\0\0\0\0Bloc", 12)},
    };
    for (const auto& c : cases) {
        // A new loader for each case, so one case cannot influence the next.
        EGL::CQuestLoader loader;
        loader.InsertQuest("Kept", MakeQuest(2, "kept"));
        const std::string message = MessageOf([&] { loader.Load(*StreamWith(c.bytes)); });
        // MessageOf answers this marker when nothing was thrown; the wording of the errors is left
        // open.
        EXPECT_NE(message, "<no exception>") << c.name;
        // Several cases fail only after reading of the list has begun, so this holds only because
        // Load fills a temporary loader.
        ASSERT_EQ(loader.GetQuests().size(), 1u) << c.name;
        EXPECT_NE(loader.FindQuest("Kept"), nullptr) << c.name;
    }
}

}  // namespace
