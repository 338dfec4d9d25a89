/*
 * Exercises signals by letting listeners append to a shared journal string, so that one comparison
 * checks which slots ran, how often and in what order. The first tests cover plain connecting,
 * emitting and disconnecting. The later ones disconnect slots from inside a running emission,
 * where entries are first only marked and are removed when the outermost emission ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TwLib/Events/Signal.h"

namespace {

struct SListener {
    std::string name;
    std::string* journal;
    void OnReset() { *journal += name + ";"; }
    void OnSecondReset() { *journal += name + "2;"; }
    void OnFlag(bool value) { *journal += name + (value ? "+" : "-") + ";"; }
    // The float is cut to an integer to keep the journal text simple: 4.5 is logged as 4.
    void OnMove(int x, float f) { *journal += name + std::to_string(x) + "/" + std::to_string(static_cast<int>(f)) + ";"; }
};

// Both the plain signal and the one with an argument are emitted without a slot.
TEST(Signal, EmitWithNoSlotsDoesNothing) {
    Tw::CSignal0 none;
    Tw::TSignal1<bool> noneBool;
    Tw::InvokeSlots0(none);
    Tw::EmitSignal1(noneBool, true);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(Signal, CallsInConnectionOrderAndDisconnectKeepsTheRest) {
    std::string journal;
    SListener a{"a", &journal};
    SListener b{"b", &journal};
    SListener c{"c", &journal};
    Tw::CSignal0 reset;
    Tw::Connect(reset, &a, &SListener::OnReset);
    Tw::Connect(reset, &b, &SListener::OnReset);
    Tw::Connect(reset, &c, &SListener::OnReset);
    // A second slot of b, placed after c, shows that order follows the connections and not the
    // owners.
    Tw::Connect(reset, &b, &SListener::OnSecondReset);
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(journal, "a;b;c;b2;");

    journal.clear();
    Tw::DisconnectSlotsOf(reset, &b);  // both of b's slots go
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(journal, "a;c;");

    Tw::TSignal1<bool> flag;
    Tw::TSignal2<int, float> move;
    Tw::Connect(flag, &c, &SListener::OnFlag);
    Tw::Connect(flag, &a, &SListener::OnFlag);
    Tw::Connect(move, &a, &SListener::OnMove);
    journal.clear();
    Tw::EmitSignal1(flag, true);
    Tw::EmitSignal2(move, 3, 4.5f);
    EXPECT_EQ(journal, "c+;a+;a3/4;");
}

struct SSelfRemover {
    Tw::CSignal0* signal;
    int calls = 0;
    void OnReset() {
        // Counted before disconnecting, so the count includes the call that removes the slot.
        ++calls;
        Tw::DisconnectSlotsOf(*signal, this);
    }
};

TEST(Signal, ASlotMayDisconnectItselfWhileCalled) {
    Tw::CSignal0 reset;
    std::string journal;
    SSelfRemover remover{&reset};
    SListener after{"after", &journal};
    Tw::Connect(reset, &remover, &SSelfRemover::OnReset);
    Tw::Connect(reset, &after, &SListener::OnReset);
    Tw::InvokeSlots0(reset);
    // The first emission has already dropped the remover's slot, so this one reaches only the
    // other listener and the count stays at 1.
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(journal, "after;after;");
}

// A listener that disconnects an owner when called (once), and may emit the
// signal again from inside.
struct SDisconnecter {
    std::string name;
    std::string* journal;
    Tw::CSignal0* signal;
    // Used only as an identity to compare with slot owners; null means there is nothing to
    // disconnect.
    const void* target = nullptr;
    bool emitAgain = false;
    void OnReset() {
        *journal += name + ";";
        if (target == nullptr) return;
        const void* owner = target;
        // Cleared before the nested emission. That emission may call this method again, and with
        // the target still set it would emit again without end.
        target = nullptr;
        Tw::DisconnectSlotsOf(*signal, owner);
        if (emitAgain) {
            *journal += "(";
            Tw::InvokeSlots0(*signal);
            *journal += ")";
        }
    }
    void OnSecondReset() { *journal += name + "2;"; }
};

// Each case runs two emissions: the first shows what is skipped at once, the second what remains
// connected afterwards.
TEST(Signal, SlotsDisconnectedDuringAnEmissionAreNotCalledAndNothingFreedIsTouched) {
    struct SCase {
        const char* Name;
        const char* Target;  // whose slots the first slot of "a" disconnects
        bool EmitAgain;
        const char* First;   // the first emission
        const char* Second;  // the next one
    };
    // The slots in order: a, a2 (a's second), b, c.
    const SCase cases[] = {
        {"its own owner, which has a second slot", "a", false, "a;b;c;", "b;c;"},
        {"the owner of the slot after its own two", "b", false, "a;a2;c;", "a;a2;c;"},
        {"the last owner", "c", false, "a;a2;b;", "a;a2;b;"},
        {"its own owner, then emitting again inside", "a", true, "a;(b;c;)b;c;", "b;c;"},
        {"the next owner, then emitting again inside", "b", true, "a;(a;a2;c;)a2;c;", "a;a2;c;"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string journal;
        Tw::CSignal0 reset;
        SDisconnecter a{"a", &journal, &reset};
        SDisconnecter b{"b", &journal, &reset};
        SDisconnecter last{"c", &journal, &reset};
        Tw::Connect(reset, &a, &SDisconnecter::OnReset);
        Tw::Connect(reset, &a, &SDisconnecter::OnSecondReset);
        Tw::Connect(reset, &b, &SDisconnecter::OnReset);
        Tw::Connect(reset, &last, &SDisconnecter::OnReset);
        const std::string target = c.Target;
        a.target = target == "a" ? static_cast<const void*>(&a)
                   : target == "b" ? static_cast<const void*>(&b)
                                   : static_cast<const void*>(&last);
        a.emitAgain = c.EmitAgain;
        // With target "b" and a nested emission, a logs itself, marks b and emits again, giving
        // a;a2;c; inside the brackets, and the outer emission goes on with a2;c;. When the nested
        // one ends, the emission count falls from 2 to 1, so b's entry stays in the list until the
        // outer loop is done.
        Tw::InvokeSlots0(reset);
        EXPECT_EQ(journal, c.First);
        journal.clear();
        Tw::InvokeSlots0(reset);
        EXPECT_EQ(journal, c.Second);
    }
}

// Unlike SDisconnecter, it keeps its target, so a later emission asks again for an owner without
// slots, which changes nothing.
struct SNextDisconnecter {
    std::string name;
    std::string* journal;
    Tw::CSignal0* signal;
    const void* next = nullptr;
    void OnReset() {
        *journal += name + ";";
        if (next != nullptr) Tw::DisconnectSlotsOf(*signal, next);
    }
};

TEST(Signal, ASlotMayDisconnectTheOwnerOfTheNextSlotAndThatOwnerMayGo) {
    std::string journal;
    Tw::CSignal0 reset;
    SNextDisconnecter first{"first", &journal, &reset};
    // Held on the heap so that it can be destroyed while the signal and the other listeners live
    // on.
    auto doomed = std::make_unique<SNextDisconnecter>(SNextDisconnecter{"doomed", &journal, &reset});
    SNextDisconnecter last{"last", &journal, &reset};
    first.next = doomed.get();
    Tw::Connect(reset, &first, &SNextDisconnecter::OnReset);
    Tw::Connect(reset, doomed.get(), &SNextDisconnecter::OnReset);
    // Two neighbouring slots of the same owner make the emission pass over more than one
    // disconnected entry in a row.
    Tw::Connect(reset, doomed.get(), &SNextDisconnecter::OnReset);
    Tw::Connect(reset, &last, &SNextDisconnecter::OnReset);
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(journal, "first;last;");
    // Four slots were connected and both of the doomed owner's are gone.
    EXPECT_EQ(reset.GetSlotCount(), 2u);
    // Its slots are gone, so the owner may be destroyed.
    doomed.reset();
    journal.clear();
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(journal, "first;last;");
}

}  // namespace
