#pragma once
// printf-style formatting of the frame's and dialogs' short texts.

#include <cstdio>
#include <string>

namespace Editor {

std::string FormatText(const char* format, auto... values) {
    char text[128];
    snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace Editor
