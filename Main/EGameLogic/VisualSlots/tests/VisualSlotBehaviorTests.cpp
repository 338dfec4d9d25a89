// The behaviors that drive what the display shows of an entity: texture
// animations, switched and timed particle effects, and permanent effects.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/SeasonalEffectProxy.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/VisualSlots/BehaviorMultiSubAnims.h"
#include "EGameLogic/VisualSlots/ParticleEffectAttachmentBehavior.h"
#include "EGameLogic/VisualSlots/ParticleEffectSwitchBehavior.h"
#include "EGameLogic/VisualSlots/PermanentEffectBehavior.h"
#include "EGameLogic/VisualSlots/UVAnimBehavior.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace VisualSlotTest {

using namespace EGL;
using LogicTest::CLogicWorld;

// The object written and read back into a new one of its class (XML).
template <class T>
std::unique_ptr<T> WrittenAndRead(T& object, const std::function<void(std::string&)>& edit = nullptr) {
    // The object is wrapped in a block "root" on both sides, and the reader has to open and close
    // the same blocks as the writer. The copy is only read, never attached to an entity.
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        // The writer is finished and destroyed before the stream's data is taken, so that the text
        // is complete.
        writer->Finish();
    }
    std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // A test can change the stored XML here to imitate data with more or fewer entries than the
    // code writes.
    if (edit) edit(text);
    Tw::CMemoryStream edited;
    edited.Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the position at the end; the reader has to start at the beginning.
    edited.SetPosition(0);
    auto copy = std::make_unique<T>();
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(edited, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    copy->Serialize(reader.get(), 1);
    reader->EndOfBlock();
    return copy;
}

// A logic world with a helper that puts a behavior on an entity in the order the behaviors need.
class VisualSlots : public CLogicWorld {
protected:
    // Returns a plain pointer for looking at the behavior; the tests do not delete it. Without
    // props it uses the plain ones, which do not suit every class: CPermanentEffectBehavior would
    // delete its entity on them.
    template <class B>
    B* Attach(CEntity* entity, CBehaviorProps* props = nullptr) {
        auto* behavior = new B();
        // Set before the behavior joins the entity, because AttachToEntity passes the index on.
        // The value 2 also lets a test see that the index is stored.
        behavior->SlotIndex = 2;
        entity->AddBehavior(behavior);
        behavior->InitFromProperties(props != nullptr ? props : &m_PlainProps);
        return behavior;
    }

    // Shared by the behaviors that need nothing from their props.
    CBehaviorProps m_PlainProps;
};

TEST_F(VisualSlots, UVAnimationsSwitchByIndexAndAllGoOff) {
    CEntity* building = Create(LogicTest::TypeBuilding);
    auto* uv = Attach<CUVAnimBehavior>(building);
    // Animation 1 goes on and off again, 3 stays on, and 4 lies beyond the last layer and must be
    // ignored, which leaves 0, 0, 0, 1.
    for (const auto& [index, on] : std::vector<std::pair<uint32_t, bool>>{{1, true}, {3, true}, {4, true}, {1, false}}) {
        CEventUVAnim event(CUVAnimBehavior::kEventSetUVAnim, index, on);
        building->HandleEvent(event);
    }
    SSlotArgsUVAnims args;
    uv->CopyArgs(args);
    EXPECT_EQ(std::vector<int>(args.Layers, args.Layers + 4), (std::vector<int>{0, 0, 0, 1}));
    const std::unique_ptr<CUVAnimBehavior> copy = WrittenAndRead(*uv);
    EXPECT_EQ(copy->Args.Layers[3], 1);
    // The index is not among the members that CUVAnimBehavior lists itself; it comes back with the
    // CBehavior part.
    EXPECT_EQ(copy->SlotIndex, 2);
    Tw::CEvent off(CUVAnimBehavior::kEventAllUVAnimsOff);
    building->HandleEvent(off);
    uv->CopyArgs(args);
    EXPECT_EQ(args.Layers[3], 0);
}

// A part's record after each step, sent as the task, the event or the call
// the workers' task, scripts and gates use.  A looped part asked again for
// its animation in its direction runs on; stopped, it keeps the turns it
// ran and resumes in that phase; a new direction or a part that did not
// loop starts over.
TEST_F(VisualSlots, SubAnimationsRestartRunOnOrResumeWhereTheyStopped) {
    // Stored by name.
    std::unique_ptr<Tw::CIDManager> names;
    // The manager may exist already; it is made only when missing and then lives until the end of
    // the test. The loop below finds either one by its key.
    if (Tw::GetIDManagerByKey(CAnimCategory::kAnimationsKey) == nullptr) {
        names = std::make_unique<Tw::CIDManager>(CAnimCategory::kAnimationsKey, "Animations");
    }
    for (const auto& [name, id] : {std::pair{"A_Gate", 5u}, std::pair{"A_Sails", 7u}, std::pair{"A_Bellows", 9u}}) {
        Tw::GetIDManagerByKey(CAnimCategory::kAnimationsKey)->RegisterID(name, id);
    }
    CEntity* building = Create(LogicTest::TypeBuilding);
    auto* parts = Attach<CBehaviorMultiSubAnims>(building);
    // Sends a request as a task. The event helper below takes the same arguments in the same
    // order, so a step can use either way and expect the same result.
    const auto task = [&](int32_t index, uint32_t animation, bool backwards, bool loop) {
        CTaskArgsSubAnim args;
        args.TaskType = TASK_SET_SUB_ANIM;
        args.AnimID = animation;
        args.PlayBackwards = backwards;
        args.Loop = loop;
        args.SubAnimIdx = index;
        building->HandleTask(args);
    };
    const auto event = [&](int32_t index, uint32_t animation, bool backwards, bool loop) {
        // The event's constructor wants the animation before the index, the other way round from
        // the helper.
        CEventSubAnim sub(CBehaviorMultiSubAnims::kEventSubAnim, animation, index, backwards, loop);
        building->HandleEvent(sub);
    };
    // One request and the state expected after it: the fields from Turn to Loop are sent,
    // StartTurn, Duration and Active are checked.
    struct SStep {
        uint32_t Turn;
        bool ByEvent;
        uint32_t Animation;
        bool Backwards, Loop;
        int32_t StartTurn, Duration;
        bool Active;
    };
    // Each step builds on the state left by the one before, so the order matters. The part started
    // at turn 10 and stopped at 20 keeps 20 - 10 = 10 turns in Duration, and the second stop at 25
    // must not make that 15. Resumed at turn 30, it gets StartTurn 30 - 10 = 20, as if it had
    // never paused. The stop at 36 comes without Loop, so Duration stays 0.
    const SStep steps[] = {
        {10, false, 7, false, true, 10, 0, true},   // starts
        {14, true, 7, false, true, 10, 0, true},    // the same: runs on
        {20, false, 0, false, true, 10, 10, false}, // stopped after 10 turns, kept
        {25, true, 0, false, true, 10, 10, false},  // stopped again: nothing
        {30, false, 7, false, true, 20, 0, true},   // resumes 10 turns in
        {33, true, 7, true, true, 33, 0, true},     // the other way: starts over
        {36, false, 0, true, false, 33, 0, false},  // stopped, not kept
        {40, true, 9, false, false, 40, 0, true},   // another animation
        {45, false, 9, false, false, 45, 0, true},  // did not loop: starts over
    };
    SSlotArgsMultiSubAnims args;
    for (const SStep& step : steps) {
        // The turn is set before the request, since the expected start turns and durations are
        // reckoned from it.
        m_Turn.Turn = step.Turn;
        if (step.ByEvent) {
            event(2, step.Animation, step.Backwards, step.Loop);
        } else {
            task(2, step.Animation, step.Backwards, step.Loop);
        }
        parts->CopyArgs(args);
        const auto& part = args.SubAnims[2];
        // Count is expected to be the turn of the step, even at turn 25, where the part itself
        // does not change.
        EXPECT_EQ(args.Count, static_cast<int32_t>(step.Turn));
        EXPECT_EQ(part.Animation.StartTurn, step.StartTurn) << "turn " << step.Turn;
        EXPECT_EQ(part.Animation.Duration, step.Duration) << "turn " << step.Turn;
        EXPECT_EQ(part.Active != 0, step.Active) << "turn " << step.Turn;
        EXPECT_EQ(part.Animation.PlayBackwards != 0, step.Backwards) << "turn " << step.Turn;
    }
    EXPECT_EQ(args.SubAnims[2].Animation.Animation, 9u);
    EXPECT_EQ(args.SubAnims[2].Animation.SpeedModifier, 1.0f);
    // The steps address part 2 alone, so its neighbours must still be empty.
    for (int other : {0, 1, 3}) EXPECT_EQ(args.SubAnims[other].Animation.Animation, 0u);

    // No fifth part; a position event under the same identifier is no
    // sub-animation.
    event(4, 7, false, true);
    // This event has the right identifier but another class, so the identifier alone must not be
    // enough to change a part.
    CEventPosition position(CBehaviorMultiSubAnims::kEventSubAnim, C2DVector(1, 1));
    building->HandleEvent(position);
    parts->CopyArgs(args);
    EXPECT_EQ(args.Count, 45);

    // A second part with other values, so that the stored record shows whether parts keep their
    // places and their direction.
    event(0, 5, true, true);
    const std::unique_ptr<CBehaviorMultiSubAnims> copy = WrittenAndRead(*parts);
    EXPECT_EQ(std::memcmp(&copy->Args.SubAnims[2], &parts->Args.SubAnims[2], sizeof args.SubAnims[2]), 0);
    EXPECT_EQ(copy->Args.SubAnims[0].Animation.Animation, 5u);
    EXPECT_EQ(copy->Args.SubAnims[0].Animation.PlayBackwards, 1);
    EXPECT_EQ(copy->Args.Count, 45);
    // A stored record of five parts keeps the first four; one of two
    // parts leaves the others still.
    const std::unique_ptr<CBehaviorMultiSubAnims> five = WrittenAndRead(*parts, [](std::string& text) {
        // Copies the first slot block and puts it behind the last one as a fifth; 11 is the length
        // of the closing tag.
        const size_t at = text.find("<AnimSlot>");
        const size_t end = text.find("</AnimSlot>") + 11;
        text.insert(text.rfind("</AnimSlot>") + 11, text.substr(at, end - at));
    });
    EXPECT_EQ(std::memcmp(five->Args.SubAnims, parts->Args.SubAnims, sizeof args.SubAnims), 0);
    // Cuts the last slot block twice, which leaves those of parts 0 and 1. Part 2 held animation 9
    // in the original, so a zero there shows that a missing block leaves the new object's part
    // empty.
    const std::unique_ptr<CBehaviorMultiSubAnims> two = WrittenAndRead(*parts, [](std::string& text) {
        for (int i = 0; i < 2; ++i) {
            const size_t at = text.rfind("<AnimSlot>");
            text.erase(at, text.find("</AnimSlot>", at) + 11 - at);
        }
    });
    EXPECT_EQ(two->Args.SubAnims[0].Animation.Animation, 5u);
    EXPECT_EQ(two->Args.SubAnims[2].Animation.Animation, 0u);
    EXPECT_EQ(two->Args.SubAnims[2].Active, 0);

    // Clearing resets the whole record: the parts and Count, which was 45.
    Tw::CEvent clear(CBehaviorMultiSubAnims::kEventClearSubAnims);
    building->HandleEvent(clear);
    parts->CopyArgs(args);
    EXPECT_EQ(args.Count, 0);
    EXPECT_EQ(args.SubAnims[0].Animation.Animation, 0u);
    EXPECT_EQ(args.SubAnims[2].Active, 0);
}

// Values 33, 5 and -1 switch on bits 1, 5 and 31, giving 0x80000022; switching off 37 clears bit 5
// again, since 37 modulo 32 is 5. That leaves 0x80000002.
TEST_F(VisualSlots, ParticleEffectsSwitchByBitModulo32) {
    CEntity* building = Create(LogicTest::TypeBuilding);
    auto* lights = Attach<CParticleEffectSwitchBehavior>(building);
    const auto send = [&](uint32_t id, int32_t value) {
        CEventValueInt event(id, value);
        building->HandleEvent(event);
    };
    send(CParticleEffectSwitchBehavior::kEventSwitchOn, 33);  // bit 1
    send(CParticleEffectSwitchBehavior::kEventSwitchOn, 5);
    send(CParticleEffectSwitchBehavior::kEventSwitchOn, -1);  // bit 31
    send(CParticleEffectSwitchBehavior::kEventSwitchOff, 37);
    EXPECT_EQ(lights->Args.Mask, 0x80000002u);
    CTaskArgsInteger on;
    on.TaskType = TASK_ACTIVATE_PARTICLE_EFFECT;
    // The task sets bit 0 whatever it carries, so 2 becomes 3 in the lowest digit and the other
    // bits stay.
    building->HandleTask(on);
    EXPECT_EQ(lights->Args.Mask, 0x80000003u);
    CTaskArgsInteger off;
    off.TaskType = TASK_DEACTIVATE_PARTICLE_EFFECT;
    building->HandleTask(off);
    // The second time the bit is already clear; a toggle instead of a clear would switch it on
    // again.
    building->HandleTask(off);
    SSlotArgsParticleEffectSwitch args;
    lights->CopyArgs(args);
    EXPECT_EQ(args.Mask, 0x80000002u);
    EXPECT_EQ(lights->GetSlotKind(), 0x50DC5577u);
    EXPECT_EQ(WrittenAndRead(*lights)->Args.Mask, 0x80000002u);
}

// Duration 0 takes the type's: 2.5 s is 25 turns.  A proxy type is stored
// as the type it stands for in the weather.
TEST_F(VisualSlots, TimedParticleEffectsTakeTheirPlaceAndDuration) {
    const uint32_t sparks = AddEffectType(0, 2.5f);
    const uint32_t wet = AddEffectType(0, 7.0f);
    auto* proxyProps = new CSeasonalEffectProxyProps();
    proxyProps->Effects = {sparks, wet, 0};
    auto& list = m_EffectsProps.GetEffects();
    list.push_back(proxyProps);
    // An effect type is known by its place in the list, so the proxy's number is taken after it
    // has been added.
    const uint32_t proxy = static_cast<uint32_t>(list.size() - 1);
    CEntity* building = Create(LogicTest::TypeBuilding);
    auto* places = Attach<CParticleEffectAttachmentBehavior>(building);
    // Both accepted requests below fall on this turn, so both places must show it as their
    // StartTurn.
    m_Turn.Turn = 40;
    CTaskArgsParticleEffectIndexAndType spawn;
    spawn.TaskType = TASK_SPAWN_PARTICLE_EFFECT;
    spawn.EffectIndex = 1;
    spawn.EffectType = sparks;
    // The spawn task is given no duration, so place 1 takes the 25 turns of the type.
    building->HandleTask(spawn);
    // Place 4 is the last one. The event brings its own duration of 12 turns, which must win over
    // the 25 of the type behind the proxy.
    CEventIndexAndEffectType timed(CParticleEffectAttachmentBehavior::kEventAttach, 4, proxy, 12);
    building->HandleEvent(timed);
    // Place 5 does not exist, and the request must be ignored.
    CEventIndexAndEffectType beyond(CParticleEffectAttachmentBehavior::kEventAttach, 5, sparks, 1);
    building->HandleEvent(beyond);
    SSlotArgsParticleEffectAttachment args;
    places->CopyArgs(args);
    EXPECT_EQ(args.Entries[1].StartTurn, 40);
    EXPECT_EQ(args.Entries[1].EffectType, static_cast<int32_t>(sparks));
    EXPECT_EQ(args.Entries[1].Duration, 25);
    EXPECT_EQ(args.Entries[4].EffectType, static_cast<int32_t>(sparks));  // dry weather
    EXPECT_EQ(args.Entries[4].Duration, 12);
    EXPECT_EQ(args.Entries[0].EffectType, 0);
    EXPECT_EQ(places->GetSlotKind(), 0x74C50BC7u);

    const std::unique_ptr<CParticleEffectAttachmentBehavior> copy = WrittenAndRead(*places);
    EXPECT_EQ(copy->Args.Entries[1].Duration, 25);
    EXPECT_EQ(copy->Args.Entries[4].StartTurn, 40);
    // All five places are written; a shorter stored list leaves the places
    // it lacks empty, a longer one keeps the first five.
    const auto edited = [&](bool surplus) {
        // The last block is that of place 4, which is in use, so both its loss and a wrong
        // overwrite would show.
        return WrittenAndRead(*places, [surplus](std::string& xml) {
            const size_t at = xml.rfind("<AttachedEffect>");
            const size_t end = xml.find("</AttachedEffect>", at) + strlen("</AttachedEffect>");
            const std::string last = xml.substr(at, end - at);
            if (surplus) {
                // StartTurn is written first in a block, so the first "40" is its value. The sixth
                // block says 77 instead: had it landed in one of the five places, the comparison
                // at the end would fail.
                xml.insert(end, std::string(last).replace(last.find("40"), 2, "77"));
            } else {
                xml.erase(at, end - at);
            }
        });
    };
    // The edit function only counts here and leaves the text alone. The searched tag with its
    // closing bracket matches neither the end tags nor the enclosing "AttachedEffects".
    size_t written = 0;
    WrittenAndRead(*places, [&written](std::string& xml) {
        for (size_t at = xml.find("<AttachedEffect>"); at != std::string::npos; at = xml.find("<AttachedEffect>", at + 1)) {
            ++written;
        }
    });
    EXPECT_EQ(written, 5u);
    const std::unique_ptr<CParticleEffectAttachmentBehavior> shorter = edited(false);
    EXPECT_EQ(shorter->Args.Entries[1].Duration, 25);
    // Place 4 was filled in the original. The reader does not touch a place with no stored entry,
    // so the new object's empty values remain.
    EXPECT_EQ(shorter->Args.Entries[4].StartTurn, 0);
    EXPECT_EQ(shorter->Args.Entries[4].EffectType, 0);
    EXPECT_EQ(shorter->Args.Entries[4].Duration, 0);
    const std::unique_ptr<CParticleEffectAttachmentBehavior> longer = edited(true);
    EXPECT_EQ(std::memcmp(longer->Args.Entries, places->Args.Entries, sizeof args.Entries), 0);
}

}  // namespace VisualSlotTest
