// Feeds arbitrary command lines to the editor's command-line reader: the
// input is split into arguments at its NUL bytes.  The options found are
// within their ranges whatever the line holds, and the data folder given
// becomes a disk path (or none) as the start-up makes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FuzzSupport.h"
#include "TwLib/FileSystem/DiskPath.h"

namespace {

constexpr size_t kCommandLineFuzzMaxArguments = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    using namespace std::string_literals;
    const std::string seeds[] = {"-data\0/srv/kelmarsh/Data\0-nosplash"s, "-NOSOUND\0-extra3\0-base"s,
                                 "-data"s, "-extra12\0-data\0d:\\games\\data"s};
    int index = 0;
    for (const std::string& seed : seeds) TwFuzz::WriteSeed(folder, "line-" + std::to_string(index++), seed);
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (16u << 10)) return 0;
    std::vector<std::string> arguments{"MapEditor"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < kCommandLineFuzzMaxArguments; ++i) {
        if (data[i] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty() && arguments.size() < kCommandLineFuzzMaxArguments) arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const SCommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (line.RequestedAddOn < -1 || line.RequestedAddOn > 9) abort();
    for (int32_t detected = -1; detected <= 9; ++detected) {
        const int32_t addOn = GetAddOnNumber(line, detected);
        if (addOn < 0 || addOn > 9) abort();
    }
    // Only "-data" without a folder is an error.
    if (!line.Error.IsEmpty() && arguments.back() != "-data") abort();
    std::string disk;
    if (!Tw::ToDiskPath(line.DataRoot.View(), disk) && !disk.empty()) abort();
    return 0;
}
