// The GUI interface's barracks query.

#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

// Answers whether an ID belongs to a barracks by looking the entity up and testing whether its
// cast gives null.
bool CGUIInterface::IsBarracks(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CastEntityToBarracksBuilding(GUISupport::Lookup(id)) != nullptr;
}

}  // namespace EGL
