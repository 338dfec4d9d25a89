// The render file system of the engine against its floor.
//
// BM_ModelsThroughRenderFileSystem reads 500 writer-made models (grids of
// 64 to 1,200 vertices) from a data archive mounted into the virtual file
// system, each through the engine's render file system and the kit's file
// stream reader.  The anchor, in the same paired rounds, reads the same
// files through the virtual file system into memory and hands the kit a
// memory stream.  The render file system reads each file whole at its open,
// so the counter "ratio" (median over the rounds of our time / the anchor's)
// should stay at most 1.1.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ModelWriter.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/FileSystem/RenderFileSystem.h"

namespace {

namespace Kit = Platform::Kit;
constexpr int kRwModels = 500;

class CRwBenchFolder {
public:
    CRwBenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
    }
    ~CRwBenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Reads one model through a kit stream; false when it does not read.
bool RwReadModel(Kit::Stream* stream) {
    if (stream == nullptr) return false;
    Kit::Clump* clump = Kit::Clump::StreamRead(stream);
    stream->Close();
    if (clump == nullptr) return false;
    Kit::Clump::Destroy(clump);
    return true;
}

void BM_ModelsThroughRenderFileSystem(benchmark::State& state) {
    Tw::RegisterArchiveCodecs();
    CRwBenchFolder folder;
    const std::string archive = folder / "models.twa";
    std::vector<std::string> names;
    {
        Tw::CTwArchiveCreatorV4 creator;
        creator.CreateDefault(archive.c_str());
        for (int i = 0; i < kRwModels; ++i) {
            Kit::Clump* grid = Kit::Testing::MakeGridClump(64 + (i * 37) % 1137);
            const std::vector<uint8_t> bytes = Kit::Writer::WriteModel(grid);
            Kit::Clump::Destroy(grid);
            char name[64];
            std::snprintf(name, sizeof name, "graphics\\models\\bench%03d.dff", i);
            Tw::CMemoryStream stream;
            stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
            creator.AddMemory(name, stream);
            names.emplace_back(name);
        }
        creator.Finish();
    }
    Tw::CFileSystemMgr* files = Tw::CreateFileSystemMgr();
    if (!files->MountArchive(archive.c_str(), true, 0)) {
        state.SkipWithError("the archive did not mount");
        return;
    }
    Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
    TwRw::CEngineOptions options;
    options.Display.GammaEnabled = 0;
    TwRw::CEngine* engine = nullptr;
    try {
        engine = TwRw::CreateEngine(&options);
    } catch (const Tw::CException& e) {
        state.SkipWithError(e.GetMessage().c_str());
        return;
    }

    TwBench::CPairedRounds rounds(2);
    bool failed = false;
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            for (const std::string& name : names) {
                if (side == 0) {
                    failed |= !RwReadModel(Kit::Stream::OpenFile(name.c_str(), false));
                } else {
                    Tw::CMemoryStream bytes;
                    failed |= !files->ReadWholeFile(bytes, name.c_str(), TwRw::kRenderFileSystemReadFlags);
                    failed |= !RwReadModel(Kit::Stream::OpenMemory(bytes.GetData(), bytes.GetSize()));
                }
            }
        });
        state.SetIterationTime(ours);
        if (failed) break;
    }
    if (failed) state.SkipWithError("a model did not read");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRwModels);
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: reading through the virtual file system into a memory stream");
    engine->Release();
    files->UnmountAll();
}
BENCHMARK(BM_ModelsThroughRenderFileSystem)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

}  // namespace
