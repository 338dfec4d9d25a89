// Guardable entities on the running logic: the sample entertainer cart
// answers the guard commands' questions, so a battalion may guard it, and
// a behavior's veto holds whichever handler runs first.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "EGameLogic/Civil/GuardableBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CGuardableBehavior;

// Another behavior's verdict on guarding: it replaces a yes by its own
// answer and leaves a no alone.
struct SGuardVeto {
    void Handle(Tw::CEvent& event) {
        auto* query = dynamic_cast<EGL::CEventGuardableQuery*>(&event);
        if (query != nullptr && query->Value != 0) query->Value = Verdict;
    }
    int32_t Verdict = 0;
};

class GuardableOnSampleDataTest : public CSampleLogicWorld {
protected:
    static int32_t Ask(uint32_t id, int32_t sent) {
        EGL::CEventGuardableQuery query(CGuardableBehavior::kEventGuardableQuery);
        query.Value = sent;
        Entity(id)->HandleEvent(query);
        return query.Value;
    }
    static float Radius(uint32_t id) {
        EGL::CEventGetValueFloat query(CGuardableBehavior::kEventGuardRadius);
        query.Result = -1.0f;
        Entity(id)->HandleEvent(query);
        return query.Result;
    }
    SGuardVeto m_Vetoes[4];
};

TEST_F(GuardableOnSampleDataTest, TheEntertainerCartMayBeGuardedWithinItsRadius) {
    const uint32_t cart = Make("U_EntertainerCart", 3000.0f, 3000.0f);
    const uint32_t juggler = Make("U_Juggler", 3400.0f, 3000.0f);
    ASSERT_NE(cart, 0u);
    ASSERT_NE(juggler, 0u);
    ASSERT_NE(Entity(cart)->GetBehavior<CGuardableBehavior>(), nullptr);
    const struct {
        int32_t Sent;
        int32_t Cart;
        int32_t Rock;  // nothing on it answers
    } cases[] = {{1, 1, 1}, {0, 0, 0}, {-1, 1, -1}, {7, 1, 7}};
    const uint32_t rock = Make("D_Rock", 3800.0f, 3000.0f, 0);
    ASSERT_NE(rock, 0u);
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(cart, c.Sent), c.Cart) << c.Sent;
        EXPECT_EQ(Ask(rock, c.Sent), c.Rock) << c.Sent;
        // A settler refuses guards.
        EXPECT_EQ(Ask(juggler, c.Sent), 0) << c.Sent;
    }
    EXPECT_FLOAT_EQ(Radius(cart), 600.0f);

    // A battalion leader of the same player may guard the cart, not the
    // juggler.
    const uint32_t leader = Make("U_MilitaryLeader", 3000.0f, 3600.0f);
    ASSERT_NE(leader, 0u);
    auto* fight = Entity(leader)->GetBehavior<EGL::CBaseFightBehavior>();
    ASSERT_NE(fight, nullptr);
    EXPECT_TRUE(fight->CanGuard(cart));
    EXPECT_FALSE(fight->CanGuard(juggler));
}

TEST_F(GuardableOnSampleDataTest, AVetoHoldsWhicheverHandlerRunsFirst) {
    // The guardable behavior put on an entity before and after another
    // behavior that says yes or no.
    const struct {
        bool VetoFirst;
        int32_t Verdict;
    } cases[] = {{true, 0}, {false, 0}, {true, 1}, {false, 1}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const uint32_t id = Make("D_Rock", 2000.0f + 400.0f * static_cast<float>(i), 5000.0f, 0);
        ASSERT_NE(id, 0u);
        EGL::CEntity* entity = Entity(id);
        m_Vetoes[i].Verdict = c.Verdict;
        const auto addVeto = [&] {
            entity->AddEventHandler(CGuardableBehavior::kEventGuardableQuery,
                                    EGL::NewHandler<Tw::CEvent>(&m_Vetoes[i], &SGuardVeto::Handle));
        };
        if (c.VetoFirst) addVeto();
        entity->AddBehavior(new CGuardableBehavior);
        if (!c.VetoFirst) addVeto();
        EXPECT_EQ(Ask(id, 1), c.Verdict) << "veto first " << c.VetoFirst;
        EXPECT_EQ(Ask(id, 0), 0) << "veto first " << c.VetoFirst;
        // Without props the radius is 0.
        EXPECT_FLOAT_EQ(Radius(id), 0.0f);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
