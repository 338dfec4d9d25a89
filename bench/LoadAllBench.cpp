// The master type-data loader over a generated type set of about 600 entity
// type files (20 to 30 MB of XML), mounted from a folder and from an archive.
//
// BM_LoadAllFromFolder / BM_LoadAllFromArchive time LoadAll and report, as
// counters, the share of that time the XML parser alone needs for the same
// files ("xml_share") and, for the archive, the share plain zlib needs to
// uncompress the same bytes ("zlib_share").  BM_ParseXmlOnly and
// BM_ZlibOnly measure those two parts on their own.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/Xml/XmlDocument.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGeneratedTypes = 600;
constexpr int kBlockingAreasPerType = 150;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A building type with many blocking areas, about 40 KB of XML.
std::string GeneratedType(int index) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n    <Logic classname=\"EGL::CEntityProps\">\r\n"
        "        <Class>EGL::CBuilding</Class>\r\n        <MaxHealth>" +
        std::to_string(1000 + index) +
        "</MaxHealth>\r\n        <ModelSet>\r\n            <Models>\r\n                <Model>B_Gen</Model>\r\n"
        "            </Models>\r\n        </ModelSet>\r\n        <BlockingAreas>\r\n";
    for (int i = 0; i < kBlockingAreasPerType; ++i) {
        const std::string a = std::to_string(-10 * i - index % 7);
        const std::string b = std::to_string(10 * i + index % 5);
        xml += "            <BlockingArea>\r\n                <Blocked1>\r\n                    <X>" + a +
               "</X>\r\n                    <Y>" + a + "</Y>\r\n                </Blocked1>\r\n"
               "                <Blocked2>\r\n                    <X>" + b + "</X>\r\n                    <Y>" + b +
               "</Y>\r\n                </Blocked2>\r\n            </BlockingArea>\r\n";
    }
    xml += "        </BlockingAreas>\r\n        <AccessCategory>AccessCategoryBuilding</AccessCategory>\r\n"
           "    </Logic>\r\n    <Display classname=\"ED::CEntityProps\">\r\n        <Model>B_Gen</Model>\r\n"
           "    </Display>\r\n</root>\r\n";
    return xml;
}

// The sample data's config tree plus the generated types, as a folder and
// as an archive of that folder.
struct STypeSet {
    fs::path root;
    fs::path archive;
    std::vector<std::string> xmlFiles;
    uint64_t xmlBytes = 0;
    std::vector<std::vector<Bytef>> compressed;
    std::vector<uLong> rawSizes;

    STypeSet() {
        char pattern[] = "/tmp/tw-loadall-XXXXXX";
        root = mkdtemp(pattern);
        const char* dataRoot = std::getenv("TW_DATA_ROOT");
        const fs::path data = dataRoot != nullptr ? fs::path(dataRoot) : fs::path(TW_SOURCE_DIR) / "Data";
        fs::copy(data / "base" / "shr" / "config", root / "config", fs::copy_options::recursive);

        std::string list = ReadAll(root / "config" / "entities.xml");
        std::string generated;
        for (int i = 0; i < kGeneratedTypes; ++i) {
            char name[32];
            snprintf(name, sizeof name, "B_Gen_%03d", i);
            generated += std::string("    <Entity>") + name + "</Entity>\r\n";
            std::string lower(name);
            for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            WriteAll(root / "config" / "entities" / (lower + ".xml"), GeneratedType(i));
        }
        list.insert(list.rfind("</root>"), generated);
        WriteAll(root / "config" / "entities.xml", list);

        for (const auto& entry : fs::recursive_directory_iterator(root / "config")) {
            if (!entry.is_regular_file()) continue;
            xmlFiles.push_back(ReadAll(entry.path()));
            xmlBytes += xmlFiles.back().size();
            const uLong raw = static_cast<uLong>(xmlFiles.back().size());
            std::vector<Bytef> packed(compressBound(raw));
            uLongf packedSize = static_cast<uLongf>(packed.size());
            compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(xmlFiles.back().data()), raw, 9);
            packed.resize(packedSize);
            compressed.push_back(std::move(packed));
            rawSizes.push_back(raw);
        }

        Tw::RegisterArchiveCodecs();
        archive = root / "types.twa";
        const Tw::CStr previous = Tw::GetCurrentDir();
        Tw::SetCurrentDir(Tw::CStr(root.c_str()));
        Tw::CTwArchiveCreatorV4 creator;
        creator.CreateDefault(Tw::CStr(archive.c_str()));
        creator.AddFolder("config", "*", true);
        if (!creator.Finish()) fprintf(stderr, "LoadAllBench: the archive could not be written\n");
        Tw::SetCurrentDir(previous);
    }
    ~STypeSet() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

STypeSet& TypeSet() {
    static STypeSet set;
    return set;
}

double ParseSeconds() {
    const STypeSet& set = TypeSet();
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : set.xmlFiles) {
        Tw::CXmlDocument document;
        document.Parse(text.data(), static_cast<uint32_t>(text.size()), "bench");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ZlibSeconds() {
    const STypeSet& set = TypeSet();
    std::vector<Bytef> out;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < set.compressed.size(); ++i) {
        out.resize(set.rawSizes[i]);
        uLongf size = set.rawSizes[i];
        uncompress(out.data(), &size, set.compressed[i].data(), static_cast<uLong>(set.compressed[i].size()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunLoadAll(benchmark::State& state, bool fromArchive) {
    STypeSet& set = TypeSet();
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    files->UnmountAll();
    const bool mounted = fromArchive ? files->MountArchive(Tw::CStr(set.archive.c_str()), false, 0)
                                     : files->MountDirectory(Tw::CStr(set.root.c_str()), false, {});
    if (!mounted) {
        state.SkipWithError("the type set could not be mounted");
        return;
    }
    double loadSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GGlue::CGluePropsMgr loader;
        loader.LoadAll(false);
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    files->UnmountAll();
    const double perLoad = loadSeconds / static_cast<double>(state.iterations());
    state.counters["xml_MB"] = static_cast<double>(set.xmlBytes) / (1024.0 * 1024.0);
    state.counters["files"] = static_cast<double>(set.xmlFiles.size());
    state.counters["xml_share"] = ParseSeconds() / perLoad;
    if (fromArchive) state.counters["zlib_share"] = ZlibSeconds() / perLoad;
}

void BM_LoadAllFromFolder(benchmark::State& state) { RunLoadAll(state, false); }
void BM_LoadAllFromArchive(benchmark::State& state) { RunLoadAll(state, true); }

void BM_ParseXmlOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseSeconds());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TypeSet().xmlBytes));
}

void BM_ZlibOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZlibSeconds());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TypeSet().xmlBytes));
}

BENCHMARK(BM_LoadAllFromFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAllFromArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseXmlOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibOnly)->Unit(benchmark::kMillisecond);

}  // namespace
