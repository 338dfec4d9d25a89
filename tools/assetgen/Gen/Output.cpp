/*
 * Brings a folder on disk into line with a set of generated files: what differs is written, equal
 * files stay untouched, and what the previous manifest lists but the set no longer holds is
 * deleted. The old manifest is read and removed before any asset is touched, and the new one is
 * written last. A run that breaks off in between therefore leaves no manifest, and the next run
 * has no list to delete from.
 */
#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "Manifest.h"

namespace fs = std::filesystem;

namespace AssetGen {
namespace {

[[noreturn]] void OutFail(const fs::path& path, const std::string& reason) {
    throw CAssetError(path.string() + ": " + reason);
}

// Writes to a sibling name and renames it over the target, so a failed write leaves the old file
// as it was. The sibling shares the target's folder, which keeps the rename within one directory.
void OutWriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::path temporary = path;
    temporary += ".assetgen-tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) OutFail(path, std::strerror(errno));
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may overwrite errno.
    const int writeErrno = errno;
    // Closing comes first in the test so that the handle is released after a short write too;
    // buffered bytes may also fail only here.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        OutFail(path, written ? "cannot be closed" : std::strerror(writeErrno));
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        OutFail(path, ec.message());
    }
}

bool OutSameContents(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // Links are not followed: a link counts as different, and the rename then replaces the link,
    // not its target.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(status) || fs::file_size(path, ec) != bytes.size() || ec) return false;
    try {
        return ReadWholeFile(path) == bytes;
    } catch (const CAssetError&) {
        // An unreadable file counts as different and gets rewritten instead of ending the run.
        return false;
    }
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) OutFail(path, std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 at the end and on an error alike; only the stream tells them apart, so ask
    // before closing it.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) OutFail(path, "read error");
    return bytes;
}

SOutputCounts WriteOutput(const CAssetSet& set, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) OutFail(folder, ec.message());
    if (!fs::is_directory(folder, ec)) OutFail(folder, "not a folder");

    // What the last run wrote, when its manifest is whole; then that manifest
    // goes before anything changes.
    const fs::path manifest = folder / kManifestName;
    std::vector<SManifestEntry> previous;
    if (fs::exists(fs::symlink_status(manifest, ec))) {
        std::string text;
        if (fs::is_regular_file(fs::symlink_status(manifest, ec))) {
            const std::vector<uint8_t> bytes = ReadWholeFile(manifest);
            text.assign(bytes.begin(), bytes.end());
        }
        std::string ignored;
        // Drops entries parsed before the failure, so a damaged manifest deletes nothing.
        if (!ReadManifest(text, &previous, &ignored)) previous.clear();
        if (!fs::remove(manifest, ec) || ec) OutFail(manifest, ec ? ec.message() : "cannot be removed");
    }

    SOutputCounts counts;
    for (const auto& [relative, asset] : set.Files()) {
        const fs::path path = folder / relative;
        fs::create_directories(path.parent_path(), ec);
        if (ec) OutFail(path.parent_path(), ec.message());
        if (fs::is_directory(fs::symlink_status(path, ec))) OutFail(path, "is a folder");
        if (OutSameContents(path, asset.Bytes)) {
            ++counts.Unchanged;
            continue;
        }
        OutWriteFile(path, asset.Bytes);
        ++counts.Written;
    }
    for (const SManifestEntry& old : previous) {
        if (set.Has(old.Path)) continue;
        const fs::path path = folder / old.Path;
        const fs::file_status status = fs::symlink_status(path, ec);
        // Files already gone are skipped, and folders are never removed.
        if (ec || !fs::exists(status) || fs::is_directory(status)) continue;
        if (!fs::remove(path, ec) || ec) OutFail(path, ec ? ec.message() : "cannot be removed");
        ++counts.Removed;
    }
    const std::string text = WriteManifest(set);
    OutWriteFile(manifest, std::vector<uint8_t>(text.begin(), text.end()));
    return counts;
}

}  // namespace AssetGen
