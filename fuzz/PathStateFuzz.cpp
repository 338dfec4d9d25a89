// Feeds arbitrary serialized path state through its readers, the way a
// saved game holds it.  The first byte chooses the reader:
// - 0: a waypoint cache (block "WayPoints");
// - 1: a coarse path (its waypoints, player and player-sector kind);
// - 2: a bit array read through the class factory.
// Whatever reads is written in the XML and the binary form and read back
// unchanged.  Bad input must end in Tw::CException, never in a crash, a
// hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Core/2DBitArray.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "FuzzSupport.h"
#include "Pathfinding/Search/Waypoints.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Checks that path state which can be read survives a round trip. The fuzzer's input fills one
// SPathFuzzState through PathFuzzRead; refused input ends there, while accepted state is written
// by PathFuzzWrite in each mode, read into a second state and compared by PathFuzzSame, with abort
// on a difference. PathFuzzSerialize serves both directions, so reading and writing share one
// block layout. The kinds run from 0 without gaps because kPathFuzzKinds is both the modulus for
// the first byte and the bound of the seed loop.
enum : uint8_t { kPathFuzzWaypoints = 0, kPathFuzzCoarsePath = 1, kPathFuzzBitArray = 2, kPathFuzzKinds = 3 };

const EGL::CLandscapeBase& PathFuzzLandscape() {
    // One landscape is built on first use and serves the path in every SPathFuzzState, so it
    // outlives them all.
    static EGL::CLandscapeBase landscape;
    return landscape;
}

// Writes or reads the chosen object inside a "root" block.
void PathFuzzSerialize(uint8_t kind, Tw::ISerializer* serializer, EPath::CWaypoints& waypoints,
                       EGL::CCoarsePath& path, std::unique_ptr<Tw::IObject>& array) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    switch (kind) {
        case kPathFuzzWaypoints:
            serializer->BeginOfBlock("WayPoints", 1, 1, 0);
            waypoints.Serialize(serializer);
            serializer->EndOfBlock();
            break;
        case kPathFuzzCoarsePath: path.Serialize(serializer); break;
        default:
            // Reading replaces whatever the pointer held. Writing needs an array already there,
            // which PathFuzzRead ensures by refusing a null one.
            if (serializer->IsReading()) {
                array.reset(serializer->ReadNewObject("Array", 0));
            } else {
                serializer->WriteObject(array.get(), "Array", 0);
            }
            break;
    }
    serializer->EndOfBlock();
}

// Only the member that the kind selects is filled by a read; the other two keep their initial
// values.
struct SPathFuzzState {
    EPath::CWaypoints Waypoints;
    EGL::CCoarsePath Path{PathFuzzLandscape()};
    std::unique_ptr<Tw::IObject> Array;
};

std::string PathFuzzWrite(uint8_t kind, SPathFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        PathFuzzSerialize(kind, writer.get(), state.Waypoints, state.Path, state.Array);
        // Finish comes before the buffer is copied, and the enclosing braces destroy the writer
        // while the stream it writes to still exists. An exception from writing is not caught here
        // or by the caller, so it ends the run as a failure.
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

bool PathFuzzRead(uint8_t kind, const uint8_t* data, size_t size, SPathFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        PathFuzzSerialize(kind, reader.get(), state.Waypoints, state.Path, state.Array);
    } catch (const Tw::CException&) {
        return false;
    }
    // A bit array input may read without an exception and still give no object. Counting that as
    // refused keeps null away from the later write and from PathFuzzSame, which dereferences both
    // arrays.
    return kind != kPathFuzzBitArray || state.Array != nullptr;
}

bool PathFuzzSame(uint8_t kind, const SPathFuzzState& a, const SPathFuzzState& b) {
    switch (kind) {
        case kPathFuzzWaypoints: return a.Waypoints == b.Waypoints;
        case kPathFuzzCoarsePath:
            return a.Path.WayPoints == b.Path.WayPoints && a.Path.PlayerID == b.Path.PlayerID &&
                   a.Path.PlayerSectorType == b.Path.PlayerSectorType &&
                   a.Path.IgnorePlayerSectors == b.Path.IgnorePlayerSectors;
        // The arrays are held as plain Tw::IObject, and this case compares their class identifiers
        // only.
        default: return a.Array->GetClassIdentifier() == b.Array->GetClassIdentifier();
    }
}

void WritePathFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SPathFuzzState state;
    state.Waypoints.SetSingle(EPath::PackCell(7, 9), 40);
    for (int32_t i = 0; i < 5; ++i) state.Waypoints.Push(EPath::PackCell(i, i + 1));
    state.Path.WayPoints = state.Waypoints;
    state.Path.SetPlayer(2, 1);
    auto bits = std::make_unique<EGL::C2DArray1Bit>();
    bits->SetSize(20, 6);
    bits->FillCircle(8, 3, 2);
    state.Array = std::move(bits);
    // One filled state serves all kinds: 3 kinds in 2 modes give 6 seeds. Each starts with its
    // kind byte, which the modulo in LLVMFuzzerTestOneInput maps back to the same kind.
    for (uint8_t kind = 0; kind < kPathFuzzKinds; ++kind) {
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            TwFuzz::WriteSeed(folder, "path-" + std::to_string(kind) + "-" + std::to_string(mode),
                              std::string(1, static_cast<char>(kind)) + PathFuzzWrite(kind, state, mode));
        }
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WritePathFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // Any first byte is usable: 5 % 3 = 2 chooses the bit array.
    const uint8_t kind = static_cast<uint8_t>(data[0] % kPathFuzzKinds);
    SPathFuzzState state;
    if (!PathFuzzRead(kind, data + 1, size - 1, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = PathFuzzWrite(kind, state, mode);
        // A fresh state for each mode, so a value lost in writing cannot be hidden by one left
        // from the previous round.
        SPathFuzzState again;
        if (!PathFuzzRead(kind, reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !PathFuzzSame(kind, state, again)) {
            abort();
        }
    }
    return 0;
}
