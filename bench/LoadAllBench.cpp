// The master type-data loader over a generated type set of about 600 entity
// type files (20 to 30 MB of XML), mounted from a folder and from an archive,
// and over the tenfold sample set: the sample's own entity type files, each
// with nine copies under new names (about 1,500 files, 5 MB of XML).
//
// BM_LoadAllFromFolder / BM_LoadAllFromArchive run LoadAll and its floors
// once to warm up, then in paired rounds LoadAll and two floors: reading the
// same files (the ones LoadAll reads, in the same order) and parsing them
// with our own XML parser ("over_floor", the headline: what LoadAll does
// beyond reading and parsing) or with pugixml ("over_pugixml_floor"); from
// the archive the floors inflate the same zlib streams with libdeflate
// instead of reading files.  The ratios are medians of the rounds' ratios
// LoadAll time / floor time (1.5 means 50% slower than the floor); goal on
// the tenfold set: at most 1.3 x over_floor.  "us_per_file" and
// "floor_us_per_file" are the times per file read; "xml_share" is the share
// of LoadAll's time our XML parser alone needs for the same files.
// LoadAll reads the entity type files on a second thread while it reads the
// types into their props: "processor_over_floor" is the ratio of the
// processor time of the process's threads (medians), the work done beside
// the time taken.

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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "PairedRounds.h"
#include "RunBudget.h"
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

// The type sets: the sample data's config tree plus either the generated
// types or nine copies of each of the sample's own entity types under new
// names (the tenfold set), as a folder and as an archive of that folder.
enum ETypeSetKind : int { TypeSetGenerated, TypeSetTenfold, TypeSetKinds };

constexpr int kTenfoldCopies = 9;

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

    explicit STypeSet(ETypeSetKind kind) {
        char pattern[] = "/tmp/tw-loadall-XXXXXX";
        root = mkdtemp(pattern);
        const char* dataRoot = std::getenv("TW_DATA_ROOT");
        const fs::path data = dataRoot != nullptr ? fs::path(dataRoot) : fs::path(TW_SOURCE_DIR) / "Data";
        fs::copy(data / "base" / "shr" / "config", root / "config", fs::copy_options::recursive);

        std::string list = ReadAll(root / "config" / "entities.xml");
        const std::string added = kind == TypeSetGenerated ? AddGeneratedTypes() : AddTenfoldCopies();
        list.insert(list.rfind("</root>"), added);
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

private:
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // Writes the generated types and answers their lines for entities.xml.
    std::string AddGeneratedTypes() const {
        std::string lines;
        for (int i = 0; i < kGeneratedTypes; ++i) {
            char name[32];
            snprintf(name, sizeof name, "B_Gen_%03d", i);
            lines += std::string("    <Entity>") + name + "</Entity>\r\n";
            WriteAll(root / "config" / "entities" / (Lower(name) + ".xml"), GeneratedType(i));
        }
        return lines;
    }

    // Copies every listed entity type of the sample kTenfoldCopies times
    // ("U_Baker" to "U_Baker_Copy1", ...) and answers their lines.
    std::string AddTenfoldCopies() const {
        std::string lines;
        for (const char* listName : {"entities.xml", "entitiesex.xml"}) {
            const std::string list = ReadAll(root / "config" / listName);
            size_t at = 0;
            while ((at = list.find("<Entity>", at)) != std::string::npos) {
                at += 8;
                const size_t end = list.find("</Entity>", at);
                if (end == std::string::npos) break;
                const std::string name = list.substr(at, end - at);
                const fs::path original = root / "config" / "entities" / (Lower(name) + ".xml");
                if (!fs::exists(original)) continue;
                const std::string text = ReadAll(original);
                for (int copy = 1; copy <= kTenfoldCopies; ++copy) {
                    const std::string copyName = name + "_Copy" + std::to_string(copy);
                    lines += "    <Entity>" + copyName + "</Entity>\r\n";
                    WriteAll(root / "config" / "entities" / (Lower(copyName) + ".xml"), text);
                }
            }
        }
        return lines;
    }
};

STypeSet& TypeSet(ETypeSetKind kind) {
    static std::unique_ptr<STypeSet> sets[TypeSetKinds];
    if (!sets[kind]) sets[kind] = std::make_unique<STypeSet>(kind);
    return *sets[kind];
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

enum ESide : size_t { SideLoadAll, SideOwnFloor, SidePugixmlFloor, SideCount };

void ParseWith(size_t side, const char* bytes, size_t size) {
    if (side == SideOwnFloor) {
        Tw::CXmlDocument document;
        document.Parse(bytes, static_cast<uint32_t>(size), "bench");
        benchmark::DoNotOptimize(document.GetRoot());
    } else {
        pugi::xml_document document;
        document.load_buffer(bytes, size, kPugiFlags, pugi::encoding_utf8);
        benchmark::DoNotOptimize(document.first_child());
    }
}

// A floor from the folder: read every file LoadAll reads and parse it.
void FolderFloor(const STypeSet& set, size_t side, std::vector<char>& buffer) {
    for (const size_t index : set.readByLoadAll) {
        size_t size = 0;
        ReadWithSystemCalls(set.paths[index], buffer, size);
        ParseWith(side, buffer.data(), size);
    }
}

// A floor from the archive: inflate every stream with libdeflate and parse it.
void ArchiveFloor(const STypeSet& set, size_t side, libdeflate_decompressor* decompressor, std::vector<char>& buffer) {
    for (const size_t i : set.readByLoadAll) {
        if (buffer.size() < set.rawSizes[i]) buffer.resize(set.rawSizes[i]);
        libdeflate_zlib_decompress(decompressor, set.compressed[i].data(), set.compressed[i].size(), buffer.data(),
                                   set.rawSizes[i], nullptr);
        ParseWith(side, buffer.data(), set.rawSizes[i]);
    }
}

// Our parser alone over the files LoadAll reads: the median of five runs.
double ParseSeconds(const STypeSet& set) {
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        runs.push_back(TwBench::TimeOnce([&] {
            for (const size_t index : set.readByLoadAll) {
                const std::string& text = set.xmlFiles[index];
                ParseWith(SideOwnFloor, text.data(), text.size());
            }
        }));
    }
    return TwBench::Median(runs);
}

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void LoadAllOnce() {
    GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
}

void RunLoadAll(benchmark::State& state, bool fromArchive) {
    STypeSet& set = TypeSet(static_cast<ETypeSetKind>(state.range(0)));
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
    // The processor time of each side's runs (LoadAll reads files on a
    // second thread): the process's, counted with the rounds.
    std::vector<std::vector<double>> processorTimes(SideCount);
    bool counting = false;
    const auto run = [&](size_t side) {
        const double processorStart = ProcessorSeconds();
        if (side == SideLoadAll) {
            LoadAllOnce();
        } else if (fromArchive) {
            ArchiveFloor(set, side, decompressor, buffer);
        } else {
            FolderFloor(set, side, buffer);
        }
        if (counting) processorTimes[side].push_back(ProcessorSeconds() - processorStart);
    };
    for (size_t side = 0; side < SideCount; ++side) run(side);  // warm-up: code, data and the caches
    TwBench::CPairedRounds rounds(SideCount);
    counting = true;
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    libdeflate_free_decompressor(decompressor);
    files->UnmountAll();
    const double fileCount = static_cast<double>(set.readByLoadAll.size());
    state.counters["xml_MB"] = static_cast<double>(set.xmlBytes) / (1024.0 * 1024.0);
    state.counters["files"] = fileCount;
    state.counters["over_floor"] = rounds.TimeOver(SideOwnFloor);
    state.counters["over_pugixml_floor"] = rounds.TimeOver(SidePugixmlFloor);
    state.counters["processor_over_floor"] =
        TwBench::Median(processorTimes[SideLoadAll]) / TwBench::Median(processorTimes[SideOwnFloor]);
    state.counters["floor_ms"] = rounds.MedianTime(SideOwnFloor) * 1e3;
    state.counters["us_per_file"] = rounds.MedianTime(SideLoadAll) * 1e6 / fileCount;
    state.counters["floor_us_per_file"] = rounds.MedianTime(SideOwnFloor) * 1e6 / fileCount;
    state.counters["xml_share"] = ParseSeconds(set) / rounds.MedianTime(SideLoadAll);
    TwBench::NameAnchors(state, fromArchive ? "over_floor: libdeflate + our parser, over_pugixml_floor: libdeflate + pugixml"
                                            : "over_floor: read + our parser, over_pugixml_floor: read + pugixml");
}

void BM_LoadAllFromFolder(benchmark::State& state) { RunLoadAll(state, false); }
void BM_LoadAllFromArchive(benchmark::State& state) { RunLoadAll(state, true); }

// Argument 0: the generated set; 1: the tenfold sample set.
BENCHMARK(BM_LoadAllFromFolder)->Arg(TypeSetGenerated)->Arg(TypeSetTenfold)->ArgName("tenfold")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(31));
BENCHMARK(BM_LoadAllFromArchive)->Arg(TypeSetGenerated)->Arg(TypeSetTenfold)->ArgName("tenfold")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(31));

}  // namespace
