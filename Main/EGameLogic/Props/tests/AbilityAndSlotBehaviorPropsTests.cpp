// The multiple-slot and knight ability props, the typed casts of behavior
// props and the entity-type ID manager look-up.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::CKnightGoodAbilityProps;
using EGL::CMultipleSlotBehaviorProps;

// Adds the ID managers that the ability props need on top of those in the shared environment.
// Being members, they are constructed anew for each test and destroyed with the fixture.
class AbilityAndSlotPropsTest : public EGL::Testing::CPropsEnvironment {
protected:
    // The names are registered before any test body runs, so the named elements in the XML resolve
    // to nonzero IDs that can be compared with GetIDByName.
    void SetUp() override {
        CPropsEnvironment::SetUp();
        m_TaskLists.RegisterID("TL_HEAL");
        m_Animations.RegisterID("Knight_Heal");
        m_Effects.RegisterID("FX_Heal");
        m_Goods.RegisterID("G_Medicine");
    }
    Tw::CIDManager m_TaskLists{EGL::kTaskListsIDManagerKey};
    Tw::CIDManager m_Animations{0xA0773D5Du};
    // The body of the top block of a written document.
    static std::string Inner(const std::string& written) {
        // The 6 is the length of "<root>", which moves the start from the tag to the text behind
        // it. The closing tag is searched from the end, so the result spans the whole body.
        const size_t begin = written.find("<root>") + 6;
        return written.substr(begin, written.rfind("</root>") - begin);
    }
};

// Covers the slot list in four steps: reading in file order, a write and read round trip, a
// missing list, and a list above the limit.
TEST_F(AbilityAndSlotPropsTest, SlotsReadInPlaceOrderAndWriteBack) {
    CMultipleSlotBehaviorProps props;
    ReadXml(props,
            "<Class>0</Class><Slots>"
            "<Slot><Position><X>100</X><Y>-50</Y></Position><Orientation>1.5</Orientation></Slot>"
            "<Slot><Position><X>0</X><Y>200</Y></Position></Slot>"
            "</Slots>");
    // An assertion rather than an expectation, because the lines below index the slots and must
    // not run with a shorter list.
    ASSERT_EQ(props.Slots.size(), 2u);
    EXPECT_FLOAT_EQ(props.Slots[0].Position.X, 100.0f);
    EXPECT_FLOAT_EQ(props.Slots[0].Position.Y, -50.0f);
    EXPECT_FLOAT_EQ(props.Slots[0].Orientation, 1.5f);
    EXPECT_FLOAT_EQ(props.Slots[1].Position.Y, 200.0f);
    // The second slot has no Orientation element, so it must keep the default of 0.
    EXPECT_FLOAT_EQ(props.Slots[1].Orientation, 0.0f);

    CMultipleSlotBehaviorProps again;
    again.Slots.resize(5);  // reading replaces what was there
    // Inner strips the root element from the written text, as ReadXml is given only the body in
    // these tests. Two slots must remain of the five placed in the list beforehand.
    ReadXml(again, Inner(WriteXml(props, 1)));
    ASSERT_EQ(again.Slots.size(), 2u);
    EXPECT_FLOAT_EQ(again.Slots[0].Orientation, 1.5f);
    EXPECT_FLOAT_EQ(again.Slots[1].Position.Y, 200.0f);

    CMultipleSlotBehaviorProps none;
    ReadXml(none, "<Class>0</Class>");
    EXPECT_TRUE(none.Slots.empty());

    std::string many = "<Slots>";
    // The loop includes kMaxSlots itself and so produces one slot more than the limit, the
    // smallest count that must throw.
    for (uint32_t i = 0; i <= CMultipleSlotBehaviorProps::kMaxSlots; ++i) many += "<Slot/>";
    CMultipleSlotBehaviorProps tooMany;
    EXPECT_THROW(ReadXml(tooMany, many + "</Slots>"), Tw::CException);
}

// Checks that the base's recharge time and the members of the class are read together, and that
// the ID members are resolved by name and written back as names.
TEST_F(AbilityAndSlotPropsTest, KnightGoodAbilityReadsItsBaseAndNamedIDs) {
    CKnightGoodAbilityProps props;
    EXPECT_EQ(props.RechargeTimeSeconds, 0);
    EXPECT_EQ(props.AnimationGoodAmount, 0u);
    ReadXml(props,
            "<Class>0</Class><RechargeTimeSeconds>120</RechargeTimeSeconds><TaskList>TL_HEAL</TaskList>"
            "<Animation>Knight_Heal</Animation><Effect>FX_Heal</Effect><AnimationGood>G_Medicine</AnimationGood>"
            "<AnimationGoodAmount>7</AnimationGoodAmount>");
    EXPECT_EQ(props.RechargeTimeSeconds, 120);
    EXPECT_EQ(props.TaskList, m_TaskLists.GetIDByName("TL_HEAL"));
    // Guards the comparison above: if the name had not been registered, both sides could be 0 and
    // still be equal.
    EXPECT_NE(props.TaskList, 0u);
    EXPECT_EQ(props.Animation, m_Animations.GetIDByName("Knight_Heal"));
    EXPECT_EQ(props.Effect, m_Effects.GetIDByName("FX_Heal"));
    EXPECT_EQ(props.AnimationGood, m_Goods.GetIDByName("G_Medicine"));
    EXPECT_EQ(props.AnimationGoodAmount, 7u);
    const std::string written = WriteXml(props, 1);
    // Each fragment ends with the opening bracket of the closing tag, so the whole value is
    // compared; 120 would not match a written 1200.
    for (const char* name : {"<RechargeTimeSeconds>120<", "<TaskList>TL_HEAL<", "<AnimationGood>G_Medicine<"}) {
        EXPECT_NE(written.find(name), std::string::npos) << name;
    }
}

// Extends the fixture with the ability names that the miscellaneous knight ability refers to.
class KnightMiscAbilityPropsTest : public AbilityAndSlotPropsTest {
protected:
    // The parent's SetUp is called explicitly because this override replaces it; without the call
    // the shared names would be missing.
    void SetUp() override {
        AbilityAndSlotPropsTest::SetUp();
        m_Abilities.RegisterID("AbilityTribute");
    }
    // Written in binary with the version and read back into fresh props.
    static EGL::CKnightMiscAbilityProps BinaryRoundTrip(EGL::CKnightMiscAbilityProps& props, uint32_t version) {
        // Writer and reader work on the same memory stream, one after the other.
        auto stream = std::make_unique<Tw::CMemoryStream>();
        {
            // The writer gets a plain pointer while the unique_ptr keeps the stream. The inner
            // scope destroys the writer before the stream is rewound and read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(1, stream.get(), false));
            writer->BeginOfBlock("root", 1, version, 0);
            props.Serialize(writer.get(), version);
            writer->EndOfBlock();
        }
        // Writing leaves the position behind the data, so it has to go back to the start before
        // reading.
        stream->SetPosition(0);
        EGL::CKnightMiscAbilityProps read;
        // From here the unique_ptr no longer owns the stream; it has been released to the reader.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        // The version returned by the block, not the parameter, goes to Serialize, so reading
        // depends on what was stored in the data.
        const uint32_t stored = reader->BeginOfBlock("root", 1, version, 0);
        read.Serialize(reader.get(), stored);
        reader->EndOfBlock();
        return read;
    }
    Tw::CIDManager m_Abilities{0xC8B72CBDu};
};

// Runs the same checks over several bodies to show that an inconsistent pair of bounds is settled
// by lowering the minimum to the maximum.
TEST_F(KnightMiscAbilityPropsTest, TributeBoundsReadFromXmlWithTheMinimumNeverAboveTheMaximum) {
    struct SCase {
        const char* Body;
        uint32_t GoodMin, GoodMax, GoldMin, GoldMax;
    };
    // The empty body shows the defaults: 3 to 9 goods and 50 to 100 gold. In the third case a
    // minimum of 12 meets the default maximum of 9 and becomes 9, and 150 gold becomes 100. In the
    // fourth the maximum of 2 pulls the default minimum of 3 down to 2, and a maximum of 0 gold
    // makes both gold bounds 0.
    const SCase cases[] = {
        {"", 3, 9, 50, 100},
        {"<VeslinTributeGoodAmountMin>4</VeslinTributeGoodAmountMin>"
         "<VeslinTributeGoodAmountMax>6</VeslinTributeGoodAmountMax>"
         "<VeslinTributeGoldAmountMin>10</VeslinTributeGoldAmountMin>"
         "<VeslinTributeGoldAmountMax>20</VeslinTributeGoldAmountMax>",
         4, 6, 10, 20},
        {"<VeslinTributeGoodAmountMin>12</VeslinTributeGoodAmountMin>"
         "<VeslinTributeGoldAmountMin>150</VeslinTributeGoldAmountMin>",
         9, 9, 100, 100},
        {"<VeslinTributeGoodAmountMax>2</VeslinTributeGoodAmountMax>"
         "<VeslinTributeGoldAmountMax>0</VeslinTributeGoldAmountMax>",
         2, 2, 0, 0},
    };
    for (const SCase& c : cases) {
        // Fresh props for each case, so bounds read in one case cannot pass as the defaults of the
        // next.
        EGL::CKnightMiscAbilityProps props;
        // Version 1 in the XML reader still reads the bounds.
        ReadXml(props,
                std::string("<Class>0</Class><RechargeTimeSeconds>30</RechargeTimeSeconds><SearchRadius>2500</SearchRadius>"
                            "<Ability>AbilityTribute</Ability>") +
                    c.Body,
                1);
        // Adds the body to the message of a failed check, since all cases share the same lines.
        SCOPED_TRACE(c.Body);
        EXPECT_EQ(props.RechargeTimeSeconds, 30);
        EXPECT_FLOAT_EQ(props.SearchRadius, 2500.0f);
        EXPECT_EQ(props.Ability, m_Abilities.GetIDByName("AbilityTribute"));
        EXPECT_EQ(props.TributeGoodAmountMin, c.GoodMin);
        EXPECT_EQ(props.TributeGoodAmountMax, c.GoodMax);
        EXPECT_EQ(props.TributeGoldAmountMin, c.GoldMin);
        EXPECT_EQ(props.TributeGoldAmountMax, c.GoldMax);
    }
}

// Compares both binary versions of the same object: version 2 carries the tribute bounds, version
// 1 does not.
TEST_F(KnightMiscAbilityPropsTest, BinaryDataOfTheFirstVersionKeepsTheDefaultBounds) {
    EGL::CKnightMiscAbilityProps props;
    props.SearchRadius = 800.0f;
    props.Amount = 5;
    // All four bounds differ from the defaults 3, 9, 50 and 100, so the results show whether they
    // came from the data or from fresh props.
    props.TributeGoodAmountMin = 1;
    props.TributeGoodAmountMax = 2;
    props.TributeGoldAmountMin = 7;
    props.TributeGoldAmountMax = 8;
    const EGL::CKnightMiscAbilityProps second = BinaryRoundTrip(props, 2);
    EXPECT_EQ(second.Amount, 5);
    EXPECT_EQ(second.TributeGoodAmountMin, 1u);
    EXPECT_EQ(second.TributeGoodAmountMax, 2u);
    EXPECT_EQ(second.TributeGoldAmountMin, 7u);
    EXPECT_EQ(second.TributeGoldAmountMax, 8u);
    const EGL::CKnightMiscAbilityProps first = BinaryRoundTrip(props, 1);
    // The search radius still arrives with version 1, which shows that the data was read and that
    // only the bounds fell back to their defaults.
    EXPECT_FLOAT_EQ(first.SearchRadius, 800.0f);
    EXPECT_EQ(first.TributeGoodAmountMin, 3u);
    EXPECT_EQ(first.TributeGoodAmountMax, 9u);
    EXPECT_EQ(first.TributeGoldAmountMin, 50u);
    EXPECT_EQ(first.TributeGoldAmountMax, 100u);
    // Ties the test to the current version; raising it calls for another look at the versions used
    // above.
    EXPECT_EQ(props.GetSerializationVersion(), 2u);
}

// Checks that each class can be created from its identifier alone, and that the typed casts return
// the same object for their own class and null for the others.
TEST_F(AbilityAndSlotPropsTest, TheFactoryMakesEachClassAndTheCastsTestTheClass) {
    for (uint32_t id : {CMultipleSlotBehaviorProps::kClassId, EGL::CHeroAbilityProps::kClassId,
                        CKnightGoodAbilityProps::kClassId, EGL::CKnightMiscAbilityProps::kClassId}) {
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(id));
        // Stops the test on a missing registration, since the next line dereferences the object;
        // the message gives the identifier in hexadecimal.
        ASSERT_NE(made, nullptr) << std::hex << id;
        EXPECT_EQ(made->GetClassIdentifier(), id);
    }
    CMultipleSlotBehaviorProps slots;
    CKnightGoodAbilityProps knight;
    EGL::CHeroAbilityProps hero;
    EGL::CBehaviorProps plain;
    EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(&slots), &slots);
    EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(&knight), &knight);
    // The pointers are of the base type, so the cast has to decide by the object's class and not
    // by the static type.
    for (EGL::CBehaviorProps* other : std::initializer_list<EGL::CBehaviorProps*>{&knight, &hero, &plain}) {
        EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(other), nullptr);
    }
    for (EGL::CBehaviorProps* other : std::initializer_list<EGL::CBehaviorProps*>{&slots, &hero, &plain}) {
        EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(other), nullptr);
    }
    // Null is accepted by both casts and gives null, so callers need no check of their own
    // beforehand.
    EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(nullptr), nullptr);
    EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(nullptr), nullptr);
}

// The look-up must follow the lifetime of the manager: null before it exists, its address while it
// lives, and null again afterwards.
TEST_F(AbilityAndSlotPropsTest, TheEntityTypeManagerIsFoundOnlyOnceRegistered) {
    EXPECT_EQ(EGL::GetEntityTypeIDManager(), nullptr);
    {
        // Constructing the manager with the key is all it takes to make it visible; the end of the
        // scope destroys it and ends the registration.
        Tw::CIDManager types{EGL::kEntityTypesIDManagerKey};
        EXPECT_EQ(EGL::GetEntityTypeIDManager(), &types);
    }
    EXPECT_EQ(EGL::GetEntityTypeIDManager(), nullptr);
}

}  // namespace
