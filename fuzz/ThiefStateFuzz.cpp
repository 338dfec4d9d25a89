// Feeds arbitrary bytes to the readers of a thief: the props of its thief
// behavior from an entity type file (gold it carries, detection range and
// detecting categories), the behavior's stored loot and detection flags,
// and its steal and deliver walks with their waypoints, each in its own
// block.  Whatever reads is written in the XML and the binary form and
// must read back the same.  Bad input must end in Tw::CException, never in
// a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Military/Commands/MilCommandDeliverLoot.h"
#include "EGameLogic/Military/Commands/MilCommandSteal.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Military/ThiefBehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Checks that a thief's state survives being stored. The bytes are read into one SThiefFuzzState,
// which is then written in each form, read into a second state and compared with the first.
// Reading and writing share ThiefFuzzSerialize, so both directions follow one block layout.
// LLVMFuzzerInitialize has to run first, because the ID members are written by names that it
// registers.
struct SThiefFuzzState {
    EGL::CThiefBehaviorProps Props;
    EGL::CThiefBehavior Thief;
    EGL::CMilCommandStack Commands;
};

// The block names and their order are the input format, so changing either also changes what a
// seed must look like. Every BeginOfBlock needs its EndOfBlock, with "root" closed last.
void ThiefFuzzSerialize(Tw::ISerializer* serializer, SThiefFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Props", 1, 1, 0);
    state.Props.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Thief", 1, 1, 0);
    state.Thief.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("CommandStack", 1, 1, 0);
    state.Commands.Serialize(serializer);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

std::string ThiefFuzzWrite(SThiefFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        // The inner scope destroys the writer, which was given a pointer to the stream, before the
        // buffer is copied.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        ThiefFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    // The explicit length matters because the binary form may hold zero bytes, at which a plain C
    // string would stop.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Only Tw::CException counts as a refusal; anything else thrown passes through and ends the run.
// After false, the state may be partly filled and must not be used.
bool ThiefFuzzRead(const uint8_t* data, size_t size, SThiefFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    // Writing has moved the position past the data, so it goes back to the start for the reader.
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        ThiefFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// The walk's whole numbers and the count of its waypoints (floats are left
// out: a text form need not give back every bit of them).
bool ThiefFuzzSameWalk(const EGL::CMilCommandThiefWalk* a, const EGL::CMilCommandThiefWalk* b) {
    // Null stands for a command that is not a thief walk. Two nulls match and one null does not,
    // so two other commands of the same class are compared by class alone.
    if (a == nullptr || b == nullptr) return a == b;
    return a->SubState == b->SubState && a->EnterWayPointCount == b->EnterWayPointCount &&
           a->CurrentWayPointIdx == b->CurrentWayPointIdx && a->WayPoints.size() == b->WayPoints.size();
}

// A field is checked only if it is listed here, so a new whole-number member needs its own
// comparison.
bool ThiefFuzzSame(const SThiefFuzzState& a, const SThiefFuzzState& b) {
    if (a.Props.MaxGoldAmount != b.Props.MaxGoldAmount ||
        a.Props.DetectionCategoryList != b.Props.DetectionCategoryList || a.Thief.GoldAmount != b.Thief.GoldAmount ||
        a.Thief.LootType.Type != b.Thief.LootType.Type || a.Thief.InfoPlayerID != b.Thief.InfoPlayerID ||
        a.Thief.BuildingID != b.Thief.BuildingID || a.Thief.DetectedFlags != b.Thief.DetectedFlags ||
        a.Commands.GetCount() != b.Commands.GetCount()) {
        return false;
    }
    // Only the two ends of the stack are compared. With three commands, the middle one is covered
    // by the count alone.
    for (const auto& [x, y] : {std::pair{a.Commands.GetTop(), b.Commands.GetTop()},
                               std::pair{a.Commands.GetBottom(), b.Commands.GetBottom()}}) {
        if (x == nullptr || y == nullptr) continue;
        if (x->GetClassIdentifier() != y->GetClassIdentifier() ||
            !ThiefFuzzSameWalk(dynamic_cast<const EGL::CMilCommandThiefWalk*>(x),
                               dynamic_cast<const EGL::CMilCommandThiefWalk*>(y))) {
            return false;
        }
    }
    return true;
}

// The static list owns the managers until the process ends, so the names stay available for every
// input.
std::vector<std::unique_ptr<Tw::CIDManager>>& ThiefFuzzNames() {
    static std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    return managers;
}

// Does nothing without a seed folder; with one, it ends the process after writing, so that run
// does no fuzzing.
void WriteThiefFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SThiefFuzzState state;
    state.Props.MaxGoldAmount = 200;
    state.Props.DetectionRange = 1500.0f;
    state.Props.DetectionCategoryList = {1, 2};
    state.Props.MoveTaskList = 1;
    state.Thief.GoldAmount = 80;
    state.Thief.LootType.Type = EGL::CThiefBehavior::kLootInfoCastle;
    state.Thief.InfoPlayerID = 2;
    state.Thief.BuildingID = 41;
    state.Thief.DetectedFlags = {0, 0, 2, 0};
    auto* steal = new EGL::CMilCommandSteal(nullptr, 41);
    steal->SubState = EGL::CMilCommandThiefWalk::SubStaying;
    steal->WayPoints = {EGL::C2DVector(100.0f, 200.0f), EGL::C2DVector(150.0f, 250.0f), EGL::C2DVector(300.0f, 90.0f)};
    steal->EnterWayPointCount = 2;
    // Indexes count from 0, so 2 is the last of the three waypoints.
    steal->CurrentWayPointIdx = 2;
    steal->StealTurn = 77;
    state.Commands.PushTop(steal);
    auto* deliver = new EGL::CMilCommandDeliverLoot(nullptr);
    deliver->SubState = EGL::CMilCommandThiefWalk::SubEntering;
    deliver->WayPoints = {EGL::C2DVector(10.0f, 20.0f), EGL::C2DVector(30.0f, 40.0f)};
    deliver->EnterWayPointCount = 1;
    deliver->CurrentWayPointIdx = 0;
    // Pushed second, this command is the top and the steal command the bottom, so ThiefFuzzSame
    // compares both.
    state.Commands.PushTop(deliver);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "thief-" + std::to_string(mode), ThiefFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The names the ID members are written by.
    for (uint32_t key : {EGL::kTaskListsIDManagerKey, EGL::kEffectTypesIDManagerKey, EGL::kGoodsIDManagerKey,
                         EGL::kEntityTypesIDManagerKey, EGL::kEntityCategoriesIDManagerKey,
                         EGL::kLootTypesIDManagerKey}) {
        // A key that already has a manager keeps it, and no second one is made.
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        auto manager = std::make_unique<Tw::CIDManager>(key, "ThiefStateFuzz");
        manager->RegisterID("First");
        manager->RegisterID("Second");
        ThiefFuzzNames().push_back(std::move(manager));
    }
    // Comes after the loop because writing the seeds already needs the names.
    WriteThiefFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The limit is 1,048,576 bytes; an input of exactly that size is still read.
    if (size > (1u << 20)) return 0;
    SThiefFuzzState state;
    if (!ThiefFuzzRead(data, size, state)) return 0;
    // Both rounds write the state first read, not the previous round's result, so a mismatch
    // belongs to one form.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = ThiefFuzzWrite(state, mode);
        // A fresh state each round keeps leftover values from hiding a member that was not read
        // back.
        SThiefFuzzState again;
        if (!ThiefFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !ThiefFuzzSame(state, again)) {
            // Reached also when the program's own output is refused; aborting makes the fuzzer
            // report the input.
            abort();
        }
    }
    return 0;
}
