// Saving and loading the game logic's state: a 1024 x 1024 map with 20,000
// entities of the sample types saved into memory (the sixteen files, lean
// binary) and read back into a fresh logic, against zlib deflating and
// inflating the same bytes in the same run.  Counters:
//   save_ms, load_ms      milliseconds per save and per load;
//   deflate_ms, inflate_ms  the baseline;
//   megabytes             the size of the saved set;
//   ratio_to_zlib         (save + load) / (deflate + inflate); the goal is at
//                         most 1.2.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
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
    GGlue::CGluePropsMgr* Loader = nullptr;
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
    world.Ready = made == kStateBenchEntityCount;
    return world;
}

double StateBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    double deflateSeconds = 0;
    double inflateSeconds = 0;
    size_t bytes = 0;
    CStateBenchFiles files;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!world.Logic->Save(files, true, false)) {
            state.SkipWithError("the state could not be saved");
            return;
        }
        saveSeconds += StateBenchSeconds(start);

        // A fresh logic reads the set back and is the one saved next.
        world.Logic->Destroy();
        ids.SetPosition(0);
        Tw::LoadAllIDManagers(ids);
        world.Logic = EGL::CreateGameLogic(world.Init);
        Tw::SetLogicFileSystems(Tw::GetFileSystemMgr(), &files);
        start = std::chrono::steady_clock::now();
        const bool loaded = world.Logic->Load("bench", false);
        loadSeconds += StateBenchSeconds(start);
        Tw::SetLogicFileSystems(Tw::GetFileSystemMgr(), Tw::GetFileSystemMgr());
        if (!loaded || EGL::GetEntityManager()->GetNumberOfItems() != static_cast<int32_t>(kStateBenchEntityCount)) {
            state.SkipWithError("the state could not be loaded");
            return;
        }

        // The baseline: the same bytes through zlib, each into memory of its
        // own as the save and the load write theirs.
        const std::string all = files.All();
        bytes = all.size();
        const uLong bound = compressBound(static_cast<uLong>(all.size()));
        start = std::chrono::steady_clock::now();
        std::unique_ptr<Bytef[]> packed(new Bytef[bound]);
        uLongf packedSize = bound;
        compress2(packed.get(), &packedSize, reinterpret_cast<const Bytef*>(all.data()), static_cast<uLong>(all.size()),
                  Z_DEFAULT_COMPRESSION);
        deflateSeconds += StateBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        std::unique_ptr<Bytef[]> unpacked(new Bytef[all.size()]);
        uLongf unpackedSize = static_cast<uLongf>(all.size());
        uncompress(unpacked.get(), &unpackedSize, packed.get(), packedSize);
        inflateSeconds += StateBenchSeconds(start);
        benchmark::DoNotOptimize(unpacked.get());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = 1000.0 * saveSeconds / n;
    state.counters["load_ms"] = 1000.0 * loadSeconds / n;
    state.counters["deflate_ms"] = 1000.0 * deflateSeconds / n;
    state.counters["inflate_ms"] = 1000.0 * inflateSeconds / n;
    state.counters["megabytes"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["ratio_to_zlib"] = (saveSeconds + loadSeconds) / (deflateSeconds + inflateSeconds);
}

}  // namespace

BENCHMARK(BM_SaveAndLoadLogicState)->Unit(benchmark::kMillisecond)->Iterations(3);
