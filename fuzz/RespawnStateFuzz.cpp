// Feeds arbitrary bytes to the readers of what the respawning behaviours
// keep: a spawn point's props (the rate, its spawn types and range) and
// state, a sapling's props (its spawn types and times) and state, a felled
// tree's state and a replaceable entity's props and state, each in its own
// block.  Whatever reads is written in the XML and the binary
// form and must read back the same.  Bad input must end in Tw::CException,
// never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Resources/ReplaceableEntityBehavior.h"
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// One SRespawnFuzzState holds all the objects under test, and RespawnFuzzSerialize walks them in a
// fixed order for reading and writing alike. An input that RespawnFuzzRead accepts is written by
// RespawnFuzzWrite in two forms, read into a new state and compared by RespawnFuzzSame; a refused
// or different copy aborts. The ID manager for entity types is registered once at start-up, before
// seeds are written or inputs read. When a seed folder is set, the process ends after writing the
// seeds.
constexpr uint32_t kRespawnFuzzKeys[] = {EGL::kEntityTypesIDManagerKey};

// Holds the objects by value, so a state made for one input starts from their defaults and takes
// nothing over from the input before.
struct SRespawnFuzzState {
    EGL::CRespawnResourceEntityBehaviorProps SpawnerProps;
    EGL::CRespawnResourceEntityBehavior Spawner;
    EGL::CRespawnResourceBlockingEntityBehaviorProps SaplingProps;
    EGL::CRespawnResourceBlockingEntityBehavior Sapling;
    EGL::CTreeBehavior Tree;
    EGL::CReplaceableEntityBehaviorProperties ReplaceableProps;
    EGL::CReplaceableEntityBehavior Replaceable;
};

// Readers and writers both come in as Tw::ISerializer, so this one body serves both directions.
// The version passed to Serialize is the 1 that the block is opened with; change the two together.
template <class T>
void RespawnFuzzBlock(Tw::ISerializer* serializer, const char* name, T& object) {
    serializer->BeginOfBlock(name, 1, 1, 0);
    object.Serialize(serializer, 1);
    serializer->EndOfBlock();
}

// The block names and their order are the input format. Because both directions run through here
// they cannot drift apart, but a renamed, moved or added block makes existing seeds and corpus
// files read differently.
void RespawnFuzzSerialize(Tw::ISerializer* serializer, SRespawnFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    RespawnFuzzBlock(serializer, "SpawnerProps", state.SpawnerProps);
    RespawnFuzzBlock(serializer, "Spawner", state.Spawner);
    RespawnFuzzBlock(serializer, "SaplingProps", state.SaplingProps);
    RespawnFuzzBlock(serializer, "Sapling", state.Sapling);
    RespawnFuzzBlock(serializer, "Tree", state.Tree);
    RespawnFuzzBlock(serializer, "ReplaceableProps", state.ReplaceableProps);
    RespawnFuzzBlock(serializer, "Replaceable", state.Replaceable);
    serializer->EndOfBlock();
}

std::string RespawnFuzzWrite(SRespawnFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        // The inner scope destroys the writer before the stream is copied out, and Finish comes
        // first so that the output is complete by then.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        RespawnFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    // Built from pointer and size, since the binary form may hold zero bytes that would cut a C
    // string short.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// False means the bytes were refused with a Tw::CException. Other exceptions are not caught and so
// end the run as a failure. The state may be partly filled after false, so callers drop it.
bool RespawnFuzzRead(const uint8_t* data, size_t size, SRespawnFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    // Writing leaves the position at the end of the data; without the rewind the reader would
    // start there and find nothing.
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        RespawnFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Equal floats, or two NaNs (the text form keeps no NaN's payload).
bool RespawnFuzzSameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Floats go through RespawnFuzzSameFloat because NaN never equals itself: a SpawnRange read as NaN
// and correctly written back would fail a plain == and abort for no reason. Integers, flags and
// type lists are compared exactly.
bool RespawnFuzzSame(const SRespawnFuzzState& a, const SRespawnFuzzState& b) {
    const auto& p = a.SpawnerProps;
    const auto& q = b.SpawnerProps;
    return p.SpawnTypes == q.SpawnTypes && p.MaxCapacity == q.MaxCapacity && p.MaxSpawnCapacity == q.MaxSpawnCapacity &&
           RespawnFuzzSameFloat(p.SpawnRange, q.SpawnRange) && RespawnFuzzSameFloat(p.MinSpawn, q.MinSpawn) &&
           p.SpawnBattalion == q.SpawnBattalion && p.RemovedSpawnedOnDeletion == q.RemovedSpawnedOnDeletion &&
           RespawnFuzzSameFloat(a.Spawner.CurrentSpawn, b.Spawner.CurrentSpawn) &&
           a.Spawner.UseFlockingBehaviorToFillEntityCreator == b.Spawner.UseFlockingBehaviorToFillEntityCreator &&
           a.SaplingProps.SpawnTypes == b.SaplingProps.SpawnTypes &&
           a.SaplingProps.MinSeconds == b.SaplingProps.MinSeconds &&
           a.SaplingProps.MaxSeconds == b.SaplingProps.MaxSeconds &&
           a.SaplingProps.PassOriginalType == b.SaplingProps.PassOriginalType &&
           a.Sapling.SecondsCounter == b.Sapling.SecondsCounter && a.Sapling.TargetSeconds == b.Sapling.TargetSeconds &&
           a.Sapling.OriginalEntityType == b.Sapling.OriginalEntityType &&
           a.Tree.OriginalEntityType == b.Tree.OriginalEntityType &&
           RespawnFuzzSameFloat(a.Tree.Position.X, b.Tree.Position.X) &&
           RespawnFuzzSameFloat(a.Tree.Position.Y, b.Tree.Position.Y) &&
           RespawnFuzzSameFloat(a.Tree.Orientation, b.Tree.Orientation) &&
           a.ReplaceableProps.EntityType == b.ReplaceableProps.EntityType &&
           a.ReplaceableProps.CopyModel == b.ReplaceableProps.CopyModel &&
           a.ReplaceableProps.ReplaceByOriginal == b.ReplaceableProps.ReplaceByOriginal &&
           a.ReplaceableProps.UseOriginalModelForCurrent == b.ReplaceableProps.UseOriginalModelForCurrent &&
           a.Replaceable.IsReplacementActive == b.Replaceable.IsReplacementActive &&
           a.Replaceable.OriginalEntityType == b.Replaceable.OriginalEntityType;
}

// Does nothing without a seed folder, so normal fuzzing goes on. Otherwise it fills one plausible
// state and saves it once per form, giving the fuzzer a well-formed start for both readers.
void WriteRespawnFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SRespawnFuzzState state;
    state.SpawnerProps.MaxCapacity = 4;
    state.SpawnerProps.MaxSpawnCapacity = 2;
    state.SpawnerProps.MinSpawn = 0.02f;
    state.SpawnerProps.MaxSpawn = 0.05f;
    state.SpawnerProps.SpawnTypes = {1, 2};
    state.SpawnerProps.SpawnRange = 800.0f;
    state.SpawnerProps.RemovedSpawnedOnDeletion = true;
    state.Spawner.CurrentSpawn = 0.4f;
    state.Spawner.MaxCapacity = 4;
    state.SaplingProps.SpawnTypes = {2};
    state.SaplingProps.MinSeconds = 90;
    state.SaplingProps.MaxSeconds = 180;
    state.SaplingProps.RandomOrientation = true;
    // A sapling part of the way through its wait: 12 seconds counted towards a target of 140,
    // which lies within the 90 to 180 set in its props.
    state.Sapling.SecondsCounter = 12;
    state.Sapling.TargetSeconds = 140;
    state.Sapling.OriginalEntityType = 1;
    state.Tree.OriginalEntityType = 1;
    state.Tree.Position = EGL::C2DVector(3000.0f, 4200.0f);
    state.Tree.Orientation = 1.5f;
    state.ReplaceableProps.EntityType = 2;
    state.ReplaceableProps.UseOriginalModelForCurrent = true;
    state.Replaceable.OriginalEntityType = 1;
    state.Replaceable.IsReplacementActive = false;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "respawn-" + std::to_string(mode), RespawnFuzzWrite(state, mode));
    }
    // Ends the process here, so a run that writes seeds never goes on to fuzz.
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Comes before the seeds, because their states name entity types by ID and the process exits
    // once they are written.
    TwFuzz::RegisterTwoNameIDManagers(kRespawnFuzzKeys, "RespawnStateFuzz");
    WriteRespawnFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Skips inputs above 1 MiB. The limit also keeps the size within the 32 bits that
    // RespawnFuzzRead casts it to.
    if (size > (1u << 20)) return 0;
    SRespawnFuzzState state;
    // A refused input is an expected end and no failure; only input that reads has to survive the
    // round trip.
    if (!RespawnFuzzRead(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = RespawnFuzzWrite(state, mode);
        // Made anew for each form, so a value left from the XML pass cannot hide a field that the
        // binary form fails to restore.
        SRespawnFuzzState again;
        // Here a refusal does count as a failure, since the bytes come from our own writer. The
        // read runs first, so a half-filled state is never compared.
        if (!RespawnFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !RespawnFuzzSame(state, again)) {
            abort();
        }
    }
    return 0;
}
