/*
 * Collects script calls and runs them later, in the order they were queued. The queue methods each
 * take a slot from NextSlot, which enforces the limits on count and text bytes, and fill it with a
 * Kind that tells Flush which script function to use. Flush runs the waiting records, moves any
 * left over to the front and reports what was dropped. Records are reused from flush to flush,
 * with m_Count marking how many are in use.
 */
#include "EGameLogic/GameLogic/DeferredScriptCalls.h"

#include <cstring>
#include <utility>

#include "EGameLogic/GameLogic/ScriptState.h"
#include "TwLib/Log/LogWriter.h"

namespace EGL {

namespace {

size_t TextBytes(const char* text) { return text != nullptr ? strlen(text) : 0; }

// Has to count the same texts that the queue methods announce to NextSlot, because Flush rebuilds
// m_WaitingBytes from it.
size_t RecordBytes(const SDeferredScriptCall& record) {
    return size_t{record.Name.GetLength()} + record.Text.GetLength();
}

// Gives a long text's memory back; short ones keep theirs for reuse.
void TrimText(Tw::CStr& text) {
    if (text.GetCapacity() > CDeferredScriptCalls::kKeptTextCapacity) text = Tw::CStr();
}

}  // namespace

SDeferredScriptCall* CDeferredScriptCalls::NextSlot(size_t bytes) {
    // Comparing with the room left, not with a sum, keeps a huge byte count from wrapping around.
    if (m_Count >= kMaxWaiting || bytes > kMaxWaitingBytes - m_WaitingBytes) {
        ++m_Dropped;
        return nullptr;
    }
    m_WaitingBytes += bytes;
    // The array grows only when every slot is in use; this may move the records, so pointers to
    // them do not outlast the next call.
    if (m_Count == m_Records.size()) m_Records.emplace_back();
    SDeferredScriptCall& record = m_Records[m_Count++];
    record.Name.Clear();
    record.Text.Clear();
    for (int32_t& value : record.Integers) value = 0;
    record.Floats[0] = record.Floats[1] = 0.0f;
    // Queue relies on this default and sets no Kind itself; the other queue methods overwrite it.
    record.Kind = 1;
    return &record;
}

void CDeferredScriptCalls::QueueText(const char* text) {
    if (SDeferredScriptCall* record = NextSlot(TextBytes(text))) {
        record->Kind = 0;
        record->Name = text;
    }
}

void CDeferredScriptCalls::Queue(const char* name, const int32_t (&integers)[8]) {
    if (SDeferredScriptCall* record = NextSlot(TextBytes(name))) {
        record->Name = name;
        for (int i = 0; i < 8; ++i) record->Integers[i] = integers[i];
    }
}

void CDeferredScriptCalls::QueueWithText(const char* name, const char* text, int32_t a, int32_t b, int32_t c) {
    if (SDeferredScriptCall* record = NextSlot(TextBytes(name) + TextBytes(text))) {
        record->Kind = 2;
        record->Name = name;
        record->Text = text;
        record->Integers[0] = a;
        record->Integers[1] = b;
        record->Integers[2] = c;
    }
}

void CDeferredScriptCalls::QueueWithFloats(const char* name, int32_t a, int32_t b, int32_t c, float f1, float f2) {
    if (SDeferredScriptCall* record = NextSlot(TextBytes(name))) {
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
    if (SDeferredScriptCall* record = NextSlot(TextBytes(name))) {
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
    const CScriptTurn turn(state);
    uint32_t i = 0;
    // m_Count is read again each round, so calls queued by a running script still run in this
    // flush. The cap on runs ends a flush whose scripts keep queuing more.
    for (; i < m_Count && i < kMaxRunsPerFlush; ++i) {
        // Without a script state the records are used up unrun, not kept for later.
        if (m_Records[i].Name.IsEmpty() || state == nullptr) continue;
        // Run from a copy: the scripts may queue more records meanwhile.
        const SDeferredScriptCall record = m_Records[i];
        RunDeferredScriptCall(*state, record);
    }
    const uint32_t left = m_Count - i;
    for (uint32_t k = 0; k < i; ++k) {
        TrimText(m_Records[k].Name);
        TrimText(m_Records[k].Text);
    }
    // With 5 records and 3 of them run, records 3 and 4 move to slots 0 and 1 in order. Swapping
    // keeps the text memory of the finished records for reuse.
    for (uint32_t k = 0; k < left; ++k) std::swap(m_Records[k], m_Records[i + k]);
    m_WaitingBytes = 0;
    for (uint32_t k = 0; k < left; ++k) m_WaitingBytes += RecordBytes(m_Records[k]);
    if (left > 0) {
        Tw::LogPrintf("Deferred script calls: %u calls queued during the flush wait for the next turn.\n", left);
    }
    if (m_Dropped > 0) {
        Tw::LogPrintf("Deferred script calls: %u calls were dropped; at most %u calls and %zu bytes of texts may "
                      "wait.\n",
                      m_Dropped, kMaxWaiting, kMaxWaitingBytes);
    }
    // The count drops only after the move, so during the flush finished records still take up room
    // under the limits.
    m_Count = left;
    m_Dropped = 0;
    m_Flushing = false;
}

}  // namespace EGL
