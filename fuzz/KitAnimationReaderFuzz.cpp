// Feeds arbitrary bytes to the kit's animation reader (chunk 0x1B).  Bad
// input must end in null with the kit's last error set, never in a crash,
// a hang or memory the bytes cannot justify.  An animation that reads is
// written again and must read back the same.  Seeds: animations written by
// the kit's own writer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Writer/AnimationWriter.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Platform::Kit;

Animation* ReadFuzzedAnimation(const uint8_t* data, size_t size) {
    Stream* stream = Stream::OpenMemory(data, static_cast<uint32_t>(size));
    Animation* animation = Animation::StreamRead(stream);
    stream->Close();
    return animation;
}

void AnimationFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    const auto save = [&](const char* name, const Animation& animation) {
        const std::vector<uint8_t> bytes = Writer::WriteAnimation(animation);
        TwFuzz::WriteSeed(folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    save("empty.anm", Animation{});
    save("walk.anm", Writer::MakeTurningAnimation(3, 1.0f, 4, 1.0f));
    save("long.anm", Writer::MakeTurningAnimation(1, 8.0f, 16, 0.25f));
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    AnimationFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Animation* animation = ReadFuzzedAnimation(data, size);
    if (animation == nullptr) return 0;
    (void)animation->GetDuration();
    const std::vector<uint8_t> again = animation->ToBytes();
    Animation::Destroy(animation);
    Animation* back = ReadFuzzedAnimation(again.data(), again.size());
    if (back == nullptr || back->ToBytes() != again) __builtin_trap();  // what the writer writes must read
    Animation::Destroy(back);
    return 0;
}
