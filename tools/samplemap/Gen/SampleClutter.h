#pragma once
// The sample map's clutter: grass along the edges of the lower woods and
// grass with flowers in the meadows, all on open ground.

namespace EGL {
class CGameLogic;
}

namespace SampleMap {

// Reads the clutter types of the mounted data (registering their names)
// and places the clutter into the logic's clutter regions; throws
// Tw::CException when the data has no grass or flowers.
void PlaceSampleClutter(EGL::CGameLogic& logic);

}  // namespace SampleMap
