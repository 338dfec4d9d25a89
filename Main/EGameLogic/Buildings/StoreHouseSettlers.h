#pragma once
// EGL::IStoreHouseSettlers: what the player's storehouse offers the
// buildings that need a settler from it.  The storehouse entity implements
// it; callers find the storehouse through the entity manager and ask it
// through this interface only.

#include <cstdint>

namespace EGL {

class CEntity;

// What the storehouse hears for a building (the building's ID with it).
enum EStoreHouseEvent : uint32_t {
    EVENT_STOREHOUSE_WORKER_WANTED = 0x16016,   // a worker of a building's own
    EVENT_STOREHOUSE_BUILDER_WANTED = 0x16017,  // a builder who brings the costs
};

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
