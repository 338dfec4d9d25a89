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

namespace {

using EGL::CKnightGoodAbilityProps;
using EGL::CMultipleSlotBehaviorProps;

class AbilityAndSlotPropsTest : public EGL::Testing::CPropsEnvironment {
protected:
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
        const size_t begin = written.find("<root>") + 6;
        return written.substr(begin, written.rfind("</root>") - begin);
    }
};

TEST_F(AbilityAndSlotPropsTest, SlotsReadInPlaceOrderAndWriteBack) {
    CMultipleSlotBehaviorProps props;
    ReadXml(props,
            "<Class>0</Class><Slots>"
            "<Slot><Position><X>100</X><Y>-50</Y></Position><Orientation>1.5</Orientation></Slot>"
            "<Slot><Position><X>0</X><Y>200</Y></Position></Slot>"
            "</Slots>");
    ASSERT_EQ(props.Slots.size(), 2u);
    EXPECT_FLOAT_EQ(props.Slots[0].Position.X, 100.0f);
    EXPECT_FLOAT_EQ(props.Slots[0].Position.Y, -50.0f);
    EXPECT_FLOAT_EQ(props.Slots[0].Orientation, 1.5f);
    EXPECT_FLOAT_EQ(props.Slots[1].Position.Y, 200.0f);
    EXPECT_FLOAT_EQ(props.Slots[1].Orientation, 0.0f);

    CMultipleSlotBehaviorProps again;
    again.Slots.resize(5);  // reading replaces what was there
    ReadXml(again, Inner(WriteXml(props, 1)));
    ASSERT_EQ(again.Slots.size(), 2u);
    EXPECT_FLOAT_EQ(again.Slots[0].Orientation, 1.5f);
    EXPECT_FLOAT_EQ(again.Slots[1].Position.Y, 200.0f);

    CMultipleSlotBehaviorProps none;
    ReadXml(none, "<Class>0</Class>");
    EXPECT_TRUE(none.Slots.empty());

    std::string many = "<Slots>";
    for (uint32_t i = 0; i <= CMultipleSlotBehaviorProps::kMaxSlots; ++i) many += "<Slot/>";
    CMultipleSlotBehaviorProps tooMany;
    EXPECT_THROW(ReadXml(tooMany, many + "</Slots>"), Tw::CException);
}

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
    EXPECT_NE(props.TaskList, 0u);
    EXPECT_EQ(props.Animation, m_Animations.GetIDByName("Knight_Heal"));
    EXPECT_EQ(props.Effect, m_Effects.GetIDByName("FX_Heal"));
    EXPECT_EQ(props.AnimationGood, m_Goods.GetIDByName("G_Medicine"));
    EXPECT_EQ(props.AnimationGoodAmount, 7u);
    const std::string written = WriteXml(props, 1);
    for (const char* name : {"<RechargeTimeSeconds>120<", "<TaskList>TL_HEAL<", "<AnimationGood>G_Medicine<"}) {
        EXPECT_NE(written.find(name), std::string::npos) << name;
    }
}

TEST_F(AbilityAndSlotPropsTest, TheFactoryMakesEachClassAndTheCastsTestTheClass) {
    for (uint32_t id : {CMultipleSlotBehaviorProps::kClassId, EGL::CHeroAbilityProps::kClassId,
                        CKnightGoodAbilityProps::kClassId}) {
        std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(id));
        ASSERT_NE(made, nullptr) << std::hex << id;
        EXPECT_EQ(made->GetClassIdentifier(), id);
    }
    CMultipleSlotBehaviorProps slots;
    CKnightGoodAbilityProps knight;
    EGL::CHeroAbilityProps hero;
    EGL::CBehaviorProps plain;
    EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(&slots), &slots);
    EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(&knight), &knight);
    for (EGL::CBehaviorProps* other : std::initializer_list<EGL::CBehaviorProps*>{&knight, &hero, &plain}) {
        EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(other), nullptr);
    }
    for (EGL::CBehaviorProps* other : std::initializer_list<EGL::CBehaviorProps*>{&slots, &hero, &plain}) {
        EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(other), nullptr);
    }
    EXPECT_EQ(EGL::CastToMultipleSlotBehaviorProps(nullptr), nullptr);
    EXPECT_EQ(EGL::CastToKnightGoodAbilityProps(nullptr), nullptr);
}

TEST_F(AbilityAndSlotPropsTest, TheEntityTypeManagerIsFoundOnlyOnceRegistered) {
    EXPECT_EQ(EGL::GetEntityTypeIDManager(), nullptr);
    {
        Tw::CIDManager types{EGL::kEntityTypesIDManagerKey};
        EXPECT_EQ(EGL::GetEntityTypeIDManager(), &types);
    }
    EXPECT_EQ(EGL::GetEntityTypeIDManager(), nullptr);
}

}  // namespace
