#pragma once
// The message tracer: a ring of the last 4096 trace records (a static format
// text and five argument words) that the game logic writes every turn and
// that is written to the log only on request.  Writing a record never
// allocates.

#include <cstdint>

namespace Tw {

struct STraceRecord {
    static constexpr uint32_t kTextSize = 48;

    const char* format;      // null marks an empty record
    uintptr_t arguments[5];  // integers or pointers to static texts
    // A text copied into the record (a name that may not outlive the
    // record), shown by AddTraceText's records.
    char text[kTextSize];
};

class CMessageTracer {
public:
    static constexpr int32_t kRecordCount = 4096;

    // Write index 0, no frozen index, every record emptied.
    void Start();
    // Freezes the ring where it stands; tracing stops.
    void Stop();
    // The next record (the ring overwrites its oldest), or null while stopped.
    STraceRecord* NextTraceRecord();
    void AddTraceRecord(const char* format, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0, uintptr_t d = 0);
    // A record showing a copy of the text (cut to kTextSize - 1 bytes): the
    // text is never read as a format, and the record stays valid when the
    // text's owner is gone.
    void AddTraceText(const char* text);
    // Writes the records in order, oldest first, to the log.
    void Dump() const;

    int32_t GetWriteIndex() const { return m_WriteIndex; }
    int32_t GetFrozenIndex() const { return m_FrozenIndex; }
    const STraceRecord& GetRecord(int32_t i) const { return m_Records[i & (kRecordCount - 1)]; }

private:
    int32_t m_WriteIndex = -1;
    int32_t m_FrozenIndex = -1;
    // Records from this one on have not been handed out since the ring was
    // last emptied: they are empty already, and emptying the ring leaves
    // them (and the pages they lie in) alone.
    int32_t m_UsedCount = 0;
    STraceRecord m_Records[kRecordCount] = {};
};

CMessageTracer* GetMessageTracer();

// Formats a record into buffer: each conversion of the format takes the
// next argument word (%d %i as signed 32-bit, %u %x %X %c as unsigned
// 32-bit, %s as a text pointer, %p as a pointer); width, precision and
// flags are honoured; anything else is copied as it stands.
void FormatTraceRecord(char* buffer, uint32_t size, const STraceRecord& record);

}  // namespace Tw
