// Feeds arbitrary serialized movement state through its readers, the way a
// saved game holds it.  The first byte chooses the reader:
// - 0: a fine path (its player, unit size, waypoints and turn radius);
// - 1: a settler's movement behavior (speeds, paths, spline state, cart
//   and road state).
// Whatever reads is written in the XML and the binary form and read back
// with the same lists and indices.  Bad input must end in Tw::CException,
// never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Paths/Path.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

enum : uint8_t { kMoveFuzzPath = 0, kMoveFuzzSettlerMovement = 1, kMoveFuzzKinds = 2 };

struct SMoveFuzzState {
    EGL::CPath Path;
    EGL::CSettlerMovement Movement;
};

// The members of the chosen kind, inside the "root" block.
void MoveFuzzSerialize(uint8_t kind, Tw::ISerializer* serializer, SMoveFuzzState& state) {
    if (kind == kMoveFuzzPath) {
        state.Path.Serialize(serializer, 1);
    } else {
        state.Movement.Serialize(serializer, 1);
    }
}

std::string MoveFuzzWrite(uint8_t kind, SMoveFuzzState& state, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("root", mode, [&](Tw::ISerializationWriter* writer) {
        MoveFuzzSerialize(kind, writer, state);
    });
}

bool MoveFuzzRead(uint8_t kind, const uint8_t* data, size_t size, SMoveFuzzState& state) {
    return TwFuzz::ReadRootBlockWith(data, size,
                                     [&](Tw::ISerializationReader* reader) { MoveFuzzSerialize(kind, reader, state); });
}

bool MoveFuzzSame(uint8_t kind, const SMoveFuzzState& a, const SMoveFuzzState& b) {
    if (kind == kMoveFuzzPath) {
        return a.Path.WayPoints.size() == b.Path.WayPoints.size() && a.Path.PlayerID == b.Path.PlayerID &&
               a.Path.PlayerSectorType == b.Path.PlayerSectorType && a.Path.UnitSize == b.Path.UnitSize &&
               a.Path.TurnRadius == b.Path.TurnRadius;
    }
    const EGL::CSettlerMovement& x = a.Movement;
    const EGL::CSettlerMovement& y = b.Movement;
    return x.FineWPs.size() == y.FineWPs.size() && x.CoarseWPs.size() == y.CoarseWPs.size() &&
           x.FineWayPointIndex == y.FineWayPointIndex && x.CoarseWaypointIndex == y.CoarseWaypointIndex &&
           x.StartSplineEndIndex == y.StartSplineEndIndex && x.EndSplineStartIndex == y.EndSplineStartIndex &&
           x.WaypointsBeforeNewFinePath == y.WaypointsBeforeNewFinePath && x.SmoothPath == y.SmoothPath &&
           x.GetStraighten() == y.GetStraighten() && x.CartNotBackpackActive == y.CartNotBackpackActive &&
           x.LastTurnOnRoad == y.LastTurnOnRoad && x.LastTurnOnTrail == y.LastTurnOnTrail;
}

void WriteMoveFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SMoveFuzzState state;
    state.Path.SetPlayer(2, 1);
    state.Path.SetTurnRadius(3);
    for (int32_t i = 0; i < 5; ++i) state.Path.WayPoints.push_back(EGL::C2DVector(100.0f * i, 50.0f * i));
    state.Movement.SetSpeed(300.0f);
    state.Movement.FineWPs.assign(state.Path.WayPoints.begin(), state.Path.WayPoints.end());
    state.Movement.CoarseWPs = {EGL::C2DVector(400, 200), EGL::C2DVector(2000, 900)};
    state.Movement.FineWayPointIndex = 2;
    state.Movement.CoarseWaypointIndex = 0;
    state.Movement.StartSplineEndIndex = 3;
    state.Movement.CartSpeed = 150.0f;
    state.Movement.LastTurnOnRoad = true;
    for (uint8_t kind = 0; kind < kMoveFuzzKinds; ++kind) {
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            TwFuzz::WriteSeed(folder, "movement-" + std::to_string(kind) + "-" + std::to_string(mode),
                              std::string(1, static_cast<char>(kind)) + MoveFuzzWrite(kind, state, mode));
        }
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteMoveFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t kind = static_cast<uint8_t>(data[0] % kMoveFuzzKinds);
    SMoveFuzzState state;
    if (!MoveFuzzRead(kind, data + 1, size - 1, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = MoveFuzzWrite(kind, state, mode);
        SMoveFuzzState again;
        if (!MoveFuzzRead(kind, reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !MoveFuzzSame(kind, state, again)) {
            abort();
        }
    }
    return 0;
}
