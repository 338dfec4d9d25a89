// Feeds arbitrary serialized fight state through its readers, the way a
// fight behavior stores it in a saved game: a turn timer, a cooldown, a
// queue of military orders and a command stack, each in its own block.
// Whatever reads is written in the XML and the binary form and must read
// back with the same orders.  Bad input must end in Tw::CException, never
// in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/Cooldown.h"
#include "EGameLogic/Fight/FightTimer.h"
#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Fight/MilEventQueue.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandDefend.h"
#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/Commands/MilCommandPathToTarget.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierKidnap.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierOperateWarMachine.h"
#include "EGameLogic/Military/Commands/MilCommandTargetAttack.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The idle commands name their task lists through the task-list IDs, the
// kidnapper its model through the model IDs.
constexpr uint32_t kFightFuzzKeys[] = {EGL::kTaskListsIDManagerKey, EGL::kModelsIDManagerKey};

// Holds one object for each block of the format. Every read gets a fresh instance, because a read
// that throws can leave some members filled and others not.
struct SFightFuzzState {
    EGL::CTimer Timer;
    EGL::CCooldown Cooldown;
    EGL::CMilEventQueue Queue;
    EGL::CMilCommandStack Commands;
};

// Works in both directions, depending on whether a reader or a writer is passed. The four blocks
// are siblings inside "root", and their order here is the stored order, whatever the order of the
// struct's members. The timer's block is called "ConstructionDelay", so renaming the member does
// not touch the format, but renaming the block does.
void FightFuzzSerialize(Tw::ISerializer* serializer, SFightFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("ConstructionDelay", 1, 1, 0);
    state.Timer.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Cooldown", 1, 1, 0);
    state.Cooldown.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("EventQueue", 1, 1, 0);
    state.Queue.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("CommandStack", 1, 1, 0);
    state.Commands.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

// Takes `state` by non-const reference because the shared serialize function also has to fill it
// when reading.
std::string FightFuzzWrite(SFightFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        FightFuzzSerialize(writer.get(), state);
        // Finish must come before the bytes are taken, and the closing scope then destroys the
        // writer while `out` still exists.
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// True means that all blocks were read and closed. On false, `state` holds whatever was read
// before the exception and must not be used.
bool FightFuzzRead(const uint8_t* data, size_t size, SFightFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        // Declared inside the try, so that the reader is destroyed before `stream`, also when an
        // exception unwinds.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        FightFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Compares timer, cooldown and queue state by value and queued events one by one, but commands
// only by their number: the seed's 12 commands must come back as 12, whatever they hold.
bool FightFuzzSame(const SFightFuzzState& a, const SFightFuzzState& b) {
    if (a.Timer.Duration != b.Timer.Duration || a.Timer.Direction != b.Timer.Direction ||
        a.Timer.StartTurn != b.Timer.StartTurn || a.Cooldown.EndTurn != b.Cooldown.EndTurn ||
        a.Cooldown.AdditionalThousandths != b.Cooldown.AdditionalThousandths ||
        a.Queue.QueueState != b.Queue.QueueState || a.Queue.GetEvents().size() != b.Queue.GetEvents().size() ||
        a.Commands.GetCount() != b.Commands.GetCount()) {
        return false;
    }
    // Safe to index both queues with `i` only because unequal sizes have already returned false.
    for (size_t i = 0; i < a.Queue.GetEvents().size(); ++i) {
        const EGL::CQueuedEvent* x = a.Queue.GetEvents()[i];
        const EGL::CQueuedEvent* y = b.Queue.GetEvents()[i];
        // The class identifier shows whether an event came back as the same type. What a derived
        // class adds, such as a target's ID or a position, is not compared.
        if (x->GetClassIdentifier() != y->GetClassIdentifier() || x->GetEventId() != y->GetEventId() ||
            x->ProcessingFlag != y->ProcessingFlag) {
            return false;
        }
    }
    return true;
}

// Returns at once when no seed folder is set; otherwise it ends the process after writing. It
// needs the ID managers, so it has to run after their registration.
void WriteFightFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SFightFuzzState state;
    state.Timer.Set(30, -1);
    // Assigned after Set, so the seed holds 12 whatever Set does to the start turn.
    state.Timer.StartTurn = 12;
    state.Cooldown.EndTurn = 9;
    state.Cooldown.AdditionalThousandths = 450;
    // One event that carries an entity ID and one that carries a position, so the queue mixes
    // classes with different contents.
    state.Queue.Add(EGL::CQueuedEventEntityID(EGL::QUEUED_EVENT_ATTACK, 0, 17), 0);
    state.Queue.Add(EGL::CQueuedEventMove(EGL::QUEUED_EVENT_MOVE, 1, EGL::C2DVector(500.0f, 700.0f), 2.0f), 1);
    // The commands of units that walk after targets and defend a place.
    state.Commands.PushTop(new EGL::CMilCommandDefend(nullptr, 0));
    state.Commands.PushTop(
        new EGL::CMilCommandDefendPathToPos(nullptr, 0, EGL::C2DVector(300.0f, 400.0f), EGL::C2DVector(0, 0), 900.0f));
    state.Commands.PushTop(new EGL::CMilCommandDefendPathToTarget(nullptr, 0, 23, 0, 1,
                                                                  EGL::C2DVector(300.0f, 400.0f), 1500.0f));
    state.Commands.PushTop(new EGL::CMilCommandTargetAttack(nullptr, 23, 1));
    // A soldier's orders: crewing a war machine, kidnapping.
    state.Commands.PushTop(new EGL::CMilCommandSoldierOperateWarMachine(nullptr, 31, 0, 10));
    // Kept in a variable because the state and health are set after construction. This puts the
    // command midway through its work, a state that the constructor arguments alone do not give.
    auto* kidnap = new EGL::CMilCommandSoldierKidnap(nullptr, 37, EGL::C2DVector(1500.0f, 4000.0f),
                                                     EGL::CMilCommandSoldierKidnapProps());
    kidnap->CommandState = EGL::CMilCommandSoldierKidnap::CommandCarryHome;
    kidnap->InitialHealth = 200;
    state.Commands.PushTop(kidnap);
    // A battalion guarding a cart, crewing a war machine, holding a gate.
    auto* guard = new EGL::CMilCommandGuard(nullptr, 0, 41);
    guard->GuardTargetPlayerSectorType = 1;
    state.Commands.PushTop(guard);
    state.Commands.PushTop(new EGL::CMilCommandGuardGate(nullptr, 0, 43));
    auto* toCart = new EGL::CMilCommandPathToGuardTarget(nullptr, 0, 41);
    // The two positions differ, so they can be told apart in the written XML.
    toCart->SavedPos = EGL::C2DVector(100.0f, 200.0f);
    toCart->MarkerPos = EGL::C2DVector(900.0f, 800.0f);
    state.Commands.PushTop(toCart);
    // The same target, 47, in two commands: on the way to the war machine and attached to it.
    state.Commands.PushTop(new EGL::CMilCommandPathToWarMachine(nullptr, 0, 47));
    state.Commands.PushTop(new EGL::CMilCommandAttachedToWarMachine(nullptr, 0, 47));
    // Uses gate 43, like the guard-gate command above, with a separate ID for the turret. State
    // and wait turns are set by hand to store a command already in progress.
    auto* gate = new EGL::CMilCommandOpenGate(nullptr, 0, 43);
    gate->TurretID = 44;
    gate->CommandState = EGL::CMilCommandOpenGate::CommandInTurret;
    gate->WaitTurns = 7;
    state.Commands.PushTop(gate);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        // The mode number in the name keeps the second form from overwriting the first.
        TwFuzz::WriteSeed(folder, "fight-" + std::to_string(mode), FightFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Comes first, because the seeds below hold commands that name task lists and a model through
    // these managers.
    TwFuzz::RegisterTwoNameIDManagers(kFightFuzzKeys, "FightStateFuzz");
    WriteFightFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SFightFuzzState state;
    // Rejected input ends here quietly; the checks below apply only to a state that was read in
    // full.
    if (!FightFuzzRead(data, size, state)) return 0;
    // Both forms are written from the same `state`, so the binary check does not build on the
    // result of the XML one.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = FightFuzzWrite(state, mode);
        SFightFuzzState again;
        if (!FightFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !FightFuzzSame(state, again)) {
            // Reached when the program cannot read its own output or gets a different state from
            // it; abort makes the fuzzer report the input.
            abort();
        }
    }
    return 0;
}
