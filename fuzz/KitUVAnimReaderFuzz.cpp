// Feeds arbitrary bytes to the kit's UV-animation dictionary reader.  Bad
// input must end in null with the kit's last error set, never in a crash,
// a hang or memory the bytes cannot justify.  A dictionary that reads is
// written again and must read back.  Seeds: dictionaries written by the
// kit's own writer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Platform::Kit;

UVAnimDictionary* ReadDictionary(const uint8_t* data, size_t size) {
    Stream* stream = Stream::OpenMemory(data, static_cast<uint32_t>(size));
    UVAnimDictionary* dictionary = UVAnimDictionary::StreamRead(stream);
    stream->Close();
    return dictionary;
}

void UVAnimFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    const auto save = [&](const char* name, const UVAnimDictionary& dictionary) {
        const std::vector<uint8_t> bytes = Writer::WriteUVAnimDictionary(dictionary);
        TwFuzz::WriteSeed(folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    UVAnimDictionary empty;
    save("empty.uva", empty);
    UVAnimDictionary two;
    two.Add(UVAnim{"flow", 2.0f, {{0, 1, 1, 0, 0, 0}, {2.0f, 1, 1, 0, 1.0f, 0.5f}}});
    two.Add(UVAnim{"ripple", 1.0f, {{0, 2, 2, 0.5f, 0, 0}}});
    save("two.uva", two);
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UVAnimFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    UVAnimDictionary* dictionary = ReadDictionary(data, size);
    if (dictionary == nullptr) return 0;
    for (const auto& anim : dictionary->Animations()) (void)anim->Evaluate(0.5f);
    const std::vector<uint8_t> again = Writer::WriteUVAnimDictionary(*dictionary);
    UVAnimDictionary::Destroy(dictionary);
    UVAnimDictionary* back = ReadDictionary(again.data(), again.size());
    if (back == nullptr) __builtin_trap();  // what the writer writes must read
    UVAnimDictionary::Destroy(back);
    return 0;
}
