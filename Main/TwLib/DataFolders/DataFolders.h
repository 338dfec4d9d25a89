#pragma once
// The game's data folder: finding it from the program's folder, the data
// level (0 the base game, 1 the first add-on) and the level's language
// file.  Layout below the data folder: the level folders "base" and
// "extra1", each with "shr" (shared files), "lng" (a folder per language)
// and "twa" (archives).

#include <cstdint>
#include <string_view>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {

// Process-wide folder texts of the two levels.
extern const char* const kBaseSharedFolder;     // "base\\shr"
extern const char* const kBaseLanguageFolder;   // "base\\lng"
extern const char* const kBaseArchiveFolder;    // "base\\twa"
extern const char* const kExtraSharedFolder;    // "extra1\\shr"
extern const char* const kExtraLanguageFolder;  // "extra1\\lng"
extern const char* const kExtraArchiveFolder;   // "extra1\\twa"

// The data level; the caller may set it before the search, the search may
// set it too.
int32_t GetDataLevel();
void SetDataLevel(int32_t level);

// A language code: two letters and a terminator; "en" by default.
struct SLanguageCode {
    char text[3] = {'e', 'n', '\0'};

    SLanguageCode() = default;
    explicit SLanguageCode(const char* code);
    const char* c_str() const { return text; }
    bool IsEmpty() const { return text[0] == '\0'; }
    bool operator==(const char* other) const;
};

// True for exactly two ASCII letters followed by the end of the text.
bool IsTwoLetterCode(const char* text);

// "base\\twa\\kmlng.ini" at level 0, "extraN\\twa\\kmlng.ini" at level N.
CStr GetLanguageFilePath(int32_t level);
// The language archive of a code: "base\\twa\\lng<C>cfg0.twa" at level 0,
// "extraN\\twa\\lng<C>cfg0.twa" at level N.
CStr GetLanguageArchivePath(const char* code, int32_t level);

// True when the current level's language file exists as a file below the
// folder (an empty folder: the current folder).
bool LanguageFileExists(const CStr& folder);

// Reads the current level's language file from the disk (a missing file
// throws the not-found error): the two characters behind the first "=" that
// follows the first "Language".  An empty file counts as
// "[Kelmarsh]\r\nLanguage=en\r\n".  Anything but two letters there throws
// "Invalid file %s!".
SLanguageCode ReadLanguageFile();
// The same from the file's text (path names the file in the error).
SLanguageCode ParseLanguageFileText(std::string_view text, const CStr& path);

// Makes the data folder the current folder, searching from the program's
// folder with the caller's program-folder suffixes; answers the data level
// or -1.
int32_t ChangeToRvDataDirectoryEx(const std::vector<CStr>& suffixes);
// The same, and on success writes the current folder to the log.
int32_t FindDataFolder(const std::vector<CStr>& suffixes);

// The search works on this program folder instead of the program's own
// (empty: the program's); the folder may use "/" or "\\".
void SetProgramFolderForSearch(const CStr& folder);

}  // namespace Tw
