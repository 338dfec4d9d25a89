#pragma once
// Replacing a disk folder (a map folder) so that its path holds a complete
// folder, the old one or the new one, at every instant, even when the
// process is killed half-way.
//
// The new folder is written beside the target under the name
// "<target>.saving-<8 hex digits>"; ReplaceFolderWith then exchanges the two
// in one step (renameat2 with RENAME_EXCHANGE) and removes the old one,
// which now has the new folder's name.  Only where the file system refuses
// the exchange is the target renamed aside ("<target>.old-<8 hex digits>")
// and the new folder renamed into its place.  Folders of these two names
// are the only ones this code makes; they are what a killed save leaves.
//
// Kill points (tests only; a hit ends the process at once, as a kill would):
// "tw.folder.replace.before", "tw.folder.replace.exchanged",
// "tw.folder.replace.aside" and "tw.folder.replace.renamed".  Fail point
// "tw.folder.replace.no-exchange": the exchange is refused as by a file
// system without it.

#include <string>
#include <vector>

namespace Tw {

// Makes a new, empty folder "<target>.<tag>-<8 hex digits>" beside the
// target (whose parent must exist) and answers its path; throws CException.
std::string MakeFolderBeside(const std::string& target, const char* tag);

// Puts the complete folder `fresh` in the place of `target` (which may be
// missing) and removes the old folder.  Throws CException when nothing could
// be replaced: the target is then as it was and `fresh` still exists.
void ReplaceFolderWith(const std::string& target, const std::string& fresh);

// The folders beside the target that replacing it leaves when it is cut
// off: "saving" (a new folder, perhaps not complete, or after an exchange
// the old one) and "old" (the complete old folder renamed aside).
std::vector<std::string> FindFoldersLeftBeside(const std::string& target, const char* tag);

// Removes every folder of both kinds beside the target.
void RemoveFoldersLeftBeside(const std::string& target);

// When the target is missing and a replacement was cut off between its two
// renames, the old folder is put back; answers whether it was.  Throws
// CException naming what is left beside a missing target that cannot be
// put back.
bool RecoverFolderLeftBeside(const std::string& target);

}  // namespace Tw
