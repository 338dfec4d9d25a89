/*
 * Finds the data root, makes it the current directory and reads the language code from the file
 * there. The search tries folders derived from the program's own folder, then the current
 * directory, then the program folder again with looser rules. A folder counts when it holds the
 * language file of the current data level. That level is shared by the search and by
 * ReadLanguageFile, so both it and the current directory must be settled before the file is read.
 */
#include "TwLib/DataFolders/DataFolders.h"

#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/ProgramPath.h"

namespace Tw {

const char* const kBaseSharedFolder = "base\\shr";
const char* const kBaseLanguageFolder = "base\\lng";
const char* const kBaseArchiveFolder = "base\\twa";
const char* const kExtraSharedFolder = "extra1\\shr";
const char* const kExtraLanguageFolder = "extra1\\lng";
const char* const kExtraArchiveFolder = "extra1\\twa";

namespace {

int32_t g_DataLevel = 0;
CStr g_ProgramFolderOverride;

// A language file is a few lines; more than this is not read.
constexpr uint32_t kMaxLanguageFileBytes = 1u << 20;

const char* const kBuildOutputFolders[] = {
    "\\_dbg\\bin\\debugfast\\", "\\_dbg\\bin\\release\\", "\\_dbg\\bin\\demodebugfast\\",
    "\\_dbg\\bin\\demorelease\\", "\\bin\\",
};

// Compares bytes exactly, so callers pass the lower-cased folder, and a suffix must itself be
// lower case to match.
bool EndsWith(const CStr& text, const char* suffix) {
    const uint32_t n = static_cast<uint32_t>(strlen(suffix));
    return text.GetLength() >= n && memcmp(text.c_str() + text.GetLength() - n, suffix, n) == 0;
}

// The program folder twice: as on the disk and lower-cased for the
// comparisons, both with "\\" separators and a trailing "\\".  The disk
// path keeps its letter case, so that the folder found is the folder the
// disk has.
struct SProgramFolder {
    CStr disk;
    CStr lower;
};

SProgramFolder GetProgramFolderForSearch() {
    SProgramFolder folder;
    if (!g_ProgramFolderOverride.IsEmpty()) {
        folder.disk = g_ProgramFolderOverride;
        folder.disk.ReplaceChar('/', '\\');
        if (folder.disk[folder.disk.GetLength() - 1] != '\\') folder.disk.Append("\\");
    } else {
        const CStr path = GetProgramPath();
        uint32_t end = 0;
        for (uint32_t i = 0; i < path.GetLength(); ++i) {
            // end is one past the last separator: "D:\Game\bin\app.exe" gives "D:\Game\bin\".
            // Without a separator it stays 0 and the folder is empty.
            if (path[i] == '/' || path[i] == '\\' || path[i] == ':') end = i + 1;
        }
        folder.disk = path.Mid(0, end);
        folder.disk.ReplaceChar('/', '\\');
    }
    folder.lower = folder.disk;
    folder.lower.MakeLower();
    return folder;
}

bool ChangeToFolder(const CStr& folder) {
    const std::string disk = ToDiskPath(folder.View());
    return !disk.empty() && SetCurrentDir(CStr(disk.c_str()));
}

// Lets the caller go on to the next step, whereas -1 ends the search at once.
constexpr int32_t kNotFound = -2;

// Step 1 of the search (first pass) or step 3 (second pass).
int32_t SearchFromProgramFolder(const std::vector<CStr>& suffixes, bool secondPass) {
    const SProgramFolder folder = GetProgramFolderForSearch();
    if (folder.lower.IsEmpty()) return -1;

    for (const CStr& suffix : suffixes) {
        if (suffix.GetLength() < 3 || !EndsWith(folder.lower, suffix.c_str())) continue;
        // Cut behind the first character of the suffix, then "data\\".
        CStr root = folder.disk.Mid(0, folder.disk.GetLength() - suffix.GetLength() + 1);
        // "D:\Game\bin\" with the suffix "\bin\" was cut to 12 - 5 + 1 = 8 characters, "D:\Game\",
        // so the root becomes "D:\Game\data\".
        root.Append("data\\");
        // The first matching suffix decides: if this fails, neither the other suffixes nor the
        // build output folders are tried.
        if (!LanguageFileExists(root)) return kNotFound;
        if (!ChangeToFolder(root)) return -1;
        return secondPass ? g_DataLevel : 0;
    }

    for (const char* output : kBuildOutputFolders) {
        if (!EndsWith(folder.lower, output)) continue;
        // Counted on the lower-cased text but used on both, which relies on MakeLower keeping the
        // length.
        const uint32_t cut = folder.lower.GetLength() - static_cast<uint32_t>(strlen(output)) + 1;
        CStr lower = folder.lower.Mid(0, cut);
        CStr root = folder.disk.Mid(0, cut);
        int32_t levelFolder = -1;
        if (EndsWith(lower, "\\base\\")) levelFolder = 0;
        else if (EndsWith(lower, "\\extra1\\")) levelFolder = 1;
        if (levelFolder >= 0) {
            // Drops "\base\" (6) or "\extra1\" (8) except for its first separator: "D:\Game\base\"
            // has 13 characters, and 13 - 6 + 1 = 8 leaves "D:\Game\".
            const uint32_t levelCut = lower.GetLength() - (levelFolder == 0 ? 6 : 8) + 1;
            root = root.Mid(0, levelCut);
        }
        // A root without a level folder counts only in the second pass with a level of at least 1.
        // In the first pass the level is still 0, so base's language file is probed even under
        // extra1.
        const bool accepted = levelFolder >= 0 || (secondPass && g_DataLevel >= 1);
        if (!accepted || !LanguageFileExists(root)) return kNotFound;
        if (!ChangeToFolder(root)) return -1;
        if (secondPass) return g_DataLevel;
        // Stored only after the directory change has succeeded, so a failed try leaves the level
        // as it was.
        g_DataLevel = levelFolder;
        LogPrintf("ChangeToRvDataDirectoryEx tries to return: %d", g_DataLevel);
        return g_DataLevel;
    }
    return kNotFound;
}

}  // namespace

int32_t GetDataLevel() { return g_DataLevel; }
void SetDataLevel(int32_t level) { g_DataLevel = level; }

SLanguageCode::SLanguageCode(const char* code) {
    text[0] = text[1] = text[2] = '\0';
    if (code == nullptr) return;
    // Takes at most two characters and does not check for letters: "eng" becomes "en", "e" stays
    // "e".
    for (int i = 0; i < 2 && code[i] != '\0'; ++i) text[i] = code[i];
}

bool SLanguageCode::operator==(const char* other) const { return other != nullptr && strcmp(text, other) == 0; }

bool IsTwoLetterCode(const char* text) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Evaluation stops at the first non-letter, so a shorter text is not read past its end.
    return text != nullptr && letter(text[0]) && letter(text[1]) && text[2] == '\0';
}

CStr GetLanguageFilePath(int32_t level) {
    if (level <= 0) return CStr("base\\twa\\kmlng.ini");
    CStr path("extra0\\twa\\kmlng.ini");
    char text[32];
    memcpy(text, path.c_str(), path.GetLength() + 1);
    // Index 5 is the digit in "extra0". Only the last decimal digit counts: level 12 gives extra2.
    text[5] = static_cast<char>('0' + level % 10);
    return CStr(text);
}

CStr GetLanguageArchivePath(const char* code, int32_t level) {
    CStr path;
    if (level <= 0) {
        path = "base\\twa\\lng";
    } else {
        path = "extra";
        const char digit[2] = {static_cast<char>('0' + level % 10), '\0'};
        path.Append(digit);
        path.Append("\\twa\\lng");
    }
    // Level 1 with "de" gives "extra1\twa\lngdecfg0.twa".
    path.Append(code != nullptr ? code : "");
    path.Append("cfg0.twa");
    return path;
}

// An empty folder leaves the path relative, so the current directory is probed.
bool LanguageFileExists(const CStr& folder) {
    CStr path(folder);
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/') {
        path.Append("\\");
    }
    path.Append(GetLanguageFilePath(g_DataLevel));
    const SFileInfo info = GetOSFileSystem().GetFileInfo(path, 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

SLanguageCode ReadLanguageFile() {
    const CStr path = GetLanguageFilePath(g_DataLevel);
    std::unique_ptr<IStream> stream = GetOSFileSystem().OpenFile(path, kOpenFlagsDefault);
    if (!stream) ThrowFormattedError("Invalid file %s!", path.c_str());
    const uint32_t size = stream->GetSize() < kMaxLanguageFileBytes ? stream->GetSize() : kMaxLanguageFileBytes;
    std::string text(size, '\0');
    if (size > 0) text.resize(stream->Read(text.data(), size, ReadAllowShort));
    return ParseLanguageFileText(text, path);
}

SLanguageCode ParseLanguageFileText(std::string_view text, const CStr& path) {
    // An empty file means English instead of an error.
    if (text.empty()) text = "[Kelmarsh]\r\nLanguage=en\r\n";
    const size_t key = text.find("Language");
    // 8 is the length of "Language". The two characters right behind the sign are the code:
    // "Language=english" gives "en", while "Language= en" gives " e" and is refused.
    const size_t equals = key == std::string::npos ? std::string::npos : text.find('=', key + 8);
    char code[3] = {0, 0, 0};
    if (equals != std::string::npos) {
        if (equals + 1 < text.size()) code[0] = text[equals + 1];
        if (equals + 2 < text.size()) code[1] = text[equals + 2];
    }
    if (equals == std::string::npos || !IsTwoLetterCode(code)) ThrowFormattedError("Invalid file %s!", path.c_str());
    return SLanguageCode(code);
}

int32_t ChangeToRvDataDirectoryEx(const std::vector<CStr>& suffixes) {
    // A level other than 0 skips the first pass, the only one that may change the level.
    if (g_DataLevel == 0) {
        const int32_t found = SearchFromProgramFolder(suffixes, false);
        if (found != kNotFound) return found;
    }
    if (LanguageFileExists(CStr())) return g_DataLevel;
    const int32_t found = SearchFromProgramFolder(suffixes, true);
    return found != kNotFound ? found : -1;
}

int32_t FindDataFolder(const std::vector<CStr>& suffixes) {
    const int32_t level = ChangeToRvDataDirectoryEx(suffixes);
    if (level >= 0) LogPrintf("Current directory is: \"%s\".\n\n", GetCurrentDir().c_str());
    return level;
}

// An empty folder brings back the real program path.
void SetProgramFolderForSearch(const CStr& folder) { g_ProgramFolderOverride = folder; }

}  // namespace Tw
