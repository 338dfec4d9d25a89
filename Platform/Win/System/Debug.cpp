/*
 * Appends each text to the record and, when the environment asks for it, echoes it to standard
 * error. UTF-16 text is converted first and then takes the same path.
 */
#include "Platform/Win/System/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Win/System/Record.h"
#include "Platform/Common/Utf16.h"

namespace Platform::Win {

void OutputDebugString(std::string_view text) {
    GetRecord().debugOutput.emplace_back(text);
    const char* echo = getenv("TW_DEBUG_OUTPUT");
    if (echo != nullptr && strcmp(echo, "1") == 0) {
        // Written by length, since a string_view need not end in a zero.
        fwrite(text.data(), 1, text.size(), stderr);
        fflush(stderr);
    }
}

void OutputDebugString(std::u16string_view text) { OutputDebugString(std::string_view(Platform::Utf16ToUtf8(text))); }

}  // namespace Platform::Win
