// The GUI interface's questions about bridges and about the range in which
// the workers of a building type go out.

#include "EGameLogic/Buildings/BridgeEntity.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Search/EntityTests.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using GUISupport::Lookup;

float CGUIInterface::GetWorkRange(uint32_t type) {
    Tw::SetFpuSinglePrecision();
    if (const CFarmerBuildingProperties* farm = GetFarmerBuildingProperties(type)) return farm->MaxEffectRange;
    if (const CGathererBuildingProperties* gatherer = GetGathererBuildingProperties(type)) {
        return gatherer->MaxEffectRange;
    }
    return 0.0f;
}

bool CGUIInterface::IsBridge(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CastToBridge(Lookup(id)) != nullptr;
}

bool CGUIInterface::IsBridgeFlagSet(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    const CBridgeEntity* bridge = CastToBridge(Lookup(id));
    return bridge != nullptr && (bridge->EntityFlags & CBridgeEntity::kBridgeFlag) != 0;
}

}  // namespace EGL
