#pragma once
// Bounded C-string helpers: none writes beyond the given buffer size, and a
// non-empty buffer is always terminated.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Tw {

void FormatBounded(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void FormatBoundedV(char* buffer, size_t size, const char* format, va_list args);
void AppendFormatBounded(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormatBoundedV(char* buffer, size_t size, const char* format, va_list args);
void CopyStringBounded(char* buffer, size_t size, const char* source, size_t count);
void AppendBounded(char* buffer, size_t size, const char* source, size_t count);
char* DuplicateStringN(const char* source, size_t count);
void FreeStringCopy(char* copy);
char* AllocateStringBuffer(size_t size);
void LowerCaseString(char* text);
void ReplaceCharInString(char* text, char a, char b);

}  // namespace Tw
