#include "TwLib/FileSystem/DiskPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tw {
namespace {

// std::hash of the names, for texts and string views alike.
struct SNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// An open folder (-1: none), closed with its owner.
struct SFolderHandle {
    int Fd = -1;
    SFolderHandle() = default;
    SFolderHandle(SFolderHandle&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    SFolderHandle& operator=(SFolderHandle&& other) noexcept {
        if (this != &other) {
            Close();
            Fd = other.Fd;
            other.Fd = -1;
        }
        return *this;
    }
    ~SFolderHandle() { Close(); }
    void Close() {
        if (Fd >= 0) close(Fd);
        Fd = -1;
    }
};

// A folder's names, kept while the folder's modification time says that
// nothing was added, removed or renamed in it.
struct SFolderListing {
    timespec ModifiedTime{};
    ino_t Inode = 0;
    dev_t Device = 0;
    // The listing was read long enough after the last change that a later
    // change must show in the modification time (its clock is coarse).
    bool Settled = false;
    // The lookup burst it was last checked in (0: none).
    uint64_t CheckedInBurst = 0;
    std::unordered_set<std::string, SNameHash, std::equal_to<>> Names;  // (looked up by string_view)
    // Of each lower case, the first name on the disk in sorted order with
    // that lower case, and whether other names share it.
    struct SFolded {
        std::string OnDisk;
        bool Shared = false;
    };
    std::vector<SFolded> Folded;
    // The lower cases by open addressing in one array (at most half of it
    // in use), their names side by side in FoldedNames: a look-up reads a
    // slot and the name it compares, and most names on the disk are their
    // own lower case (OnDiskIsFolded), so their entry is not read at all.
    struct SFoldedSlot {
        uint32_t Hash = 0;
        uint32_t Offset = 0;  // of the lower-case name in FoldedNames
        uint32_t Length = 0;
        bool OnDiskIsFolded = false;
        uint32_t Entry = 0;  // in Folded, plus one; 0: an empty slot
    };
    std::vector<SFoldedSlot> FoldedSlots;
    std::string FoldedNames;
    // The folder itself, opened within a lookup burst for opening the files
    // in it (OpenFoundPath) and closed when the burst ends.
    SFolderHandle Handle;
};

constexpr size_t kMaxCachedFolders = 2048;
constexpr int64_t kSettleNanoseconds = 200'000'000;

// The folder of the file LookupBelowFolder looked up last within a lookup
// burst: the files of a type set's folder are looked up one after the other.
struct SLastFolder {
    std::string Root;
    std::string Relative;  // the folder part as asked, without its closing separator
    std::string OnDisk;    // with its closing "/"
    const SFolderListing* Listing = nullptr;
    uint64_t Burst = 0;
    uint64_t Generation = 0;
};

struct SDiskPathState {
    std::mutex Lock;
    std::unordered_map<std::string, SFolderListing, SNameHash, std::equal_to<>> Folders;
    // Counts the changes that may move or change a listing, or what a root
    // names (the last folder found is used while it is unchanged).
    uint64_t FoldersGeneration = 0;
    SLastFolder LastFolder;
    std::unordered_map<std::string, std::string> ResolvedFolders;  // as asked -> on the disk
    std::string DriveRoots[26];
    uint32_t BurstDepth = 0;
    uint64_t BurstId = 0;
};

SDiskPathState& State() {
    static SDiskPathState state;
    return state;
}

void FoldCaseInto(std::string_view text, std::string& folded) {
    folded.assign(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
}

std::string FoldCase(std::string_view text) {
    std::string folded;
    FoldCaseInto(text, folded);
    return folded;
}

// The hash of a lower-case name in a listing's slots.
uint32_t FoldedNameHash(std::string_view folded) { return static_cast<uint32_t>(SNameHash{}(folded)); }

// Fills a listing's lower cases and their slots from its names, sorted.
void IndexFoldedNames(SFolderListing& listing, const std::vector<std::string>& sortedNames) {
    std::unordered_map<std::string, uint32_t, SNameHash, std::equal_to<>> byFolded;
    for (const std::string& name : sortedNames) {
        const auto [folded, added] =
            byFolded.try_emplace(FoldCase(name), static_cast<uint32_t>(listing.Folded.size()));
        if (added) {
            listing.Folded.push_back(SFolderListing::SFolded{name});
        } else {
            listing.Folded[folded->second].Shared = true;
        }
    }
    size_t slotCount = 16;
    while (slotCount < 2 * byFolded.size()) slotCount *= 2;
    listing.FoldedSlots.assign(slotCount, SFolderListing::SFoldedSlot{});
    size_t bytes = 0;
    for (const auto& [folded, entry] : byFolded) bytes += folded.size();
    listing.FoldedNames.clear();
    listing.FoldedNames.reserve(bytes);
    const size_t mask = slotCount - 1;
    for (const auto& [folded, entry] : byFolded) {
        const uint32_t hash = FoldedNameHash(folded);
        size_t i = hash & mask;
        while (listing.FoldedSlots[i].Entry != 0) i = (i + 1) & mask;
        listing.FoldedSlots[i] = SFolderListing::SFoldedSlot{hash, static_cast<uint32_t>(listing.FoldedNames.size()),
                                                             static_cast<uint32_t>(folded.size()),
                                                             listing.Folded[entry].OnDisk == folded, entry + 1};
        listing.FoldedNames += folded;
    }
}

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The listing of a folder, read again when it may have changed.  Null when
// the folder cannot be listed.  Called with the lock held.
const SFolderListing* GetListing(SDiskPathState& state, const std::string& folder) {
    const uint64_t burst = state.BurstDepth > 0 ? state.BurstId : 0;
    auto found = state.Folders.find(folder);
    // Within a lookup burst a folder is checked against the disk once.
    if (found != state.Folders.end() && burst != 0 && found->second.CheckedInBurst == burst) return &found->second;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    if (found != state.Folders.end()) {
        SFolderListing& cached = found->second;
        if (cached.Settled && SameTime(cached.ModifiedTime, info.st_mtim) && cached.Inode == info.st_ino &&
            cached.Device == info.st_dev) {
            cached.CheckedInBurst = burst;
            return &cached;
        }
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return nullptr;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    closedir(dir);
    // Sorted, so that of names differing only in case the same one is taken each time.
    std::sort(names.begin(), names.end());
    if (state.Folders.size() >= kMaxCachedFolders) state.Folders.clear();
    ++state.FoldersGeneration;
    SFolderListing& listing = state.Folders[folder];
    listing = SFolderListing{};
    listing.ModifiedTime = info.st_mtim;
    listing.Inode = info.st_ino;
    listing.Device = info.st_dev;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    listing.Settled = Nanoseconds(now) - Nanoseconds(info.st_mtim) > kSettleNanoseconds;
    listing.CheckedInBurst = burst;
    IndexFoldedNames(listing, names);
    for (std::string& name : names) listing.Names.insert(std::move(name));
    return &listing;
}

// The name itself when the folder holds it, else the first of the names
// equal to it but for case.  A name whose lower case no other name shares
// is found by its lower case alone.
bool FindName(const SFolderListing& listing, std::string_view name, std::string_view& onDisk) {
    char shortName[256];
    thread_local std::string longName;
    std::string_view folded;
    if (name.size() <= sizeof shortName) {
        for (size_t i = 0; i < name.size(); ++i) shortName[i] = AsciiToLower(name[i]);
        folded = std::string_view(shortName, name.size());
    } else {
        FoldCaseInto(name, longName);
        folded = longName;
    }
    if (listing.FoldedSlots.empty()) return false;
    const uint32_t hash = FoldedNameHash(folded);
    const size_t mask = listing.FoldedSlots.size() - 1;
    const char* names = listing.FoldedNames.data();
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const SFolderListing::SFoldedSlot& slot = listing.FoldedSlots[i];
        if (slot.Entry == 0) return false;
        if (slot.Hash != hash || slot.Length != folded.size() ||
            memcmp(names + slot.Offset, folded.data(), folded.size()) != 0) {
            continue;
        }
        const SFolderListing::SFolded& entry = listing.Folded[slot.Entry - 1];
        if (entry.Shared) {
            const auto exact = listing.Names.find(name);
            if (exact != listing.Names.end()) {
                onDisk = *exact;
                return true;
            }
        }
        onDisk = slot.OnDiskIsFolded ? std::string_view(names + slot.Offset, slot.Length)
                                     : std::string_view(entry.OnDisk);
        return true;
    }
}

// The disk form of a folder path ending with "/" (or empty for the current
// folder): each segment that does not exist with the exact name is taken as
// the folder's name that matches it without regard to case.  `found` is false
// when a segment matches nothing; the rest is then kept as given.  Resolved
// folders are remembered while they exist.  Called with the lock held.
std::string ResolveFolder(SDiskPathState& state, const std::string& folder, bool& found) {
    found = true;
    if (folder.empty()) return folder;
    struct stat info;
    // Relative folders are remembered per current folder.
    std::string key;
    if (folder[0] != '/') {
        if (stat(".", &info) != 0) return folder;
        key = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":";
    }
    key += folder;
    const auto cached = state.ResolvedFolders.find(key);
    if (cached != state.ResolvedFolders.end()) {
        if (stat(cached->second.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return cached->second;
        state.ResolvedFolders.erase(cached);
    }
    if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;

    std::string result = folder[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        const std::string segment = folder.substr(start, end - start);
        start = end + 1;
        if (segment.empty()) continue;
        if (!found || segment == "." || segment == "..") {
            result += segment;
        } else {
            const std::string exact = result + segment;
            if (stat(exact.c_str(), &info) == 0) {
                result = exact;
            } else {
                const SFolderListing* listing = GetListing(state, result.empty() ? std::string(".") : result);
                std::string_view onDisk;
                if (listing == nullptr || !FindName(*listing, segment, onDisk)) {
                    found = false;
                    onDisk = segment;
                }
                result += onDisk;
            }
        }
        result += '/';
    }
    if (found) {
        if (state.ResolvedFolders.size() >= kMaxCachedFolders) state.ResolvedFolders.clear();
        state.ResolvedFolders[key] = result;
    }
    return result;
}

bool IsDriveLetterPath(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

namespace {

// JoinDiskPath with the lock held.
bool JoinLocked(SDiskPathState& state, std::string_view path, std::string& joined) {
    joined.clear();
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    if (IsDriveLetterPath(path)) {
        const std::string& root = state.DriveRoots[(path[0] | 0x20) - 'a'];
        if (root.empty()) return false;
        joined = root;
        joined += '/';
        joined.append(path.substr(2));
    } else {
        joined.assign(path);
    }
    std::replace(joined.begin(), joined.end(), '\\', '/');
    if (joined.size() >= PATH_MAX) {
        joined.clear();
        return false;
    }
    return true;
}

}  // namespace

bool JoinDiskPath(std::string_view path, std::string& joined) {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    return JoinLocked(state, path, joined);
}

bool ToDiskPath(std::string_view path, std::string& diskPath) {
    diskPath.clear();
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);

    std::string joined;
    if (!JoinLocked(state, path, joined)) return false;

    struct stat info;
    if (stat(joined.c_str(), &info) == 0) {
        diskPath = std::move(joined);
        return true;
    }
    // The folder part, then the last segment in that folder.
    const size_t slash = joined.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : joined.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? joined : joined.substr(slash + 1);
    bool folderFound = true;
    std::string result = ResolveFolder(state, folder, folderFound);
    if (folderFound && !name.empty() && name != "." && name != "..") {
        const SFolderListing* listing = GetListing(state, result.empty() ? std::string(".") : result);
        std::string_view onDisk = name;
        if (listing != nullptr) FindName(*listing, name, onDisk);
        result += onDisk;
    } else {
        result += name;
    }
    if (result.empty()) return false;
    diskPath = std::move(result);
    return true;
}

std::string ToDiskPath(std::string_view path) {
    std::string diskPath;
    ToDiskPath(path, diskPath);
    return diskPath;
}

bool IsContainedRelativePath(std::string_view path) {
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return false;
    // One pass over the bytes: no NUL, no colon, no segment "..".  Every
    // file a type set reads is checked, so the path is not split.
    size_t segmentStart = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '/';
        if (c == '\0' || c == ':') return false;
        if (c == '/' || c == '\\') {
            if (i - segmentStart == 2 && path[segmentStart] == '.' && path[segmentStart + 1] == '.') return false;
            segmentStart = i + 1;
        }
    }
    return true;
}

void SetDriveLetterRoot(char letter, const CStr& root) {
    const char lower = AsciiToLower(letter);
    if (lower < 'a' || lower > 'z') return;
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    std::string& slot = state.DriveRoots[lower - 'a'];
    ++state.FoldersGeneration;  // (a folder found below the letter may be elsewhere now)
    slot.assign(root.View());
    std::replace(slot.begin(), slot.end(), '\\', '/');
    while (slot.size() > 1 && slot.back() == '/') slot.pop_back();
}

EFolderLookup LookupBelowFolder(std::string_view root, std::string_view relative, std::string& diskPath) {
    diskPath.clear();
    if (relative.empty() || relative[0] == '\\' || relative[0] == '/') return EFolderLookup::Unknown;
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    const uint64_t burst = state.BurstDepth > 0 ? state.BurstId : 0;
    SLastFolder& last = state.LastFolder;
    // Within a burst the folder's listing is the one found for the last file.
    const size_t separator = relative.find_last_of("\\/");
    if (burst != 0 && separator != std::string_view::npos && last.Burst == burst &&
        last.Generation == state.FoldersGeneration && relative.substr(0, separator) == last.Relative &&
        root == last.Root) {
        const std::string_view name = relative.substr(separator + 1);
        if (name.empty() || name == "." || name == "..") return EFolderLookup::Unknown;
        std::string_view onDisk;
        if (!FindName(*last.Listing, name, onDisk)) return EFolderLookup::Missing;
        diskPath.reserve(last.OnDisk.size() + onDisk.size());
        diskPath = last.OnDisk;
        diskPath += onDisk;
        return EFolderLookup::Found;
    }
    std::string folder;
    // A root with an empty segment is spelt differently once its case is looked up.
    if (!JoinLocked(state, root, folder) || folder.back() != '/' || folder.find("//", 1) != std::string::npos) {
        return EFolderLookup::Unknown;
    }
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return EFolderLookup::Unknown;
        const SFolderListing* listing = GetListing(state, folder);
        if (listing == nullptr) return EFolderLookup::Unknown;
        if (end == relative.size() && start > 0 && burst != 0) {
            last = SLastFolder{std::string(root), std::string(relative.substr(0, start - 1)), folder, listing, burst,
                               state.FoldersGeneration};
        }
        std::string_view onDisk;
        if (!FindName(*listing, segment, onDisk)) return EFolderLookup::Missing;
        folder += onDisk;
        if (end == relative.size()) break;
        folder += '/';
        start = end + 1;
    }
    diskPath = std::move(folder);
    return EFolderLookup::Found;
}

CFileLookupBurst::CFileLookupBurst() {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.BurstDepth++ == 0) ++state.BurstId;
}

CFileLookupBurst::~CFileLookupBurst() {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    if (--state.BurstDepth != 0) return;
    for (auto& [folder, listing] : state.Folders) listing.Handle.Close();
}

int OpenFoundPath(const std::string& diskPath, int flags) {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    const size_t slash = diskPath.find_last_of('/');
    if (state.BurstDepth > 0 && slash != std::string::npos && slash + 1 < diskPath.size()) {
        // (the listing's key: the folder with its closing "/")
        const auto found = state.Folders.find(std::string_view(diskPath.data(), slash + 1));
        if (found != state.Folders.end() && found->second.CheckedInBurst == state.BurstId) {
            SFolderHandle& folder = found->second.Handle;
            if (folder.Fd < 0) folder.Fd = open(found->first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder.Fd >= 0) return openat(folder.Fd, diskPath.c_str() + slash + 1, flags, 0666);
        }
    }
    return open(diskPath.c_str(), flags, 0666);
}

uint64_t GetCurrentFileLookupBurst() {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    return state.BurstDepth > 0 ? state.BurstId : 0;
}

void ClearDiskPathCache() {
    SDiskPathState& state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.Folders.clear();
    ++state.FoldersGeneration;
    state.ResolvedFolders.clear();
}

}  // namespace Tw
