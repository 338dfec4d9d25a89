#pragma once
// "assetgen.manifest": one line per file of the data folder the generator
// wrote, sorted by path, between a header line and an end line that counts
// them, so a cut-off manifest never reads as complete:
//
//   # assetgen manifest 1
//   base/shr/graphics/textures/selection.dds<TAB>5616<TAB>1c2f03aa<TAB>generated
//   ...
//   # end 312
//
// Columns: path, size in bytes, CRC-32 (zlib's, lower-case hex) and origin
// ("copied" from the source data or "generated").

#include <cstdint>
#include <string>
#include <vector>

#include "AssetSet.h"

namespace AssetGen {

inline constexpr const char* kManifestName = "assetgen.manifest";

struct SManifestEntry {
    std::string Path;
    uint64_t Size;
    uint32_t Crc;
    EOrigin Origin;
};

uint32_t Crc32(const std::vector<uint8_t>& bytes);

std::string WriteManifest(const CAssetSet& set);

// False with a reason for text that is not a complete manifest (bad header,
// a malformed line, a path the generator would refuse, paths out of order,
// or a missing or wrong end line).
bool ReadManifest(const std::string& text, std::vector<SManifestEntry>* entries, std::string* error);

}  // namespace AssetGen
