// samplemap: writes the sample map of the build's data.
//   samplemap --data <data root> --out <map folder>
// The data root's type data is loaded (the map's entities are of its
// types); failures go to standard error as "samplemap: <reason>" with exit
// status 1, and a folder that was there stays as it was.

#include <cstdio>
#include <cstring>
#include <string>

#include "Gen/SampleMap.h"
#include "Gen/SampleTemplates.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Errors/UserNotify.h"

namespace {

// Reports of the libraries go to standard error, never to a message box.
struct SSampleMapNotify : Tw::IUserNotifySink {
    void ShowMessageBox(const char* text, const char*, uint32_t) override { std::fprintf(stderr, "%s\n", text); }
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};

int SampleMapUsage() {
    std::fprintf(stderr, "usage: samplemap --data <data root> --out <map folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data, out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            data = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            return SampleMapUsage();
        }
    }
    if (data.empty() || out.empty()) return SampleMapUsage();
    static SSampleMapNotify notify;
    Tw::SetUserNotifySink(&notify);
    try {
        SampleMap::WriteSampleMap(data, out, data + "/" + SampleMap::kSampleTemplatesFolder);
    } catch (const Tw::CException& e) {
        std::fprintf(stderr, "samplemap: %s\n", e.GetMessage().c_str());
        return 1;
    }
    return 0;
}
