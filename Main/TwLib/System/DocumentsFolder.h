#pragma once
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the documents
// entry of the user's "user-dirs.dirs", else ~/Documents.  It is created
// when missing.  Tests put a folder of their own in its place, or make it
// unavailable.

#include "TwLib/Strings/Str.h"

namespace Tw {

// False when there is no documents folder (no home folder, or it cannot be
// created).
bool GetDocumentsFolder(CStr& folder);

// Answers this folder instead (an empty folder: none is available) until
// ClearDocumentsFolderOverride.
void OverrideDocumentsFolder(const CStr& folder);
void ClearDocumentsFolderOverride();

}  // namespace Tw
