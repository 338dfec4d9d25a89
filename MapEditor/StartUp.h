#pragma once
// The editor's start-up as far as it exists: data folder, language, user
// folders, the dated log and the mounted data.

#include <cstdint>

#include "TwLib/Strings/Str.h"

struct SCommandLine {
    int32_t DataLevel = 0;      // -base (0) or -extra <n>
    Tw::CStr DataRoot;          // -data <path>, else the environment's TW_DATA_ROOT
    bool NoSound = false;       // -nosound
    bool NoSplash = false;      // -nosplash
    Tw::CStr Error;             // set when the command line is not understood
};

SCommandLine ParseCommandLine(int argc, const char* const* argv);

// Runs the start-up steps and shuts down again; answers the exit code.
int RunEditor(const SCommandLine& commandLine);
