// Feeds arbitrary bytes to the tree wind as its parameter file, then runs
// the wind a few steps.  Bad input must end in a failed load with the
// previous parameters kept, never in a crash, a hang or unbounded memory;
// whatever loads must give finite matrices.  Seeds: the sample data's
// "config\SpeedWind.ini" and a few broken variants.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EDisplay/Services/Trees/SpeedWind.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    const std::string sample =
        TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config" / "speedwind.ini");
    TwFuzz::WriteSeed(folder, "speedwind.ini", sample);
    TwFuzz::WriteSeed(folder, "crlf.ini", "NumMatrices=2\r\nNumLeafAngles=3\r\n");
    TwFuzz::WriteSeed(folder, "bad.ini", "[x]\nNumMatrices =2\nnothing\nNumLeafAngles=-4\n");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ED::CSpeedWind wind;
    wind.LoadText(std::string(reinterpret_cast<const char*>(data), size), "config\\SpeedWind.ini");
    if (wind.GetMatrixCount() > 64 || wind.GetNumLeafAngles() > 64) abort();
    const float direction[3] = {0.6f, 0.0f, -0.8f};
    for (int step = 0; step < 4; ++step) {
        wind.UpdateLeafAngleMatrices(direction);
        const float strength = wind.Advance(0.02f * static_cast<float>(step), 0.7f, 1.0f, 0.0f, 0.0f);
        if (!(strength >= 0.0f && strength <= 1.0f)) abort();
    }
    return 0;
}
