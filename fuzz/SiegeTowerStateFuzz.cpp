// Feeds arbitrary bytes to the readers of what a siege tower and the
// battalion it carries store: the tower type's props (as an entity type
// file gives them: door animations, platform and door heights, platform
// formation, approach position), the tower behavior's state (door, dock,
// carried leader) and a command stack with the tower's two commands and the
// battalion's four siege-tower commands, each in its own block.  Whatever
// reads is written in the XML and the binary form and must read back the
// same.  Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderFollowSoldier.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerPath.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Reads one input into a combined state, then writes that state in each form and reads it into a
// fresh one for comparison. SiegeTowerFuzzSerialize lays out the blocks for both directions, so
// reader and writer share one set of names and one order. LLVMFuzzerInitialize registers the ID
// managers for these keys before a seed is written or an input is read. An input that is refused
// ends quietly, while a refusal of the harness's own output, or a difference after it, aborts.
constexpr uint32_t kSiegeTowerFuzzKeys[] = {EGL::kTaskListsIDManagerKey, EGL::kEntityTypesIDManagerKey,
                                            EGL::kEntityCategoriesIDManagerKey, EGL::kEffectTypesIDManagerKey,
                                            EGL::kGoodsIDManagerKey, EGL::kModelsIDManagerKey,
                                            EGL::CLogicProperties::kAnimationsKey, EGL::kFormationTypeIDManagerKey};

struct SSiegeTowerFuzzState {
    EGL::CSiegeTowerBehaviorProps Props;
    EGL::CSiegeTowerBehavior Tower;
    EGL::CMilCommandStack Commands;
};

// The serializer passed in decides whether the state is filled or written, which is why the state
// is not const even for writing. Blocks must close in reverse order of opening, and a change of
// name or order here makes existing seeds unreadable.
void SiegeTowerFuzzSerialize(Tw::ISerializer* serializer, SSiegeTowerFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Props", 1, 1, 0);
    state.Props.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Tower", 1, 1, 0);
    state.Tower.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("CommandStack", 1, 1, 0);
    state.Commands.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

// The inner scope finishes and destroys the writer before the stream's bytes are copied out. The
// string is built with an explicit length because the binary form may contain zero bytes.
std::string SiegeTowerFuzzWrite(SSiegeTowerFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        SiegeTowerFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// A Tw::CException becomes false and may leave the state half filled; other exceptions pass
// through. Callers therefore give each read a newly built state and drop it on failure.
bool SiegeTowerFuzzRead(const uint8_t* data, size_t size, SSiegeTowerFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        SiegeTowerFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Heights and the approach position are compared exactly, without tolerance, so the XML text has
// to carry them without loss. For the command stack only the number of commands is compared, not
// their fields.
bool SiegeTowerFuzzSame(const SSiegeTowerFuzzState& a, const SSiegeTowerFuzzState& b) {
    const EGL::CSiegeTowerBehaviorProps& p = a.Props;
    const EGL::CSiegeTowerBehaviorProps& q = b.Props;
    return p.OpenDoorAnimID == q.OpenDoorAnimID && p.CloseDoorAnimID == q.CloseDoorAnimID &&
           p.PlatformHeight == q.PlatformHeight && p.PlatformFormation == q.PlatformFormation &&
           p.OpenDoorHeight == q.OpenDoorHeight && p.ApproachPosition == q.ApproachPosition &&
           a.Tower.DoorState == b.Tower.DoorState && a.Tower.SegmentID == b.Tower.SegmentID &&
           a.Tower.LeaderID == b.Tower.LeaderID && a.Commands.GetCount() == b.Commands.GetCount();
}

// Fills the state with distinct values, so that a lost or swapped member shows up, and ends the
// process once both forms are written. Without a seed folder it returns and fuzzing proceeds.
void WriteSiegeTowerFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SSiegeTowerFuzzState state;
    state.Props.OpenDoorAnimID = 1;
    state.Props.CloseDoorAnimID = 2;
    state.Props.PlatformHeight = 600.0f;
    state.Props.PlatformFormation = 1;
    state.Props.OpenDoorHeight = 450.0f;
    state.Props.ApproachPosition = EGL::C2DVector(-300.0f, 0.0f);
    state.Tower.DoorState = EGL::CSiegeTowerBehavior::kDoorOpen;
    // The same few numbers recur below: 31 in the path, attached and leave commands, 44 in mount,
    // dismount and leave, and 5 in leave and follow.
    state.Tower.SegmentID = 31;
    state.Tower.LeaderID = 17;
    // Commands are built with a null first argument, as this harness creates no entities. Each
    // goes on top of the last, so this one ends up lowest of the six.
    auto* path = new EGL::CMilCommandTowerPathToWall(nullptr, 0, 31, 0, 0, 1);
    path->PathState = EGL::CMilCommandTowerPathToWall::PathTurning;
    path->TargetOrientation = 1.5f;
    state.Commands.PushTop(path);
    state.Commands.PushTop(new EGL::CMilCommandSiegeTowerAttached(nullptr, 31));
    auto* mount = new EGL::CMilCommandMountSiegeTower(nullptr, 0, 44);
    mount->CommandState = EGL::CMilCommandMountSiegeTower::CommandBoarding;
    state.Commands.PushTop(mount);
    auto* dismount = new EGL::CMilCommandDismountSiegeTower(nullptr, 0, 44, EGL::C2DVector(900.0f, 300.0f));
    dismount->WaitTurns = 3;
    state.Commands.PushTop(dismount);
    auto* leave = new EGL::CMilCommandLeaveSiegeTower(nullptr, 44, 31);
    leave->SoldierID = 5;
    leave->LeaderOnWallID = 6;
    state.Commands.PushTop(leave);
    state.Commands.PushTop(new EGL::CMilCommandLeaderFollowSoldier(nullptr, 5));
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "siege-tower-" + std::to_string(mode), SiegeTowerFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Registration comes first because the seed writer may exit the process and already needs the
    // managers to write its IDs.
    TwFuzz::RegisterTwoNameIDManagers(kSiegeTowerFuzzKeys, "SiegeTowerStateFuzz");
    WriteSiegeTowerFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs up to and including 1048576 bytes are tried. An empty one is allowed too, since no
    // selector byte is read here.
    if (size > (1u << 20)) return 0;
    SSiegeTowerFuzzState state;
    if (!SiegeTowerFuzzRead(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = SiegeTowerFuzzWrite(state, mode);
        // Built anew for each mode, so values left by the XML pass cannot hide something the
        // binary pass failed to restore.
        SSiegeTowerFuzzState again;
        if (!SiegeTowerFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !SiegeTowerFuzzSame(state, again)) {
            abort();
        }
    }
    return 0;
}
