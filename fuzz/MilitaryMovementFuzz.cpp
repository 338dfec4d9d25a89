// Feeds arbitrary serialized state through the military movement's reader,
// the way a saved game holds it: its speeds and counters, its coarse path,
// the fine path made of the stored class and the ring of fine waypoints.
// Whatever reads is written in the XML and the binary form and read back
// with the same ring, indices and fine path.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Movement/MilitaryMovementBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Gives the seeds a fine path, as the movement makes one.
class CMilFuzzMovement final : public EGL::CMilitaryMovementBehavior {
public:
    void MakeFinePath() { m_FinePath = CreateFinePath(); }
};

bool MilFuzzSame(const CMilFuzzMovement& a, const CMilFuzzMovement& b) {
    const EGL::CMilitaryWaypointRing& x = a.GetRing();
    const EGL::CMilitaryWaypointRing& y = b.GetRing();
    if (x.GetSize() != y.GetSize() || x.GetFront() != y.GetFront()) return false;
    for (int32_t i = 0; i < x.GetSize(); ++i) {
        if (x.Get(i)->Flags != y.Get(i)->Flags) return false;
    }
    const bool pathA = a.GetFinePath() != nullptr;
    const bool pathB = b.GetFinePath() != nullptr;
    if (pathA != pathB) return false;
    if (pathA && a.GetFinePath()->WayPoints.size() != b.GetFinePath()->WayPoints.size()) return false;
    return a.FineWayPointIndex == b.FineWayPointIndex && a.ZeroStepCounter == b.ZeroStepCounter &&
           a.CollisionAvoidanceCounter == b.CollisionAvoidanceCounter &&
           a.CoarsePath.GetWaypoints().GetCacheCount() == b.CoarsePath.GetWaypoints().GetCacheCount();
}

void WriteMilFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    CMilFuzzMovement movement;
    movement.MakeFinePath();
    movement.GetFinePath()->WayPoints = {EGL::C2DVector(100, 100), EGL::C2DVector(300, 200)};
    movement.GetFinePath()->BlockRadius = 60.0f;
    for (int32_t i = 0; i < 70; ++i) movement.GetRing().Push(EGL::C2DVector(10.0f * i, 5.0f * i));
    movement.FineWayPointIndex = 3;
    movement.ZeroStepCounter = 2;
    movement.CoarsePath.GetWaypoints().SetSingle(0x00050007u, 12);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "military-movement-" + std::to_string(mode), TwFuzz::WriteRootBlock(movement, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteMilFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CMilFuzzMovement movement;
    if (!TwFuzz::ReadRootBlock(data, size, movement)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = TwFuzz::WriteRootBlock(movement, mode);
        CMilFuzzMovement again;
        if (!TwFuzz::ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !MilFuzzSame(movement, again)) {
            abort();
        }
    }
    return 0;
}
