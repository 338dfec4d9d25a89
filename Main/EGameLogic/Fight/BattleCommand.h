#pragma once
// EGL::IMilBattleCommand: what the fight behaviors ask of the command that
// fights a target -- the entity it fights.

#include <cstdint>

namespace EGL {

class IMilBattleCommand {
public:
    virtual ~IMilBattleCommand() = default;
    virtual uint32_t GetBattleTargetID() const = 0;
};

}  // namespace EGL
