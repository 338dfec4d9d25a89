/*
 * Formats messages and passes them to the bound log or assert sink. Each sink is a static inside
 * its accessor, so it exists from the first use on, and with no sink bound the message is not even
 * formatted.
 */
#include "SoundLibrary/Util/SndDiag.h"

#include <cstdarg>
#include <cstdio>
#include <string>

SSndExported<void, const char*>& CSndDiag::LogSink() {
    static SSndExported<void, const char*> sink;
    return sink;
}

SSndExported<void, const char*>& CSndDiag::AssertSink() {
    static SSndExported<void, const char*> sink;
    return sink;
}

void CSndDiag::Unbind() {
    LogSink() = {};
    AssertSink() = {};
}

void SndLog(const char* format, ...) {
    if (!CSndDiag::LogSink().IsBound()) return;
    // vsnprintf cuts longer messages to 4095 characters and a terminator.
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CSndDiag::LogSink()(text);
}

void SndAssert(const char* file, int line, const char* expression, const char* format, ...) {
    if (!CSndDiag::AssertSink().IsBound()) return;
    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    std::string text = std::string(file) + "\n[" + std::to_string(line) + "]" + expression +
                       "\n: Assertment failed!\nMessage: " + message;
    // This limit covers the heading as well as the message.
    if (text.size() > 4096) text.resize(4096);
    CSndDiag::AssertSink()(text.c_str());
}
