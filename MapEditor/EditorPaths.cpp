/*
 * Keeps one shared set of user and editor folders, filled from a title.
 */
#include "EditorPaths.h"

SEditorPaths& EditorPaths() {
    static SEditorPaths paths;
    return paths;
}

void InitEditorPaths(const char* title) {
    Tw::SetUpUserFolders(EditorPaths().User, title);
    Tw::SetUpEditorFolders(EditorPaths().Editor, title);
}
