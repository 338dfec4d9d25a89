// Feeds arbitrary cutscene files (block "root" with the event collection, in
// any serialized form) to a cutscene, then plays it and walks its camera
// path.  Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Camera/Cutscene/Cutscene.h"
#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"

namespace {

ECam::CCutsceneEventCamera* CutsceneFuzzKey(int32_t turn, uint32_t transition, float x) {
    auto* key = new ECam::CCutsceneEventCamera();
    key->SetTurn(turn);
    key->Transition = transition;
    key->SetPosition({x, 2 * x, 3000});
    key->SetLookAt({x + 100, 2 * x, 0});
    return key;
}

// With TW_FUZZ_WRITE_SEEDS set, writes a cutscene with every transition and
// the text, script and entity events in each form, and ends.
void CutsceneFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    ECam::CCutscene cutscene;
    const uint32_t transitions[] = {ECam::TransitionNewFly, ECam::TransitionNewFly, ECam::TransitionNewFly,
                                    ECam::TransitionLinear, ECam::TransitionCubic,  ECam::TransitionJump,
                                    ECam::TransitionFly};
    int32_t turn = 0;
    for (uint32_t transition : transitions) {
        cutscene.AddEvent(CutsceneFuzzKey(turn, transition, static_cast<float>(turn) * 10.0f));
        turn += 10;
    }
    auto* text = new ECam::CCutsceneEventText();
    text->Text = "Once upon a time";
    cutscene.AddEvent(text);
    auto* script = new ECam::CCutsceneEventScript();
    script->Script = "x = 1";
    script->SetTurn(5);
    cutscene.AddEvent(script);
    auto* goTo = new EGL::CCutsceneEventEntityGoToPos();
    goTo->SetName("hero");
    goTo->UsePathing = true;
    cutscene.AddEvent(goTo);
    cutscene.AddEvent(new EGL::CCutsceneEventEntityDelete());
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            cutscene.WriteTo(*writer);
            writer->Finish();
        }
        TwFuzz::WriteSeed(folder, "cutscene-" + std::to_string(mode),
                          std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CutsceneFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ECam::CCutscene cutscene;
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        cutscene.ReadFrom(*reader);
    } catch (const Tw::CException&) {
        return 0;
    }
    // Whatever was read plays: a few turns spread over its length, and the
    // camera path between them.
    const int32_t last = std::clamp(cutscene.GetLastTurn(), 0, 1 << 20);
    cutscene.Start();
    for (int32_t step = 0; step <= 33; ++step) {
        const int32_t turn = static_cast<int32_t>(static_cast<int64_t>(last + 1) * step / 32);
        cutscene.Advance(static_cast<float>(turn) * 0.1f + 0.05f, turn, 0.1f);
    }
    ECam::Vec3 position{0, 0, 0}, lookAt{0, 0, 0};
    cutscene.EvaluateCamera(position, lookAt, -1.0f, 0.1f);
    cutscene.EvaluateCamera(position, lookAt, 1e30f, 0.1f);
    return 0;
}
