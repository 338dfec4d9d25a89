// The sorted handler table of receivers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Core/Handler.h"
#include "TwLib/Events/Event.h"

namespace {

class CHandlerTableProbe {
public:
    void First(Tw::CEvent&) { Calls.push_back(1); }
    void Second(Tw::CEvent&) { Calls.push_back(2); }
    std::vector<int> Calls;
};

using CEventTable = EGL::THandlerTable<EGL::IHandler<Tw::CEvent>>;

void HandlerTableDispatch(const CEventTable& table, Tw::CEvent& event) {
    EGL::THandlerList<EGL::IHandler<Tw::CEvent>> handlers;
    table.Collect(static_cast<int32_t>(event.GetEventId()), handlers);
    for (uint32_t i = 0; i < handlers.Size(); ++i) handlers[i]->Handle(event);
}

TEST(HandlerTable, HandlersOfOneIdKeepTheOrderOfRegistration) {
    CHandlerTableProbe probe;
    CEventTable table;
    table.Add(30, EGL::NewHandler<Tw::CEvent>(&probe, &CHandlerTableProbe::Second));
    for (int i = 0; i < 10; ++i) {
        table.Add(20, EGL::NewHandler<Tw::CEvent>(&probe, i % 2 == 0 ? &CHandlerTableProbe::First
                                                                      : &CHandlerTableProbe::Second));
    }
    table.Add(10, EGL::NewHandler<Tw::CEvent>(&probe, &CHandlerTableProbe::Second));
    Tw::CEvent event(20);
    HandlerTableDispatch(table, event);
    EXPECT_EQ(probe.Calls, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    for (size_t i = 1; i < table.GetEntries().size(); ++i) {
        EXPECT_LE(table.GetEntries()[i - 1].first, table.GetEntries()[i].first);
    }
}

TEST(HandlerTable, ATableThatNoLongerAcceptsDispatchesNothing) {
    CHandlerTableProbe probe;
    CEventTable table;
    table.Add(5, EGL::NewHandler<Tw::CEvent>(&probe, &CHandlerTableProbe::First));
    table.SetAccepting(false);
    table.Add(5, EGL::NewHandler<Tw::CEvent>(&probe, &CHandlerTableProbe::Second));  // released at once
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Find(5), nullptr);
    Tw::CEvent event(5);
    HandlerTableDispatch(table, event);
    EXPECT_TRUE(probe.Calls.empty());
}

}  // namespace

#include "EGameLogic/Tasks/TaskArgs.h"

namespace {

class CTaskClassProbe {
public:
    void SetModel(EGL::CTaskArgsModelID& task) { Models.push_back(task.Model); }
    std::vector<uint32_t> Models;
};

// A task list naming a task type with the wrong argument class must not
// hand the handler an object of another class.
TEST(HandlerTable, ATaskOfAnotherClassIsNotPassedOn) {
    CTaskClassProbe probe;
    std::unique_ptr<EGL::IHandler<EGL::CTaskArgs>> handler(
        EGL::NewHandler<EGL::CTaskArgs>(&probe, &CTaskClassProbe::SetModel));
    EGL::CTaskArgs plain(16, false);
    handler->Handle(plain);
    EGL::CTaskArgsModelID model;
    model.Model = 42;
    handler->Handle(model);
    EXPECT_EQ(probe.Models, (std::vector<uint32_t>{42}));
}

}  // namespace
