#pragma once
// The particle systems of the display's effect attachments (the fixed
// particle effects buildings start at the dummies of their models): each
// is a fixed particle slot with the model of its effect type's particle
// props.  It counts as alive while its particles are in view or gone, so
// the attachments drop slots that nobody sees on the first update of a new
// turn, and those that neither emit nor hold particles at once.

#include "EDisplay/Services/Attachments/EffectAttachments.h"

namespace ED {

class CEffectsProps;

// Makes nothing for an effect type without particle-system props (or
// without props at all).
FAttachmentParticleFactory MakeParticleSlotFactory(const CEffectsProps* props);

}  // namespace ED
