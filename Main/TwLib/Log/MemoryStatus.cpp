/*
 * Collects the system's RAM and swap figures with sysinfo and the process's mapped size from
 * procfs, then sends them as one paragraph through SafeLogPrintf. A source that fails counts as
 * zero, so the paragraph is written even then. Sums are kept in 64-bit bytes and narrowed by ToMiB
 * at the end, because the format takes %u.
 */
#include "TwLib/Log/MemoryStatus.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "TwLib/Log/SafeFormat.h"

// Everything here is safe inside a signal handler: the crash report writes
// the memory status too.  No stdio, no allocation.

namespace Tw {
namespace {

// The process's mapped address space in bytes, from /proc/self/statm.
uint64_t ProcessVirtualBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    ssize_t n;
    // A signal can interrupt the read before it delivers anything; that is tried again, while
    // other errors end in 0.
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return 0;
    uint64_t pages = 0;
    // The first field of statm is the total size in pages, and the loop stops at the space after
    // it: "2500 600 ..." gives 2500, which is 10240000 bytes with 4096-byte pages.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        pages = pages * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages * static_cast<uint64_t>(pageSize > 0 ? pageSize : 4096);
}

uint32_t ToMiB(uint64_t bytes) {
    const uint64_t mib = bytes >> 20;
    // Saturates instead of wrapping, so a huge value can't show up as a small one.
    return mib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(mib);
}

}  // namespace

void WriteMemoryStatus() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) memset(&info, 0, sizeof info);
    // sysinfo counts in blocks of mem_unit bytes, so each figure below has to be multiplied by it.
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const uint64_t totalPhys = info.totalram * unit;
    const uint64_t availPhys = (info.freeram + info.bufferram) * unit;
    const uint64_t totalSwap = info.totalswap * unit;
    const uint64_t availSwap = info.freeswap * unit;
    // The user part of the x86-64 address space (128 TiB).
    const uint64_t totalVirtual = uint64_t{1} << 47;
    const uint64_t usedVirtual = ProcessVirtualBytes();
    const uint64_t availVirtual = totalVirtual > usedVirtual ? totalVirtual - usedVirtual : 0;
    // The total is 0 when sysinfo failed, and dividing by it would raise a fault. With 16 GiB in
    // total and 4 GiB available the load is 75.
    const uint32_t load = totalPhys != 0 ? static_cast<uint32_t>(((totalPhys - availPhys) * 100) / totalPhys) : 0;
    SafeLogPrintf(
        "\n\nMemory load %u%%, available virtual %u MB, total virtual %u MB, available physical %u MB, total "
        "physical %u MB, available page file %u MB, total page file %u MB.\n\n",
        load, ToMiB(availVirtual), ToMiB(totalVirtual), ToMiB(availPhys), ToMiB(totalPhys), ToMiB(availSwap),
        ToMiB(totalSwap));
}

}  // namespace Tw
