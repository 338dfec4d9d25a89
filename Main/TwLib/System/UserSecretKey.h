#pragma once
// The user's secret key: 32 random bytes in a file that only the user can
// read, made on first use.  The program signs what it writes for itself
// with it (keyed digests of saved states), so that it can later tell its
// own files from files someone else made.
//
// The file is "UserSecretKey.bin" in the folder of the user's registry file
// (the user's configuration folder, see FileRegistryStore.h).  A key file
// that is no regular file, belongs to someone else, can be read or written
// by others or has the wrong size is not used: the key is then missing and
// the caller treats its signed files as unsigned.

#include <cstddef>
#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

constexpr size_t kUserSecretKeySize = 32;

struct SUserSecretKey {
    uint8_t Bytes[kUserSecretKeySize];
};

// The key file's path ("" when there is no configuration folder).
CStr GetUserSecretKeyFile();
// Uses this file instead (tests); an empty path restores the default.
void SetUserSecretKeyFile(const CStr& path);

// Reads the key, making the file (and its folders, private to the user)
// when it does not exist yet.  False with the reason in error when no key
// can be had.
bool GetUserSecretKey(SUserSecretKey& key, CStr& error);

}  // namespace Tw
