#include <gtest/gtest.h>

#include <string>

#include "TwLib/Events/Signal.h"

namespace {

struct SListener {
    std::string name;
    std::string* journal;
    void OnReset() { *journal += name + ";"; }
    void OnSecondReset() { *journal += name + "2;"; }
    void OnFlag(bool value) { *journal += name + (value ? "+" : "-") + ";"; }
    void OnMove(int x, float f) { *journal += name + std::to_string(x) + "/" + std::to_string(static_cast<int>(f)) + ";"; }
};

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
    Tw::InvokeSlots0(reset);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(journal, "after;after;");
}

}  // namespace
