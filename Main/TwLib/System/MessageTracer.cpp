/*
 * Stores trace messages in a fixed ring and turns them into text only when the ring is dumped.
 * Adding a record keeps just a format pointer and argument words, so the format and any text
 * arguments must still be valid when Dump runs. Start opens the ring and Stop freezes it; a write
 * index below zero means that nothing is recorded. Dump walks the slots from the oldest and passes
 * the filled ones through FormatTraceRecord to the log.
 */
#include "TwLib/System/MessageTracer.h"

#include <cstdio>
#include <cstring>

#include "TwLib/Log/LogWriter.h"

namespace Tw {

CMessageTracer* GetMessageTracer() {
    static CMessageTracer tracer;
    return &tracer;
}

void CMessageTracer::Start() {
    m_WriteIndex = 0;
    m_FrozenIndex = -1;
    // Only slots handed out since the last emptying are cleared, so this must run before
    // m_UsedCount goes back to 0.
    memset(m_Records, 0, sizeof(STraceRecord) * static_cast<size_t>(m_UsedCount));
    m_UsedCount = 0;
}

void CMessageTracer::Stop() {
    // A second Stop finds the write index at -1 and so keeps the position frozen by the first.
    if (m_WriteIndex >= 0) {
        m_FrozenIndex = m_WriteIndex;
        m_WriteIndex = -1;
    }
}

STraceRecord* CMessageTracer::NextTraceRecord() {
    if (m_WriteIndex < 0) return nullptr;
    STraceRecord* record = &m_Records[m_WriteIndex];
    if (m_WriteIndex >= m_UsedCount) m_UsedCount = m_WriteIndex + 1;
    // The mask works as a modulo only because kRecordCount is a power of two: 4095 + 1 = 4096, and
    // 4096 & 4095 = 0.
    m_WriteIndex = (m_WriteIndex + 1) & (kRecordCount - 1);
    return record;
}

void CMessageTracer::AddTraceRecord(const char* format, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    STraceRecord* record = NextTraceRecord();
    if (record == nullptr) return;
    record->format = format;
    record->arguments[0] = a;
    record->arguments[1] = b;
    record->arguments[2] = c;
    record->arguments[3] = d;
}

void CMessageTracer::AddTraceText(const char* text) {
    STraceRecord* record = NextTraceRecord();
    if (record == nullptr) return;
    size_t length = text != nullptr ? strnlen(text, STraceRecord::kTextSize - 1) : 0;
    memcpy(record->text, text != nullptr ? text : "", length);
    record->text[length] = '\0';
    record->format = "%s";
    // The argument points into the record itself, so the text stays valid until the slot is reused
    // or emptied.
    record->arguments[0] = reinterpret_cast<uintptr_t>(record->text);
}

void CMessageTracer::Dump() const {
    const int32_t position = m_FrozenIndex >= 0 ? m_FrozenIndex : m_WriteIndex;
    if (position < 0 || m_Records[0].format == nullptr) return;
    char line[1024];
    const auto write = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            if (m_Records[i].format == nullptr) continue;
            FormatTraceRecord(line, sizeof line, m_Records[i]);
            LogWrite(line);
        }
    };
    // A filled last slot means the ring has been full, so the oldest record is at position: with
    // position 10, slots 10 to 4095 come first, then 0 to 9. Otherwise slots 0 to position - 1 are
    // already in order.
    if (m_Records[kRecordCount - 1].format != nullptr) write(position, kRecordCount);
    write(0, position);
}

void FormatTraceRecord(char* buffer, uint32_t size, const STraceRecord& record) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    if (record.format == nullptr) return;
    uint32_t used = 0;
    int next = 0;
    const auto append = [&](const char* text, size_t n) {
        // One byte stays reserved for the terminator: with size 8 and used 5, at most 2 more bytes
        // fit and the rest is cut.
        const size_t room = size - 1 - used;
        if (n > room) n = room;
        memcpy(buffer + used, text, n);
        used += static_cast<uint32_t>(n);
        buffer[used] = '\0';
    };
    for (const char* p = record.format; *p != '\0';) {
        if (*p != '%') {
            const char* start = p;
            while (*p != '\0' && *p != '%') ++p;
            append(start, static_cast<size_t>(p - start));
            continue;
        }
        // One conversion: copy its flags, width and precision into a small
        // format of its own and apply it to the next argument.
        const char* start = p++;
        while (*p != '\0' && strchr("-+ #0", *p) != nullptr) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        while (*p == 'l' || *p == 'h') ++p;  // sizes: every argument is one word
        const char conversion = *p;
        // The format ended inside a conversion, so the unfinished piece is shown as text.
        if (conversion == '\0') {
            append(start, static_cast<size_t>(p - start));
            break;
        }
        ++p;
        if (conversion == '%') {
            append("%", 1);
            continue;
        }
        char spec[32];
        size_t specLength = 0;
        // The length letters are dropped because integers are cast to 32 bits below, so %5ld
        // becomes %5d. The bound leaves room for the conversion letter and the terminator.
        for (const char* q = start; q < p - 1 && specLength < sizeof spec - 2; ++q) {
            if (*q != 'l' && *q != 'h') spec[specLength++] = *q;
        }
        spec[specLength++] = conversion;
        spec[specLength] = '\0';
        // Conversions past the fifth argument word get 0, which %s shows as (null).
        const uintptr_t argument = next < 5 ? record.arguments[next] : 0;
        ++next;
        char piece[512];
        switch (conversion) {
            case 'd':
            case 'i':
                snprintf(piece, sizeof piece, spec, static_cast<int>(static_cast<int32_t>(argument)));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                snprintf(piece, sizeof piece, spec, static_cast<unsigned>(static_cast<uint32_t>(argument)));
                break;
            case 'c':
                snprintf(piece, sizeof piece, spec, static_cast<int>(static_cast<unsigned char>(argument)));
                break;
            case 's': {
                const char* text = reinterpret_cast<const char*>(argument);
                snprintf(piece, sizeof piece, spec, text != nullptr ? text : "(null)");
                break;
            }
            case 'p':
                snprintf(piece, sizeof piece, spec, reinterpret_cast<void*>(argument));
                break;
            default:
                // Not a conversion the tracer knows: keep the text.
                append(start, static_cast<size_t>(p - start));
                continue;
        }
        append(piece, strlen(piece));
    }
}

}  // namespace Tw
