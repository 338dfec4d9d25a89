#pragma once
// EGL::CTurnClock: the game logic's record of time: the current turn, the
// length of a turn and a logic-wide move-speed factor.  Saved as the block
// "GameInfo" of a saved game; the length of a turn is not stored.

#include <cstdint>

namespace Tw {
class CMemberTable;
class ISerializer;
}  // namespace Tw

namespace EGL {

class CTurnClock {
public:
    static constexpr int32_t kMillisecondsPerTurn = 100;

    // The member table: CurrentTurn (u32), GlobalMoveSpeedModifier (float).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static Tw::CMemberTable& MemberTable();

    // The game time: CurrentTurn x milliseconds per turn, in 32 bits.
    int32_t GetTimeMs() const { return static_cast<int32_t>(CurrentTurn * static_cast<uint32_t>(MillisecondsPerTurn)); }

    uint32_t CurrentTurn = 0;
    int32_t MillisecondsPerTurn = kMillisecondsPerTurn;
    float GlobalMoveSpeedModifier = 1.0f;
};

}  // namespace EGL
