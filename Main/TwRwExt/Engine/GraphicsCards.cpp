/*
 * Works out how many graphics processors share the local video memory, so that one card's share
 * can be found. The adapter's description picks the vendor, and that vendor's control library is
 * loaded just long enough to be asked for its count. Each failure falls back to a usable number,
 * so the final count is at least 1.
 */
#include "TwRwExt/Engine/GraphicsCards.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "Platform/Gfx/Caps.h"
#include "Platform/Win/System/Modules.h"
#include "TwLib/Log/LogWriter.h"

namespace TwRw {
namespace {

bool DescriptionBeginsWith(const char* description, const char* prefix) {
    return description != nullptr && strncasecmp(description, prefix, std::strlen(prefix)) == 0;
}

// Loads the library, asks `ask` when the adapter is the vendor's, and frees
// the library again.  0 when it cannot be loaded or the adapter is another's.
template <class Ask>
uint32_t AskVendorLibrary(const char* library, bool vendorsAdapter, Ask ask) {
    Platform::Win::HMODULE module = Platform::Win::LoadLibrary(library);
    if (module == nullptr) return 0;
    // The entry point lives inside the module, so the question has to be asked before the library
    // is freed.
    const uint32_t count = vendorsAdapter ? ask(module) : 0;
    Platform::Win::FreeLibrary(module);
    return count;
}

}  // namespace

uint32_t CountNvidiaGpus(const char* adapterDescription) {
    return AskVendorLibrary(kNvidiaLibrary, DescriptionBeginsWith(adapterDescription, "NVIDIA"), [](auto module) {
        Tw::LogWrite("NVIDIA card detected.\n");
        const auto function =
            reinterpret_cast<NvCplGetDataIntFunction>(Platform::Win::GetProcAddress(module, kNvidiaEntry));
        int32_t value = 0;
        // The adapter is already known to be the vendor's here, so a missing entry, a failed call
        // or a count of zero or less still means one card.
        if (function == nullptr || !function(kNvidiaSliGpuCount, &value) || value <= 0) return 1u;
        return static_cast<uint32_t>(value);
    });
}

uint32_t CountAtiGpus(const char* adapterDescription) {
    const bool ati = DescriptionBeginsWith(adapterDescription, "ATI") ||
                     DescriptionBeginsWith(adapterDescription, "Radeon") ||
                     DescriptionBeginsWith(adapterDescription, "AMD");
    return AskVendorLibrary(kAtiLibrary, ati, [](auto module) {
        Tw::LogWrite("ATI card detected.\n");
        const auto function =
            reinterpret_cast<AtiQueryMgpuCountFunction>(Platform::Win::GetProcAddress(module, kAtiEntry));
        const int32_t count = function != nullptr ? function() : 0;
        return count > 0 ? static_cast<uint32_t>(count) : 1u;
    });
}

uint32_t CountGraphicsCards(Platform::Gfx::IDevice* device) {
    Platform::Gfx::AdapterIdentifier id{};
    // A failed query may leave the identity partly filled. Clearing it makes both vendor checks
    // fail, and the count then falls back to 1.
    if (device == nullptr || Platform::Failed(device->GetAdapterIdentifier(&id))) id = {};
    Tw::LogPrintf(
        "\n\nGraphics adapter: vendor id 0x%04x, device id 0x%04x, subsystem id 0x%08x, revision %u, driver version "
        "0x%08x%08x.\n\n",
        id.VendorId, id.DeviceId, id.SubSysId, id.Revision, static_cast<uint32_t>(id.DriverVersion >> 32),
        static_cast<uint32_t>(id.DriverVersion));
    // A description can match only one vendor's prefixes, so at least one of the two counts is 0
    // and the maximum picks the other.
    uint32_t count = std::max(CountNvidiaGpus(id.Description), CountAtiGpus(id.Description));
    if (count == 0) {
        Tw::LogWrite("SLI/CF detection failed. ");
        count = 1;
    }
    Tw::LogPrintf("%d graphic card(s) detected.\n", static_cast<int>(count));
    return count;
}

uint64_t GetLocalVideoMemoryPerCard(Platform::Gfx::IDevice* device) {
    if (device == nullptr) return 0;
    const uint64_t local = device->GetLocalVideoMemory();
    // Returns before the count, which would load the vendor libraries and write to the log for
    // nothing.
    if (local == 0) return 0;
    // The count is never 0, so the division is defined: 1024 MB reported with two processors gives
    // 512 MB.
    return local / CountGraphicsCards(device);
}

}  // namespace TwRw
