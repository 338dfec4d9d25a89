/*
 * Works out where the game and its editor keep user files, creates many of these folders, and
 * deletes old files by name pattern. Both set-ups ask for the documents folder and join the names
 * below it, or fall back to relative paths when there is none. Folders are made one level at a
 * time with failures ignored, so a parent has to be created before its children. Pruning does not
 * depend on the set-ups.
 */
#include "TwLib/UserFolders/UserFolders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/DocumentsFolder.h"

namespace Tw {
namespace {

// Single-level creation; failures (it exists, no parent) are ignored.
void CreateFolder(const CStr& path) {
    const std::string disk = ToDiskPath(path.View());
    if (!disk.empty()) CreateDir(CStr(disk.c_str()));
}

CStr Join(const CStr& folder, const char* name) {
    CStr path(folder);
    // Adds a separator only where one is missing: "a" and "a\" both give "a\b" for the name "b".
    // An empty folder gives "\b", a path from the root.
    if (path.IsEmpty() || !IsPathSeparator(path[path.GetLength() - 1])) path.Append("\\");
    path.Append(name);
    return path;
}

// Restores the current folder when the set-up ends.
class CCurrentFolderKeeper {
public:
    CCurrentFolderKeeper() : m_Folder(GetCurrentDir()) {}
    ~CCurrentFolderKeeper() { SetCurrentDir(m_Folder); }

private:
    CStr m_Folder;
};

bool EndsWithNoCase(const CStr& text, const CStr& suffix) {
    if (suffix.GetLength() > text.GetLength()) return false;
    return CompareStringsNoCase(text.c_str() + text.GetLength() - suffix.GetLength(), suffix.c_str()) == 0;
}

}  // namespace

void SetUpUserFolders(SUserFolders& folders, const char* title) {
    // Lives to the end of the function, so the current folder is restored on both branches and
    // also when something throws.
    CCurrentFolderKeeper keeper;
    CStr documents;
    CStr temp;
    if (GetDocumentsFolder(documents)) {
        const CStr base = Join(documents, title != nullptr ? title : "");
        temp = Join(base, "Temp");
        // Has to come before the folders below it; with an empty title, base is the documents
        // folder itself.
        CreateFolder(base);
        folders.SaveGames = Join(base, "SaveGames");
        folders.Replays = Join(temp, "Replays");
        folders.Config = Join(base, "Config");
        folders.Profiles = Join(base, "Profiles");
        // For scripts and grabs only the path is set; neither folder is created here.
        folders.Scripts = Join(base, "Script");
        folders.Screenshots = Join(base, "Screenshots");
        folders.Grabs = Join(temp, "Grab");
        folders.Logs = Join(temp, "Logs");
        folders.MiniDumps = Join(temp, "MiniDumps");
        folders.UserMaps = Join(base, "UserMaps");
    } else {
        // The paths of this branch are relative, so they depend on the current folder at the time
        // of use. The title plays no part.
        CreateFolder("User");
        folders.SaveGames = "User\\SaveGames";
        folders.Replays = "Temp\\Replays";
        folders.Config = "User\\Config";
        folders.Profiles = "User\\Profiles";
        folders.Scripts = "User\\Script";
        folders.Screenshots = "User\\Screenshots";
        folders.Grabs = "Temp\\Grab";
        temp = "Temp";
        // Logs, dumps and user maps need a folder too: without one the log
        // would land at the root of the disk.
        folders.Logs = "Temp\\Logs";
        folders.MiniDumps = "Temp\\MiniDumps";
        folders.UserMaps = "User\\UserMaps";
    }
    CreateFolder(folders.SaveGames);
    CreateFolder(folders.Config);
    CreateFolder(folders.Profiles);
    // Must precede the replay, log and dump folders, which lie inside it.
    CreateFolder(temp);
    CreateFolder(folders.Replays);
    CreateFolder(Join(temp, "Logs"));
    CreateFolder(folders.Screenshots);
    CreateFolder(folders.Logs);
    CreateFolder(folders.MiniDumps);
    CreateFolder(folders.UserMaps);
}

void SetUpEditorFolders(SEditorFolders& folders, const char* title) {
    CCurrentFolderKeeper keeper;
    CStr documents;
    if (GetDocumentsFolder(documents)) {
        // Only the levels below "extra1" are created; when that folder is missing, the steps fail
        // silently and just the path is set.
        CStr userMaps = Join(GetCurrentDir(), "extra1\\shr");
        CreateFolder(userMaps);
        userMaps = Join(userMaps, "maps");
        CreateFolder(userMaps);
        userMaps = Join(userMaps, "user");
        CreateFolder(userMaps);
        folders.DataUserMaps = userMaps;
        const CStr product = Join(documents, title != nullptr ? title : "");
        CreateFolder(product);
        folders.EditorUser = Join(product, "MapEditor");
        CreateFolder(folders.EditorUser);
        folders.Temp = Join(folders.EditorUser, "Temp");
        CreateFolder(folders.Temp);
        folders.TempSave = Join(folders.EditorUser, "TempSave");
        CreateFolder(folders.TempSave);
        folders.Backup = Join(folders.EditorUser, "Backup");
        CreateFolder(folders.Backup);
        folders.Brushes = Join(folders.EditorUser, "Brushes");
        folders.EntityGroups = Join(folders.EditorUser, "EntityGroups");
        folders.TextureGroups = Join(folders.EditorUser, "TextureGroups");
    } else {
        // The other fields are not touched and keep what the caller put in them.
        folders.Temp = "Temp";
    }
    CreateFolder(folders.Temp);
}

// A pattern without "*" matches names that begin with it, and a null pattern matches all files.
// The text between two stars is not compared: "a*b*c" acts like "a*c".
void PruneOldFiles(const CStr& folder, const char* pattern, uint32_t keep) {
    const CStr text(pattern != nullptr ? pattern : "");
    const char* firstStar = strchr(text.c_str(), '*');
    const char* lastStar = strrchr(text.c_str(), '*');
    const CStr prefix = firstStar != nullptr ? text.Mid(0, static_cast<uint32_t>(firstStar - text.c_str())) : text;
    const CStr suffix = lastStar != nullptr ? CStr(lastStar + 1) : CStr();

    FileNameSet names;
    GetOSFileSystem().Enumerate(names, folder, EnumerateNoDirectories);
    struct SCandidate {
        CStr path;
        uint64_t time;
    };
    std::vector<SCandidate> matching;
    for (const CStr& name : names) {
        // The two tests are independent and may overlap: "ab*bc" matches "abc".
        if (!name.StartsWithNoCase(prefix) || !EndsWithNoCase(name, suffix)) continue;
        CStr path = Join(folder, name.c_str());
        const SFileInfo info = GetOSFileSystem().GetFileInfo(path, 0, nullptr);
        matching.push_back({path, info.Time});
    }
    std::stable_sort(matching.begin(), matching.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.time < b.time; });
    // Leaves keep - 1 files: room for the one the caller is about to write.
    size_t remaining = matching.size();
    for (const SCandidate& candidate : matching) {
        // With 12 files and keep 10, a file goes at 12, 11 and 10 remaining, which leaves 9. A
        // keep of 0 or 1 deletes them all.
        if (remaining == 0 || remaining < keep) break;
        DeleteDiskFile(candidate.path);
        --remaining;
    }
}

}  // namespace Tw
