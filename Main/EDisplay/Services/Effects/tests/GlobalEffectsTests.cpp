#include <gtest/gtest.h>

#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Settings/RenderSettings.h"

namespace {

TEST(GlobalEffectStatusTable, SetGetCloneAndBounds) {
    ED::CGlobalEffectStatusTable table;
    EXPECT_EQ(table.GetSize(), 1u);
    table.Set(0, {0.1f, 0.2f, 1.0f});
    table.Set(3, {0.3f, 0.4f, 1.0f});
    EXPECT_EQ(table.GetSize(), 4u);
    EXPECT_EQ(table.Get(1).On, 0.0f);  // grown records are (0, 0, 0)
    EXPECT_EQ(table.Get(3).EndFraction, 0.4f);
    // Beyond the table: set 0's record.
    EXPECT_EQ(table.Get(10).StartFraction, 0.1f);
    table.Clone(5, 3);
    EXPECT_EQ(table.Get(5).StartFraction, 0.3f);
    table.Clone(6, 40);  // from beyond the table copies set 0
    EXPECT_EQ(table.Get(6).StartFraction, 0.1f);
    // Negative indices do nothing.
    table.Clone(-1, 3);
    table.Clone(2, -1);
    table.Set(-4, {9, 9, 9});
    EXPECT_EQ(table.Get(2).StartFraction, 0.0f);
    EXPECT_EQ(table.GetSize(), 7u);
    // A huge script index is ignored instead of growing the table.
    table.Set(2000000000, {1, 1, 1});
    table.Clone(2000000000, 3);
    EXPECT_EQ(table.GetSize(), 7u);
    table.Set(ED::kMaxGraphicsSetIndex, {0.5f, 0.5f, 1.0f});
    EXPECT_EQ(table.GetSize(), static_cast<size_t>(ED::kMaxGraphicsSetIndex) + 1);
}

TEST(GlobalEffectStatusTable, ActiveIntervalsOfTheFourCases) {
    ED::CGlobalEffectStatusTable table;
    table.Set(1, {0.25f, 0.5f, 1.0f});  // on
    table.Set(2, {0.25f, 0.5f, 0.0f});  // off
    table.Set(3, {0.0f, 0.0f, 2.0f});   // on, starting at once
    struct SCase {
        int32_t Target, Source, Start, Duration;
        ED::ActiveInterval Expected;
    };
    const SCase cases[] = {
        {1, 3, 1000, 50, {1, -1}},      // both on
        {1, 2, 1000, 50, {1012, -1}},   // switching on: 50 x 0.25 + 1000
        {2, 1, 1000, 50, {1, 1024}},    // switching off: 50 x 0.5 + 1000, less one
        {2, 0, 1000, 50, {0, 0}},       // both off
        {3, 2, 0, 50, {1, -1}},         // first turn at least 1
        {2, 3, 0, 0, {1, 0}},           // last turn at least 1
    };
    for (const SCase& c : cases) {
        const ED::CGfxSetTransitionStatus status{c.Target, c.Source, c.Start, c.Duration, 0.0f};
        EXPECT_EQ(ED::ComputeActiveInterval(table, status), c.Expected) << c.Target << " from " << c.Source;
    }
}

TEST(GlobalEffects, FollowTheSettingsTransitionsAndRestartOnNotification) {
    ED::CRenderSettingsEx settings;
    Tw::TSignal1<bool> notification;
    {
        ED::CGlobalEffects effects(&settings, &notification);
        EXPECT_EQ(effects.Rain().GetEffectName(), "FXRain");
        EXPECT_EQ(effects.Snow().GetEffectName(), "FXSnow");
        effects.Rain().Status().Set(1, {0.0f, 0.0f, 1.0f});
        effects.Rain().Status().Set(2, {0.0f, 0.5f, 0.0f});
        // Rain on in set 1, off in set 2: from 1 to 2 at turn 1000 over 50.
        settings.SetGfxSetTransition(2, 1, 1000, 50);
        settings.UpdateTransition(102.0f, 0.1f);
        EXPECT_EQ(effects.Rain().GetActiveInterval(), ED::ActiveInterval(1, 1024));
        EXPECT_EQ(effects.Snow().GetActiveInterval(), ED::ActiveInterval(0, 0));
        // A notification makes both anew with one-record tables.
        Tw::EmitSignal1(notification, true);
        EXPECT_EQ(effects.Rain().Status().GetSize(), 1u);
        EXPECT_EQ(effects.Rain().GetActiveInterval(), ED::ActiveInterval(0, 0));
        // Only the new effects listen.
        EXPECT_EQ(settings.m_TransitionSignal.GetSlotCount(), 2u);
    }
    EXPECT_EQ(settings.m_TransitionSignal.GetSlotCount(), 0u);
    EXPECT_EQ(notification.GetSlotCount(), 0u);
}

}  // namespace
