#pragma once
// EGL::CTurnClock: the game logic's turn counter and two logic-wide time
// values.  The logic advances CurrentTurn by one at the start of each turn;
// a turn is 100 ms (not stored); a saved game keeps the record as the block
// "GameInfo" of "GlobalGameInfo.bin".

#include <cstdint>

namespace Tw {
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

class CTurnClock {
public:
    static constexpr uint32_t kMillisecondsPerTurn = 100;

    uint32_t CurrentTurn = 0;
    uint32_t MillisecondsPerTurn = kMillisecondsPerTurn;
    float GlobalMoveSpeedModifier = 1.0f;

    // "CurrentTurn" (unsigned 32-bit), then "GlobalMoveSpeedModifier".
    void Serialize(Tw::ISerializer* serializer);

    // The saved game's "GlobalGameInfo.bin": a binary stream with the block
    // "GameInfo" (version 1).  Reading keeps 100 ms per turn.
    void Save(Tw::IStream& stream);
    void Load(Tw::IStream& stream);
};

}  // namespace EGL
