/*
 * Formats the caller's arguments into a stack buffer and throws the result, ending the argument
 * list before the throw.
 */
#include "TwLib/Errors/Exception.h"

#include <cstdarg>

#include "TwLib/Strings/BoundedString.h"

namespace Tw {

void ThrowFormattedError(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    FormatBoundedV(buffer, sizeof buffer, format, args);
    va_end(args);
    throw CException(buffer, nullptr, 0);
}

}  // namespace Tw
