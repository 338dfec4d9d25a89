#pragma once
// Small look-ups other parts of the system make through the entity code
// (and the entities' own look-up of the logic properties):
// the script names of the entity manager (the editor's quest dialog), the
// entity-type ID manager (the herd routines) and the typed views of
// behavior props (the multiple-slot behavior and the knight abilities).

#include <cstdint>
#include <map>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CBehaviorProps;
class CLogicProperties;
class CMultipleSlotBehaviorProps;
class CKnightGoodAbilityProps;

// The logic properties of the running logic, or their defaults without one.
const CLogicProperties& GetLogicPropertiesOrDefaults();
// Script name to entity ID of the current entity manager; null without one.
const std::map<Tw::CStr, int32_t>* GetScriptNameMap();
// The ID manager of the entity types; null while none is registered.
Tw::CIDManager* GetEntityTypeIDManager();
// Null for null and for props of another class.
CMultipleSlotBehaviorProps* CastToMultipleSlotBehaviorProps(CBehaviorProps* props);
CKnightGoodAbilityProps* CastToKnightGoodAbilityProps(CBehaviorProps* props);

}  // namespace EGL
