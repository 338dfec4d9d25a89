#pragma once
// The runtime classes of the input handler and the accelerators manager,
// made once per process by InitToolsManagerClasses (later calls do
// nothing); from then on the class factory makes both classes.

#include <cstdint>

namespace Tw {
class IObject;
}

namespace EToolsManager {

void InitToolsManagerClasses();
// The runtime class of CInputHandler or CAcceleratorsManager by its class
// identifier; null before InitToolsManagerClasses and for other classes.
Tw::IObject* GetToolsManagerRuntimeClass(uint32_t classId);

class IInputHandler;
// A new input handler made through the class factory (owned by the caller
// through its Tw::IObject, which the second argument receives); null when
// the classes are not initialised.
IInputHandler* CreateInputHandler(Tw::IObject** object);

}  // namespace EToolsManager
