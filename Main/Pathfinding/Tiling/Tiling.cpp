#include "Pathfinding/Tiling/Tiling.h"

#include <utility>

namespace EPath {
namespace {

TilingFactory& TilingFactorySlot() {
    static TilingFactory factory;
    return factory;
}

}  // namespace

TilingFactory SetTilingFactory(TilingFactory factory) {
    TilingFactory previous = std::move(TilingFactorySlot());
    TilingFactorySlot() = std::move(factory);
    return previous;
}

const TilingFactory& GetTilingFactory() { return TilingFactorySlot(); }

}  // namespace EPath
