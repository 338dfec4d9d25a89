#pragma once
// Graphics-card probes at engine start: the adapter's identity, the number
// of graphics processors the vendors' control libraries report (SLI,
// CrossFire), and the local video memory of one card.  A probe that cannot
// ask (no library, no memory query) never fails: it gives its fallback.

#include <cstdint>

#include "Platform/Gfx/Device.h"

namespace TwRw {

// The vendors' control libraries and the entry points asked.
inline constexpr const char* kNvidiaLibrary = "NVCPL.dll";
inline constexpr const char* kNvidiaEntry = "NvCplGetDataInt";
inline constexpr const char* kAtiLibrary = "ATIMGPUD.dll";
inline constexpr const char* kAtiEntry = "AtiQueryMgpuCount";
// The value NvCplGetDataInt is asked for: the number of SLI processors.
inline constexpr int32_t kNvidiaSliGpuCount = 8;

using NvCplGetDataIntFunction = int32_t (*)(int32_t type, int32_t* value);
using AtiQueryMgpuCountFunction = int32_t (*)();

// 0 when the library is missing or the adapter is not the vendor's.
uint32_t CountNvidiaGpus(const char* adapterDescription);
uint32_t CountAtiGpus(const char* adapterDescription);
// Logs the adapter and the count; at least 1.
uint32_t CountGraphicsCards(Platform::Gfx::IDevice* device);
// The free local video memory divided by the number of cards; 0 when the
// memory cannot be asked.
uint64_t GetLocalVideoMemoryPerCard(Platform::Gfx::IDevice* device);

}  // namespace TwRw
