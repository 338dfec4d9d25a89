/*
 * Turns the program's arguments into an SCommandLine and settles which add-on number applies.
 * Flags are searched for in one joined lower-case line, while the data folder is taken from its
 * own argument.
 */
#include "CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

SCommandLine ParseCommandLine(int argc, const char* const* argv) {
    SCommandLine commandLine;
    // The options are found anywhere in the lower-case command line; the
    // folder after -data is a value, not searched for options.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        // The blank keeps the ends of two arguments from joining into an option.
        line.push_back(' ');
        for (const char* c = argv[i]; *c != '\0'; ++c) line.push_back(static_cast<char>(tolower(static_cast<unsigned char>(*c))));
        if (strcmp(argv[i], "-data") == 0) {
            if (i + 1 < argc) {
                // Stepping past the folder keeps a path such as "my-base" from counting as a flag.
                commandLine.DataRoot = argv[++i];
            } else {
                commandLine.Error = "-data needs a folder";
            }
        }
    }
    if (line.find("-nosound") != std::string::npos) commandLine.NoSound = true;
    if (line.find("-nosplash") != std::string::npos) commandLine.NoSplash = true;
    if (line.find("-base") != std::string::npos) {
        commandLine.RequestedAddOn = 0;
    } else {
        // Tried in rising order, so "-extra5 -extra2" selects 2.
        for (int32_t addOn = 1; addOn <= 9; ++addOn) {
            if (line.find("-extra" + std::to_string(addOn)) != std::string::npos) {
                commandLine.RequestedAddOn = addOn;
                break;
            }
        }
    }
    if (commandLine.DataRoot.IsEmpty()) {
        const char* root = getenv("TW_DATA_ROOT");
        if (root != nullptr) commandLine.DataRoot = root;
    }
    return commandLine;
}

int32_t GetAddOnNumber(const SCommandLine& commandLine, int32_t detectedAddOn) {
    // Compared with -1 because 0 is a real request, made by "-base".
    if (commandLine.RequestedAddOn != -1) return commandLine.RequestedAddOn;
    return detectedAddOn != -1 ? detectedAddOn : 0;
}

