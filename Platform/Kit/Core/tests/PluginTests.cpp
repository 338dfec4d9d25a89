// Plug-in data of atomics and clumps: offsets, construction, copies on
// clone, destruction, and the lock once objects exist.

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Plugin.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform::Kit;
using KitPlugins = Platform::Kit::Testing::KitDataTest;

// Plug-in callbacks are plain function pointers without a user argument, so they report through
// this shared list. Each test that reads it clears it first.
std::vector<std::string> g_PluginCalls;

// The data block under test: magic shows that the constructor ran, copies counts the generations
// of clones, and text shows that contents travel. Its 16 bytes fill two units of the 8-byte
// alignment checked below.
struct Counted {
    uint32_t magic;
    int32_t copies;
    char text[8];
};

// Callbacks receive the start of the data together with their plug-in's offset, so each one adds
// the offset itself to find its own part.
void* PluginCtor(void* object, int32_t offset, int32_t size) {
    auto* data = reinterpret_cast<Counted*>(static_cast<uint8_t*>(object) + offset);
    // The constructor sees zeroed bytes.
    g_PluginCalls.push_back("ctor " + std::to_string(size) + (data->magic == 0 && data->copies == 0 ? " zero" : " dirty"));
    data->magic = 0xC0FFEE;
    return object;
}

void* PluginDtor(void* object, int32_t offset, int32_t) {
    auto* data = reinterpret_cast<Counted*>(static_cast<uint8_t*>(object) + offset);
    // Logs the copy count, which tells afterwards which of several objects was destroyed at that
    // point.
    g_PluginCalls.push_back("dtor " + std::to_string(data->copies));
    return object;
}

// Runs on a destination that has already been constructed. It leaves magic alone, so a correct
// magic in a clone proves that the constructor ran there too.
void* PluginCopy(void* dst, const void* src, int32_t offset, int32_t) {
    const auto* from = reinterpret_cast<const Counted*>(static_cast<const uint8_t*>(src) + offset);
    auto* to = reinterpret_cast<Counted*>(static_cast<uint8_t*>(dst) + offset);
    to->copies = from->copies + 1;
    std::memcpy(to->text, from->text, sizeof to->text);
    g_PluginCalls.push_back("copy");
    return dst;
}

TEST_F(KitPlugins, AtomicDataIsZeroedConstructedCopiedOnCloneAndDestroyed) {
    g_PluginCalls.clear();
    // The odd size of 3 makes the next offset need rounding: to be at least 3 and a multiple of 8,
    // the second plug-in can start at 8 at the earliest.
    const int32_t first = RegisterAtomicPlugin(3, 0x7001, nullptr, nullptr, nullptr);
    const int32_t second = RegisterAtomicPlugin(sizeof(Counted), 0x7002, &PluginCtor, &PluginDtor, &PluginCopy);
    const int32_t third = RegisterAtomicPlugin(40, 0x7003, nullptr, nullptr, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GE(second, 3);
    EXPECT_GE(third, second + static_cast<int32_t>(sizeof(Counted)));
    EXPECT_EQ(second % 8, 0);
    EXPECT_EQ(GetAtomicPluginOffset(0x7002), second);
    EXPECT_EQ(RegisterAtomicPlugin(4, 0x7002, nullptr, nullptr, nullptr), -1);  // id taken

    Atomic* atomic = Atomic::Create();
    auto* data = reinterpret_cast<Counted*>(atomic->PluginData(second));
    EXPECT_EQ(data->magic, 0xC0FFEEu);
    // Seven bytes are the six letters and the terminating zero.
    std::memcpy(data->text, "origin", 7);
    // The third plug-in has no constructor, so its zeros can come only from the kit's own
    // clearing.
    const uint8_t* untouched = atomic->PluginData(third);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(untouched[i], 0) << i;

    Atomic* clone = atomic->Clone();
    auto* copied = reinterpret_cast<Counted*>(clone->PluginData(second));
    EXPECT_EQ(copied->copies, 1);
    EXPECT_STREQ(copied->text, "origin");
    EXPECT_EQ(copied->magic, 0xC0FFEEu);
    Atomic::Destroy(clone);
    Atomic::Destroy(atomic);
    // The clone is constructed before it is copied into, and it is destroyed first: its count of 0
    // + 1 gives "dtor 1", the original gives "dtor 0".
    EXPECT_EQ(g_PluginCalls, (std::vector<std::string>{"ctor " + std::to_string(sizeof(Counted)) + " zero",
                                                       "ctor " + std::to_string(sizeof(Counted)) + " zero", "copy",
                                                       "dtor 1", "dtor 0"}));

    // Objects exist: registering now fails until the kit is terminated.
    EXPECT_EQ(RegisterAtomicPlugin(8, 0x7004, nullptr, nullptr, nullptr), -1);
    Error e{};
    EXPECT_EQ(GetLastError(&e)->errorCode, ERR_PLUGIN_LOCKED);
    // Both objects are already destroyed and the lock still holds; it takes a Term and a new Init
    // to lift it.
    ASSERT_TRUE(Engine::Term());
    ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
    // Offset 0 shows that the earlier registrations went away with the lock.
    EXPECT_EQ(RegisterAtomicPlugin(8, 0x7004, nullptr, nullptr, nullptr), 0);
}

// Repeats the checks with 300 bytes in front of the counted data, so that clearing, copying and
// destruction are also covered for a large block.
TEST_F(KitPlugins, DataLargerThanTheObjectsOwnRoomBehavesTheSame) {
    g_PluginCalls.clear();
    const int32_t large = RegisterAtomicPlugin(300, 0x7201, nullptr, nullptr, nullptr);
    const int32_t counted = RegisterAtomicPlugin(sizeof(Counted), 0x7202, &PluginCtor, &PluginDtor, &PluginCopy);
    ASSERT_EQ(large, 0);
    ASSERT_GE(counted, 300);
    Atomic* atomic = Atomic::Create();
    Atomic* other = Atomic::Create();
    uint8_t* bytes = atomic->PluginData(large);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0xAB, 300);
    EXPECT_EQ(other->PluginData(large)[299], 0);  // each object has its own block
    reinterpret_cast<Counted*>(atomic->PluginData(counted))->copies = 2;
    Atomic* clone = atomic->Clone();
    // The copy callback adds one to the source's 2.
    EXPECT_EQ(reinterpret_cast<Counted*>(clone->PluginData(counted))->copies, 3);
    EXPECT_EQ(clone->PluginData(large)[0], 0);  // no copy callback: zeroed
    Atomic::Destroy(clone);
    Atomic::Destroy(other);
    Atomic::Destroy(atomic);
    // The original is destroyed last, and its own count was not changed by cloning.
    EXPECT_EQ(g_PluginCalls.back(), "dtor 2");
}

TEST_F(KitPlugins, ABlockLivesInTheCallersStorageWhenItFits) {
    g_PluginCalls.clear();
    const int32_t counted = RegisterAtomicPlugin(sizeof(Counted), 0x7401, &PluginCtor, &PluginDtor, &PluginCopy);
    ASSERT_EQ(counted, 0);
    Detail::PluginRegistry& registry = Detail::AtomicPlugins();
    alignas(16) uint8_t storage[64];
    // The storage starts out dirty, so any zero found later must have been written by the block.
    std::memset(storage, 0xCD, sizeof storage);
    {
        Detail::PluginBlock block(registry, storage, sizeof storage);
        EXPECT_EQ(block.Base(), storage);
        EXPECT_EQ(block.At(counted), storage);
        EXPECT_EQ(block.Size(), registry.TotalSize());
        EXPECT_EQ(reinterpret_cast<Counted*>(storage)->magic, 0xC0FFEEu);
        // The check runs to the end of the 64 bytes, beyond the registered data.
        for (size_t i = sizeof(Counted); i < sizeof storage; ++i) EXPECT_EQ(storage[i], 0) << i;  // zeroed
        // Too small a storage: the block keeps its own room.
        Detail::PluginBlock small(registry, storage, sizeof(Counted) - 1);
        EXPECT_NE(small.Base(), storage);
        reinterpret_cast<Counted*>(small.At(counted))->copies = 5;
        // The write of 5 through the second block must not reach the first one's memory.
        EXPECT_EQ(reinterpret_cast<Counted*>(storage)->copies, 0);
    }
    // Leaving the scope destroys the blocks in reverse order, the small one with its 5 first.
    EXPECT_EQ(g_PluginCalls, (std::vector<std::string>{"ctor " + std::to_string(sizeof(Counted)) + " zero",
                                                       "ctor " + std::to_string(sizeof(Counted)) + " zero", "dtor 5",
                                                       "dtor 0"}));
}

// Atomics and clumps have separate registries, each with its own lock.
TEST_F(KitPlugins, ClumpDataFollowsClumpClonesAndIsLockedSeparately) {
    g_PluginCalls.clear();
    // Creating a single atomic locks the atomic registry, even though it is destroyed at once.
    Atomic::Destroy(Atomic::Create());  // atomics exist; clumps do not yet
    EXPECT_EQ(RegisterAtomicPlugin(8, 0x7101, nullptr, nullptr, nullptr), -1);
    const int32_t offset = RegisterClumpPlugin(sizeof(Counted), 0x44574D01, &PluginCtor, &PluginDtor, &PluginCopy);
    ASSERT_EQ(offset, 0);
    Clump* clump = Clump::Create();
    clump->SetFrame(Frame::Create());
    reinterpret_cast<Counted*>(clump->PluginData(offset))->copies = 5;
    Clump* clone = clump->Clone();
    EXPECT_EQ(reinterpret_cast<Counted*>(clone->PluginData(offset))->copies, 6);
    // The clumps made above have now locked this registry too.
    EXPECT_EQ(RegisterClumpPlugin(4, 0x7102, nullptr, nullptr, nullptr), -1);
    Clump::Destroy(clone);
    Clump::Destroy(clump);
    EXPECT_EQ(g_PluginCalls.back(), "dtor 5");
}

}  // namespace
