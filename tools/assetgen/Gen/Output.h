#pragma once
// Writing a set of files into the data folder of the build.
//
// The folder is brought up to the set: the old manifest goes first (so a run
// that stops half-way leaves no manifest and the build runs it again), each
// file whose bytes differ is written to a temporary name beside it and
// renamed into place (a link there is replaced, never written through),
// files the old manifest listed that the set no longer has are removed, and
// the new manifest is written last the same way.  Files the generator never
// wrote (maps a user saved into the data folder) are left alone.

#include <filesystem>

#include "AssetSet.h"

namespace AssetGen {

struct SOutputCounts {
    size_t Written = 0;    // new or changed
    size_t Unchanged = 0;
    size_t Removed = 0;    // listed before, gone from the set
};

// Throws CAssetError naming the path and the reason.
SOutputCounts WriteOutput(const CAssetSet& set, const std::filesystem::path& folder);

// The whole of a file; throws CAssetError naming the path and reason.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace AssetGen
