#pragma once
// The sound library's log and assert sinks: bound callbacks taking a text.
// An unbound sink drops the text.

#include "SoundLibrary/Util/SndCallback.h"

class CSndDiag {
public:
    template <class O>
    static void SetLogSink(const CSndUtlCallback1<O, const char*>& sink) {
        sink.Export(LogSink());
    }
    template <class O>
    static void SetAssertSink(const CSndUtlCallback1<O, const char*>& sink) {
        sink.Export(AssertSink());
    }
    static void Unbind();

    static SSndExported<void, const char*>& LogSink();
    static SSndExported<void, const char*>& AssertSink();
};

void SndLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends one text to the assert sink: the file, "\n[", the line, "]", the
// expression, "\n: Assertment failed!", a line break, "Message: " and the
// formatted message (at most 4096 characters).
void SndAssert(const char* file, int line, const char* expression, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
