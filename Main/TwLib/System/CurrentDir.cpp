/*
 * Wraps the POSIX calls for the working directory and for folder creation, turning their errors
 * into an empty string or false, and cuts path lists at semicolons.
 */
#include "TwLib/System/CurrentDir.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace Tw {

CStr GetCurrentDir() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return CStr();
    return CStr(buffer);
}

bool SetCurrentDir(const CStr& path) {
    if (path.IsEmpty()) return true;
    return chdir(path.c_str()) == 0;
}

bool CreateDir(const CStr& path) {
    if (path.IsEmpty()) return false;
    return mkdir(path.c_str(), 0777) == 0;
}

void SplitPathList(const char* text, std::vector<CStr>& list) {
    if (text == nullptr) return;
    constexpr uint32_t kMaxItem = 2047;
    const char* start = text;
    for (const char* p = text;; ++p) {
        // The final NUL closes an item too, so "a;;b" gives "a" and "b", and the empty middle item
        // is dropped.
        if (*p == ';' || *p == '\0') {
            const uint32_t length = static_cast<uint32_t>(p - start);
            if (length > 0) list.emplace_back(start, length < kMaxItem ? length : kMaxItem);
            if (*p == '\0') break;
            start = p + 1;
        }
    }
}

}  // namespace Tw
