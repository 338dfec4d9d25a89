#pragma once
// A printf subset that never allocates, takes no lock and calls nothing but
// itself, so the crash handler can format its report inside a signal
// handler.  Supported: %d %i %u %x %X %p %s %c %% with the flags '-' and '0',
// a width, a precision for numbers and texts, and the length modifiers
// h, hh, l, ll, z and j.  Anything else is copied as it stands.

#include <cstdarg>
#include <cstddef>

namespace Tw {

// Formats at most size - 1 characters, always terminated; answers the
// length written.
size_t SafeFormat(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t SafeFormatV(char* buffer, size_t size, const char* format, va_list args);

// Formats into a stack buffer of 1024 bytes and hands the text to LogWrite.
void SafeLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file name part of a path ("/" and "\\" separate), "" for null.
const char* SafeBaseName(const char* path);

}  // namespace Tw
