/*
 * Enters every value event class in the class factory under its own identifier, which lets
 * CreateObject(kClassId) make an event of the right class from the number alone.
 */
#include "EGameLogic/Events/ValueEvents.h"

#include "TwLib/Core/ClassFactory.h"

namespace EGL {

TW_REGISTER_CLASS(CEventValueBool, CEventValueBool::kClassId);
TW_REGISTER_CLASS(CEventValueFloat, CEventValueFloat::kClassId);
TW_REGISTER_CLASS(CEventValueUnsigned, CEventValueUnsigned::kClassId);
TW_REGISTER_CLASS(CEventValueInt, CEventValueInt::kClassId);
// Carries the same uint32_t as CEventValueUnsigned; the identifier makes it a separate class.
TW_REGISTER_CLASS(CEventValueUnsignedB, CEventValueUnsignedB::kClassId);
TW_REGISTER_CLASS(CEventGetValueBool, CEventGetValueBool::kClassId);
TW_REGISTER_CLASS(CEventGetValueInt, CEventGetValueInt::kClassId);
TW_REGISTER_CLASS(CEventGetValueFloat, CEventGetValueFloat::kClassId);
TW_REGISTER_CLASS(CEventGetValueUnsigned, CEventGetValueUnsigned::kClassId);

}  // namespace EGL
