// The display's resource manager against its floor.
//
// BM_PreloadModels: PreloadModels over 2,000 writer-made models (grids of
// 16 to 400 vertices) in a data archive mounted into the virtual file
// system, every model marked for preloading, with two climate zones.  The
// anchor, in the same paired rounds, reads the same files in the same order
// through the virtual file system and the kit's model reader.  Both load
// through the same reading code, so the counter "ratio" (median over the
// rounds of our time / the anchor's) shows the manager's own cost and
// should stay at most 1.2.
//
// BM_GetLoadedModel: GetModel of every loaded ID, against indexing a vector
// of the same models.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ModelWriter.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/FileSystem/RenderFileSystem.h"

namespace {

namespace Kit = Platform::Kit;
// Used to build the archive, to check each preload's load count and to scale the items processed,
// so the three cannot drift apart.
constexpr int kResourceBenchModels = 2000;

// Owns one temporary directory for the life of the object; whatever was written into it goes with
// it.
class CResourceBenchFolder {
public:
    CResourceBenchFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // m_Path is taken only once the directory exists.
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
    }
    ~CResourceBenchFolder() {
        // The overload with an error code reports a failed removal through its argument instead of
        // throwing, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Reads "Graphics\Models\<name>.dff" whole through the virtual file system
// and the kit's model reader; null when it does not read.
Kit::Clump* ReadBenchModel(Tw::CFileSystemMgr& files, const std::string& path) {
    // Declared before the stream and alive until after Close, so the stream can read straight from
    // this buffer.
    Tw::CMemoryStream bytes;
    if (!files.ReadWholeFile(bytes, Tw::CStr(path.c_str()), TwRw::kRenderFileSystemReadFlags)) return nullptr;
    Kit::Stream* stream = Kit::Stream::OpenMemory(bytes.GetData(), bytes.GetSize());
    Kit::Clump* clump = Kit::Clump::StreamRead(stream);
    // Closed whether or not a clump came out; a null clump is passed on for the caller to count.
    stream->Close();
    return clump;
}

// Takes ownership of the clump: deleting the model destroys it, so nobody else may.
class CBenchModel final : public ED::IDisplayModel {
public:
    explicit CBenchModel(Kit::Clump* clump) : m_Clump(clump) {}
    ~CBenchModel() override { Kit::Clump::Destroy(m_Clump); }
    Kit::Clump* GetClump() const override { return m_Clump; }

private:
    Kit::Clump* m_Clump;
};

class CBenchLoader final : public ED::IDisplayModelLoader {
public:
    explicit CBenchLoader(Tw::CFileSystemMgr& files) : m_Files(files) {}
    ED::IDisplayModel* LoadDisplayModel(const char* name) override {
        // Builds the same path text that SResourceBenchWorld::Make puts in Paths, so both sides of
        // the benchmark ask for the same files.
        Kit::Clump* clump = ReadBenchModel(m_Files, std::string("Graphics\\Models\\") + name + ".dff");
        if (clump == nullptr) {
            // The count is kept for the loader's whole life and not reset between rounds, so one
            // failed load marks the rest of the run as failed.
            ++Failures;
            return nullptr;
        }
        return new CBenchModel(clump);
    }
    int Failures = 0;

private:
    Tw::CFileSystemMgr& m_Files;
};

// Answers no to every entity type and effect query, which leaves the Preload mark in Props as the
// only reason these tables give for loading a model.
class CBenchTables final : public ED::IDisplayPropertyTables {
public:
    bool GetEntityTypeModel(uint32_t, uint32_t&) const override { return false; }
    bool AddEntityTypeResources(uint32_t, std::vector<uint32_t>&, std::vector<uint32_t>&) const override { return false; }
    bool GetSingleModelEntry(uint32_t, uint32_t&) const override { return false; }
    bool AddEffectResources(uint32_t, std::vector<uint32_t>&, std::vector<uint32_t>&) const override { return false; }
    const ED::CModelProperties* GetModelProperties(uint32_t model) const override {
        // Props is indexed directly by model ID; an ID at or past its end gets null rather than a
        // stray row.
        return model < Props.size() ? &Props[model] : nullptr;
    }
    uint32_t GetModelPropertiesCount() const override { return static_cast<uint32_t>(Props.size()); }
    std::vector<ED::CModelProperties> Props;
};

class CBenchClimate final : public ED::IClimateZoneMgr {
public:
    Tw::CStr GetCurrentZoneShortName() const override { return Tw::CStr("North"); }
    std::vector<Tw::CStr> GetZoneShortNames() const override { return {Tw::CStr("North"), Tw::CStr("South")}; }
};

// Everything a resource manager needs, in one place. Init holds raw pointers to the other members,
// so the struct has to stay where it is and outlive each manager made from it.
struct SResourceBenchWorld {
    // Declared first and therefore destroyed last: the destructor body unmounts the archive before
    // the directory holding it is removed.
    CResourceBenchFolder Folder;
    Tw::CFileSystemMgr* Files = nullptr;
    Tw::CIDManager ModelIDs;
    std::vector<std::string> Paths;
    CBenchTables Tables;
    CBenchClimate Climate;
    ED::CDisplayProps DisplayProps;
    std::unique_ptr<CBenchLoader> Loader;
    ED::SResourceManagerInit Init;

    // Builds the archive, mounts it, then fills the tables and Init. On false, Init is not filled
    // in, so no manager may be made from it.
    bool Make() {
        Tw::RegisterArchiveCodecs();
        const std::string archive = Folder / "models.twa";
        {
            // The inner scope finishes and destroys the creator before the archive is mounted
            // below.
            Tw::CTwArchiveCreatorV4 creator;
            creator.CreateDefault(archive.c_str());
            for (int i = 0; i < kResourceBenchModels; ++i) {
                // Spreads the sizes over 16 to 400: model 0 gets 16, model 1 gets 53, and model 11
                // wraps around (407 % 385 = 22) to 38. As 37 and 385 share no factor, 385 models
                // in a row all differ in size.
                Kit::Clump* grid = Kit::Testing::MakeGridClump(16 + (i * 37) % 385);
                const std::vector<uint8_t> bytes = Kit::Writer::WriteModel(grid);
                // The bytes are all that is needed from here on, so only one grid exists at a
                // time.
                Kit::Clump::Destroy(grid);
                char name[64];
                std::snprintf(name, sizeof name, "M_Bench%04d", i);
                // Folders are lower case here but capitalised in Paths and in the loader, so the
                // reads rely on both spellings leading to the same entry.
                const std::string path = std::string("graphics\\models\\") + name + ".dff";
                Tw::CMemoryStream stream;
                stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                creator.AddMemory(path.c_str(), stream);
                // IDs and Paths are filled in step, so the anchor reads the files in the order
                // their names were registered.
                ModelIDs.RegisterID(name);
                Paths.push_back(std::string("Graphics\\Models\\") + name + ".dff");
            }
            creator.Finish();
        }
        Files = Tw::CreateFileSystemMgr();
        if (!Files->MountArchive(archive.c_str(), true, 0)) return false;
        // Sized after the last registration, so that every ID has a row.
        Tables.Props.resize(ModelIDs.GetNumberOfIDs());
        for (ED::CModelProperties& props : Tables.Props) props.Preload = true;
        Loader = std::make_unique<CBenchLoader>(*Files);
        Init.ModelIDs = &ModelIDs;
        Init.Tables = &Tables;
        Init.ModelLoader = Loader.get();
        Init.ClimateZones = &Climate;
        Init.DisplayProps = &DisplayProps;
        // Supplies no textures, which keeps texture reading out of the measured time.
        Init.ReadTexture = [](const char*, const char*) -> Kit::Texture* { return nullptr; };
        return true;
    }
    ~SResourceBenchWorld() {
        // Files is still null if Make was not called; after a failed mount it is set and is
        // unmounted here too.
        if (Files != nullptr) Files->UnmountAll();
    }
};

void BM_PreloadModels(benchmark::State& state) {
    Kit::Engine::Init(nullptr, 0, 16u << 20);
    SResourceBenchWorld world;
    if (!world.Make()) {
        state.SkipWithError("the archive did not mount");
        Kit::Engine::Term();
        return;
    }
    TwBench::CPairedRounds rounds(2);
    bool failed = false;
    for (auto _ : state) {
        // Both sides also pay for their cleanup inside the round: the manager goes out of scope
        // there, and the anchor destroys its clumps.
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                // A new manager each round, since one that already held the models would have
                // nothing left to preload.
                ED::CResourceManager manager(world.Init);
                manager.PreloadModels();
                failed |= manager.GetModelList().GetLoadCount() != kResourceBenchModels;
            } else {
                // Holds all the clumps until the last file is read instead of freeing each at
                // once, so memory fills up over the pass.
                std::vector<Kit::Clump*> clumps;
                clumps.reserve(world.Paths.size());
                for (const std::string& path : world.Paths) {
                    Kit::Clump* clump = ReadBenchModel(*world.Files, path);
                    failed |= clump == nullptr;
                    // A null is stored as well, which is why the destroying loop tests for it.
                    clumps.push_back(clump);
                }
                for (Kit::Clump* clump : clumps) {
                    if (clump != nullptr) Kit::Clump::Destroy(clump);
                }
            }
        });
        state.SetIterationTime(ours);
        if (failed || world.Loader->Failures != 0) break;
    }
    if (failed || world.Loader->Failures != 0) state.SkipWithError("a model did not load");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kResourceBenchModels);
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: reading the same files through the virtual file system and the kit's model reader");
    Kit::Engine::Term();
}
BENCHMARK(BM_PreloadModels)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

void BM_GetLoadedModel(benchmark::State& state) {
    Kit::Engine::Init(nullptr, 0, 16u << 20);
    {
        // This scope ends before Engine::Term, so the manager and the world's models are gone
        // while the kit is still running.
        SResourceBenchWorld world;
        if (!world.Make()) {
            state.SkipWithError("the archive did not mount");
        } else {
            ED::CResourceManager manager(world.Init);
            manager.PreloadModels();
            const uint32_t count = world.ModelIDs.GetNumberOfIDs();
            std::vector<ED::IDisplayModel*> models(count, nullptr);
            // Filled from the manager's own list after preloading, so both sides yield the same
            // pointers and differ only in the lookup. Slot 0 stays null because the loops start at
            // ID 1.
            for (uint32_t id = 1; id < count; ++id) models[id] = manager.GetModelList().GetModelAt(id);
            TwBench::CPairedRounds rounds(2);
            for (auto _ : state) {
                const double ours = rounds.Round([&](size_t side) {
                    // A single pass is very short, so a round makes 100 of them; the items
                    // processed are scaled by the same 100.
                    for (int repeat = 0; repeat < 100; ++repeat) {
                        for (uint32_t id = 1; id < count; ++id) {
                            // The choice of side is made inside the loop for both, so its cost
                            // falls on each alike. DoNotOptimize keeps the unused lookups from
                            // being removed.
                            benchmark::DoNotOptimize(side == 0 ? manager.GetModel(id) : models[id]);
                        }
                    }
                });
                state.SetIterationTime(ours);
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100 * (count - 1));
            state.counters["ratio"] = rounds.TimeOver(1);
            TwBench::NameAnchors(state, "ratio: indexing a vector of the same models");
        }
    }
    Kit::Engine::Term();
}
BENCHMARK(BM_GetLoadedModel)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
