#pragma once
// EGL::IStoreHouseSettlers: what the player's storehouse offers the
// buildings that need a settler from it.  The storehouse entity implements
// it; callers find the storehouse through the entity manager and ask it
// through this interface only.

#include <cstdint>

namespace EGL {

class CEntity;

class IStoreHouseSettlers {
public:
    virtual ~IStoreHouseSettlers() = default;
    // A new settler of the type at the storehouse, handed the flag when it
    // has a worker behaviour; its ID, 0 when none was made.
    virtual uint32_t CreateSettlerAtStoreHouse(uint32_t type, int32_t flag) = 0;

    // The storehouse entity of a player as this interface; null without one
    // (or when the storehouse offers no settlers).
    static IStoreHouseSettlers* OfPlayer(int32_t player);
};

}  // namespace EGL
