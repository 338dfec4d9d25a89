// The data archives of the sample data, written with the engine's own archive
// creator from text sources: a source folder "<name>.twa" holds the files
// the archive of that name is to hold.

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Output.h"
#include "Recipes.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

namespace fs = std::filesystem;

namespace AssetGen {
namespace {

// The archive folder's path and the file's path inside it ("config\\x.xml"),
// or false for a file below no "<name>.twa" folder.
bool ArSplit(const std::string& path, std::string& archive, std::string& member) {
    const std::string marker = ".twa/";
    const size_t at = path.find(marker);
    if (at == std::string::npos) return false;
    const size_t start = path.rfind('/', at);
    // A bare ".twa" folder names no archive.
    if (at == (start == std::string::npos ? 0 : start + 1)) return false;
    archive = path.substr(0, at + marker.size() - 1);
    member = path.substr(at + marker.size());
    for (char& c : member) c = c == '/' ? '\\' : c;
    return true;
}

// A folder of its own for the creator's file, removed again when done.
class CArScratch {
public:
    CArScratch() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "assetgen-archive-XXXXXX").string();
        if (ec || mkdtemp(pattern.data()) == nullptr) throw CAssetError("no scratch folder for the archives");
        m_Path = pattern;
    }
    ~CArScratch() {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }
    CArScratch(const CArScratch&) = delete;
    CArScratch& operator=(const CArScratch&) = delete;
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

std::vector<uint8_t> ArPack(const std::string& archive, const std::map<std::string, const SAsset*>& members,
                            const fs::path& scratch) {
    const fs::path target = scratch / "archive.twa";
    try {
        Tw::CTwArchiveCreatorV4 creator;
        creator.CreateDefault(Tw::CStr(target.c_str()));
        for (const auto& [name, asset] : members) {
            Tw::CMemoryStream data;
            data.Write(asset->Bytes.data(), static_cast<uint32_t>(asset->Bytes.size()));
            creator.AddMemory(Tw::CStr(name.c_str()), data);
        }
        if (!creator.Finish()) {
            std::string reasons;
            for (const Tw::CStr& error : creator.GetErrors()) reasons += (reasons.empty() ? "" : "; ") + std::string(error.c_str());
            throw CAssetError(archive + ": " + (reasons.empty() ? "the archive could not be written" : reasons));
        }
    } catch (const Tw::CException& e) {
        throw CAssetError(archive + ": " + e.what());
    }
    std::vector<uint8_t> bytes = ReadWholeFile(target);
    std::error_code ec;
    fs::remove(target, ec);
    return bytes;
}

}  // namespace

void MakeArchives(CAssetSet& set) {
    // Archive path -> its files by their names in it, sorted, so the archive
    // comes out the same whatever order the source was read in.
    std::map<std::string, std::map<std::string, const SAsset*>> archives;
    std::vector<std::string> sources;
    for (const auto& [path, asset] : set.Files()) {
        std::string archive, member;
        if (asset.Origin != EOrigin::Copied || !ArSplit(path, archive, member)) continue;
        archives[archive][member] = &asset;
        sources.push_back(path);
    }
    if (archives.empty()) return;
    Tw::RegisterArchiveCodecs();
    const CArScratch scratch;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> packed;
    for (const auto& [archive, members] : archives) {
        if (set.Has(archive)) throw CAssetError(archive + ": both a file and a folder of files to pack");
        packed.emplace_back(archive, ArPack(archive, members, scratch.Path()));
    }
    for (const std::string& path : sources) set.Remove(path);
    for (auto& [archive, bytes] : packed) set.Add(archive, std::move(bytes));
}

}  // namespace AssetGen
