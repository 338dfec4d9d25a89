// The "Logic" functions over effects and the map-wide precipitation, on a
// running logic over the sample data and its effect types.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectLightning.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/EffectRain.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Runs script text against the logic and then reads the effect manager directly, so both what a
// script gets back and the state behind it are checked. Effects are followed by ID rather than by
// pointer, because an effect can be gone after a call and the logic is replaced by a load. The
// tests move time on with Turns(), so a script call and the checks right after it see the same
// turn. WriteSnapshot() keeps a state that Restore() returns to later, while Reload() saves and
// loads in place.
class EffectScriptTest : public CScriptFunctionsTest {
protected:
    static uint32_t EffectType(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey)->GetIDByName(name);
    }
    static EGL::CEffect* Effect(uint32_t id) { return EGL::GetEffectManager()->LookupEntityByID(id); }
    // The live effects of the type.
    static int CountEffects(uint32_t type) {
        const EGL::CEffectManager& effects = *EGL::GetEffectManager();
        int count = 0;
        // Slots count from 1 and the highest used one is included. A slot in between may be empty
        // or still hold an effect already removed from the logic, and neither counts as live.
        for (int32_t slot = 1; slot <= effects.GetHighestUsedSlot(); ++slot) {
            const EGL::CEffect* effect = effects.GetSlot(slot).Item;
            if (effect != nullptr && !effect->IsRemovedFromLogic() && effect->EffectType == type) ++count;
        }
        return count;
    }
    // The ID of the running or fading precipitation, snow as well as rain, and 0 when there is
    // none.
    static uint32_t Precipitation() { return EGL::GetCurrentRain(); }
};

TEST_F(EffectScriptTest, FunctionsAreRegisteredInTheirStates) {
    // Only the query that changes nothing carries true; the functions that make, end or destroy
    // something carry false.
    ExpectStates({{"CreateEffect", false},
                  {"CreateEffectWithOrientation", false},
                  {"DestroyEffect", false},
                  {"IsEffectRegistered", true},
                  {"StartRain", false},
                  {"StartSnow", false},
                  {"StopPrecipitation", false},
                  {"Lightning", false}});
}

TEST_F(EffectScriptTest, EffectsAreMadeAndDestroyedAtOnce) {
    // Despite its name this holds the lightning type, kept as text because it is spliced into the
    // script calls below.
    const std::string fire = std::to_string(EffectType("FXLightning"));
    ASSERT_NE(fire, "0");
    const std::string made = Eval("Logic.CreateEffect(" + fire + ", 1000, 2000, 3)");
    // The orientation stands before the player here, so the player moves from fourth to fifth
    // argument.
    const std::string turned = Eval("Logic.CreateEffectWithOrientation(" + fire + ", 10, 20, 1.5707964, 2)");
    ASSERT_NE(made, "0");
    ASSERT_NE(turned, "0");
    const EGL::CEffect* effect = Effect(static_cast<uint32_t>(std::stoul(made)));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Position.X, 1000.0f);
    EXPECT_EQ(effect->Position.Y, 2000.0f);
    EXPECT_EQ(effect->PlayerID, 3u);
    EXPECT_EQ(Effect(static_cast<uint32_t>(std::stoul(turned)))->Orientation, 1.5707964f);
    // The rows depend on their order: the same IsEffectRegistered call gives true before the
    // destroy and false after it. The flagged rows pass something unusable: an effect already
    // destroyed, type 0 or 65535, a position of 0/0 (not a number), player 9, or an infinite
    // orientation from 1/0.
    ExpectCases({
        {"Logic.IsEffectRegistered(" + made + ")", "true"},
        {"Logic.DestroyEffect(" + made + ")", ""},
        {"Logic.IsEffectRegistered(" + made + ")", "false"},
        {"Logic.DestroyEffect(" + made + ")", "", true},
        {"Logic.IsEffectRegistered(-3)", "false"},
        {"Logic.CreateEffect(0, 1000, 2000, 1)", "0", true},
        {"Logic.CreateEffect(65535, 1000, 2000, 1)", "0", true},
        {"Logic.CreateEffect(" + fire + ", 0/0, 2000, 1)", "0", true},
        {"Logic.CreateEffect(" + fire + ", 1000, 2000, 9)", "0", true},
        {"Logic.CreateEffectWithOrientation(" + fire + ", 1000, 2000, 1/0, 1)", "0", true},
    });
    EXPECT_EQ(Effect(static_cast<uint32_t>(std::stoul(made))), nullptr);
}

TEST_F(EffectScriptTest, OnePrecipitationRunsAndRestartsWhileFading) {
    const uint32_t rain = EffectType("FXRain");
    const uint32_t snow = EffectType("FXSnow");
    ASSERT_NE(rain, 0u);
    // Nothing to stop yet.
    Run("Logic.StopPrecipitation()");
    EXPECT_EQ(Precipitation(), 0u);
    // Moves off turn 0, so that the start turn checked below cannot be mistaken for a field left
    // at zero.
    Turns(3);
    // The second start finds rain already running and leaves it alone, hence one effect and not
    // two.
    Run("Logic.StartRain() Logic.StartRain()");
    const uint32_t first = Precipitation();
    ASSERT_NE(Effect(first), nullptr);
    EXPECT_EQ(CountEffects(rain), 1);
    EXPECT_EQ(Effect(first)->Duration, -1);
    EXPECT_EQ(Effect(first)->StartTurn, 3);
    EXPECT_EQ(dynamic_cast<EGL::CEffectRain*>(Effect(first))->GetStartTurnSlot().Turn, 3);
    // Changing the kind does not wait for a fade: the rain is gone before another turn runs, and
    // the snow gets a new ID.
    Run("Logic.StartSnow()");
    const uint32_t second = Precipitation();
    EXPECT_NE(second, first);
    EXPECT_EQ(Effect(first), nullptr);
    EXPECT_EQ(CountEffects(rain), 0);
    EXPECT_EQ(CountEffects(snow), 1);

    // Stopped, it stays with the turns it ran; only the first stop counts.
    Turns(30);
    Run("Logic.StopPrecipitation()");
    // Started in turn 3 and stopped in turn 33, so 30 turns. The second stop comes in turn 35 and
    // would give 32 if it measured again.
    EXPECT_EQ(Effect(second)->Duration, 30);
    Turns(2);
    Run("Logic.StopPrecipitation()");
    EXPECT_EQ(Effect(second)->Duration, 30);
    Turns(3);
    // Still fading: the same effect runs endless again from the current turn.
    Run("Logic.StartSnow()");
    EXPECT_EQ(Precipitation(), second);
    EXPECT_EQ(Effect(second)->Duration, -1);
    // 3 + 30 + 2 + 3 turns have run, so the restart falls in turn 38.
    EXPECT_EQ(Effect(second)->StartTurn, 38);
    EXPECT_EQ(CountEffects(snow), 1);
    const std::string dry = WriteSnapshot("dry");
    ASSERT_FALSE(dry.empty());

    // A loaded snow is the current rain again.
    Run("Logic.StartRain()");
    const uint32_t third = Precipitation();
    Reload();
    EXPECT_EQ(Precipitation(), third);
    Run("Logic.StopPrecipitation()");
    // Started and stopped in the same turn, with only the load between, so it ran for 0 turns.
    EXPECT_EQ(Effect(third)->Duration, 0);

    // Back to the snow: it is the current rain, and deleting it leaves none.
    Restore(dry);
    std::remove(dry.c_str());
    EXPECT_EQ(Precipitation(), second);
    // Unlike StopPrecipitation, this removes the effect at once, without a fade.
    EGL::DeleteCurrentRain();
    EXPECT_EQ(Precipitation(), 0u);
    EXPECT_EQ(CountEffects(snow), 0);
}

// The current rain belongs to the logic that made it: a new logic has none,
// and its precipitation functions touch no other effect.
TEST_F(EffectScriptTest, ANewLogicHasNoCurrentRain) {
    Run("Logic.StartRain()");
    const uint32_t rain = Precipitation();
    ASSERT_NE(rain, 0u);
    // The snapshot must hold no precipitation. The rain started after it then gives the old logic
    // a current one that could wrongly outlive the restore.
    EGL::DeleteCurrentRain();
    const std::string none = WriteSnapshot("none");
    ASSERT_FALSE(none.empty());
    Run("Logic.StartRain()");
    Restore(none);
    std::remove(none.c_str());
    EXPECT_EQ(Precipitation(), 0u);
    Run("Logic.Lightning(3000, 3000)");
    const uint32_t lightning = EffectType("FXLightning");
    ASSERT_EQ(CountEffects(lightning), 1);
    Run("Logic.StopPrecipitation()");
    for (int32_t slot = 1; slot <= EGL::GetEffectManager()->GetHighestUsedSlot(); ++slot) {
        if (const EGL::CEffect* effect = EGL::GetEffectManager()->GetSlot(slot).Item) {
            // A stop in the turn an effect starts would set its duration to 0, so a 0 here means
            // the stop reached the lightning.
            EXPECT_NE(effect->Duration, 0) << effect->GetID();
        }
    }
    Run("Logic.StartSnow()");
    EXPECT_EQ(CountEffects(lightning), 1);
    EXPECT_EQ(CountEffects(EffectType("FXSnow")), 1);
}

TEST_F(EffectScriptTest, LightningStrikesInsideTheWorldOnly) {
    const uint32_t lightning = EffectType("FXLightning");
    ExpectCases({
        {"Logic.Lightning(3000, 3000)", ""},
        {"Logic.Lightning(-1, 3000)", "", true},
        {"Logic.Lightning(3000, 0/0)", "", true},
    });
    EXPECT_EQ(CountEffects(lightning), 1);
}

// A strike at turn 100 with the sample's delays (1 and 5): it ignites in
// turn 102, sets nothing on fire however close things stand, keeps that it
// ignited through a save, and is gone in turn 107.  Without an ignition
// delay it ignites in the first turn after the strike.
TEST_F(EffectScriptTest, ALightningIgnitesNothingAndEndsAfterItsDelays) {
    const uint32_t lightningType = EffectType("FXLightning");
    const uint32_t fireType = EffectType("FXFire");
    ASSERT_NE(fireType, 0u);
    auto* props = dynamic_cast<EGL::CEffectLightningProps*>(
        EGL::GetEffectManager()->GetEffectsProps()->GetEffects()[lightningType]);
    ASSERT_NE(props, nullptr);
    // The turn counts below are worked out from these two delays and must change with them.
    ASSERT_EQ(props->IgniteDelay, 1);
    ASSERT_EQ(props->DestructionDelay, 5);
    ASSERT_NE(Make("D_Rock", 3100.0f, 3000.0f), 0u);
    // The script function returns no ID, so the new strike is found as the live lightning that has
    // not ignited yet. This works only while no earlier strike is still waiting to ignite; 0 means
    // none was found.
    const auto strike = [&]() {
        Run("Logic.Lightning(3000, 3000)");
        for (int32_t slot = EGL::GetEffectManager()->GetHighestUsedSlot(); slot >= 1; --slot) {
            auto* effect = dynamic_cast<EGL::CEffectLightning*>(EGL::GetEffectManager()->GetSlot(slot).Item);
            if (effect != nullptr && !effect->IsRemovedFromLogic() && !effect->HasSpawnedFire) return effect->GetID();
        }
        return 0u;
    };
    // Looks the effect up afresh on each use, so no pointer is held across the load or past the
    // turn the effect ends.
    const auto lightning = [&](uint32_t id) { return dynamic_cast<EGL::CEffectLightning*>(Effect(id)); };

    Turns(100);
    const uint32_t id = strike();
    ASSERT_NE(lightning(id), nullptr);
    EXPECT_EQ(lightning(id)->StartTurn, 100);
    Turns(1);
    EXPECT_FALSE(lightning(id)->HasSpawnedFire);
    Turns(1);
    EXPECT_TRUE(lightning(id)->HasSpawnedFire);
    EXPECT_EQ(CountEffects(fireType), 0);
    Reload();
    ASSERT_NE(lightning(id), nullptr);
    EXPECT_TRUE(lightning(id)->HasSpawnedFire);
    // Turn 106, the last one it lives through: ignition in turn 102 plus the destruction delay of
    // 5 gives 107.
    Turns(4);
    ASSERT_NE(lightning(id), nullptr);
    EXPECT_EQ(CountEffects(lightningType), 1);
    Turns(1);
    EXPECT_EQ(lightning(id), nullptr);
    EXPECT_EQ(CountEffects(lightningType), 0);
    EXPECT_EQ(CountEffects(fireType), 0);

    // Fetched again because the earlier pointer was taken before the load.
    auto* reloaded = dynamic_cast<EGL::CEffectLightningProps*>(
        EGL::GetEffectManager()->GetEffectsProps()->GetEffects()[lightningType]);
    ASSERT_NE(reloaded, nullptr);
    reloaded->IgniteDelay = 0;
    const uint32_t quick = strike();
    Turns(1);
    ASSERT_NE(lightning(quick), nullptr);
    EXPECT_TRUE(lightning(quick)->HasSpawnedFire);
    // The props are shared by all effects of the type, so the sample's value is put back.
    reloaded->IgniteDelay = 1;
}

// Two thousand turns of scripted weather (strikes every 50 turns, rain and
// snow started and stopped) leave the same effects whether the logic runs
// straight through or is saved and loaded half-way.
TEST_F(EffectScriptTest, WeatherRunsTheSameThroughASaveAndLoad) {
    // One line of text per state: the current precipitation, then ID, type, start turn, duration
    // and ignition of each live effect in slot order. A load that changed IDs or moved effects
    // between slots would therefore show up too.
    const auto fingerprint = [&]() {
        std::string text = "rain " + std::to_string(Precipitation());
        const EGL::CEffectManager& effects = *EGL::GetEffectManager();
        for (int32_t slot = 1; slot <= effects.GetHighestUsedSlot(); ++slot) {
            const EGL::CEffect* effect = effects.GetSlot(slot).Item;
            if (effect == nullptr || effect->IsRemovedFromLogic()) continue;
            const auto* lightning = dynamic_cast<const EGL::CEffectLightning*>(effect);
            text += "; " + std::to_string(effect->GetID()) + " " + std::to_string(effect->EffectType) + " " +
                    std::to_string(effect->StartTurn) + " " + std::to_string(effect->Duration) +
                    (lightning != nullptr && lightning->HasSpawnedFire ? " ignited" : "");
        }
        return text;
    };
    const auto run = [&](bool reloadHalfWay) {
        std::string trace;
        for (int turn = 1; turn <= 2000; ++turn) {
            if (turn % 50 == 0) {
                // The factors scatter the strikes while keeping both coordinates within 1000 to
                // 7999; turn 50 gives 2850 and 3650.
                Run("Logic.Lightning(" + std::to_string(1000 + (turn * 37) % 7000) + ", " +
                    std::to_string(1000 + (turn * 53) % 7000) + ")");
            }
            // Within 2000 turns no two of these fall together. Rain from turn 600, for example, is
            // replaced by snow at 700, which is stopped at 750.
            if (turn % 700 == 0) Run("Logic.StartSnow()");
            else if (turn % 300 == 0) Run("Logic.StartRain()");
            else if (turn % 300 == 150) Run("Logic.StopPrecipitation()");
            Turns(1);
            // Turn 1000 is also a strike turn, and only one turn has run since, so the load
            // catches a lightning still waiting to ignite as well as the rain started at 900.
            if (reloadHalfWay && turn == 1000) Reload();
            // Three turns after a strike: it has ignited and is still there.
            if (turn % 250 == 3) trace += fingerprint() + "\n";
        }
        return trace;
    };
    // Taken before either run, so that both start from the same state and their IDs and turns can
    // be compared.
    const std::string start = WriteSnapshot("weather");
    ASSERT_FALSE(start.empty());
    const std::string straight = run(false);
    Restore(start);
    std::remove(start.c_str());
    const std::string reloaded = run(true);
    EXPECT_EQ(reloaded, straight);
    // Two traces without any ignited strike could also be equal, so this makes sure the comparison
    // covered one.
    EXPECT_NE(straight.find("ignited"), std::string::npos);
    // The rain started at 1800 and stopped at 1950 is still fading at the end, and so is still the
    // current one.
    EXPECT_NE(Precipitation(), 0u);
}

}  // namespace
}  // namespace GGlue::SampleData
