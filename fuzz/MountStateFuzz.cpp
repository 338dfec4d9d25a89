// Feeds arbitrary bytes to the readers of what a mountable building and a
// battalion climbing onto it store: the building type's mount places (as
// an entity type file gives them), the building's table of who holds which
// place (as a saved game gives it) and a command stack with the four
// commands that bring a battalion onto or off a wall or a building, each in
// its own block.  Whatever reads is written in the XML and the binary form
// and must read back the same.  Bad input must end in Tw::CException, never
// in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Military/Commands/MilCommandMountBuilding.h"
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr uint32_t kMountFuzzKeys[] = {EGL::kTaskListsIDManagerKey};

struct SMountFuzzState {
    EGL::CMountableBehaviorProps Props;
    EGL::CMountableBehavior Places;
    EGL::CMilCommandStack Commands;
};

void MountFuzzSerialize(Tw::ISerializer* serializer, SMountFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Props", 1, 1, 0);
    state.Props.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Places", 1, 1, 0);
    state.Places.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("CommandStack", 1, 1, 0);
    state.Commands.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

std::string MountFuzzWrite(SMountFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        MountFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

bool MountFuzzRead(const uint8_t* data, size_t size, SMountFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        MountFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

bool MountFuzzSame(const SMountFuzzState& a, const SMountFuzzState& b) {
    if (a.Props.DoorBreaksAtPercentHealth != b.Props.DoorBreaksAtPercentHealth ||
        a.Props.Slots.size() != b.Props.Slots.size() || a.Places.UsedSlotCount != b.Places.UsedSlotCount ||
        a.Places.SlotUsers != b.Places.SlotUsers || a.Commands.GetCount() != b.Commands.GetCount()) {
        return false;
    }
    for (size_t i = 0; i < a.Props.Slots.size(); ++i) {
        if (a.Props.Slots[i].Priority != b.Props.Slots[i].Priority) return false;
    }
    return true;
}

void WriteMountFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SMountFuzzState state;
    state.Props.DoorBreaksAtPercentHealth = 30;
    state.Props.HeightOffset = 450.0f;
    state.Props.RelativeMountDoorPos = EGL::C2DVector(0.0f, -150.0f);
    for (int32_t i = 0; i < 3; ++i) {
        EGL::CMountableBehaviorProps::SSlot slot;
        slot.Priority = i;
        slot.RelativePos = EGL::C2DVector(100.0f * static_cast<float>(i), 50.0f);
        slot.Orientation = 0.5f * static_cast<float>(i);
        state.Props.Slots.push_back(slot);
    }
    state.Places.UsedSlotCount = 2;
    state.Places.SlotUsers = {17, 0, 23};
    state.Commands.PushTop(new EGL::CMilCommandMountWall(nullptr, 0, 31));
    state.Commands.PushTop(new EGL::CMilCommandDismountWall(nullptr, 0, EGL::C2DVector(900.0f, 300.0f)));
    state.Commands.PushTop(new EGL::CMilCommandMountBuilding(nullptr, 0, 44));
    state.Commands.PushTop(new EGL::CMilCommandDismountBuilding(nullptr, 0, EGL::C2DVector(300.0f, 700.0f)));
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "mount-" + std::to_string(mode), MountFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TwFuzz::RegisterTwoNameIDManagers(kMountFuzzKeys, "MountStateFuzz");
    WriteMountFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SMountFuzzState state;
    if (!MountFuzzRead(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = MountFuzzWrite(state, mode);
        SMountFuzzState again;
        if (!MountFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !MountFuzzSame(state, again)) {
            abort();
        }
    }
    return 0;
}
