/*
 * Holds the process-wide factory for tilings, which callers can swap and later restore, and turns
 * player-sector kinds into names by indexing a table in enum order.
 */
#include "Pathfinding/Tiling/Tiling.h"

#include <utility>

#include "Pathfinding/Tiling/MapTiling.h"

namespace EPath {
namespace {

// The function-local static is built on first use, so the default factory exists however early it
// is asked for.
TilingFactory& TilingFactorySlot() {
    static TilingFactory factory = [] { return std::make_unique<CTiling>(); };
    return factory;
}

}  // namespace

const char* GetPlayerSectorKindShortName(uint32_t kind) {
    static const char* const kNames[kPlayerSectorKindCount] = {"-", "civil", "military",
                                                               "military-fair-to-non-hostiles", "thief"};
    return kind < kPlayerSectorKindCount ? kNames[kind] : "-";
}

TilingFactory SetTilingFactory(TilingFactory factory) {
    TilingFactory previous = std::move(TilingFactorySlot());
    TilingFactorySlot() = std::move(factory);
    return previous;
}

const TilingFactory& GetTilingFactory() { return TilingFactorySlot(); }

}  // namespace EPath
