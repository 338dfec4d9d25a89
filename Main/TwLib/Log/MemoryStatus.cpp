#include "TwLib/Log/MemoryStatus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

#include "TwLib/Log/LogWriter.h"

namespace Tw {
namespace {

// The process's mapped address space in bytes, from /proc/self/statm.
uint64_t ProcessVirtualBytes() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long pages = 0;
    const int got = fscanf(f, "%lu", &pages);
    fclose(f);
    return got == 1 ? static_cast<uint64_t>(pages) * 4096u : 0;
}

uint32_t ToMiB(uint64_t bytes) {
    const uint64_t mib = bytes >> 20;
    return mib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(mib);
}

}  // namespace

void WriteMemoryStatus() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) memset(&info, 0, sizeof info);
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const uint64_t totalPhys = info.totalram * unit;
    const uint64_t availPhys = (info.freeram + info.bufferram) * unit;
    const uint64_t totalSwap = info.totalswap * unit;
    const uint64_t availSwap = info.freeswap * unit;
    // The user part of the x86-64 address space (128 TiB).
    const uint64_t totalVirtual = uint64_t{1} << 47;
    const uint64_t usedVirtual = ProcessVirtualBytes();
    const uint64_t availVirtual = totalVirtual > usedVirtual ? totalVirtual - usedVirtual : 0;
    const uint32_t load = totalPhys != 0 ? static_cast<uint32_t>(((totalPhys - availPhys) * 100) / totalPhys) : 0;
    LogPrintf(
        "\n\nMemory load %u%%, available virtual %u MB, total virtual %u MB, available physical %u MB, total "
        "physical %u MB, available page file %u MB, total page file %u MB.\n\n",
        load, ToMiB(availVirtual), ToMiB(totalVirtual), ToMiB(availPhys), ToMiB(totalPhys), ToMiB(availSwap),
        ToMiB(totalSwap));
}

}  // namespace Tw
