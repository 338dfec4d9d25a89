/*
 * Places a CAtomData record inside each kit atomic. The kit is given functions that construct,
 * destroy and copy the record at the offset it assigned, and GetAtomData asks for that offset on
 * each call, so it returns null until the record is registered.
 */
#include "TwRwExt/Engine/AtomData.h"

#include <cstddef>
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
    // The memory belongs to the atomic, so the record is built in place, and the destructor is
    // later called by hand without a delete.
    new (AtomDataAt(object, offset)) CAtomData();
    return object;
}

void* AtomDataDestruct(void* object, int32_t offset, int32_t) {
    // Releases the effect reference.
    AtomDataAt(object, offset)->~CAtomData();
    return object;
}

void* AtomDataCopy(void* destination, const void* source, int32_t offset, int32_t) {
    // The effect reference is shared (counted up); every other byte is
    // copied.  The destination's block was constructed first.
    CAtomData* to = AtomDataAt(destination, offset);
    const auto* from = reinterpret_cast<const CAtomData*>(static_cast<const uint8_t*>(source) + offset);
    to->Effect = from->Effect;
    // The byte copy starts at Color. A field added after it is copied too but must be plain data;
    // a counted one needs an assignment like Effect's.
    constexpr size_t kAfterEffect = offsetof(CAtomData, Color);
    std::memcpy(reinterpret_cast<uint8_t*>(to) + kAfterEffect, reinterpret_cast<const uint8_t*>(from) + kAfterEffect,
                sizeof(CAtomData) - kAfterEffect);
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
