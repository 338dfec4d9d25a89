/*
 * Loads the user's key from its file and makes that file when it is missing. GetUserSecretKey
 * holds one mutex while it settles the path, tries to read, creates the file if there is none and
 * reads again, so the key it returns comes from the file in both cases. A file that exists but
 * fails the checks ends the attempt and is not replaced.
 */
#include "TwLib/System/UserSecretKey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TwLib/System/FileRegistryStore.h"
#include "TwLib/System/RandomBytes.h"

namespace Tw {
namespace {

constexpr const char* kUserSecretKeyFileName = "UserSecretKey.bin";

std::mutex& UserSecretKeyMutex() {
    static std::mutex mutex;
    return mutex;
}

CStr& UserSecretKeyOverride() {
    static CStr path;
    return path;
}

void UserSecretKeyError(CStr& error, const char* what, const CStr& path, int code) {
    char text[1024];
    if (code != 0) {
        snprintf(text, sizeof text, "%s %s: %s", what, path.c_str(), strerror(code));
    } else {
        snprintf(text, sizeof text, "%s %s", what, path.c_str());
    }
    error = text;
}

// Makes the folders above the file that are missing, private to the user.
bool CreateUserSecretKeyFolders(const std::string& file) {
    // Starting at 1 skips the root slash. For "/a/b/key" the folders "/a" and "/a/b" are tried;
    // those that already exist keep their mode.
    for (size_t i = 1; i < file.size(); ++i) {
        if (file[i] != '/') continue;
        if (::mkdir(file.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// 1: read; 0: no such file; -1: the file exists but is not to be used.
int ReadUserSecretKeyFile(const CStr& path, SUserSecretKey& key, CStr& error) {
    // O_NOFOLLOW refuses a symbolic link as the last path part, and O_NONBLOCK keeps the open from
    // waiting when the path is a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        UserSecretKeyError(error, "The key file cannot be opened:", path, errno);
        return -1;
    }
    struct stat info;
    // The checks ask the open descriptor, not the path, so they concern the very file that is read
    // below.
    const bool owned = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // The mask 077 covers the rights of group and others: mode 0640 leaves 040 and is refused,
    // 0600 leaves 0.
    if (!owned || (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kUserSecretKeySize)) {
        ::close(fd);
        UserSecretKeyError(error, "The key file is not private to this user or has the wrong size, so it is not used:",
                           path, 0);
        return -1;
    }
    size_t done = 0;
    while (done < kUserSecretKeySize) {
        const ssize_t n = ::read(fd, key.Bytes + done, kUserSecretKeySize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != kUserSecretKeySize) {
        UserSecretKeyError(error, "The key file cannot be read:", path, 0);
        return -1;
    }
    return 1;
}

// Writes a new key beside the path and links it into place, so that a key
// another process made at the same time is never replaced.
bool CreateUserSecretKeyFile(const CStr& path, CStr& error) {
    if (!CreateUserSecretKeyFolders(path.c_str())) {
        UserSecretKeyError(error, "The folder of the key file cannot be made:", path, errno);
        return false;
    }
    SUserSecretKey key;
    if (!FillSystemRandom(key.Bytes, sizeof key.Bytes)) {
        UserSecretKeyError(error, "No random source for the key file", path, 0);
        return false;
    }
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".%ld.new", static_cast<long>(::getpid()));
    const std::string temporary = std::string(path.c_str()) + suffix;
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if the name exists, so the key goes only into a file made by this
    // call.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        UserSecretKeyError(error, "The key file cannot be made:", path, errno);
        return false;
    }
    // The umask may have narrowed the mode given to open, so it is set exactly here.
    bool ok = ::fchmod(fd, 0600) == 0;
    ok = ok && ::write(fd, key.Bytes, sizeof key.Bytes) == static_cast<ssize_t>(sizeof key.Bytes);
    // The calls stand before ok so that fsync and close run even after an earlier failure. Syncing
    // precedes the link, so the final name is given only to data already flushed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    memset(key.Bytes, 0, sizeof key.Bytes);
    int code = 0;
    // EEXIST means that a file already has the final name. That counts as success, since the
    // caller then reads the key from there.
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        code = errno;
        ok = false;
    }
    ::unlink(temporary.c_str());
    if (!ok) UserSecretKeyError(error, "The key file cannot be written:", path, code);
    return ok;
}

// The caller must hold the mutex. It is not recursive, so code that holds it calls this and not
// GetUserSecretKeyFile.
CStr UserSecretKeyFileUnlocked() {
    if (!UserSecretKeyOverride().IsEmpty()) return UserSecretKeyOverride();
    const CStr registryFile = CFileRegistryStore::DefaultCurrentUserFile();
    const char* slash = strrchr(registryFile.c_str(), '/');
    if (slash == nullptr) return CStr();
    CStr path(registryFile.c_str(), static_cast<uint32_t>(slash - registryFile.c_str() + 1));
    path.Append(kUserSecretKeyFileName);
    return path;
}

}  // namespace

CStr GetUserSecretKeyFile() {
    std::lock_guard<std::mutex> lock(UserSecretKeyMutex());
    return UserSecretKeyFileUnlocked();
}

void SetUserSecretKeyFile(const CStr& path) {
    std::lock_guard<std::mutex> lock(UserSecretKeyMutex());
    UserSecretKeyOverride() = path;
}

bool GetUserSecretKey(SUserSecretKey& key, CStr& error) {
    std::lock_guard<std::mutex> lock(UserSecretKeyMutex());
    error.Clear();
    const CStr path = UserSecretKeyFileUnlocked();
    // A relative path is refused as well, since it would depend on the current folder.
    if (path.IsEmpty() || path.c_str()[0] != '/') {
        error = "There is no configuration folder for the key file";
        return false;
    }
    int read = ReadUserSecretKeyFile(path, key, error);
    if (read == 0) {
        if (!CreateUserSecretKeyFile(path, error)) return false;
        read = ReadUserSecretKeyFile(path, key, error);
    }
    // The key counts only when the answer is true, as a read that broke off may have filled part
    // of it.
    return read == 1;
}

}  // namespace Tw
