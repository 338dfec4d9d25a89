#pragma once
// CSupport_EntityDisplay: the display's entities follow the map's as it is
// edited.  The display fills its cells with display objects once a game
// turn, and the editor's display turn never changes: entities placed,
// moved, deleted or brought back by an undo would not show, or would stay
// where they were.  Before each frame the editor compares the map's live
// entities with those of the frame before and, when they changed, has the
// display refill every cell at its next update.

#include <cstdint>
#include <functional>
#include <utility>

// A digest of the identifiers of the map's live entities in slot order (the
// same for the same entities; 0 without a map).
uint64_t MapEntitiesDigest();

class CSupport_EntityDisplay {
public:
    // The refill (null: the display's visible entities refill every cell).
    explicit CSupport_EntityDisplay(std::function<void()> refill = nullptr) : m_Refill(std::move(refill)) {}

    // Before a frame: refills when the entities differ from those of the
    // last call; true when it did.
    bool Update();

private:
    std::function<void()> m_Refill;
    uint64_t m_Digest = 0;
};

// The editor's, for the process.
CSupport_EntityDisplay& GetEntityDisplaySupport();
