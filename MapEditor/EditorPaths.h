#pragma once
// The editor's process-wide path object: the user's folders and the
// editor's own folders, filled once at start-up.

#include "TwLib/UserFolders/UserFolders.h"

struct SEditorPaths {
    Tw::SUserFolders User;
    Tw::SEditorFolders Editor;
};

SEditorPaths& EditorPaths();

// Sets the paths up below the user's documents folder with the display
// title (the data folder must be the current folder).
void InitEditorPaths(const char* title);
