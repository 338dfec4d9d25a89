#include "TwRwExt/Engine/AtomData.h"

#include <cstring>
#include <new>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Atomic.h"

namespace TwRw {
namespace {

CAtomData* AtomDataAt(void* object, int32_t offset) {
    return reinterpret_cast<CAtomData*>(static_cast<uint8_t*>(object) + offset);
}

void* AtomDataConstruct(void* object, int32_t offset, int32_t) {
    CAtomData* data = new (AtomDataAt(object, offset)) CAtomData{};
    data->Color[0] = data->Color[1] = data->Color[2] = data->Color[3] = 255;
    data->SourceBlend = 5;       // source alpha
    data->DestinationBlend = 2;  // one
    return object;
}

void* AtomDataDestruct(void* object, int32_t offset, int32_t) {
    // The effect reference is dropped with the atomic.
    AtomDataAt(object, offset)->Effect = nullptr;
    return object;
}

void* AtomDataCopy(void* destination, const void* source, int32_t offset, int32_t) {
    // The effect reference is shared; every other byte is copied.
    std::memcpy(AtomDataAt(destination, offset),
                reinterpret_cast<const CAtomData*>(static_cast<const uint8_t*>(source) + offset), sizeof(CAtomData));
    return destination;
}


}  // namespace

int32_t RegisterAtomDataPlugin() {
    return Platform::Kit::RegisterAtomicPlugin(static_cast<int32_t>(sizeof(CAtomData)), kAtomDataPluginID,
                                                           &AtomDataConstruct, &AtomDataDestruct, &AtomDataCopy);
}

int32_t GetAtomDataOffset() { return Platform::Kit::GetAtomicPluginOffset(kAtomDataPluginID); }

CAtomData* GetAtomData(Platform::Kit::Atomic* atomic) {
    const int32_t offset = GetAtomDataOffset();
    if (atomic == nullptr || offset < 0) return nullptr;
    return reinterpret_cast<CAtomData*>(atomic->PluginData(offset));
}

}  // namespace TwRw
