#pragma once
// What the logic benchmarks share: the sample type data mounted and loaded,
// and one small random sequence for placing things.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

// The next number of a linear congruential sequence (24 bits).
inline uint32_t BenchNextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// The sample data's root: TW_DATA_ROOT, else `fallback` (the repository's
// Data unless a benchmark needs the build's, e.g. for the sample map).
inline std::string BenchDataRoot(const char* fallback = TW_SOURCE_DIR "/Data") {
    const char* root = std::getenv("TW_DATA_ROOT");
    return root != nullptr ? root : fallback;
}

// Mounts the sample data's shared folder (BenchDataRoot), loads its types
// and fills `init` from them.  Null when the folder cannot be mounted.  The
// caller keeps the loader as long as it uses `init`.
inline std::unique_ptr<GGlue::CGluePropsMgr> LoadBenchTypeData(EGL::SGameLogicInit& init,
                                                               const char* fallback = TW_SOURCE_DIR "/Data") {
    const std::string shared = BenchDataRoot(fallback) + "/base/shr";
    if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(shared.c_str()), false, {})) return nullptr;
    auto loader = std::make_unique<GGlue::CGluePropsMgr>();
    loader->LoadAll(false);
    loader->FillLogicInitRecord(init);
    return loader;
}

// The sample types and one logic made over them.
struct SBenchLogic {
    // The logic goes before the types it was made from.
    ~SBenchLogic() {
        if (Logic != nullptr) Logic->Destroy();
    }

    std::unique_ptr<GGlue::CGluePropsMgr> Loader;
    EGL::SGameLogicInit Init{};
    EGL::CGameLogic* Logic = nullptr;
};
