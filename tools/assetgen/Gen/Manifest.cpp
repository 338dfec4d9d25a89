/*
 * Turns an asset set into a text listing of its files and parses such a text back into entries.
 * WriteManifest measures and checksums the bytes it holds in memory; ReadManifest checks the text
 * line by line and compares nothing with files on disk. The two share the header and end-line
 * constants, but the column layout is spelled out in both, so a change to one needs the same
 * change in the other.
 */
#include "Manifest.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace AssetGen {
namespace {

constexpr const char* kManifestHeader = "# assetgen manifest 1";
// Six characters long, and ReadManifest cuts the count out with substr(6); the two must change
// together.
constexpr const char* kManifestEnd = "# end ";

// Stricter than strtoull, which would also take leading blanks, a sign or "0x". Twenty characters
// are enough for the largest 64-bit number in decimal. Upper-case hex digits are refused, and
// `out` is written only on success.
bool ManifestNumber(const std::string& text, int base, uint64_t max, uint64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = base == 16 && c >= 'a' && c <= 'f';
        if (!digit && !hex) return false;
    }
    // strtoull reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, base);
    if (errno != 0 || value > max) return false;
    *out = value;
    return true;
}

}  // namespace

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        // zlib takes the length as a uInt, so large data goes in pieces of at most 1 GiB, each
        // continuing the last checksum: 2.5 GiB takes three calls. Empty data gives 0.
        const size_t part = std::min<size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(part));
        done += part;
    }
    return static_cast<uint32_t>(crc);
}

std::string WriteManifest(const CAssetSet& set) {
    std::string text = std::string(kManifestHeader) + "\n";
    for (const auto& [path, asset] : set.Files()) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "\t%zu\t%08" PRIx32 "\t", asset.Bytes.size(), Crc32(asset.Bytes));
        text += path;
        text += numbers;
        text += asset.Origin == EOrigin::Copied ? "copied\n" : "generated\n";
    }
    text += kManifestEnd;
    text += std::to_string(set.Files().size());
    text += "\n";
    return text;
}

// `entries` is assigned only after the whole text has passed, so a failure leaves the caller's
// list as it was. `error` may be null.
bool ReadManifest(const std::string& text, std::vector<SManifestEntry>* entries, std::string* error) {
    const auto fail = [&](size_t line, const std::string& why) {
        if (error != nullptr) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::vector<SManifestEntry> result;
    size_t lineNumber = 0, at = 0;
    bool ended = false;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // Catches a text cut off within a line. That line is not counted yet, hence the + 1.
        if (end == std::string::npos) return fail(lineNumber + 1, "the last line has no line end");
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (ended) return fail(lineNumber, "text after the end line");
        if (lineNumber == 1) {
            if (line != kManifestHeader) return fail(1, "not an assetgen manifest");
            continue;
        }
        if (line.rfind(kManifestEnd, 0) == 0) {
            uint64_t count = 0;
            if (!ManifestNumber(line.substr(6), 10, UINT64_MAX, &count) || count != result.size()) {
                return fail(lineNumber, "the end line does not count the " + std::to_string(result.size()) + " files");
            }
            ended = true;
            continue;
        }
        std::vector<std::string> columns;
        size_t from = 0;
        for (;;) {
            const size_t tab = line.find('\t', from);
            columns.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        SManifestEntry entry{};
        uint64_t crc = 0;
        // The column count is tested first because the later tests index into the columns.
        if (columns.size() != 4 || !ManifestNumber(columns[1], 10, UINT64_MAX, &entry.Size) ||
            columns[2].size() != 8 || !ManifestNumber(columns[2], 16, UINT32_MAX, &crc) ||
            (columns[3] != "copied" && columns[3] != "generated")) {
            return fail(lineNumber, "malformed entry");
        }
        const std::string problem = CAssetSet::CheckPath(columns[0]);
        if (!problem.empty()) return fail(lineNumber, columns[0] + ": " + problem);
        // The comparison is strict, so a path listed twice is refused as well.
        if (!result.empty() && !(result.back().Path < columns[0])) return fail(lineNumber, "paths out of order");
        entry.Path = columns[0];
        entry.Crc = static_cast<uint32_t>(crc);
        entry.Origin = columns[3] == "copied" ? EOrigin::Copied : EOrigin::Generated;
        result.push_back(std::move(entry));
    }
    if (lineNumber == 0) return fail(1, "empty");
    if (!ended) return fail(lineNumber, "no end line: the manifest is incomplete");
    *entries = std::move(result);
    return true;
}

}  // namespace AssetGen
