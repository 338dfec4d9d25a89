#pragma once
// The deferred script calls: call records queued during a turn and run at
// its end in the local script state, so that the local scripts see the
// state of the finished turn.
//
// Kinds, with the arguments passed in this order:
//   0  the name is run as a script chunk;
//   1  name(i1, ..., i8);
//   2  name(text, i1, i2, i3);
//   3  name(i1, i2, i3, f1, f2);
//   4  name(i1, ..., i6, f1, f2).
// Integer and float fields a kind does not pass are 0.
//
// Records are reused from turn to turn; the array only grows (a record
// that held a long text gives its memory back once it ran).  A flush runs
// the records queued while it runs as well, all in one turn of the state.
// Scripts cannot make the queue endless: at most kMaxWaiting records and
// kMaxWaitingBytes bytes of names and texts wait at once (further ones are
// dropped and counted), and one flush runs at most kMaxRunsPerFlush records;
// what is left waits for the next flush.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "TwLib/Strings/Str.h"

namespace EGL {

class IScriptState;

struct SDeferredScriptCall {
    Tw::CStr Name;  // the function to call; kind 0: the script text
    Tw::CStr Text;  // the text argument of kind 2
    int32_t Integers[8] = {};
    float Floats[2] = {};
    int32_t Kind = 1;
};

class CDeferredScriptCalls {
public:
    static constexpr uint32_t kMaxWaiting = 100000;
    static constexpr uint32_t kMaxRunsPerFlush = 10000;
    static constexpr size_t kMaxWaitingBytes = size_t{16} << 20;
    // Longer texts are not kept in a record once it ran.
    static constexpr uint32_t kKeptTextCapacity = 1024;

    // The record to fill next, cleared to kind 1 with empty texts and zeros
    // (appended when every record is in use); null when kMaxWaiting records
    // wait already, or when the texts of the record (bytes) would pass
    // kMaxWaitingBytes.
    SDeferredScriptCall* NextSlot(size_t bytes = 0);

    void QueueText(const char* text);                                    // kind 0
    void Queue(const char* name, const int32_t (&integers)[8]);          // kind 1
    void QueueWithText(const char* name, const char* text, int32_t a, int32_t b, int32_t c);  // kind 2
    void QueueWithFloats(const char* name, int32_t a, int32_t b, int32_t c, float f1, float f2);  // kind 3
    void QueueSixWithFloats(const char* name, const int32_t (&integers)[6], float f1, float f2);  // kind 4

    // Runs the waiting records in order in the state (none without one),
    // re-reading the count before every record; records with an empty name
    // or an unknown kind are skipped.  The count is then 0 (or the number of
    // records left over for the next flush).  A record runs from a copy;
    // a flush called while one runs does nothing.
    void Flush(IScriptState* state);

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    const SDeferredScriptCall& GetRecord(uint32_t index) const { return m_Records[index]; }
    // Records dropped because the queue was full, since the last flush.
    uint32_t GetDroppedCount() const { return m_Dropped; }
    // Bytes of names and texts waiting.
    size_t GetWaitingBytes() const { return m_WaitingBytes; }

private:
    std::deque<SDeferredScriptCall> m_Records;
    uint32_t m_Count = 0;
    uint32_t m_Dropped = 0;
    size_t m_WaitingBytes = 0;
    bool m_Flushing = false;
};

}  // namespace EGL
