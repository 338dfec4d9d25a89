#pragma once
// The main pass's parameters of a building part: the dirt (colour and
// factor; left alone without `dirt`), the colour factor and, for an effect
// that receives snow, the type's snow factor; then the changes are
// committed.  Nothing for an effect that is not compiled.

#include "Platform/Gfx/Math/MathTypes.h"

namespace TwRw {
class CEffect;
}

namespace ED {

void SetBuildingPartParameters(TwRw::CEffect* effect, const Platform::Gfx::Vec4& colour,
                               const Platform::Gfx::Vec4* dirt, float snowFactor);

}  // namespace ED
