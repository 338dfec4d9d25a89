/*
 * Checks the kit's start and stop state, and that a trace receives the kit's calls in order with
 * their arguments and results. State in the kit is global, so each test works from a count taken
 * beforehand or takes its trace away again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Common/Trace.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Faces/Faces.h"

namespace {

TEST(Faces, StartsAndShutsDown) {
    namespace Faces = Platform::Faces;
    // The count runs for the whole process, so only its growth can be checked.
    const uint32_t before = Faces::GetStartupCount();
    Faces::Startup();
    EXPECT_TRUE(Faces::IsStarted());
    EXPECT_EQ(Faces::GetStartupCount(), before + 1);
    Faces::Shutdown();
    EXPECT_FALSE(Faces::IsStarted());
}

// With a trace set, the kit records the calls made of it in order; without
// one it records nothing.
TEST(Faces, RecordsItsCallsInTheTraceTestsGiveIt) {
    namespace Faces = Platform::Faces;
    auto actor = std::make_unique<Faces::Actor>();
    actor->name = "Bard";
    actor->groups.push_back({"Talk", {Faces::Anim{"hello", 0.0f, 1.0f, {}}}});
    Platform::Trace trace;
    Faces::SetTrace(&trace);
    std::shared_ptr<Faces::Actor> added = Faces::ActorManager::Get().Add(std::move(actor));
    Faces::ActorInstance instance;
    instance.SetActor(added);
    // A refused call is recorded too, so it appears in the expected sequence.
    EXPECT_FALSE(instance.PlayAnim("bye", "Talk"));
    EXPECT_TRUE(instance.PlayAnim("hello", "Talk"));
    EXPECT_EQ(instance.Tick(2.0, -1.0f), Faces::ActorInstance::kTickStarted);
    instance.BeginFrame();
    instance.EndFrame();
    EXPECT_EQ(instance.Tick(3.5, -1.0f), Faces::ActorInstance::kTickIdle);
    Faces::ActorManager::Get().Remove("Bard");
    // The trace is a local variable, so the kit must let go of it before the test ends. The tick
    // after this must add nothing, which keeps the size at nine.
    Faces::SetTrace(nullptr);
    instance.Tick(4.0, -1.0f);
    EXPECT_TRUE(Platform::ExpectSequence(trace, {"AddActor(Bard)", "SetActor(Bard)", "PlayAnim(bye,Talk)",
                                                 "PlayAnim(hello,Talk)", "Tick(2,-1->0)", "BeginFrame", "EndFrame",
                                                 "Tick(3.5,-1->2)", "RemoveActor(Bard)"}))
        << trace.Dump();
    EXPECT_EQ(trace.Size(), 9u);
}

}  // namespace
