// The master type-data loader over a generated type set of about 600 entity
// type files (20 to 30 MB of XML), mounted from a folder and from an archive.
//
// BM_LoadAllFromFolder / BM_LoadAllFromArchive run LoadAll once to warm up,
// then in paired rounds LoadAll and its floor: reading the same files (the
// ones LoadAll reads, in the same order) and parsing them with pugixml; from
// the archive the floor inflates the same zlib streams with libdeflate
// instead of reading files.  The counter "over_floor" is the median of the
// rounds' ratios LoadAll time / floor time (1.5 means 50% slower than the
// floor); "xml_share" is the share of LoadAll's time our XML parser alone
// needs for the same files.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "PairedRounds.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/DiskPath.h"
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
    std::vector<std::string> paths;
    std::vector<std::string> xmlFiles;
    std::map<std::string, size_t> indexOfPath;  // disk path -> index in xmlFiles
    std::vector<size_t> readByLoadAll;          // the files LoadAll reads, in its order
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
            indexOfPath[entry.path().lexically_normal().string()] = xmlFiles.size();
            paths.push_back(entry.path().string());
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

// A mounted folder that notes every file it hands out.
class CRecordingFileSystem final : public Tw::IFileSystem {
public:
    CRecordingFileSystem(std::unique_ptr<Tw::IFileSystem> inner, std::vector<Tw::CStr>& opened)
        : m_Inner(std::move(inner)), m_Opened(opened) {}
    void Enumerate(Tw::FileNameSet& names, const Tw::CStr& directory, uint32_t flags) override {
        m_Inner->Enumerate(names, directory, flags);
    }
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t flags, Tw::CStr* resolvedName) override {
        return m_Inner->GetFileInfo(path, flags, resolvedName);
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t openFlags) override {
        std::unique_ptr<Tw::IStream> stream = m_Inner->OpenFile(path, openFlags);
        if (stream) m_Opened.push_back(path);
        return stream;
    }
    bool OpenRaw(const Tw::CStr& path, Tw::RawFileHandle& handle, uint32_t& size) override {
        return m_Inner->OpenRaw(path, handle, size);
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t openFlags) override {
        const bool read = m_Inner->ReadWholeFile(output, path, openFlags);
        if (read) m_Opened.push_back(path);
        return read;
    }

private:
    std::unique_ptr<Tw::IFileSystem> m_Inner;
    std::vector<Tw::CStr>& m_Opened;
};

// Runs LoadAll once over the folder and notes which files it reads.
void RecordFilesRead(STypeSet& set) {
    if (!set.readByLoadAll.empty()) return;
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    files->UnmountAll();
    std::vector<Tw::CStr> opened;
    files->Mount(std::make_unique<CRecordingFileSystem>(
                     Tw::CreateDirectoryFileSystem(Tw::CStr(set.root.c_str()), false, {}), opened),
                 false);
    {
        GGlue::CGluePropsMgr loader;
        loader.LoadAll(false);
    }
    files->UnmountAll();
    for (const Tw::CStr& path : opened) {
        const std::string disk = Tw::ToDiskPath((set.root.string() + "/" + path.c_str()));
        const auto found = set.indexOfPath.find(fs::path(disk).lexically_normal().string());
        if (found != set.indexOfPath.end()) set.readByLoadAll.push_back(found->second);
    }
}

// A file's bytes as they are read from the disk into a reused buffer: one
// open, fstat and read.
void ReadWithSystemCalls(const std::string& path, std::vector<char>& bytes, size_t& size) {
    size = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0) {
        if (bytes.size() < static_cast<size_t>(info.st_size)) bytes.resize(static_cast<size_t>(info.st_size));
        const ssize_t got = read(fd, bytes.data(), static_cast<size_t>(info.st_size));
        size = got > 0 ? static_cast<size_t>(got) : 0;
    }
    close(fd);
}

constexpr unsigned kPugiFlags = pugi::parse_minimal | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

// The floor from the folder: read every file and parse it with pugixml.
void FolderFloor(const STypeSet& set, std::vector<char>& buffer) {
    for (const size_t index : set.readByLoadAll) {
        size_t size = 0;
        ReadWithSystemCalls(set.paths[index], buffer, size);
        pugi::xml_document document;
        document.load_buffer(buffer.data(), size, kPugiFlags, pugi::encoding_utf8);
        benchmark::DoNotOptimize(document.first_child());
    }
}

// The floor from the archive: inflate every stream with libdeflate and parse it.
void ArchiveFloor(const STypeSet& set, libdeflate_decompressor* decompressor, std::vector<char>& buffer) {
    for (const size_t i : set.readByLoadAll) {
        if (buffer.size() < set.rawSizes[i]) buffer.resize(set.rawSizes[i]);
        libdeflate_zlib_decompress(decompressor, set.compressed[i].data(), set.compressed[i].size(), buffer.data(),
                                   set.rawSizes[i], nullptr);
        pugi::xml_document document;
        document.load_buffer(buffer.data(), set.rawSizes[i], kPugiFlags, pugi::encoding_utf8);
        benchmark::DoNotOptimize(document.first_child());
    }
}

double ParseSeconds() {
    const STypeSet& set = TypeSet();
    return TwBench::TimeOnce([&] {
        for (const size_t index : set.readByLoadAll) {
            const std::string& text = set.xmlFiles[index];
            Tw::CXmlDocument document;
            document.Parse(text.data(), static_cast<uint32_t>(text.size()), "bench");
        }
    });
}

void LoadAllOnce() {
    GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
}

void RunLoadAll(benchmark::State& state, bool fromArchive) {
    STypeSet& set = TypeSet();
    RecordFilesRead(set);
    Tw::CFileSystemMgr* files = Tw::GetFileSystemMgr();
    files->UnmountAll();
    const bool mounted = fromArchive ? files->MountArchive(Tw::CStr(set.archive.c_str()), false, 0)
                                     : files->MountDirectory(Tw::CStr(set.root.c_str()), false, {});
    if (!mounted) {
        state.SkipWithError("the type set could not be mounted");
        return;
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<char> buffer;
    const auto run = [&](size_t side) {
        if (side == 0) {
            LoadAllOnce();
        } else if (fromArchive) {
            ArchiveFloor(set, decompressor, buffer);
        } else {
            FolderFloor(set, buffer);
        }
    };
    run(0);  // warm-up: code, data and the file system's caches
    run(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    libdeflate_free_decompressor(decompressor);
    files->UnmountAll();
    state.counters["xml_MB"] = static_cast<double>(set.xmlBytes) / (1024.0 * 1024.0);
    state.counters["files"] = static_cast<double>(set.readByLoadAll.size());
    state.counters["over_floor"] = rounds.TimeOver(1);
    state.counters["floor_ms"] = rounds.MedianTime(1) * 1e3;
    state.counters["xml_share"] = ParseSeconds() / rounds.MedianTime(0);
}

void BM_LoadAllFromFolder(benchmark::State& state) { RunLoadAll(state, false); }
void BM_LoadAllFromArchive(benchmark::State& state) { RunLoadAll(state, true); }

BENCHMARK(BM_LoadAllFromFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_LoadAllFromArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);

}  // namespace
