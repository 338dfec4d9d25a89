#pragma once
// The runtime classes of the mover, the placers, the picker and the
// painter, made once per process by InitRwTools (later calls do nothing);
// from then on the class factory makes the five classes: one placer for the
// process (class 0x41ACE4D1), a new object of the others on every request.

#include <cstdint>

namespace Tw {
class IObject;
}

namespace ERwTools {

void InitRwTools();
// The runtime class of one of the five classes by its class identifier;
// null before InitRwTools and for other classes.
Tw::IObject* GetRwToolsRuntimeClass(uint32_t classId);
// A tool going away is no longer kept by its runtime class.
void ForgetRwToolInstance(uint32_t classId, const Tw::IObject* instance);

}  // namespace ERwTools
