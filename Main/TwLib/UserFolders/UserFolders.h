#pragma once
// The user's own folders below the documents folder (saves, configuration,
// screenshots, logs, crash dumps, the editor's backups and brushes), their
// set-up at start and the pruning of old log and dump files.

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

struct SUserFolders {
    CStr SaveGames;
    CStr Replays;
    CStr Config;
    CStr Profiles;
    CStr Scripts;
    CStr Screenshots;
    CStr Grabs;
    CStr Logs;
    CStr MiniDumps;
    CStr UserMaps;
};

struct SEditorFolders {
    CStr DataUserMaps;  // the user-map folder inside the data folder
    CStr EditorUser;
    CStr Temp;
    CStr TempSave;
    CStr Backup;
    CStr Brushes;
    CStr EntityGroups;
    CStr TextureGroups;
};

// Fills and creates the user folders below documents\<title> ("User" and
// "Temp" below the current folder when there is no documents folder).  The
// current folder is the same afterwards.
void SetUpUserFolders(SUserFolders& folders, const char* title);

// Fills and creates the editor's folders below documents\<title>\MapEditor
// and the user-map folder inside the data folder (the current folder).
void SetUpEditorFolders(SEditorFolders& folders, const char* title);

// Deletes the oldest files of the folder whose names begin with the
// pattern's text before its first "*" and end with the text behind its last
// "*" (letter case ignored) until keep - 1 of them remain.
void PruneOldFiles(const CStr& folder, const char* pattern, uint32_t keep);

}  // namespace Tw
