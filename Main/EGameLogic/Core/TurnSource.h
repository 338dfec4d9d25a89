#pragma once
// EGL::ITurnSource: the game logic's current-turn query, as the parts of the
// logic that age their state by turns see it.  The game logic answers it
// from its turn clock (0 while it has none).

#include <cstdint>

namespace EGL {

class ITurnSource {
public:
    virtual uint32_t GetCurrentTurn() const = 0;

protected:
    ~ITurnSource() = default;
};

}  // namespace EGL
