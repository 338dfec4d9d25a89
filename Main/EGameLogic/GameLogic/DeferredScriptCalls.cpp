#include "EGameLogic/GameLogic/DeferredScriptCalls.h"

#include <utility>

#include "EGameLogic/GameLogic/ScriptState.h"
#include "TwLib/Log/LogWriter.h"

namespace EGL {

SDeferredScriptCall* CDeferredScriptCalls::NextSlot() {
    if (m_Count >= kMaxWaiting) {
        ++m_Dropped;
        return nullptr;
    }
    if (m_Count == m_Records.size()) m_Records.emplace_back();
    SDeferredScriptCall& record = m_Records[m_Count++];
    record.Name.Clear();
    record.Text.Clear();
    for (int32_t& value : record.Integers) value = 0;
    record.Floats[0] = record.Floats[1] = 0.0f;
    record.Kind = 1;
    return &record;
}

void CDeferredScriptCalls::QueueText(const char* text) {
    if (SDeferredScriptCall* record = NextSlot()) {
        record->Kind = 0;
        record->Name = text;
    }
}

void CDeferredScriptCalls::Queue(const char* name, const int32_t (&integers)[8]) {
    if (SDeferredScriptCall* record = NextSlot()) {
        record->Name = name;
        for (int i = 0; i < 8; ++i) record->Integers[i] = integers[i];
    }
}

void CDeferredScriptCalls::QueueWithText(const char* name, const char* text, int32_t a, int32_t b, int32_t c) {
    if (SDeferredScriptCall* record = NextSlot()) {
        record->Kind = 2;
        record->Name = name;
        record->Text = text;
        record->Integers[0] = a;
        record->Integers[1] = b;
        record->Integers[2] = c;
    }
}

void CDeferredScriptCalls::QueueWithFloats(const char* name, int32_t a, int32_t b, int32_t c, float f1, float f2) {
    if (SDeferredScriptCall* record = NextSlot()) {
        record->Kind = 3;
        record->Name = name;
        record->Integers[0] = a;
        record->Integers[1] = b;
        record->Integers[2] = c;
        record->Floats[0] = f1;
        record->Floats[1] = f2;
    }
}

void CDeferredScriptCalls::QueueSixWithFloats(const char* name, const int32_t (&integers)[6], float f1, float f2) {
    if (SDeferredScriptCall* record = NextSlot()) {
        record->Kind = 4;
        record->Name = name;
        for (int i = 0; i < 6; ++i) record->Integers[i] = integers[i];
        record->Floats[0] = f1;
        record->Floats[1] = f2;
    }
}

namespace {

void RunDeferredScriptCall(IScriptState& state, const SDeferredScriptCall& record) {
    const char* name = record.Name.c_str();
    const int32_t* i = record.Integers;
    switch (record.Kind) {
        case 0: state.DoString(name, nullptr); break;
        case 1: state.CallGlobalFuncPassingInt8(name, record.Integers); break;
        case 2: state.CallGlobalFuncPassingStringIntIntInt(name, record.Text.c_str(), i[0], i[1], i[2]); break;
        case 3:
            state.CallGlobalFuncPassingIntIntIntFloatFloat(name, i[0], i[1], i[2], record.Floats[0], record.Floats[1]);
            break;
        case 4: {
            const int32_t six[6] = {i[0], i[1], i[2], i[3], i[4], i[5]};
            state.CallGlobalFuncPassingInt6Float2(name, six, record.Floats[0], record.Floats[1]);
            break;
        }
        default: break;  // not a kind: skipped
    }
}

}  // namespace

void CDeferredScriptCalls::Flush(IScriptState* state) {
    // A script run by the flush may flush again: the inner flush does nothing,
    // the outer one runs what it queued.
    if (m_Flushing) return;
    m_Flushing = true;
    uint32_t i = 0;
    for (; i < m_Count && i < kMaxRunsPerFlush; ++i) {
        if (m_Records[i].Name.IsEmpty() || state == nullptr) continue;
        // Run from a copy: the scripts may queue more records meanwhile.
        const SDeferredScriptCall record = m_Records[i];
        RunDeferredScriptCall(*state, record);
    }
    const uint32_t left = m_Count - i;
    for (uint32_t k = 0; k < left; ++k) std::swap(m_Records[k], m_Records[i + k]);
    if (left > 0) {
        Tw::LogPrintf("Deferred script calls: %u calls queued during the flush wait for the next turn.\n", left);
    }
    if (m_Dropped > 0) {
        Tw::LogPrintf("Deferred script calls: %u calls were dropped; at most %u may wait.\n", m_Dropped, kMaxWaiting);
    }
    m_Count = left;
    m_Dropped = 0;
    m_Flushing = false;
}

}  // namespace EGL
