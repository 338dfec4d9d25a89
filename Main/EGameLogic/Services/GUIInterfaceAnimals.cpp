// The GUI interface's question about animals.

#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Search/EntityTests.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

bool CGUIInterface::IsAnimal(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CastToAnimal(GUISupport::Lookup(id)) != nullptr;
}

}  // namespace EGL
