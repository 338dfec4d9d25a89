/*
 * Swaps a finished folder into the place of another and cleans up or repairs what an interrupted
 * swap leaves. A caller gets a folder from MakeFolderBeside, fills it and passes it to
 * ReplaceFolderWith, which exchanges the two or falls back to two renames. The tag in a folder's
 * name is the only record of its role, so making and finding must agree on the name pattern.
 * Recovery uses the "old" folders; removal deletes both kinds.
 */
#include "TwLib/FileSystem/ReplaceFolder.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "Platform/Common/FailPoints.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/ReplaceFile.h"

namespace Tw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSavingTag = "saving";
constexpr const char* kOldTag = "old";

// A kill point: a test ends the process here, as a kill would.
void KillPoint(const char* name) {
    // _Exit runs no destructors and no exit handlers, so nothing is tidied up on the way out.
    if (Platform::FailPoints::Hit(name)) std::_Exit(70);
}

// The error is dropped on purpose: by the time this runs, a folder that stays behind does not
// change the outcome.
void RemoveQuietly(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

// Whether name is "<base>.<tag>-" followed by 8 lower-case hex digits.
bool IsNameLeftBeside(const std::string& name, const std::string& base, const char* tag) {
    // For base "map" and tag "old", "map.old-0012ab9f" matches; "map.old-12" is too short and
    // "map.old-0012AB9F" has upper-case digits.
    const std::string prefix = base + "." + tag + "-";
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Exchanges the two paths in one step; false (errno set) when the file
// system cannot.
bool ExchangePaths(const std::string& a, const std::string& b) {
    if (Platform::FailPoints::Hit("tw.folder.replace.no-exchange")) {
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

std::string MakeFolderBeside(const std::string& target, const char* tag) {
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".%s-%08x", tag, seed());
        const std::string path = target + suffix;
        std::error_code error;
        // create_directory answers false without an error when the name is taken, so the loop
        // draws another number. Other errors are tried again too, up to 16 attempts in all.
        if (fs::create_directory(path, error)) return path;
    }
    ThrowFormattedError("No folder can be made beside %s", target.c_str());
}

// Both paths must lie on one file system, since renames do the work. If the target is missing, one
// rename is enough; otherwise the exchange is tried, and only then the two renames.
void ReplaceFolderWith(const std::string& target, const std::string& fresh) {
    KillPoint("tw.folder.replace.before");
    std::error_code error;
    // symlink_status looks at the link itself, so a link to nowhere still counts as a present
    // target.
    if (!fs::exists(fs::symlink_status(target, error))) {
        fs::rename(fresh, target, error);
        if (error) ThrowFormattedError("The folder %s cannot be made: %s", target.c_str(), error.message().c_str());
        SyncFolderOf(target);
        return;
    }
    if (ExchangePaths(fresh, target)) {
        // The target holds the new folder, fresh the old one.
        SyncFolderOf(target);
        KillPoint("tw.folder.replace.exchanged");
        RemoveQuietly(fresh);
        return;
    }
    // Saved at once, because later calls may overwrite errno.
    const int exchangeError = errno;
    // These three codes say that the exchange is not supported. Any other error is a real refusal
    // and ends the replacement with the target untouched.
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) {
        ThrowFormattedError("The folder %s cannot be replaced: %s", target.c_str(), strerror(exchangeError));
    }
    // Two renames: for a moment the target is missing (a read then puts the
    // old folder back, see RecoverFolderLeftBeside).
    const std::string old = MakeFolderBeside(target, kOldTag);
    // The folder was made only to obtain an unused name; it is taken away so that the target can
    // be renamed to it.
    fs::remove(old, error);
    fs::rename(target, old, error);
    if (error) ThrowFormattedError("The folder %s cannot be replaced: %s", target.c_str(), error.message().c_str());
    KillPoint("tw.folder.replace.aside");
    fs::rename(fresh, target, error);
    if (error) {
        std::error_code back;
        // Puts the old folder back before throwing. The result goes into its own variable, so the
        // message still tells why the new folder could not be moved in.
        fs::rename(old, target, back);
        ThrowFormattedError("The folder %s cannot be replaced: %s", target.c_str(), error.message().c_str());
    }
    SyncFolderOf(target);
    KillPoint("tw.folder.replace.renamed");
    RemoveQuietly(old);
}

std::vector<std::string> FindFoldersLeftBeside(const std::string& target, const char* tag) {
    std::vector<std::string> found;
    const fs::path path(target);
    const std::string base = path.filename().string();
    std::error_code error;
    // A bare name has no parent path, so the current folder is searched.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsNameLeftBeside(name, base, tag)) continue;
        std::error_code kind;
        // Only real folders: a link of such a name is no folder this code made.
        if (fs::is_directory(fs::symlink_status(it->path(), kind))) found.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting gives callers and messages a stable order.
    std::sort(found.begin(), found.end());
    return found;
}

void RemoveFoldersLeftBeside(const std::string& target) {
    for (const char* tag : {kSavingTag, kOldTag}) {
        for (const std::string& folder : FindFoldersLeftBeside(target, tag)) RemoveQuietly(folder);
    }
}

// Repairs only a missing target; one that exists is left alone, whatever lies beside it. It
// answers false when there is nothing to repair and throws when leftovers exist but none can be
// put back.
bool RecoverFolderLeftBeside(const std::string& target) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) return false;
    const std::vector<std::string> olds = FindFoldersLeftBeside(target, kOldTag);
    // Only a single old folder is an unambiguous choice. With two or more, or when the rename
    // fails, the names are reported instead. A "saving" folder is never put back, as it may be
    // incomplete.
    if (olds.size() == 1) {
        fs::rename(olds.front(), target, error);
        if (!error) {
            SyncFolderOf(target);
            return true;
        }
    }
    std::vector<std::string> left = olds;
    for (const std::string& saving : FindFoldersLeftBeside(target, kSavingTag)) left.push_back(saving);
    if (left.empty()) return false;
    std::string names;
    for (const std::string& folder : left) names += (names.empty() ? "" : ", ") + folder;
    ThrowFormattedError("The folder %s is missing; a save that did not finish left %s beside it", target.c_str(),
                        names.c_str());
}

}  // namespace Tw
