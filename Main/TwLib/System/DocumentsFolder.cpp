/*
 * Finds the documents folder and makes sure it exists. GetDocumentsFolder takes the override when
 * one is set, otherwise a path worked out from the environment and the user-dirs file; it then
 * creates the missing folders and checks the result. The override is process-wide state that lasts
 * until it is cleared.
 */
#include "TwLib/System/DocumentsFolder.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string_view>
#include <string>
#include <sys/stat.h>

namespace Tw {
namespace {

// Kept apart from the path, because an empty override is meaningful: it makes GetDocumentsFolder
// fail instead of falling back to the system's folder.
bool g_Overridden = false;
CStr g_Override;

// The documents entry of "user-dirs.dirs": XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string FromUserDirsFile(const std::string& configHome, const std::string& home) {
    // Only a regular file: reading a pipe would wait for a writer.
    const std::string path = configHome + "/user-dirs.dirs";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
    std::ifstream file(path, std::ios::binary);
    return ReadUserDirsDocumentsEntry(file, home);
}

std::string SystemDocumentsFolder() {
    const char* explicitFolder = getenv("XDG_DOCUMENTS_DIR");
    if (explicitFolder != nullptr && explicitFolder[0] == '/') return explicitFolder;
    const char* homeText = getenv("HOME");
    if (homeText == nullptr || homeText[0] != '/') return std::string();
    const std::string home(homeText);
    const char* configText = getenv("XDG_CONFIG_HOME");
    const std::string configHome = configText != nullptr && configText[0] == '/' ? configText : home + "/.config";
    std::string folder = FromUserDirsFile(configHome, home);
    if (folder.empty()) folder = home + "/Documents";
    return folder;
}

}  // namespace

std::string ReadUserDirsDocumentsEntry(std::istream& in, const std::string& home) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string line(kMaxUserDirsLineLength + 1, '\0');
    for (int lines = 0; lines < kMaxUserDirsLines; ++lines) {
        in.getline(line.data(), static_cast<std::streamsize>(line.size()));
        if (in.bad()) break;
        if (in.fail()) {
            // At the end of the stream getline fails only when it extracted nothing, so a last
            // line without a line feed is still examined below.
            if (in.eof()) break;  // (nothing left)
            // A longer line is no entry of ours: skipped, never kept whole.
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        const std::string_view text(line.c_str());
        if (text.compare(0, key.size(), key) == 0) {
            const size_t end = text.find('"', key.size());
            if (end == std::string_view::npos) return std::string();
            std::string value(text.substr(key.size(), end - key.size()));
            // With home "/home/a", the value "$HOME/Docs" loses its first five characters and
            // becomes "/home/a/Docs".
            if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
            return value.size() > 1 && value[0] == '/' ? value : std::string();
        }
        if (in.eof()) break;
    }
    return std::string();
}

bool GetDocumentsFolder(CStr& folder) {
    folder.Clear();
    const std::string path = g_Overridden ? std::string(g_Override.c_str()) : SystemDocumentsFolder();
    if (path.empty()) return false;
    // Created when missing, with the folders above it.
    for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
        // For "/a/b/c" this makes "/a" and "/a/b". Results are ignored because mkdir also fails
        // for folders that exist; the stat below decides.
        mkdir(path.substr(0, end).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    folder = path.c_str();
    return true;
}

void OverrideDocumentsFolder(const CStr& folder) {
    g_Overridden = true;
    g_Override = folder;
}

void ClearDocumentsFolderOverride() {
    g_Overridden = false;
    g_Override.Clear();
}

}  // namespace Tw
