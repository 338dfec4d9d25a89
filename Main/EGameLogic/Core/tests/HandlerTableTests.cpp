// The sorted handler table of receivers.

#include <gtest/gtest.h>

#include <map>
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

// A handler that answers its tag and counts the handlers alive.
class CTaggedHandler final : public EGL::IHandler<Tw::CEvent> {
public:
    CTaggedHandler(int tag, std::vector<int>& calls, int& alive) : m_Tag(tag), m_Calls(calls), m_Alive(alive) {
        ++m_Alive;
    }
    ~CTaggedHandler() override { --m_Alive; }
    void Handle(Tw::CEvent&) override { m_Calls.push_back(m_Tag); }

private:
    int m_Tag;
    std::vector<int>& m_Calls;
    int& m_Alive;
};

// Handlers registered in any order, by adding and by replacing, with reads
// in between, answer what registering them one by one into a sorted table
// would: the added ones of an id in their order, a replacing one over the
// first of its id, the replaced one released.
TEST(HandlerTable, RegistrationsInAnyOrderAnswerAsIfPutInPlaceOneByOne) {
    for (const bool replacing : {false, true}) {
        std::vector<int> calls;
        int alive = 0;
        {
            CEventTable table;
            std::map<int32_t, std::vector<int>> expected;
            uint32_t seed = replacing ? 7u : 3u;
            for (int tag = 1; tag <= 300; ++tag) {
                seed = seed * 1664525u + 1013904223u;
                const int32_t id = static_cast<int32_t>(seed >> 16) % 23;
                // Mostly one kind, a few of the other mixed in.
                const bool replace = replacing != (tag % 7 == 0);
                auto* handler = new CTaggedHandler(tag, calls, alive);
                std::vector<int>& run = expected[id];
                if (replace) {
                    table.Replace(id, handler);
                    if (run.empty()) {
                        run.push_back(tag);
                    } else {
                        run.front() = tag;
                    }
                } else {
                    table.Add(id, handler);
                    run.push_back(tag);
                }
                if (tag % 37 == 0) {
                    // A read in between puts the waiting handlers in place.
                    EXPECT_NE(table.Find(id), nullptr);
                }
            }
            size_t held = 0;
            for (const auto& [id, run] : expected) {
                calls.clear();
                Tw::CEvent event(static_cast<uint32_t>(id));
                HandlerTableDispatch(table, event);
                EXPECT_EQ(calls, run) << "id " << id << (replacing ? ", mostly replaced" : ", mostly added");
                held += run.size();
            }
            EXPECT_EQ(table.Size(), held);
            EXPECT_EQ(alive, static_cast<int>(held)) << "a replaced handler is released";
            for (size_t i = 1; i < table.GetEntries().size(); ++i) {
                EXPECT_LE(table.GetEntries()[i - 1].first, table.GetEntries()[i].first);
            }
        }
        EXPECT_EQ(alive, 0) << "the table releases what it holds, waiting handlers too";
    }
}

TEST(HandlerTable, AClearedTableReleasesHandlersNotYetInPlace) {
    std::vector<int> calls;
    int alive = 0;
    CEventTable table;
    table.Add(9, new CTaggedHandler(1, calls, alive));
    table.Add(4, new CTaggedHandler(2, calls, alive));  // waits: out of order
    table.Replace(2, new CTaggedHandler(3, calls, alive));
    table.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(4), nullptr);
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
