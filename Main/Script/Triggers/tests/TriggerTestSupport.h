#pragma once
// Fixtures of the trigger tests: a global and a local state (or the
// editor's one state) with a trigger system over them, fake events that
// answer interface identifiers, and a script function that posts events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/Triggers/EventsTable.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EScrTest {

// An event that answers one interface identifier with itself.
class CFakeEvent final : public Tw::CEvent {
public:
    static constexpr uint32_t kInterface = 0x51AB0001u;
    CFakeEvent(uint32_t eventId, int32_t value) : Tw::CEvent(eventId), Value(value) {}
    void* CastToIdentifier(uint32_t id) override { return id == kInterface ? this : nullptr; }
    int32_t Value;
};

inline int32_t ReadFakeValue(Tw::CEvent* event) {
    const auto* fake = static_cast<CFakeEvent*>(event->CastToIdentifier(CFakeEvent::kInterface));
    return fake != nullptr ? fake->Value : 0;
}

// "Test.Post(eventId, value)": posts a fake event to the trigger system.
inline int PostFakeEventFromScript(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    if (EScr::CScriptTriggerSystem* system = EScr::GetScriptTriggerSystem()) {
        CFakeEvent event(static_cast<uint32_t>(state->ToInteger(1)), state->ToInteger(2));
        system->PostEvent(event);
    }
    return 0;
}

class CTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousSink = Tw::SetUserNotifySink(&m_Sink);
        m_Global = EScr::CreateLuaState(nullptr, 0);
        m_Local = EScr::CreateLuaState(nullptr, 0);
    }
    void TearDown() override {
        if (EScr::CScriptTriggerSystem* system = EScr::GetScriptTriggerSystem()) system->Release();
        if (m_Local != nullptr) EScr::CloseLuaState(m_Local);
        if (m_Global != nullptr) EScr::CloseLuaState(m_Global);
        Tw::SetUserNotifySink(m_PreviousSink);
    }

    // The trigger system over both states (or over the global one twice);
    // "Event.Value" reads the fake events.
    EScr::CScriptTriggerSystem* MakeSystem(bool oneState = false) {
        EScr::CLuaState* local = oneState ? m_Global : m_Local;
        m_System = EScr::CreateScriptTriggerSystem(m_Global, local);
        m_System->RegisterEventFunction("Value", ReadFakeValue);
        for (EScr::CLuaState* state : {m_Global, local}) {
            state->RegisterFunction("Test", "Post", PostFakeEventFromScript, nullptr);
            EScr::RegisterEventsTable(state);
        }
        return m_System;
    }
    // No time limit for the cases that make many calls on purpose (a busy
    // machine must not stop them early); the other limits stay.
    void WithoutTimeLimit() {
        for (EScr::CLuaState* state : {m_Global, m_Local}) {
            EScr::SScriptLimits limits = state->GetScriptLimits();
            limits.m_TimeLimitMs = 0;
            limits.m_TurnBudgetMs = 0;
            state->SetScriptLimits(limits);
        }
    }
    EScr::CLuaStateSpecificTriggerSystem& GlobalTriggers() { return *m_System->GetStateSystem(m_Global); }

    void Run(const std::string& code, EScr::CLuaState* state = nullptr) {
        EScr::CLuaState* target = state != nullptr ? state : m_Global;
        ASSERT_TRUE(target->RunString(code.c_str())) << code;
    }
    std::string Value(const std::string& expression, EScr::CLuaState* state = nullptr) {
        return ExpressionText(state != nullptr ? state : m_Global, expression);
    }
    void Post(uint32_t eventId, int32_t value = 0) {
        CFakeEvent event(eventId, value);
        m_System->PostEvent(event);
    }

public:
    // The per-state system's part in the form, inside a block "root".
    static std::string Save(EScr::CLuaStateSpecificTriggerSystem& system, uint32_t mode) {
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        EScr::SerializeTriggerSystemPart(writer.get(), system);
        writer->EndOfBlock();
        writer->Finish();
        return Tw::Testing::StreamText(stream);
    }
    static void Load(EScr::CLuaStateSpecificTriggerSystem& system, const std::string& bytes) {
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReader(Tw::Testing::StreamWith(bytes, "triggers").release(), true, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        EScr::SerializeTriggerSystemPart(reader.get(), system);
        reader->EndOfBlock();
    }

protected:
    SRecordingSink m_Sink;
    Tw::IUserNotifySink* m_PreviousSink = nullptr;
    EScr::CLuaState* m_Global = nullptr;
    EScr::CLuaState* m_Local = nullptr;
    EScr::CScriptTriggerSystem* m_System = nullptr;
};

}  // namespace EScrTest
