// Feeds arbitrary bytes to the facial-animation kit's actor reader
// (Platform::Faces::ReadActor).  Bad input must end in null with a reason,
// never in a crash, a hang or memory the file cannot justify.  An actor
// that reads is written again and must read back the same.  Seeds: actors
// written by the kit's own writer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Faces/Actor.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace Faces = Platform::Faces;

void FaceActorSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    Faces::Actor actor;
    actor.name = "Knight";
    actor.nodes = {"JawOpen", "Blink"};
    Faces::Bone root, jaw;
    root.name = "Root";
    jaw.name = "Jaw";
    jaw.position = {0.0f, 2000.0f, 500.0f};
    jaw.links.push_back({0, {0.0f, -1000.0f, 0.0f}, {0.9f, 0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    actor.bones = {root, jaw};
    Faces::Anim hello{"hello", 0.0f, 3.0f, {}};
    hello.curves.push_back({0, {{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 0.0f}}});
    actor.groups.push_back({"Talk", {hello, Faces::Anim{"bye", 1.0f, 1.5f, {}}}});
    const std::vector<uint8_t> bytes = Faces::WriteActor(actor);
    TwFuzz::WriteSeed(folder, "knight.fxa", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FaceActorSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<Faces::Actor> actor = Faces::ReadActor(data, size, 1.0f, &error);
    if (actor == nullptr) {
        if (error.empty()) __builtin_trap();  // a refusal names its reason
        return 0;
    }
    const std::vector<uint8_t> again = Faces::WriteActor(*actor);
    std::unique_ptr<Faces::Actor> back = Faces::ReadActor(again.data(), again.size(), 1.0f);
    if (back == nullptr || Faces::WriteActor(*back) != again) __builtin_trap();  // what the writer writes must read
    return 0;
}
