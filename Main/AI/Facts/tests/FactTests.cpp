// The fact protocol (lazy values, age checks, setters), the definition
// table and the collection's stored form.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AI/Facts/Fact.h"
#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EAI::CFactDecisionFactor;
using EAI::CFactSimpleNumericFloat;
using EAI::CFactSimpleNumericInt;
using EAI::FS::CFact;
using EAI::FS::CFactCollection;
using EAI::FS::MakeFactCode;

constexpr int32_t kNever = EAI::FS::kFactNeverExpires;

// A number fact that has been read once and holds a value.
std::unique_ptr<CFactSimpleNumericInt> IntHolding(int32_t value) {
    auto fact = std::make_unique<CFactSimpleNumericInt>();
    fact->SetValue(value);
    fact->CheckAge(0);
    // This read also leaves the fact valid, so a later setter stays unseen until the next
    // CheckAge.
    EXPECT_EQ(fact->GetValue(), value);
    return fact;
}

// Each case applies its setters, reads, runs an age check and reads again. Setters only queue a
// change; the age check lets the next read evaluate it.
TEST(FactProtocol, SettersReachReadersOnlyAfterTheNextAgeCheck) {
    struct SCase {
        const char* Name;
        int32_t Start;
        std::function<void(CFactSimpleNumericInt&)> Change;
        int32_t BeforeCheck;
        int32_t AfterCheck;
    };
    const SCase cases[] = {
        {"SetValue(5) on 3", 3, [](CFactSimpleNumericInt& f) { f.SetValue(5); }, 3, 5},
        {"AddValue(7) twice on a new fact", 0, [](CFactSimpleNumericInt& f) { f.AddValue(7), f.AddValue(7); }, 0, 14},
        {"two SetValue calls: the second counts", 3, [](CFactSimpleNumericInt& f) { f.SetValue(9), f.SetValue(4); }, 3,
         4},
        {"SetValue on a fact never read: the first read computes it, once", 0,
         [](CFactSimpleNumericInt& f) { f.SetValue(5); }, 5, 5},
        {"AddValue after SetValue adds to the new value", 3, [](CFactSimpleNumericInt& f) { f.SetValue(5), f.AddValue(2); },
         3, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A Start of 0 stands for a brand-new fact that has not been evaluated yet.
        auto fact = c.Start != 0 ? IntHolding(c.Start) : std::make_unique<CFactSimpleNumericInt>();
        // Reading first makes the fact valid, which is what hides the change afterwards. The case
        // that expects 5 before the check differs from its Start of 0, so it skips this read and
        // its first read comes after the setter.
        if (c.BeforeCheck == c.Start) fact->GetValue();
        c.Change(*fact);
        EXPECT_EQ(fact->GetValue(), c.BeforeCheck);
        // The second read shows that reading alone neither applies a waiting change nor applies
        // one twice.
        EXPECT_EQ(fact->GetValue(), c.BeforeCheck);
        fact->CheckAge(1);
        EXPECT_EQ(fact->GetValue(), c.AfterCheck);
        // The update is applied once: further checks without a setter keep it.
        fact->CheckAge(2);
        fact->CheckAge(3);
        EXPECT_EQ(fact->GetValue(), c.AfterCheck);
    }
}

TEST(FactProtocol, FloatFactsFollowTheSameProtocol) {
    CFactSimpleNumericFloat fear;
    // This read evaluates the new fact to 0 and makes it valid; without it the next read would
    // already give 1.2.
    EXPECT_EQ(fear.GetValue(), 0.0f);
    fear.SetValue(1.2f);
    EXPECT_EQ(fear.GetValue(), 0.0f);
    fear.CheckAge(5);
    EXPECT_FLOAT_EQ(fear.GetValue(), 1.2f);
    // The turn of evaluation does not come from the argument of CheckAge: 5 was passed, yet 0 is
    // recorded.
    EXPECT_EQ(fear.LastEvalTurn, 0) << "no logic: turn 0";
}

TEST(FactProtocol, ADecisionFactorForcedToAValueIgnoresSetValueUntilForcedAgain) {
    CFactDecisionFactor factor;
    factor.SetValue(6);
    factor.CheckAge(1);
    EXPECT_EQ(factor.GetValue(), 6);
    factor.ForceValue(4);
    // The force comes first and still wins over a SetValue made before the age check.
    factor.SetValue(8);
    factor.CheckAge(2);
    EXPECT_EQ(factor.GetValue(), 4);
    // Tried again after the forced value has been evaluated, to show that the lock lasts beyond
    // the pending change.
    factor.SetValue(8);
    factor.CheckAge(3);
    EXPECT_EQ(factor.GetValue(), 4) << "locked";
    // Forcing 0 does two things: 0 becomes the value at the next evaluation, and later SetValue
    // calls count again.
    factor.ForceValue(0);
    factor.CheckAge(4);
    EXPECT_EQ(factor.GetValue(), 0);
    factor.SetValue(8);
    factor.CheckAge(5);
    EXPECT_EQ(factor.GetValue(), 8) << "forcing 0 unlocks";
}

TEST(FactProtocol, AgeExpiresAValueAndAResourceFactIsNeverValid) {
    CFactSimpleNumericInt number;
    number.MaxValueAge = 12;
    // Evaluates at turn 0, as there is no logic to give a turn, so the turns passed to CheckAge
    // below equal the value's age.
    number.EnsureValid();
    EXPECT_TRUE(number.IsValid());
    // The limit is exclusive: at age 11 the value still holds, and at age 12, equal to
    // MaxValueAge, it has expired.
    number.CheckAge(11);
    EXPECT_TRUE(number.IsValid());
    number.CheckAge(12);
    EXPECT_FALSE(number.IsValid());

    EAI::CFactResource wood;
    EXPECT_EQ(wood.MaxValueAge, 1);
    EXPECT_EQ(wood.GetValue(), 0) << "no logic, no storehouse";
    // Checked straight after a read, when an ordinary fact would be valid.
    EXPECT_FALSE(wood.IsValid()) << "volatile: every read evaluates again";
    EXPECT_NE(wood.FactFlags & CFact::FlagVolatile, 0u);
}

// --- the definition table ---------------------------------------------------------------------

struct SExpectedDefinition {
    const char* Code;
    // AddDefinedFacts makes the facts of one group at a time, so this decides which call creates
    // the fact.
    uint32_t Group;
    // Compared with GetClassIdentifier of the fact made, so a row pointing at another class fails
    // even if its code is right.
    uint32_t ClassID;
    bool Script;
    // In turns, or kNever for a value that age does not expire.
    int32_t MaxValueAge;
};

// The fact codes in table order.
const SExpectedDefinition kExpected[] = {
    {"AIPL", 1, 0x5A202C85, false, kNever}, {"RSWD", 1, 0x4E025605, false, 1}, {"RSST", 1, 0x4E025605, false, 1},
    {"RSIR", 1, 0x4E025605, false, 1},      {"RSGR", 1, 0x4E025605, false, 1}, {"RSMI", 1, 0x4E025605, false, 1},
    {"RSRF", 1, 0x4E025605, false, 1},      {"RSCA", 1, 0x4E025605, false, 1}, {"RSHB", 1, 0x4E025605, false, 1},
    {"RSHC", 1, 0x4E025605, false, 1},      {"RSWL", 1, 0x4E025605, false, 1}, {"RSGD", 1, 0x4E025605, false, 1},
    {"GOSW", 2, 0x8F6A79E5, false, 1},      {"GOBW", 2, 0x8F6A79E5, false, 1}, {"GOSP", 2, 0x8F6A79E5, false, 1},
    {"GOST", 2, 0x8F6A79E5, false, 1},      {"GOIR", 2, 0x8F6A79E5, false, 1}, {"BHTA", 2, 0x9F97DD85, false, 24},
    {"BPMX", 1, 0xD1378135, true, kNever},  {"BARB", 1, 0xD1378135, true, kNever},
    {"FTIA", 2, 0x6DD3F905, true, kNever},  {"FEAR", 2, 0x6DD3F905, true, kNever},
    {"FMDB", 2, 0xD1378135, true, kNever},  {"FMDS", 2, 0xD1378135, true, kNever},
    {"FMSM", 2, 0xD1378135, true, kNever},  {"FMBM", 2, 0xD1378135, true, kNever},
    {"FMCA", 2, 0xD1378135, true, kNever},  {"FMRA", 2, 0xD1378135, true, kNever},
    {"FMST", 2, 0xD1378135, true, kNever},  {"FMBA", 2, 0xD1378135, true, kNever},
    {"FMTR", 2, 0xD1378135, true, kNever},  {"FMAC", 2, 0xD1378135, true, kNever},
    {"FISM", 2, 0xD1378135, true, kNever},  {"FIBM", 2, 0xD1378135, true, kNever},
    {"FICA", 2, 0xD1378135, true, kNever},  {"FIRA", 2, 0xD1378135, true, kNever},
    {"FIST", 2, 0xD1378135, true, kNever},  {"FIBA", 2, 0xD1378135, true, kNever},
    {"FITR", 2, 0xD1378135, true, kNever},  {"FIAC", 2, 0xD1378135, true, kNever},
    {"PRPT", 2, 0xD1378135, true, kNever},  {"BRNB", 2, 0x6C830095, false, kNever},
    {"DMSS", 2, 0xCB0024A5, false, kNever}, {"FDEF", 2, 0xD1378135, false, kNever},
    {"FDWS", 2, 0xD1378135, false, kNever}, {"FDGA", 2, 0xD1378135, false, kNever},
    {"FCOP", 1, 0xD1378135, true, kNever},  {"FMOP", 1, 0xD1378135, true, kNever},
    {"FDAS", 1, 0xD1378135, true, kNever},  {"FDAB", 1, 0xD1378135, true, kNever},
    {"FLUC", 1, 0xDD511505, false, 12},     {"DEBL", 2, 0x16555B85, false, kNever},
    {"DEWL", 2, 0x16555B85, false, kNever}, {"DEWG", 2, 0x16555B85, false, kNever},
    {"CTER", 2, 0x65751D85, false, 240},    {"OARM", 2, 0x4ACB2C35, false, 12},
    {"BLDP", 2, 0x16555B85, false, kNever}, {"DFTL", 3, 0xBBB510B5, false, kNever},
    {"DFMI", 3, 0xBBB510B5, false, kNever},
};

// The definition table is shared state outside the tests, so each test builds it and frees it
// again, and rows added by one test do not reach the next.
class FactDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { EAI::FS::BuildFactDefinitions(); }
    void TearDown() override { EAI::FS::FreeFactDefinitions(); }
};

TEST_F(FactDefinitionsTest, HoldEveryCodeInTableOrder) {
    const auto& table = EAI::FS::GetFactDefinitions();
    // An assertion rather than an expectation, because the loop indexes kExpected by the table's
    // size and would run past its end if the table were longer.
    ASSERT_EQ(table.size(), std::size(kExpected));
    for (size_t i = 0; i < table.size(); ++i) {
        const SExpectedDefinition& e = kExpected[i];
        SCOPED_TRACE(e.Code);
        EXPECT_EQ(EAI::FS::FactCodeText(table[i].Code), e.Code);
        EXPECT_EQ(table[i].Group, e.Group);
        EXPECT_EQ(table[i].ClassID, e.ClassID);
        EXPECT_EQ(table[i].ScriptSettable, e.Script);
        EXPECT_EQ(table[i].MaxValueAge, e.MaxValueAge);
    }
    // A second definition of a code is ignored.
    EAI::FS::AddFactDefinition({MakeFactCode("BPMX"), 3, 0, false, 0});
    // The table is held by reference, so a row added by the call above would show in this size.
    EXPECT_EQ(table.size(), std::size(kExpected));
    // The first definition wins: the group stays 1, not the 3 of the rejected row.
    EXPECT_EQ(EAI::FS::FindFactDefinition(MakeFactCode("BPMX"))->Group, 1u);
}

TEST_F(FactDefinitionsTest, AddDefinedFactsMakesEveryKindOfAGroupOnce) {
    // Group 0 has no rows in kExpected, so it covers the case of a collection that stays empty.
    for (uint32_t group : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(group);
        CFactCollection facts;
        EAI::FS::AddDefinedFacts(facts, group);
        size_t made = 0;
        for (const SExpectedDefinition& e : kExpected) {
            if (e.Group != group) continue;
            CFact* fact = facts.GetFact(MakeFactCode(e.Code[0], e.Code[1], e.Code[2], e.Code[3]));
            ASSERT_NE(fact, nullptr) << e.Code;
            ++made;
            EXPECT_EQ(fact->GetClassIdentifier(), e.ClassID) << e.Code;
            EXPECT_EQ(fact->MaxValueAge, e.MaxValueAge) << e.Code;
            EXPECT_EQ(EAI::FS::FactCodeText(fact->FactID), e.Code);
        }
        // Every expected fact was found above, so equal counts mean that nothing beyond the
        // group's own rows was made.
        EXPECT_EQ(facts.GetSize(), made);
        // Facts already there are kept.
        CFact* before = facts.GetSize() != 0 ? facts.GetFacts().begin()->second : nullptr;
        EAI::FS::AddDefinedFacts(facts, group);
        EXPECT_EQ(facts.GetSize(), made);
        // Comparing pointers shows that the second call kept the object itself and did not replace
        // it with an equal new one. Group 0 has no first fact to compare.
        if (before != nullptr) EXPECT_EQ(facts.GetFacts().begin()->second, before);
    }
    CFactCollection resources;
    EAI::FS::AddDefinedFacts(resources, 1);
    // Both codes make the same class, so the class identifier cannot tell them apart; the
    // difference in SourceBuilding has to come from the code.
    EXPECT_EQ(dynamic_cast<EAI::CFactResource*>(resources.GetFact(MakeFactCode("RSGD")))->SourceBuilding, 1);
    EXPECT_EQ(dynamic_cast<EAI::CFactResource*>(resources.GetFact(MakeFactCode("RSWD")))->SourceBuilding, 0);
}

// --- the stored form --------------------------------------------------------------------------

std::string WriteFacts(CFactCollection& facts, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        // The inner scope ends the writer's life after Finish and before the stream's bytes are
        // copied out.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, true));
        writer->BeginOfBlock("Facts", 1, 1, 0);
        facts.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    // Built with an explicit length because the binary form may contain zero bytes, which would
    // cut off a plain C string.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void ReadFacts(const std::string& bytes, CFactCollection& facts) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so it has to go back to the start for the reader.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, true));
    // The block's name and versions mirror those in WriteFacts; the two have to change together.
    reader->BeginOfBlock("Facts", 1, 1, 0);
    facts.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

TEST(FactCollectionForm, RoundTripsInXmlAndBinary) {
    CFactCollection facts;
    auto* limit = new CFactSimpleNumericInt();
    limit->FactID = MakeFactCode("BPMX");
    limit->PlayerID = 3;
    // Set but not read, so this fact is stored with its updates still waiting. The next one is
    // evaluated before storing, which covers a finished value and its valid state.
    limit->SetValue(7);
    limit->AddValue(-2);
    facts.Insert(limit);
    auto* fear = new CFactSimpleNumericFloat();
    fear->FactID = MakeFactCode("FEAR");
    fear->SetValue(1.25f);
    fear->CheckAge(4);
    fear->GetValue();
    facts.Insert(fear);
    auto* threat = new CFactDecisionFactor();
    threat->FactID = MakeFactCode("DFTL");
    threat->ForceValue(6);
    facts.Insert(threat);
    auto* wood = new EAI::CFactResource();
    wood->FactID = MakeFactCode("RSGD");
    wood->SourceBuilding = 1;
    wood->ResourceType = 17;
    facts.Insert(wood);

    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        SCOPED_TRACE(mode);
        const std::string written = WriteFacts(facts, mode);
        CFactCollection again;
        ReadFacts(written, again);
        ASSERT_EQ(again.GetSize(), 4u);
        auto* readLimit = dynamic_cast<CFactSimpleNumericInt*>(again.GetFact(MakeFactCode("BPMX")));
        ASSERT_NE(readLimit, nullptr);
        EXPECT_EQ(readLimit->PlayerID, 3);
        // The waiting updates are compared as a list, not only by their result, since they must
        // survive in order.
        EXPECT_EQ(readLimit->PendingUpdates, (std::vector<int32_t>{0, 7, -2}));
        EXPECT_EQ(readLimit->FactFlags, limit->FactFlags);
        // Writing the read facts again must give the same bytes, which also catches stored fields
        // that no line here checks by itself.
        EXPECT_EQ(WriteFacts(again, mode), written);
        readLimit->CheckAge(1);
        // The stored updates still work after loading: set to 7, then add -2, gives 5.
        EXPECT_EQ(readLimit->GetValue(), 5);
        auto* readFear = dynamic_cast<CFactSimpleNumericFloat*>(again.GetFact(MakeFactCode("FEAR")));
        ASSERT_NE(readFear, nullptr);
        EXPECT_FLOAT_EQ(readFear->CurrentValue, 1.25f);
        EXPECT_TRUE(readFear->IsValid());
        auto* readThreat = dynamic_cast<CFactDecisionFactor*>(again.GetFact(MakeFactCode("DFTL")));
        ASSERT_NE(readThreat, nullptr);
        // ForceValue(6) waits in NextValue as -6, so the sign has to survive storing along with
        // the number.
        EXPECT_EQ(readThreat->NextValue, -6);
        auto* readWood = dynamic_cast<EAI::CFactResource*>(again.GetFact(MakeFactCode("RSGD")));
        ASSERT_NE(readWood, nullptr);
        EXPECT_EQ(readWood->SourceBuilding, 1);
        EXPECT_EQ(readWood->ResourceType, 17u);
        EXPECT_NE(readWood->FactFlags & CFact::FlagVolatile, 0u);
    }
}

TEST(FactCollectionForm, ACodeOfTheWrongLengthKeepsTheCode) {
    CFactCollection facts;
    auto* limit = new CFactSimpleNumericInt();
    limit->FactID = MakeFactCode("BPMX");
    limit->MaxValueAge = 9;
    limit->CurrentValue = 4;
    facts.Insert(limit);
    std::string xml = WriteFacts(facts, Tw::SerializationModeXml);
    // The collection's code and then the fact's own code, each of a wrong
    // length.
    const size_t first = xml.find(">BPMX<");
    // An assertion, because replacing at npos would throw.
    ASSERT_NE(first, std::string::npos) << xml;
    xml.replace(first, 6, ">BPMXX<");
    // The same search now finds the fact's own code, since the first one has become ">BPMXX<" and
    // no longer matches. The 6 in both replacements counts the four letters and the two brackets.
    const size_t second = xml.find(">BPMX<");
    ASSERT_NE(second, std::string::npos) << xml;
    xml.replace(second, 6, ">AB<");

    CFactCollection again;
    ReadFacts(xml, again);
    ASSERT_EQ(again.GetSize(), 1u);
    // The collection's code was unreadable at five characters, so the fact is looked up under 0
    // and not under BPMX.
    auto* fact = dynamic_cast<CFactSimpleNumericInt*>(again.GetFact(0));
    ASSERT_NE(fact, nullptr) << "stored under the unchanged code 0";
    EXPECT_EQ(fact->FactID, MakeFactCode("NOPE")) << "a two-character FactID keeps the fact's code";
    // The fields besides the bad codes must still arrive, showing that a wrong length does not
    // upset the rest of the read.
    EXPECT_EQ(fact->MaxValueAge, 9);
    EXPECT_EQ(fact->CurrentValue, 4);
}

}  // namespace
