#pragma once
// The files of one run of the generator, held in memory until they are all
// made: data-folder paths (lower case, '/' separated, relative, no "." or
// ".." parts) with their bytes, and whether each was copied from the source
// data or generated.  Paths are kept sorted, so everything written from the
// set comes out in one order.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace AssetGen {

// A recipe or the output failing; the message names the path and reason.
class CAssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EOrigin : uint8_t { Copied, Generated };

struct SAsset {
    std::vector<uint8_t> Bytes;
    EOrigin Origin;
};

class CAssetSet {
public:
    // Throws CAssetError for a path that is not a clean lower-case data path
    // or that is already in the set.
    void Add(const std::string& path, std::vector<uint8_t> bytes, EOrigin origin = EOrigin::Generated);
    void Add(const std::string& path, const std::string& text, EOrigin origin = EOrigin::Generated);

    const std::map<std::string, SAsset>& Files() const { return m_Files; }
    bool Has(const std::string& path) const { return m_Files.count(path) != 0; }
    // Takes a file out of the set (a source that a recipe turns into another
    // file); false when the set does not hold it.
    bool Remove(const std::string& path) { return m_Files.erase(path) != 0; }
    size_t Count(EOrigin origin) const;
    uint64_t Bytes(EOrigin origin) const;

    // Empty when the path is acceptable, else why not.
    static std::string CheckPath(const std::string& path);

private:
    std::map<std::string, SAsset> m_Files;
};

}  // namespace AssetGen
