/*
 * Connects callers to device backends and to the GL contexts of windows. A backend stores its
 * factory in a process-wide table, and CreateDevice picks the factory by kind and hands the call
 * on, so registration must come first. A second process-wide table, guarded by a mutex, maps
 * windows to context providers and can ask a source callback for a missing one.
 */
#include "Platform/Gfx/Device.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Platform::Gfx {

// The low part of the first field and the last byte count up together from 01 to 0B while the rest
// is shared, so a new interface needs a number not used here.
const InterfaceId IID_IDevice = {0x7A1D0001, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x01}};
const InterfaceId IID_IResource = {0x7A1D0002, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x02}};
const InterfaceId IID_IBaseTexture = {0x7A1D0003, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x03}};
const InterfaceId IID_ITexture = {0x7A1D0004, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x04}};
const InterfaceId IID_ISurface = {0x7A1D0005, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x05}};
const InterfaceId IID_IVertexBuffer = {0x7A1D0006, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x06}};
const InterfaceId IID_IIndexBuffer = {0x7A1D0007, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x07}};
const InterfaceId IID_IVertexDeclaration = {0x7A1D0008, 0x5F3C, 0x4E21,
                                            {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x08}};
const InterfaceId IID_IVertexShader = {0x7A1D0009, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x09}};
const InterfaceId IID_IPixelShader = {0x7A1D000A, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x0A}};
const InterfaceId IID_IQuery = {0x7A1D000B, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x11, 0x0B}};

namespace {

// Indexed by the BackendKind value; null means not registered. The initialisation is constant, so
// it cannot overwrite a factory registered from a static constructor elsewhere.
std::atomic<DeviceFactory> g_DeviceFactories[2] = {nullptr, nullptr};

}  // namespace

// Works in 64 bits because a 32-bit product could wrap: 4294967295 listed triangles need
// 12884901885 vertices. Ten triangles need 30 as a list but 12 as a strip or fan. The early return
// keeps an empty strip from counting its 1 or 2 extra vertices.
uint64_t PrimitiveVertexCount(uint32_t type, uint32_t primitiveCount) {
    if (primitiveCount == 0) return 0;
    switch (type) {
        case PT_POINTLIST: return uint64_t{primitiveCount};
        case PT_LINELIST: return uint64_t{primitiveCount} * 2;
        case PT_LINESTRIP: return uint64_t{primitiveCount} + 1;
        case PT_TRIANGLELIST: return uint64_t{primitiveCount} * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN: return uint64_t{primitiveCount} + 2;
        default: return 0;
    }
}

void RegisterDeviceBackend(BackendKind kind, DeviceFactory factory) {
    g_DeviceFactories[static_cast<int>(kind)].store(factory);
}

namespace {

// The lock guards both the map and the source. The map holds no null providers, since registering
// null erases the entry instead.
struct SContextTable {
    std::mutex lock;
    std::map<NativeWindow, std::shared_ptr<IGLContextProvider>> providers;
    ContextProviderSource source = nullptr;
};

// Never deleted, so code that runs during static destruction can still use the table.
SContextTable& Contexts() {
    static SContextTable* table = new SContextTable;  // used until the process ends
    return *table;
}

}  // namespace

void RegisterContextProvider(NativeWindow window, std::shared_ptr<IGLContextProvider> provider) {
    if (window == nullptr) return;
    SContextTable& table = Contexts();
    // Declared before the guard and therefore destroyed after it: if a removal drops the last
    // reference, the provider's destructor runs with the mutex free.
    std::shared_ptr<IGLContextProvider> dropped;  // released outside the lock
    std::lock_guard<std::mutex> guard(table.lock);
    if (provider != nullptr) {
        table.providers[window] = std::move(provider);
    } else if (auto found = table.providers.find(window); found != table.providers.end()) {
        dropped = std::move(found->second);
        table.providers.erase(found);
    }
}

std::shared_ptr<IGLContextProvider> FindContextProvider(NativeWindow window) {
    if (window == nullptr) return nullptr;
    SContextTable& table = Contexts();
    // Copied under the lock but called after it is released, because the mutex is not recursive
    // and a source that registers a provider itself would deadlock.
    ContextProviderSource source = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        const auto found = table.providers.find(window);
        if (found != table.providers.end()) return found->second;
        source = table.source;
    }
    if (source == nullptr) return nullptr;
    std::shared_ptr<IGLContextProvider> made = source(window);
    // A null result is not registered, so the next lookup asks the source again.
    if (made != nullptr) RegisterContextProvider(window, made);
    return made;
}

void SetContextProviderSource(ContextProviderSource source) {
    SContextTable& table = Contexts();
    std::lock_guard<std::mutex> guard(table.lock);
    table.source = source;
}

Result CreateDevice(const DeviceParams& params, IDevice** device) {
    if (device == nullptr) return E_INVALIDARG;
    *device = nullptr;
    const int index = static_cast<int>(params.kind);
    if (index < 0 || index > 1) return E_INVALIDARG;
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // registers a factory in between.
    const DeviceFactory factory = g_DeviceFactories[index].load();
    if (factory == nullptr) return ERR_NOTAVAILABLE;
    return factory(params, device);
}

}  // namespace Platform::Gfx
