// The knight's factors: read by name from its type file, -1 where left
// out, asked by kind (diplomacy is kind 5 though reputation is stored
// first), and found among a type's behavior props.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/HeroBehaviorProps.h"
#include "EGameLogic/Props/tests/PropsTestEnvironment.h"

namespace {

using EGL::CHeroBehaviorProps;

class HeroBehaviorPropsTest : public EGL::Testing::CPropsEnvironment {};

TEST_F(HeroBehaviorPropsTest, FactorsAreReadByNameAndAskedByKind) {
    CHeroBehaviorProps props;
    ReadXml(props,
            "<Class>0</Class><SermonParameter>1.1</SermonParameter><FestivalParameter>1.2</FestivalParameter>"
            "<TradeParameter>1.3</TradeParameter><TaxParameter>1.4</TaxParameter>"
            "<ReputationParameter>1.6</ReputationParameter><DiplomacyParameter>1.5</DiplomacyParameter>"
            "<MilitaryParameter>1.7</MilitaryParameter><UpgradeParameter>1.8</UpgradeParameter>");
    // Indexed by kind - 1, so the array follows the kinds and not the XML above: the file gives
    // reputation 1.6 before diplomacy 1.5, yet kind 5 must return 1.5 and kind 6 must return 1.6.
    // Eight different values make a swapped pair show up.
    const float expected[] = {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f};
    for (int32_t kind = 1; kind <= CHeroBehaviorProps::kKinds; ++kind) {
        EXPECT_FLOAT_EQ(props.GetParameter(kind), expected[kind - 1]) << kind;
    }
    // Kinds just outside 1 to 8 and a negative one give -1, the same answer as for a factor that
    // is not set, so a caller cannot tell the two apart.
    for (const int32_t kind : {0, 9, -1}) EXPECT_FLOAT_EQ(props.GetParameter(kind), -1.0f) << kind;

    CHeroBehaviorProps trader;
    ReadXml(trader, "<Class>0</Class><TradeParameter>1.5</TradeParameter>");
    for (int32_t kind = 1; kind <= CHeroBehaviorProps::kKinds; ++kind) {
        EXPECT_FLOAT_EQ(trader.GetParameter(kind), kind == 3 ? 1.5f : -1.0f) << kind;
    }

    // Factors that are no finite number count as not set.
    CHeroBehaviorProps broken;
    ReadXml(broken, "<Class>0</Class><TradeParameter>nan</TradeParameter><TaxParameter>inf</TaxParameter>"
                    "<UpgradeParameter>-inf</UpgradeParameter><SermonParameter>2</SermonParameter>");
    // Kinds 3, 4 and 8 are the trade, tax and upgrade factors given above as nan, inf and -inf.
    for (const int32_t kind : {3, 4, 8}) EXPECT_FLOAT_EQ(broken.GetParameter(kind), -1.0f) << kind;
    EXPECT_FLOAT_EQ(broken.GetParameter(1), 2.0f);
}

TEST_F(HeroBehaviorPropsTest, TheHeroPropsAreFoundAmongTheTypesBehaviors) {
    EGL::CHeroAbilityProps ability;
    CHeroBehaviorProps hero;
    EGL::CEntityProps type;
    EXPECT_EQ(CHeroBehaviorProps::Find(nullptr), nullptr);
    type.Behaviors = {&ability};
    EXPECT_EQ(CHeroBehaviorProps::Find(&type), nullptr);
    type.Behaviors = {&ability, &hero};
    EXPECT_EQ(CHeroBehaviorProps::Find(&type), &hero);
    // The list holds addresses of objects on the stack, and type, declared last, is destroyed
    // first. Emptying the list leaves its destructor no such pointers to deal with.
    type.Behaviors.clear();
}

}  // namespace
