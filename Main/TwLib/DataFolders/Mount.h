#pragma once
// Mounting the data sources of a data level and language into the
// file-system manager, in the fixed order the game's data needs.

#include <cstdint>

#include "TwLib/DataFolders/DataFolders.h"

namespace Tw {

class IFileSystem;

enum EMountOptions : uint32_t {
    // Loose folders instead of archives.
    MountLooseFolders = 1,
};

// Empties the manager and mounts the level's archives (or folders) for the
// language; runs the integrity probe and hands the manager to the game
// logic's map and save-game readers.  A missing or broken archive throws.
void MountDataFileSystems(const SLanguageCode& language, int32_t level, uint32_t options);

// Mounts one archive last.  With mustExist set a missing path or a folder is
// skipped (false); otherwise a missing archive throws.  A codec of 0 means
// the game's directory codec 0x605E90C5.
bool AddArchiveFile(const CStr& path, uint32_t expectedDirectoryCodec, bool mustExist);

// Mounts one folder last when it exists.  A prefix list (";"-separated) is
// reduced to the items that exist as folders below the folder; when none
// remains, nothing is mounted.
bool AddDirectoryFileSystem(const CStr& folder, const char* prefixList);

// The integrity probe over "base\\bin\\kmcfg0.bin" (once per process).
enum EIntegrityProbeOutcome : int32_t {
    IntegrityProbeNotRun = 0,
    IntegrityProbeNoFile = 1,
    IntegrityProbeMatched = 2,
    IntegrityProbeDiffers = 3,
    IntegrityProbeFailed = 4,  // the file could not be read (logged)
};
EIntegrityProbeOutcome RunIntegrityProbe();
EIntegrityProbeOutcome GetIntegrityProbeOutcome();
// Forgets the outcome so that the next mount probes again (tests).
void ResetIntegrityProbe();

// The file systems through which the game logic opens a map's and a save
// game's files; the mount sets both to the file-system manager.
void SetLogicFileSystems(IFileSystem* mapFileSystem, IFileSystem* saveGameFileSystem);
IFileSystem* GetLogicMapFileSystem();
IFileSystem* GetLogicSaveGameFileSystem();

}  // namespace Tw
