/*
 * Writes, appends, copies and edits C strings in buffers whose size the caller states. The
 * appending functions find the end of the text within that size and hand the rest of the buffer to
 * the plain formatting or copying function, so truncation and termination are decided there.
 * Memory from DuplicateStringN and AllocateStringBuffer comes from new[] and belongs to the
 * caller; the delete[] in FreeStringCopy matches it.
 */
#include "TwLib/Strings/BoundedString.h"

#include <cstdio>
#include <cstring>

#include "TwLib/Strings/Str.h"

namespace Tw {

void FormatBoundedV(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    if (format == nullptr) return;
    const int written = vsnprintf(buffer, size, format, args);
    // A negative result is a formatting error, after which the contents are unspecified, so the
    // text is emptied. In an append only the new piece is lost.
    if (written < 0) buffer[0] = '\0';
    buffer[size - 1] = '\0';
}

void FormatBounded(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatBoundedV(buffer, size, format, args);
    va_end(args);
}

void AppendFormatBoundedV(char* buffer, size_t size, const char* format, va_list args) {
    if (buffer == nullptr || size == 0) return;
    // Without a terminator in the first size - 1 bytes, used becomes size - 1: the last byte is
    // then made the terminator and nothing more fits.
    const size_t used = strnlen(buffer, size - 1);
    buffer[used] = '\0';
    FormatBoundedV(buffer + used, size - used, format, args);
}

void AppendFormatBounded(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatBoundedV(buffer, size, format, args);
    va_end(args);
}

void CopyStringBounded(char* buffer, size_t size, const char* source, size_t count) {
    if (buffer == nullptr || size == 0) return;
    size_t n = 0;
    if (source != nullptr) {
        // One byte is held back for the terminator. The source is read no further than the limit,
        // so it needs no terminator when count covers it.
        const size_t limit = count < size - 1 ? count : size - 1;
        n = strnlen(source, limit);
        memcpy(buffer, source, n);
    }
    buffer[n] = '\0';
}

void AppendBounded(char* buffer, size_t size, const char* source, size_t count) {
    if (buffer == nullptr || size == 0) return;
    const size_t used = strnlen(buffer, size - 1);
    buffer[used] = '\0';
    CopyStringBounded(buffer + used, size - used, source, count);
}

char* DuplicateStringN(const char* source, size_t count) {
    if (source == nullptr) return nullptr;
    const size_t n = strnlen(source, count);
    char* copy = new char[n + 1];
    memcpy(copy, source, n);
    copy[n] = '\0';
    return copy;
}

void FreeStringCopy(char* copy) { delete[] copy; }

char* AllocateStringBuffer(size_t size) {
    if (size == 0) return nullptr;
    char* buffer = new char[size];
    buffer[0] = '\0';
    buffer[size - 1] = '\0';
    return buffer;
}

void LowerCaseString(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) *text = AsciiToLower(*text);
}

void ReplaceCharInString(char* text, char a, char b) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) {
        if (*text == a) *text = b;
    }
}

}  // namespace Tw
