#pragma once
// The crash save of a development machine: when the editor crashes with a
// map open, the map is written as a map folder into a dated sub-folder of
// the backup folder ("CrashSave_Y.MM.DD_hh.mm.ss", which the pruning of
// backups leaves alone), the user is told whether it worked, and the crash
// goes on to the filter that was installed before (the foundation library's
// report and dump).

#include <ctime>
#include <string>

#include "TwLib/Log/CrashHandler.h"

namespace Editor {

inline constexpr const char* kCrashSaveSuccess = "CrashSave created in backup dir, good luck!";
inline constexpr const char* kCrashSaveFailure = "Sorry, unable to create CrashSave.";

// Installs the crash save as the crash filter, keeping the one before it.
void InstallCrashSave();
void RemoveCrashSave();

// The crash filter: saves, tells, hands on; answers 0.
int CrashSaveFilter(const Tw::SCrashFilterInfo& info);

// The crash save's folder below the backup folder.
std::string CrashSaveFolder(const std::string& backupFolder, std::time_t utcNow);

}  // namespace Editor
