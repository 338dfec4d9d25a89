/*
 * Finds the running program through the /proc/self/exe link and splits its path at the last
 * separator.
 */
#include "TwLib/System/ProgramPath.h"

#include <unistd.h>

namespace Tw {

CStr GetProgramPath() {
    char buffer[1025];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return CStr();
    // readlink writes no terminator, so the length is passed along.
    return CStr(buffer, static_cast<uint32_t>(n));
}

namespace {
// Position 0 is a real result for a path such as "/tw", so found tells it apart from no separator
// at all.
uint32_t LastSeparator(const CStr& path, bool& found) {
    found = false;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < path.GetLength(); ++i) {
        const char c = path[i];
        if (c == '\\' || c == '/' || c == ':') {
            pos = i;
            found = true;
        }
    }
    return pos;
}
}  // namespace

CStr GetProgramFileName() {
    const CStr path = GetProgramPath();
    bool found = false;
    const uint32_t pos = LastSeparator(path, found);
    return found ? path.Mid(pos + 1, path.GetLength()) : path;
}

CStr GetProgramFolder() {
    const CStr path = GetProgramPath();
    bool found = false;
    const uint32_t pos = LastSeparator(path, found);
    return found ? path.Mid(0, pos) : CStr();
}

}  // namespace Tw
