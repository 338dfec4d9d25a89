#pragma once
// The editor's command line.

#include <cstdint>

#include "TwLib/Strings/Str.h"

struct SCommandLine {
    int32_t RequestedAddOn = -1;  // "-base" (0, wins) or the first "-extra<i>" (1..9); -1 none
    Tw::CStr DataRoot;            // -data <path>, else the environment's TW_DATA_ROOT
    bool NoSound = false;         // "-nosound"
    bool NoSplash = false;        // "-nosplash"
    Tw::CStr Error;               // set when -data has no folder
};

// The flags are found anywhere in the lower-case command line, so
// "-NOSOUND" counts and "-extra12" selects add-on 1.
SCommandLine ParseCommandLine(int argc, const char* const* argv);
// The requested add-on, else the detected one (-1: none), else 0.
int32_t GetAddOnNumber(const SCommandLine& commandLine, int32_t detectedAddOn);

