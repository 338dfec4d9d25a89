/*
 * Reads the processor's identity through the CPUID instruction on x86 builds and hands out its
 * text fields. The result is gathered into a function-local static, so the pointers returned stay
 * valid while the program runs. On other processors the fields keep their zero bytes, and a query
 * answers null.
 */
#include "TwLib/System/Cpu.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Tw {
namespace {

struct SCpuInfo {
    // Twelve characters and a NUL that comes from the zero initialisation, since the copies write
    // none.
    char vendor[13] = {};
    uint32_t signature = 0;
    uint32_t features = 0;
    char brand[49] = {};
    uint32_t extendedFeatures = 0;
};

SCpuInfo Gather() {
    SCpuInfo info;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
        // Register order EBX, EDX, ECX.
        memcpy(info.vendor, &b, 4);
        memcpy(info.vendor + 4, &d, 4);
        memcpy(info.vendor + 8, &c, 4);
        if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d) != 0) {
            info.signature = a;
            info.features = d;
        }
    }
    const unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
    if (highest >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0) info.extendedFeatures = d;
    if (highest >= 0x80000004u) {
        // Three leaves of 16 bytes fill 48 of the 49, leaving the last as the NUL.
        for (unsigned int leaf = 0; leaf < 3; ++leaf) {
            unsigned int r[4] = {};
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            memcpy(info.brand + leaf * 16, r, 16);
        }
    }
#endif
    return info;
}

const SCpuInfo& Info() {
    static const SCpuInfo info = Gather();
    return info;
}

}  // namespace

const char* GetCpuString(int kind) {
    const SCpuInfo& info = Info();
    const char* text = kind == CpuVendor ? info.vendor : (kind == CpuBrand ? info.brand : nullptr);
    return (text != nullptr && text[0] != '\0') ? text : nullptr;
}

}  // namespace Tw
