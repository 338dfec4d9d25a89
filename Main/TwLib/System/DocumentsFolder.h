#pragma once
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the documents
// entry of the user's "user-dirs.dirs", else ~/Documents.  It is created
// when missing.  Tests put a folder of their own in its place, or make it
// unavailable.

#include <istream>
#include <string>

#include "TwLib/Strings/Str.h"

namespace Tw {

// False when there is no documents folder (no home folder, or it cannot be
// created).
bool GetDocumentsFolder(CStr& folder);

// Answers this folder instead (an empty folder: none is available) until
// ClearDocumentsFolderOverride.
void OverrideDocumentsFolder(const CStr& folder);
void ClearDocumentsFolderOverride();

// The documents folder a "user-dirs.dirs" text names (its line
// XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path), "$HOME" replaced by
// home; empty when there is none.  Reads at most kMaxUserDirsLines lines;
// a line longer than kMaxUserDirsLineLength is skipped unread.
constexpr int kMaxUserDirsLines = 1000;
constexpr size_t kMaxUserDirsLineLength = 4096;
std::string ReadUserDirsDocumentsEntry(std::istream& in, const std::string& home);

}  // namespace Tw
