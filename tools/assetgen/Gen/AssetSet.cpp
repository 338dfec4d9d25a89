/*
 * Guards what enters the asset set and totals what it holds. Both Add overloads end in the same
 * path check and map insert, so text and binary files obey the same rules.
 */
#include "AssetSet.h"

namespace AssetGen {

std::string CAssetSet::CheckPath(const std::string& path) {
    if (path.empty()) return "the path is empty";
    if (path.front() == '/' || path.back() == '/') return "the path must be relative and name a file";
    size_t start = 0;
    // Walks the parts between slashes: "a/b" yields "a", then "b", where no further slash ends the
    // loop. "a//b" yields an empty part and is refused.
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return "the path has an empty, \".\" or \"..\" part";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const char c : path) {
        if (c >= 'A' && c <= 'Z') return "the path is not lower case";
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
        // refused as control characters.
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return "the path holds a backslash or control character";
    }
    if (path == "assetgen.manifest") return "the manifest's own name is reserved";
    return {};
}

void CAssetSet::Add(const std::string& path, std::vector<uint8_t> bytes, EOrigin origin) {
    const std::string problem = CheckPath(path);
    if (!problem.empty()) throw CAssetError(path + ": " + problem);
    // emplace leaves an existing entry untouched, so after a duplicate throws, the first file is
    // still in the set.
    if (!m_Files.emplace(path, SAsset{std::move(bytes), origin}).second) {
        throw CAssetError(path + ": made twice");
    }
}

void CAssetSet::Add(const std::string& path, const std::string& text, EOrigin origin) {
    Add(path, std::vector<uint8_t>(text.begin(), text.end()), origin);
}

size_t CAssetSet::Count(EOrigin origin) const {
    size_t n = 0;
    for (const auto& [path, asset] : m_Files) n += asset.Origin == origin ? 1 : 0;
    return n;
}

uint64_t CAssetSet::Bytes(EOrigin origin) const {
    uint64_t n = 0;
    for (const auto& [path, asset] : m_Files) n += asset.Origin == origin ? asset.Bytes.size() : 0;
    return n;
}

}  // namespace AssetGen
