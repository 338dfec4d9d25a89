// Feeds arbitrary bytes to the editor's player colour reader
// ("config\playercolor.xml").  Bad input must end in Tw::CException, never
// in a crash, a hang or unbounded memory; a refused file leaves the colours
// read before as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "MapEditor/Display/PlayerColors.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

// With TW_FUZZ_WRITE_SEEDS set, writes the sample data's colour file and
// ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    std::ifstream sample(std::string(TW_SOURCE_DIR) + "/Data/base/shr/config/playercolor.xml");
    std::stringstream text;
    text << sample.rdbuf();
    TwFuzz::WriteSeed(folder, "playercolor.xml", text.str());
    TwFuzz::WriteSeed(folder, "partial.xml",
                      "<Root><PlayerColors><Color><Red>1</Red></Color></PlayerColors><PlayerLogos/>"
                      "<PlayerPatterns/></Root>");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > Editor::kMaxPlayerColorFileSize) return 0;
    Editor::CPlayerColorManager manager;
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        manager.Load(stream);
    } catch (const Tw::CException&) {
        if (!manager.GetColors().empty() || !manager.GetLogos().empty() || !manager.GetPatterns().empty()) abort();
        return 0;
    }
    if (manager.GetColorTable().size() != manager.GetColors().size() * 4) abort();
    return 0;
}
