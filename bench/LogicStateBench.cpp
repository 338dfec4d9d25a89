// Saving and loading the game logic's state: a 1024 x 1024 map with 20,000
// entities of the sample types saved into memory (the sixteen files, lean
// binary) and read back into a fresh logic, in paired rounds against what
// a save and a load must at least do with the same bytes.  Counters:
//   save_ms, load_ms      milliseconds per save and per load;
//   copies_ms             the floor: the saved bytes copied twice (the save's
//                         copy and the load's) into memory the process holds
//                         already: its pages are touched before the rounds;
//   zlib1_ms              zlib level 1 deflating and inflating the bytes,
//                         into fresh memory;
//   megabytes             the size of the saved set;
//   over_copies           (save + load) / floor, median of the rounds' ratios;
//                         the goal is at most 2.0;
//   fresh_copies_ms       the same two copies into fresh memory, whose first
//                         touch of every page the copies pay (reported only:
//                         the kernel's page faults cost from about 1 ms to
//                         1 s for these bytes from machine to machine, and
//                         the save and the load mostly reuse memory the
//                         allocator holds);
//   load_over_copies      the median load / the median floor;
//   over_zlib1            (save + load) / zlib level 1.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace {

constexpr uint32_t kStateBenchEntityCount = 20000;
constexpr int32_t kStateBenchNodes = 1025;  // 1024 x 1024 squares

// The saved files in memory: the save's sink and the load's file system.
class CStateBenchFiles final : public EGL::ISaveSink, public Tw::IFileSystem {
public:
    // Kept in memory whose pages the last save already touched (as a file
    // of an operating system's cache would be).
    bool Store(const char* name, Tw::CMemoryStream& stream) override {
        Files[Key(name)].assign(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        return true;
    }
    void Enumerate(Tw::FileNameSet&, const Tw::CStr&, uint32_t) override {}
    Tw::SFileInfo GetFileInfo(const Tw::CStr& path, uint32_t, Tw::CStr*) override {
        Tw::SFileInfo info;
        const auto found = Files.find(Key(path.c_str()));
        info.Exists = found != Files.end();
        info.Size = info.Exists ? static_cast<uint32_t>(found->second.size()) : 0;
        return info;
    }
    std::unique_ptr<Tw::IStream> OpenFile(const Tw::CStr& path, uint32_t) override {
        const auto found = Files.find(Key(path.c_str()));
        if (found == Files.end()) throw Tw::CFileException(Tw::FileErrorNotFound, path);
        auto stream = std::make_unique<Tw::CMemoryStream>();
        stream->Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
        stream->SetPosition(0);
        return stream;
    }
    bool OpenRaw(const Tw::CStr&, Tw::RawFileHandle& handle, uint32_t& size) override {
        handle = Tw::kInvalidRawFileHandle;
        size = 0;
        return false;
    }
    bool ReadWholeFile(Tw::CMemoryStream& output, const Tw::CStr& path, uint32_t flags) override {
        std::unique_ptr<Tw::IStream> file = OpenFile(path, flags);
        output.LoadFromStream(*file, 0);
        output.SetPosition(0);
        return true;
    }
    std::string All() const {
        std::string all;
        for (const auto& entry : Files) all += entry.second;
        return all;
    }

    std::map<std::string, std::string> Files;

private:
    static std::string Key(const char* path) {
        Tw::CStr key(path);
        Tw::NormalizePath(key);
        return key.c_str();
    }
};

struct SStateBenchWorld {
    std::unique_ptr<GGlue::CGluePropsMgr> Loader;
    EGL::SGameLogicInit Init{};
    EGL::CGameLogic* Logic = nullptr;
    bool Ready = false;
};

SStateBenchWorld& StateBenchWorld() {
    static SStateBenchWorld world;
    if (world.Ready) return world;
    world.Loader = LoadBenchTypeData(world.Init);
    if (world.Loader == nullptr) return world;
    world.Init.TerritoryClaimsOff = 1;
    world.Logic = EGL::CreateGameLogic(world.Init);
    world.Logic->CreateNewMap(EGL::SNewMapSize{kStateBenchNodes, kStateBenchNodes});

    std::vector<uint32_t> types;
    for (uint32_t type = 1; type < world.Init.EntitiesProps->GetCount(); ++type) {
        if (world.Init.EntitiesProps->GetProps(type) != nullptr) types.push_back(type);
    }
    if (types.empty()) return world;
    uint32_t seed = 4711;
    uint32_t made = 0;
    for (uint32_t i = 0; i < kStateBenchEntityCount; ++i) {
        EGL::CEntityCreator creator;
        creator.EntityType = types[i % types.size()];
        creator.Position = EGL::C2DVector(static_cast<float>(BenchNextRandom(seed) % 102000u),
                                          static_cast<float>(BenchNextRandom(seed) % 102000u));
        creator.PlayerID = 1 + static_cast<int32_t>(i % 8);
        if (world.Logic->CreateEntity(creator, true) != 0) ++made;
    }
    // A few of the sample's types do not stay on the map once placed; the
    // load is checked against the count saved.
    world.Ready = made == kStateBenchEntityCount;
    return world;
}

// The floor: the saved bytes copied twice, first into the save's buffer,
// then from there into the load's.  The buffers are the same in every round
// and their pages were touched before the first, so the copies measure
// moving the bytes, not the kernel mapping fresh pages.
class CTwoCopies {
public:
    explicit CTwoCopies(const std::string& all)
        : m_All(all), m_Saved(new char[all.size()]), m_Loaded(new char[all.size()]) {
        std::memset(m_Saved.get(), 1, all.size());
        std::memset(m_Loaded.get(), 1, all.size());
    }
    double Seconds() {
        return TwBench::TimeOnce([&] {
            std::memcpy(m_Saved.get(), m_All.data(), m_All.size());
            benchmark::DoNotOptimize(m_Saved.get());
            std::memcpy(m_Loaded.get(), m_Saved.get(), m_All.size());
            benchmark::DoNotOptimize(m_Loaded.get());
            benchmark::ClobberMemory();
        });
    }

private:
    const std::string& m_All;
    std::unique_ptr<char[]> m_Saved, m_Loaded;
};

// The same copies into fresh memory each time (reported beside the floor).
double FreshCopiesSeconds(const std::string& all) {
    return TwBench::TimeOnce([&] {
        std::unique_ptr<char[]> saved(new char[all.size()]);
        memcpy(saved.get(), all.data(), all.size());
        benchmark::DoNotOptimize(saved.get());
        std::unique_ptr<char[]> loaded(new char[all.size()]);
        memcpy(loaded.get(), saved.get(), all.size());
        benchmark::DoNotOptimize(loaded.get());
    });
}

// The second column: zlib at level 1 over the same bytes, into and out of
// fresh memory.
double ZlibSeconds(const std::string& all) {
    return TwBench::TimeOnce([&] {
        const uLong bound = compressBound(static_cast<uLong>(all.size()));
        std::unique_ptr<Bytef[]> packed(new Bytef[bound]);
        uLongf packedSize = bound;
        compress2(packed.get(), &packedSize, reinterpret_cast<const Bytef*>(all.data()), static_cast<uLong>(all.size()),
                  1);
        std::unique_ptr<Bytef[]> unpacked(new Bytef[all.size()]);
        uLongf unpackedSize = static_cast<uLongf>(all.size());
        uncompress(unpacked.get(), &unpackedSize, packed.get(), packedSize);
        benchmark::DoNotOptimize(unpacked.get());
    });
}

enum ESide : size_t { SideSaveAndLoad, SideTwoCopies, SideZlib, SideFreshCopies, SideCount };

void BM_SaveAndLoadLogicState(benchmark::State& state) {
    SStateBenchWorld& world = StateBenchWorld();
    if (!world.Ready) {
        state.SkipWithError("the sample types could not be loaded");
        return;
    }
    Tw::CMemoryStream ids;
    Tw::SaveAllIDManagers(ids, true);
    double saveSeconds = 0;
    double loadSeconds = 0;
    CStateBenchFiles files;
    std::string all;
    bool failed = false;
    std::vector<double> loads;

    // Saves the logic and reads the set back into a fresh logic, which is
    // the one saved next; answers the time of the save and the load alone.
    const auto saveAndLoad = [&]() -> double {
        const int32_t saved = EGL::GetEntityManager()->GetNumberOfItems();
        auto start = std::chrono::steady_clock::now();
        if (!world.Logic->Save(files, true, false)) {
            failed = true;
            return 0;
        }
        const double save = TwBench::Seconds(start);
        world.Logic->Destroy();
        ids.SetPosition(0);
        Tw::LoadAllIDManagers(ids);
        world.Logic = EGL::CreateGameLogic(world.Init);
        Tw::SetLogicFileSystems(Tw::GetFileSystemMgr(), &files);
        start = std::chrono::steady_clock::now();
        const bool loaded = world.Logic->Load("bench", false);
        const double load = TwBench::Seconds(start);
        Tw::SetLogicFileSystems(Tw::GetFileSystemMgr(), Tw::GetFileSystemMgr());
        failed |= !loaded || EGL::GetEntityManager()->GetNumberOfItems() != saved;
        saveSeconds += save;
        loadSeconds += load;
        loads.push_back(load);
        return save + load;
    };
    std::unique_ptr<CTwoCopies> copies;
    const auto timeSide = [&](size_t side) -> double {
        switch (side) {
            case SideSaveAndLoad: return saveAndLoad();
            case SideTwoCopies: return copies->Seconds();
            case SideZlib: return ZlibSeconds(all);
            default: return FreshCopiesSeconds(all);
        }
    };

    saveAndLoad();  // warm-up, and the saved bytes the floors copy
    all = files.All();
    copies = std::make_unique<CTwoCopies>(all);
    saveSeconds = loadSeconds = 0;
    loads.clear();
    TwBench::CPairedRounds rounds(SideCount);
    for (auto _ : state) {
        state.SetIterationTime(rounds.TimedRound(timeSide));
        if (failed) {
            state.SkipWithError("the state could not be saved or loaded");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = 1000.0 * saveSeconds / n;
    state.counters["load_ms"] = 1000.0 * loadSeconds / n;
    state.counters["copies_ms"] = 1000.0 * rounds.MedianTime(SideTwoCopies);
    state.counters["fresh_copies_ms"] = 1000.0 * rounds.MedianTime(SideFreshCopies);
    state.counters["zlib1_ms"] = 1000.0 * rounds.MedianTime(SideZlib);
    state.counters["megabytes"] = static_cast<double>(all.size()) / (1024.0 * 1024.0);
    state.counters["over_copies"] = rounds.TimeOver(SideTwoCopies);
    const double floor = rounds.MedianTime(SideTwoCopies);
    state.counters["load_over_copies"] = floor > 0 ? TwBench::Median(loads) / floor : 0;
    state.counters["over_zlib1"] = rounds.TimeOver(SideZlib);
    TwBench::NameAnchors(state, "over_copies: two plain copies into memory held already, over_zlib1: zlib level 1 deflate + inflate");
}

}  // namespace

BENCHMARK(BM_SaveAndLoadLogicState)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(9));
